#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "TestDatabase.h"
#include "db/Database.h"
#include "db/Dataset.h"

using platform::DateTime;
using platform::DbDate;
using platform::DbError;

class DatabaseTest : public ::testing::Test {
 protected:
  testing_support::TestDatabase tdb;
  platform::Database db{tdb.ConnInfo()};
  void SetUp() override { db.Open(); }
};

TEST_F(DatabaseTest, ParametersTravelUnchangedAndNullStaysApartFromEmpty) {
  db.Exec("create temp table t (a text, b text, d date, ts timestamp, n numeric(19,4))");
  const std::string tricky = "O'Brien'); drop table t; -- 张三";
  db.Exec(
      "insert into t values ($1, $2, $3, $4, $5)",
      {tricky, nullptr, DbDate{DateTime(2024, 2, 29)}, DateTime(2024, 5, 1, 12, 0, 7), "12.50"});
  db.Exec("insert into t (a, b) values ($1, $2)", {"", std::string()});
  auto rows = db.Query("select a, b, d, ts, n from t order by a desc");
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(rows.Field(0, "A").Text(), tricky);
  EXPECT_TRUE(rows.Field(0, "b").IsNull());
  EXPECT_EQ(rows.Field(0, "D").AsDateTime()->DateText(), "2024-02-29");
  EXPECT_EQ(rows.Field(0, "Ts").AsDateTime()->ToText(), "2024-05-01 12:00:07");
  EXPECT_DOUBLE_EQ(rows.Field(0, "n").Number(), 12.5);
  EXPECT_EQ(rows.Field(0, "n").Int(), 12);
  EXPECT_FALSE(rows.Field(1, "a").IsNull());
  EXPECT_FALSE(rows.Field(1, "b").IsNull());
  EXPECT_TRUE(rows.Field(1, "d").IsNull());
  EXPECT_FALSE(rows.Field(1, "d").AsDateTime());
  EXPECT_THROW(rows.Field(0, "nosuch"), DbError);
  EXPECT_EQ(db.Exec("update t set b = 'x'"), 2);
}

TEST_F(DatabaseTest, ErrorsCarryTheServersMessageAndDoNotPoisonTheNextStatement) {
  try {
    db.Exec("select * from no_such_table");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
    EXPECT_EQ(e.SqlState(), "42P01");
    EXPECT_FALSE(e.ConnectionLost());
  }
  EXPECT_EQ(db.Query("select 1 as one").Field(0, "ONE").Int(), 1);
}

TEST_F(DatabaseTest, EachCommandCarriesItsOwnTimeout) {
  try {
    db.Exec("select pg_sleep(2)", {}, 50);
    FAIL();
  } catch (const DbError& e) {
    EXPECT_TRUE(e.TimedOut()) << e.what();
  }
  EXPECT_NO_THROW(db.Exec("select pg_sleep(0.1)", {}, 5'000));
}

TEST_F(DatabaseTest, AlternatingTimeoutsEachHoldForTheirOwnStatement) {
  auto inForce = [&](int ms) {
    return db.Query("select setting from pg_settings where name = 'statement_timeout'", {}, ms)
        .Field(0, 0)
        .Int();
  };
  for (int ms : {600'000, 30'000, 600'000, 600'000, 50, 30'000}) EXPECT_EQ(inForce(ms), ms);
  // A failed statement after a change leaves the change in force and the connection usable.
  EXPECT_THROW(db.Exec("select * from no_such_table", {}, 60), DbError);
  try {
    db.Exec("select pg_sleep(2)", {}, 60);
    FAIL();
  } catch (const DbError& e) {
    EXPECT_TRUE(e.TimedOut()) << e.what();
  }
  // A change right before a statement that refuses a transaction block.
  EXPECT_NO_THROW(db.Exec("vacuum sysinfo", {}, 7'000));
  // Inside a transaction, and after its rollback.
  db.Begin();
  EXPECT_EQ(inForce(70), 70);
  db.Rollback();
  EXPECT_EQ(inForce(30'000), 30'000);
  EXPECT_EQ(inForce(70), 70);
}

TEST_F(DatabaseTest, ASharedTimeoutIsSetOnceForStatementsThatAskForOthers) {
  db.SetSharedTimeout(2'000);
  const auto before = db.StatementCount();
  for (int ms : {1'000, 3'000, 1'000, 3'000}) db.Exec("select 1", {}, ms);
  EXPECT_EQ(db.StatementCount() - before, 5);  // one setting, four statements
  EXPECT_EQ(db.Query("show statement_timeout", {}, 1'000).Field(0, 0).Text(), "2s");
  db.SetSharedTimeout(-1);
  EXPECT_EQ(db.Query("show statement_timeout", {}, 1'000).Field(0, 0).Text(), "1s");
}

TEST_F(DatabaseTest, ATransactionKeepsItsStatementsTogether) {
  auto count = [&] { return tdb.Admin().Query("select count(*) from sysinfo").Field(0, 0).Int(); };
  db.Begin();
  db.Exec("insert into sysinfo (sysname, sysdes) values ('a', '1')", {}, 600'000);
  db.Exec("insert into sysinfo (sysname, sysdes) values ('b', '1')");
  EXPECT_EQ(count(), 0);
  db.Rollback();
  EXPECT_EQ(count(), 0);
  db.Begin();
  EXPECT_THROW(db.Exec("insert into no_such_table values (1)"), DbError);
  db.Rollback();
  db.Begin();
  db.Commit();  // nothing in it
  db.Begin();
  db.Exec("insert into sysinfo (sysname, sysdes) values ('c', '1')");
  db.Commit();
  EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, RepeatedChangesArePreparedOnceAndFollowTheirTable) {
  auto prepared = [&] {
    return db.Query("select count(*) from pg_prepared_statements where statement like '%pt%'")
        .Field(0, 0)
        .Int();
  };
  auto insert = [&](const platform::DbParams& params, int timeoutMs = 30'000) {
    return db.Exec("insert into pt (a, b) values ($1, $2)", params, timeoutMs);
  };
  db.Exec("create table pt (a int primary key, b varchar(3))");
  for (int a = 0; a < 3; ++a) EXPECT_EQ(insert({a, "x"}), 1);
  EXPECT_EQ(prepared(), 1);
  // A failure of the statement itself leaves it prepared, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      insert({1, "y"});
      FAIL();
    } catch (const DbError& e) {
      EXPECT_EQ(e.SqlState(), "23505") << e.what();
    }
  }
  EXPECT_EQ(prepared(), 1);
  // The table changes under it.
  db.Exec("alter table pt alter column b type text, add column c int");
  EXPECT_EQ(insert({3, "longer"}), 1);
  // The same text with a parameter of another type; with a new time-out and inside a
  // transaction that is rolled back.
  db.Begin();
  EXPECT_EQ(insert({std::string("4"), nullptr}, 1'234), 1);
  db.Rollback();
  EXPECT_EQ(prepared(), 2);
  // A statement the server refuses to prepare fails with its own error, every time, and
  // leaves nothing behind.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      db.Exec("update pt set nosuch = $1", {1});
      FAIL();
    } catch (const DbError& e) {
      EXPECT_EQ(e.SqlState(), "42703") << e.what();
    }
  }
  // A change that returns rows is not kept: a table altered under it would change its rows.
  EXPECT_EQ(db.Query("delete from pt where a = $1 returning b", {3}).Field(0, 0).Text(), "longer");
  db.Exec("alter table pt alter column b type varchar(10)");
  EXPECT_EQ(db.Query("delete from pt where a = $1 returning b", {2}).Field(0, 0).Text(), "x");
  EXPECT_EQ(prepared(), 2);
  EXPECT_EQ(db.Query("select string_agg(a || b, ',' order by a) from pt").Field(0, 0).Text(),
            "0x,1x");
}

namespace {

// A pass-through for one connection on a Unix socket of its own that counts the client's turns:
// each time the client sends after an answer reached it. It hands answers on only once the
// client has been quiet for a while, so a client that sends two commands without waiting for
// the first answer takes one turn.
class TurnCounter {
 public:
  TurnCounter() {
    const char* port = std::getenv("PGPORT");
    std::string suffix = "/.s.PGSQL." + std::string(port && *port ? port : "5432");
    char dir[] = "/tmp/turnsXXXXXX";
    dir_ = mkdtemp(dir);
    listener_ = Listen(dir_ + suffix);
    socket_ = dir_ + suffix;
    server_ = std::string(std::getenv("PGHOST")) + suffix;
    thread_ = std::thread([this] { Pass(); });
  }
  ~TurnCounter() {
    stop_ = true;
    thread_.join();
    close(listener_);
    unlink(socket_.c_str());
    rmdir(dir_.c_str());
  }
  std::string Host() const { return dir_; }
  int Turns() const { return turns_; }

 private:
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    return address;
  }
  static int Listen(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = Address(path);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 1))
      ADD_FAILURE() << "cannot listen on " << path;
    return fd;
  }
  void Pass() {
    using Clock = std::chrono::steady_clock;
    pollfd waiting{listener_, POLLIN, 0};
    while (!stop_ && poll(&waiting, 1, 20) <= 0) {
    }
    if (stop_) return;
    int client = accept(listener_, nullptr, nullptr);
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = Address(server_);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      ADD_FAILURE() << "cannot reach " << server_;
    std::string held;
    bool answered = true;
    auto lastSent = Clock::now();
    char buffer[65536];
    while (!stop_) {
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(fds, 2, 5) < 0) break;
      if (fds[0].revents) {
        ssize_t n = read(client, buffer, sizeof(buffer));
        if (n <= 0) break;
        if (answered) ++turns_;
        answered = false;
        lastSent = Clock::now();
        if (write(server, buffer, n) != n) break;
      }
      if (fds[1].revents) {
        ssize_t n = read(server, buffer, sizeof(buffer));
        if (n <= 0) break;
        held.append(buffer, n);
      }
      if (!held.empty() && Clock::now() - lastSent > std::chrono::milliseconds(50)) {
        if (write(client, held.data(), held.size()) != static_cast<ssize_t>(held.size())) break;
        held.clear();
        answered = true;
      }
    }
    close(client);
    close(server);
  }

  std::string dir_;
  std::string socket_;
  std::string server_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> turns_{0};
  std::thread thread_;
};

}  // namespace

TEST(DatabaseRoundTrips, AChangedTimeoutTravelsWithItsStatement) {
  testing_support::TestDatabase tdb;
  TurnCounter counter;
  platform::Database db(tdb.ConnInfo() + " host=" + counter.Host());
  db.Open();
  db.Exec("select 1", {}, 1'000);
  int before = counter.Turns();
  for (int ms : {2'000, 1'000, 2'000, 1'000}) db.Exec("select 1", {}, ms);
  EXPECT_EQ(counter.Turns() - before, 4);
  // A transaction's BEGIN travels with its first statement.
  before = counter.Turns();
  db.Begin();
  db.Exec("select 1", {}, 2'000);
  db.Commit();
  EXPECT_EQ(counter.Turns() - before, 2);
  EXPECT_EQ(db.Query("show statement_timeout", {}, 1'000).Field(0, 0).Text(), "1s");
}

TEST(DatabaseRoundTrips, AStatementUnderItsOwnSavepointIsOneRoundTripAndFailsAlone) {
  testing_support::TestDatabase tdb;
  TurnCounter counter;
  platform::Database db(tdb.ConnInfo() + " host=" + counter.Host());
  db.Open();
  db.Exec("create table t (a int primary key, b varchar(3))");
  auto stored = [&] {
    return tdb.Admin()
        .Query("select coalesce(string_agg(a || b, ',' order by a), '') from t")
        .Field(0, 0)
        .Text();
  };
  db.SetStatementRollback(true);
  db.Begin();
  int before = counter.Turns();
  db.Exec("insert into t values (1, 'x')", {}, 1'000);        // with BEGIN and a new time-out
  db.Exec("insert into t values ($1, $2)", {2, "x"}, 1'000);  // prepared now
  db.Exec("insert into t values ($1, $2)", {3, "x"}, 1'000);
  EXPECT_EQ(db.Query("select count(*) from t", {}, 1'000).Field(0, 0).Int(), 3);
  EXPECT_EQ(counter.Turns() - before, 4);
  // Each failure, of the statement itself or of its preparation, reaches the caller with the
  // server's own error, takes back that statement alone and costs one more round trip.
  struct Failing {
    const char* sql;
    platform::DbParams params;
    const char* state;
  };
  const Failing failing[] = {
      {"insert into t values (4, 'x'), (1, 'x')", {}, "23505"},
      {"insert into t values ($1, $2)", {5, "long"}, "22001"},
      {"update t set nosuch = $1", {1}, "42703"},
      {"select 1 / (a - a) from t", {}, "22012"},
  };
  for (const Failing& f : failing) {
    before = counter.Turns();
    try {
      db.Exec(f.sql, f.params, 1'000);
      ADD_FAILURE() << f.sql;
    } catch (const DbError& e) {
      EXPECT_EQ(e.SqlState(), f.state) << f.sql << ": " << e.what();
      EXPECT_FALSE(e.ConnectionLost());
    }
    EXPECT_EQ(counter.Turns() - before, 2) << f.sql;
    EXPECT_EQ(db.Query("select count(*) from t", {}, 1'000).Field(0, 0).Int(), 3) << f.sql;
  }
  // The time-out set with the first statement still holds, and nothing waits to be sent again.
  before = counter.Turns();
  db.Exec("insert into t values ($1, $2)", {6, "x"}, 1'000);
  EXPECT_EQ(counter.Turns() - before, 1);
  EXPECT_EQ(stored(), "");
  db.Commit();
  EXPECT_EQ(stored(), "1x,2x,3x,6x");
}

TEST_F(DatabaseTest, LostConnectionIsReportedAsSuch) {
  // With the session's time-out, and with another one that travels with the statement; alone,
  // and under a savepoint of its own inside a transaction.
  for (int timeoutMs : {platform::Database::kDefaultTimeoutMs, 1'234})
    for (bool ownSavepoint : {false, true}) {
      db.Open();
      db.SetStatementRollback(ownSavepoint);
      if (ownSavepoint) db.Begin();
      auto pid = db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int();
      tdb.Admin().Exec("select pg_terminate_backend($1::int)", {static_cast<long long>(pid)});
      try {
        db.Exec("select 1", {}, timeoutMs);
        FAIL();
      } catch (const DbError& e) {
        EXPECT_TRUE(e.ConnectionLost()) << e.what();
      }
      EXPECT_FALSE(db.IsOpen());
      EXPECT_THROW(db.Exec("select 1"), DbError);
    }
}

TEST_F(DatabaseTest, DatasetWalksRowsAndReopensCleanly) {
  platform::Dataset ds(db, "ADOS", 10'000);
  ds.Open("select g as n from generate_series(1, 3) g");
  std::vector<long long> seen;
  for (; !ds.Eof(); ds.Next()) seen.push_back(ds.Field("N").Int());
  EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));
  EXPECT_THROW(ds.Field("n"), DbError);
  EXPECT_THROW(ds.Open("select * from missing"), DbError);
  EXPECT_FALSE(ds.Active());
  ds.Open("select 1 as n where false");
  EXPECT_TRUE(ds.Eof());
}

TEST(DatabaseOpen, BadConnectionTextFailsWithMessage) {
  platform::Database db("dbname=no_such_database_here");
  try {
    db.Open();
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_database_here"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(DatabaseTest, QuotingForStatementsWithoutParametersKeepsTheTextWhole) {
  const std::string tricky = "it's \\ \"odd\"; drop table x; -- 张三";
  auto rows = db.Query("select " + db.QuoteLiteral(tricky) + " as " + db.QuoteIdentifier(tricky));
  EXPECT_EQ(rows.Field(0, tricky).Text(), tricky);
  EXPECT_EQ(db.PasswordVerifier("secret", "someone").rfind("SCRAM-SHA-256$", 0), 0u);
  platform::Database closed(tdb.ConnInfo());
  EXPECT_THROW(closed.QuoteLiteral("x"), DbError);
}

TEST_F(DatabaseTest, ACommitAfterAFailedStatementFailsAndStoresNothing) {
  db.Exec("create table t (a int)");
  auto stored = [&] { return tdb.Admin().Query("select count(*) from t").Field(0, 0).Int(); };
  db.Begin();
  db.Exec("insert into t values (1)");
  EXPECT_THROW(db.Exec("insert into no_such_table values (1)"), DbError);  // the caller goes on
  EXPECT_THROW(db.Commit(), DbError);
  EXPECT_EQ(stored(), 0);

  // The session is out of the transaction: the next statements stand on their own.
  db.Exec("insert into t values (2)");
  EXPECT_EQ(stored(), 1);
  db.Begin();
  db.Exec("insert into t values (3)");
  EXPECT_NO_THROW(db.Commit());
  EXPECT_EQ(stored(), 2);
}
