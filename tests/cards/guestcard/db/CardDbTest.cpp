#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "TempFolder.h"
#include "TestDatabase.h"
#include "WaitFor.h"
#include "db/CardDb.h"
#include "db/PendingWrites.h"

namespace {

using namespace guestcard;
using testing_support::TestDatabase;

class CardDbTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteUdl("# the test's card database\n" + db_.ConnInfo() + "\n"); }

  void WriteUdl(const std::string& text) { std::ofstream(udl_) << text; }

  std::unique_ptr<CardDb> Connected() {
    auto cardDb = std::make_unique<CardDb>(udl_, log_);
    EXPECT_TRUE(cardDb->Connect(group_));
    return cardDb;
  }

  void AddCard(const std::string& id, const std::string& status, const std::string& amount,
               int points) {
    db_.Admin().Exec("INSERT INTO Card (CardID, Status, Amount, Integral) VALUES ($1, $2, $3, $4)",
                     {id, status, amount, points});
  }

  std::string Row(const std::string& sql, const platform::DbParams& params = {}) {
    platform::ResultSet rows = db_.Admin().Query(sql, params);
    std::string text;
    for (int row = 0; row < rows.RowCount(); ++row) {
      for (int column = 0; column < rows.ColumnCount(); ++column)
        text += (column ? "|" : "") + rows.Field(row, column).Text();
      text += "\n";
    }
    return text;
  }

  std::string SqlLog() {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Ends every connection to the test database but the checking one, as a stopped server would.
  void DropConnections() {
    db_.Admin().Query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE datname = current_database() AND pid <> pg_backend_pid()");
  }

  static CardPosting Cost(const std::string& id, std::int64_t fen) {
    CardPosting posting;
    posting.cardId = id;
    posting.amountFen = fen;
    return posting;
  }
  static CardPosting Fill(const std::string& id, std::int64_t fen, std::int64_t paidFen) {
    CardPosting posting = Cost(id, fen);
    posting.kind = CardPosting::Kind::kRecharge;
    posting.paidFen = paidFen;
    return posting;
  }

  static GuestRecord Card(const std::string& id, double balance, std::uint32_t points) {
    GuestRecord r;
    PutFieldText(r.bytes.data(), field::kCardId, field::kCardIdWidth, id);
    r.SetBalance(balance);
    r.SetPoints(points);
    return r;
  }

  TestDatabase db_{"guestcard_template"};
  guestcard_test::TempFolder folder_;
  std::string udl_ = folder_.File("KorvelADOConfig.UDL");
  std::string log_ = folder_.File("SQLLog.dat");
  CardGroup group_;
};

TEST_F(CardDbTest, ConnectTakesTheGroupFromSysConfig) {
  db_.Admin().Exec("INSERT INTO SysConfig (ID, I, S) VALUES (78, 4242, NULL), (79, NULL, $1)",
                   {"Secret12XYZ"});
  auto cardDb = Connected();
  EXPECT_TRUE(cardDb->Connected());
  CardGroup expected;
  expected.Set(4242, "Secret12");  // cut to 8 characters
  EXPECT_EQ(group_.Id(), 4242);
  EXPECT_EQ(group_.Key(), expected.Key());

  // Without row 79 the password is empty; without row 78 the group is 0.
  db_.Admin().Exec("DELETE FROM SysConfig WHERE ID = 79");
  Connected();
  expected.Set(4242, "");
  EXPECT_EQ(group_.Key(), expected.Key());
  db_.Admin().Exec("DELETE FROM SysConfig");
  group_.Set(5, "x");
  Connected();
  EXPECT_EQ(group_.Id(), 0);
  EXPECT_EQ(group_.Key(), CardGroup().Key());
}

TEST_F(CardDbTest, WithoutADatabaseCardsPassAndPostingsFail) {
  AddCard("C1", "2", "10", 0);
  struct Case {
    const char* name;
    std::string udl;  // empty: no file at all
  };
  const Case cases[] = {
      {"no data-link file", ""},
      {"refused connection", "host=" + folder_.Path() + " port=1\n"},
      {"no such database", "dbname=guestcard_nowhere\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(udl_.c_str());
    if (!c.udl.empty()) WriteUdl(c.udl);
    CardDb cardDb(udl_, log_);
    group_.Set(9, "kept");
    EXPECT_FALSE(cardDb.Connect(group_));
    EXPECT_FALSE(cardDb.Connected());
    EXPECT_EQ(group_.Id(), 9);
    EXPECT_EQ(cardDb.CheckStatus("C1"), 183);
    EXPECT_EQ(cardDb.CompareBalance(Card("C1", 10, 0)), 179);
    EXPECT_FALSE(cardDb.PostCost(Cost("C1", 100)));
    EXPECT_FALSE(cardDb.PostFill(Fill("C1", 0, 0)));
    EXPECT_FALSE(cardDb.SetPassword(Card("C1", 10, 0), "ABCDEF"));
  }
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");
}

// The data-link file holds any libpq connection text: key=value pairs or a URI, whose own
// connection time-out is kept.
TEST_F(CardDbTest, DataLinkFileInEitherFormOfConnectionText) {
  db_.Admin().Exec("INSERT INTO SysConfig (ID, I) VALUES (78, 31)");
  const std::string name = db_.ConnInfo().substr(db_.ConnInfo().find('=') + 1);
  const std::string texts[] = {
      "# a comment\n  dbname=" + name + "  \n",
      "postgresql:///" + name + "\n",
      "postgres:///" + name + "?connect_timeout=5&application_name=station\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    WriteUdl(text);
    group_.Set(0, "");
    auto cardDb = Connected();
    EXPECT_TRUE(cardDb->Reachable());
    EXPECT_EQ(group_.Id(), 31);
  }
}

TEST_F(CardDbTest, DataLinkFileBesideTheProgramUnlessTheEnvironmentNamesOne) {
  unsetenv("GUESTCARD_UDL");
  char exe[4096];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  std::string folder(exe, static_cast<std::size_t>(length));
  folder.resize(folder.rfind('/'));
  EXPECT_EQ(DefaultUdlPath(), folder + "/KorvelADOConfig.UDL");
  setenv("GUESTCARD_UDL", udl_.c_str(), 1);
  EXPECT_EQ(DefaultUdlPath(), udl_);
  CardDb cardDb;
  EXPECT_TRUE(cardDb.Connect(group_));
  unsetenv("GUESTCARD_UDL");
}

TEST_F(CardDbTest, StatusOfTheCard) {
  AddCard("A0", "0", "0", 0);
  AddCard("A1", "1", "0", 0);
  AddCard("A2", "2", "0", 0);
  AddCard("A9", "9", "0", 0);
  auto cardDb = Connected();
  EXPECT_EQ(cardDb->CheckStatus("A0"), 183);
  EXPECT_EQ(cardDb->CheckStatus("A1"), 181);
  EXPECT_EQ(cardDb->CheckStatus("A2"), 182);
  EXPECT_EQ(cardDb->CheckStatus("A9"), 181);
  EXPECT_EQ(cardDb->CheckStatus("nope"), 181);
}

TEST_F(CardDbTest, CardComparedWithItsAccount) {
  AddCard("B1", "0", "12.34", 5);
  AddCard("B2", "0", "12.3401", 5);  // a fraction of a fen off
  AddCard("B3", "0", "0", -1);
  AddCard("123456789012345678901", "0", "1.00", 0);  // the card id fills its whole field
  auto cardDb = Connected();
  struct Case {
    const char* name;
    GuestRecord card;
    int code;
  };
  const Case cases[] = {
      {"in agreement", Card("B1", 12.34, 5), 180},
      {"unknown to the database", Card("B9", 1, 1), 180},
      {"balance differs", Card("B1", 12.35, 5), 169},
      {"balance differs by a fraction of a fen", Card("B2", 12.34, 5), 169},
      {"points differ", Card("B1", 12.34, 6), 176},
      {"both differ: balance first", Card("B1", 1, 6), 169},
      {"negative points never agree", Card("B3", 0, 4294967295u), 176},
      {"card id of 21 bytes without a zero", Card("123456789012345678901", 1, 0), 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cardDb->CompareBalance(c.card), c.code);
  }
}

TEST_F(CardDbTest, PostingsOfEachKind) {
  AddCard("P1", "0", "100.00", 50);
  auto cardDb = Connected();
  using Kind = CardPosting::Kind;
  CardPosting base = Cost("P1", 0);
  base.station = 7;
  base.operatorId = "op1";
  base.spare1 = "s";
  base.billCode = "B-1";
  CardPosting cost = base;
  cost.amountFen = 1250;
  cost.points = 3;
  ASSERT_TRUE(cardDb->PostCost(cost));
  CardPosting redeem = base;
  redeem.kind = Kind::kRedemption;
  redeem.amountFen = 999;  // a redemption moves no money
  redeem.points = 20;
  ASSERT_TRUE(cardDb->PostCost(redeem));
  CardPosting takeBack = base;
  takeBack.kind = Kind::kTakeBack;
  takeBack.amountFen = 250;
  takeBack.points = 1;
  ASSERT_TRUE(cardDb->PostCost(takeBack));
  CardPosting fill = base;
  fill.kind = Kind::kRecharge;
  fill.amountFen = 5000;
  fill.paidFen = 4500;
  ASSERT_TRUE(cardDb->PostFill(fill));

  // 100 - 12.50 + 2.50 + 50 = 140; points 50 + 3 - 20 - 1 = 32.
  EXPECT_EQ(Row("SELECT Amount, Integral, XFamount, AddUpIntegral, LJamount, SSamount FROM Card"),
            "140.0000|32|10.0000|-18|50.0000|45.0000\n");
  EXPECT_EQ(Row("SELECT id, cardid, SID, optype, opamount, Cost, Integral, FullAmount, opmanid, "
                "stationid, billcode, SPARE1, optime IS NOT NULL FROM cardlog ORDER BY id"),
            "0|P1|7|514|12.5000|12.5000|3||op1|7|B-1|s|t\n"
            "1|P1|7|16384|0.0000|0.0000|20||op1|7|B-1|s|t\n"
            "2|P1|7|514|-2.5000|-2.5000|-1||op1|7|B-1|s|t\n"
            "3|P1|7|4|45.0000|||50.0000|op1|7|B-1|s|t\n");
  EXPECT_EQ(SqlLog(), "");
}

TEST_F(CardDbTest, APostingForNoAccountFailsWhole) {
  auto cardDb = Connected();
  EXPECT_FALSE(cardDb->PostCost(Cost("ghost", 100)));
  EXPECT_FALSE(cardDb->PostFill(Fill("ghost", 0, 0)));
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), "0\n");
  EXPECT_EQ(cardDb->NextId(), 0);
}

TEST_F(CardDbTest, APreparedPostingWaitsForTheCard) {
  AddCard("H1", "0", "10", 0);
  auto cardDb = Connected();
  ASSERT_TRUE(cardDb->PrepareCost(Cost("H1", 300)));
  EXPECT_TRUE(cardDb->PostingOpen());
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");  // not yet for anyone else
  cardDb->RollbackPosting();
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), "0\n");

  ASSERT_TRUE(cardDb->PrepareCost(Cost("H1", 300)));
  ASSERT_TRUE(cardDb->CommitPosting());
  EXPECT_FALSE(cardDb->CommitPosting());  // nothing open any more
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "7.0000\n");
  EXPECT_EQ(Row("SELECT id FROM cardlog"), "0\n");
}

TEST_F(CardDbTest, TwoStationsNeverTakeTheSameLogId) {
  AddCard("R1", "0", "100", 0);
  AddCard("R2", "0", "100", 0);
  db_.Admin().Exec("INSERT INTO cardlog (id, cardid, optype) VALUES (41, 'old', 4)");
  auto first = Connected();
  auto second = Connected();
  // While the first station's card is being written, the second one prepares its own posting
  // without waiting.
  ASSERT_TRUE(first->PrepareCost(Cost("R1", 100)));
  auto preparing =
      std::async(std::launch::async, [&] { return second->PrepareCost(Cost("R2", 200)); });
  ASSERT_EQ(preparing.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the second station waited for the first one's card";
  ASSERT_TRUE(preparing.get());

  // Both commit at once, behind a reader of the whole log: each takes an id of its own.
  platform::Database& admin = db_.Admin();
  admin.Begin();
  admin.Exec("LOCK TABLE cardlog IN SHARE MODE");
  auto firstCommit = std::async(std::launch::async, [&] { return first->CommitPosting(); });
  auto secondCommit = std::async(std::launch::async, [&] { return second->CommitPosting(); });
  ASSERT_TRUE(testing_support::WaitFor([&] {
    return Row("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
               "wait_event_type = 'Lock'") == "2\n";
  }));
  admin.Commit();
  EXPECT_TRUE(firstCommit.get());
  EXPECT_TRUE(secondCommit.get());
  EXPECT_EQ(Row("SELECT id FROM cardlog ORDER BY id"), "41\n42\n43\n");
  EXPECT_EQ(Row("SELECT cardid FROM cardlog WHERE id > 41 ORDER BY cardid"), "R1\nR2\n");
  EXPECT_EQ(Row("SELECT CardID, Amount FROM Card ORDER BY CardID"), "R1|99.0000\nR2|98.0000\n");
}

// A posting's time is that of its place in the log: one prepared first (its card written
// slowly) and committed after another gets the later id and the later time; so do postings of
// several stations at once.
TEST_F(CardDbTest, LogTimesFollowTheLogIds) {
  constexpr int kStations = 5;
  constexpr int kPostings = 40;
  for (int card = 0; card < kStations; ++card) AddCard("S" + std::to_string(card), "0", "1000", 0);
  auto slow = Connected();
  auto quick = Connected();
  ASSERT_TRUE(slow->PrepareCost(Cost("S0", 1)));
  ASSERT_TRUE(quick->PostCost(Cost("S1", 1)));
  ASSERT_TRUE(slow->CommitPosting());
  EXPECT_EQ(Row("SELECT cardid FROM cardlog ORDER BY optime"), "S1\nS0\n");

  std::vector<std::future<int>> stations;
  for (int station = 0; station < kStations; ++station) {
    stations.push_back(std::async(std::launch::async, [&, station] {
      auto cardDb = Connected();
      int posted = 0;
      for (int i = 0; i < kPostings; ++i) {
        if (!cardDb->PrepareCost(Cost("S" + std::to_string(station), 1))) continue;
        // The card is written meanwhile, for a little while.
        std::this_thread::sleep_for(std::chrono::microseconds(100 * ((i + station) % 7)));
        posted += cardDb->CommitPosting();
      }
      return posted;
    }));
  }
  for (auto& station : stations) EXPECT_EQ(station.get(), kPostings);
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), std::to_string(2 + kStations * kPostings) + "\n");
  EXPECT_EQ(Row("SELECT count(*) FROM (SELECT optime < lag(optime) OVER (ORDER BY id) AS before "
                "FROM cardlog) AS rows WHERE before"),
            "0\n");
}

TEST_F(CardDbTest, ACardBeingWrittenHoldsUpItsOwnPostingsOnlyForTheLockTimeout) {
  AddCard("W1", "0", "100", 0);
  auto writing = Connected();
  ASSERT_TRUE(writing->PrepareCost(Cost("W1", 100)));
  // A second station on the same card gives up after the library's lock time-out, with the
  // database still reachable (so its card is not written either).
  auto waiting = Connected();
  const auto start = std::chrono::steady_clock::now();
  auto refused = std::async(std::launch::async, [&] {
    const bool prepared = waiting->PrepareFill(Fill("W1", 100, 100));
    waiting->RollbackPosting();
    return prepared;
  });
  if (refused.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "the second station waits on for the card being written";
    writing->RollbackPosting();
    return;
  }
  EXPECT_FALSE(refused.get());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  EXPECT_TRUE(waiting->Reachable());
  EXPECT_NE(SqlLog().find(" UPDATE Card SET Amount = Amount + $1"), std::string::npos);
  // A time-out the data-link file sets stays.
  WriteUdl(db_.ConnInfo() + " options='-c lock_timeout=200'\n");
  auto impatient = Connected();
  const auto again = std::chrono::steady_clock::now();
  EXPECT_FALSE(impatient->PrepareCost(Cost("W1", 100)));
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(4500));

  ASSERT_TRUE(writing->CommitPosting());
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "99.0000\n");
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), "1\n");
}

TEST_F(CardDbTest, ADebitNeverTakesTheAccountBelowZero) {
  // The card may say more than the account holds (a card that was not posted, or one that
  // reads wrong): the account stops at zero, a take-back or a recharge always goes through.
  AddCard("Z1", "0", "12.05", 5);
  auto cardDb = Connected();
  EXPECT_FALSE(cardDb->PostCost(Cost("Z1", 1206)));
  CardPosting takeBack = Cost("Z1", 5);
  takeBack.kind = CardPosting::Kind::kTakeBack;
  EXPECT_TRUE(cardDb->PostCost(takeBack));
  EXPECT_TRUE(cardDb->PostCost(Cost("Z1", 1210)));
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "0.0000\n");
  EXPECT_FALSE(cardDb->PostCost(Cost("Z1", 1)));
  EXPECT_TRUE(cardDb->Reachable());
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), "2\n");
}

TEST_F(CardDbTest, LostDatabaseIsNoConnectionAndLogsTheStatement) {
  AddCard("L1", "0", "10", 0);
  auto cardDb = Connected();
  EXPECT_EQ(cardDb->CompareBalance(Card("L1", 10, 0)), 180);
  DropConnections();
  EXPECT_EQ(cardDb->CompareBalance(Card("L1", 10, 0)), 179);
  std::string log = SqlLog();
  EXPECT_NE(log.find(" SELECT round(Amount * 10000)::bigint AS amount4, Integral FROM Card WHERE "
                     "CardID = $1\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("L1"), std::string::npos);  // the statement, not the values
  EXPECT_EQ(cardDb->CheckStatus("L1"), 183);     // as without a database: the card may pass
  EXPECT_FALSE(cardDb->PostCost(Cost("L1", 100)));
  EXPECT_FALSE(cardDb->SetPassword(Card("L1", 10, 0), "ABCDEF"));
}

TEST_F(CardDbTest, ADatabaseLostBeforeTheCommitKeepsNothing) {
  AddCard("K1", "0", "10", 0);
  auto cardDb = Connected();
  ASSERT_TRUE(cardDb->PrepareFill(Fill("K1", 500, 500)));
  DropConnections();
  EXPECT_FALSE(cardDb->CommitPosting());
  EXPECT_NE(SqlLog().find(" LOCK TABLE cardlog"), std::string::npos);
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");
  EXPECT_EQ(Row("SELECT count(*) FROM cardlog"), "0\n");
}

TEST_F(CardDbTest, AFailedStatementRollsThePostingBackAndIsLogged) {
  AddCard("F1", "0", "10", 0);
  auto cardDb = Connected();
  db_.Admin().Exec("ALTER TABLE cardlog ADD CONSTRAINT no_more CHECK (id < 0) NOT VALID");
  EXPECT_FALSE(cardDb->PostCost(Cost("F1", 100)));
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");
  std::string log = SqlLog();
  EXPECT_NE(log.find(" INSERT INTO cardlog (id, cardid, SID, optype"), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(log.find("\n"), log.size() - 1);  // one entry
  // The connection is usable again afterwards.
  db_.Admin().Exec("ALTER TABLE cardlog DROP CONSTRAINT no_more");
  EXPECT_TRUE(cardDb->PostCost(Cost("F1", 100)));
}

TEST_F(CardDbTest, UserKeyStoredForTheCard) {
  AddCard("U1", "0", "0", 0);
  auto cardDb = Connected();
  EXPECT_TRUE(cardDb->SetPassword(Card("U1", 0, 0), "A1B2C3"));
  EXPECT_EQ(Row("SELECT Password FROM Card"), "A1B2C3\n");
  EXPECT_FALSE(cardDb->SetPassword(Card("U9", 0, 0), "A1B2C3"));
}

// Every field of a record, to compare records read back with those written.
std::string Fields(const PendingWrite& p) {
  const CardPosting& q = p.posting;
  std::string text = std::to_string(static_cast<int>(q.kind)) + "|" + q.cardId;
  for (std::int64_t n : {q.amountFen, q.paidFen, std::int64_t{q.points}, std::int64_t{q.station},
                         p.oldFen, p.oldPoints, p.newFen, p.newPoints})
    text += "|" + std::to_string(n);
  for (const std::string* t : {&q.operatorId, &q.billCode, &q.spare1, &p.oldImage, &p.newImage,
                               &p.oldBlock, &p.newBlock, &p.host})
    text += "|" + *t;
  return text;
}

PendingWrite Record(const std::string& cardId, std::int64_t fen) {
  PendingWrite p;
  p.posting.kind = CardPosting::Kind::kTakeBack;
  p.posting.cardId = cardId;
  p.posting.amountFen = fen;
  p.posting.paidFen = 7;
  p.posting.points = 65535;
  p.posting.station = -1;
  p.posting.operatorId = "op\t9";
  p.posting.billCode = "B-2";
  p.posting.spare1 = "";
  p.oldFen = 1000;
  p.oldPoints = 4294967295;
  p.newFen = 1000 + fen;
  p.newPoints = 0;
  p.oldImage = std::string(64, 'a');
  p.newImage = std::string(64, 'b');
  p.oldBlock = std::string(64, 'c');
  p.newBlock = std::string(64, 'd');
  p.host = "station-1";
  p.time = "2025-01-02 03:04:05";
  return p;
}

// A write's record goes away only together with its posting: a posting that rolls back, or
// whose commit never reached the database, leaves it for the card's next read; a posting whose
// record another station settled in the meantime is not made again.
TEST_F(CardDbTest, APendingRecordGoesWithItsPostingOnly) {
  AddCard("N1", "0", "10", 0);
  auto station = Connected();
  const PendingWrite record = Record("N1", 250);
  std::optional<std::int64_t> id = station->AddPending(record);
  ASSERT_TRUE(id);
  std::optional<std::vector<PendingWrite>> read = station->PendingFor("N1");
  ASSERT_TRUE(read && read->size() == 1);
  EXPECT_EQ(Fields(read->front()), Fields(record));
  EXPECT_EQ(read->front().id, *id);
  EXPECT_EQ(read->front().posting.pendingId, *id);
  EXPECT_EQ(station->PendingFor("N2")->size(), 0u);

  CardPosting posting = record.posting;
  posting.pendingId = *id;
  ASSERT_TRUE(station->PrepareCost(posting));
  station->RollbackPosting();
  EXPECT_EQ(Row("SELECT count(*) FROM CardPending"), "1\n");
  ASSERT_TRUE(station->PrepareCost(posting));
  DropConnections();
  EXPECT_FALSE(station->CommitPosting());
  EXPECT_EQ(Row("SELECT count(*) FROM CardPending"), "1\n");
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "10.0000\n");

  // Another station settles it: posted once, the record gone. The log row takes the time it
  // takes its place in the log, not the older one of the write, so that ids and times agree.
  db_.Admin().Exec("UPDATE CardPending SET optime = '2025-01-02 03:04:05'");
  auto other = Connected();
  PendingWrite left = other->PendingFor("N1")->front();
  ASSERT_TRUE(other->PrepareCost(left.posting));
  ASSERT_TRUE(other->CommitPosting());
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "12.5000\n");
  EXPECT_EQ(Row("SELECT count(*) FROM CardPending"), "0\n");
  ASSERT_TRUE(other->PrepareCost(left.posting));
  EXPECT_FALSE(other->CommitPosting());
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "12.5000\n");
  EXPECT_EQ(Row("SELECT count(*), max(optime) > LOCALTIMESTAMP - interval '1 hour' FROM cardlog"),
            "1|t\n");
}

TEST_F(CardDbTest, ACardsLockIsHeldByOneSessionAtATime) {
  auto first = Connected();
  auto second = Connected();
  ASSERT_TRUE(first->LockCard("K1", true));
  EXPECT_FALSE(second->LockCard("K1", false));
  EXPECT_TRUE(second->LockCard("K2", false));  // another card's is free
  first->UnlockCard();
  EXPECT_TRUE(second->LockCard("K1", false));  // and lets go of K2
  EXPECT_TRUE(first->LockCard("K2", false));
  // A session that ends lets go of its lock.
  DropConnections();
  auto third = Connected();
  EXPECT_TRUE(third->LockCard("K1", false));
}

// A station's own record is taken over only when the station dropped its copy, and keeps the
// time of the write; a read that found the card showing neither state marks it.
TEST_F(CardDbTest, TakingOverAStationsOwnRecord) {
  auto cardDb = Connected();
  const PendingWrite record = Record("T1", 100);
  EXPECT_FALSE(cardDb->TakeOver(record, [] { return false; }));
  EXPECT_EQ(Row("SELECT count(*) FROM CardPending"), "0\n");
  EXPECT_TRUE(cardDb->TakeOver(record, [] { return true; }));
  EXPECT_EQ(Row("SELECT optime::text, Unsettled IS NULL FROM CardPending"),
            "2025-01-02 03:04:05|t\n");
  const std::int64_t id = cardDb->PendingFor("T1")->front().id;
  EXPECT_TRUE(cardDb->MarkUnsettled(id));
  EXPECT_EQ(Row("SELECT Unsettled IS NULL FROM CardPending"), "f\n");
  EXPECT_TRUE(cardDb->DropPending(id));
  EXPECT_EQ(Row("SELECT count(*) FROM CardPending"), "0\n");
}

// A card database made before the records existed still takes postings, without them.
TEST_F(CardDbTest, ACardDatabaseWithoutPendingRecords) {
  AddCard("O1", "0", "10", 0);
  db_.Admin().Exec("DROP TABLE CardPending");
  auto cardDb = Connected();
  EXPECT_FALSE(cardDb->HasPendingTable());
  EXPECT_FALSE(cardDb->AddPending(Record("O1", 100)));
  EXPECT_FALSE(cardDb->PendingFor("O1"));
  EXPECT_TRUE(cardDb->PostCost(Cost("O1", 100)));
  EXPECT_EQ(Row("SELECT Amount FROM Card"), "9.0000\n");
  EXPECT_EQ(SqlLog(), "");
}

// A station's own file: records of any texts come back as written; a line it cannot read stays
// as it is; the file goes when the last line does.
TEST_F(CardDbTest, AStationsOwnFileOfRecords) {
  const std::string path = folder_.File("own.dat");
  PendingFile file(path);
  EXPECT_TRUE(file.Read().empty());
  PendingWrite first = Record("F1", 100);
  first.posting.spare1 = "\xB9\xF3\xB1\xF6\n";  // GBK and a line end
  first.posting.kind = CardPosting::Kind::kRecharge;
  const PendingWrite second = Record("F2", 200);
  ASSERT_TRUE(file.Add(first));
  ASSERT_TRUE(file.Add(second));
  std::vector<PendingWrite> read = file.Read();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(Fields(read[0]), Fields(first));
  EXPECT_EQ(read[0].time, first.time);
  EXPECT_EQ(Fields(read[1]), Fields(second));

  std::ofstream(path, std::ios::app) << "v1\tnot a record\n";
  EXPECT_TRUE(file.Remove(read[0]));
  read = file.Read();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(Fields(read[0]), Fields(second));
  EXPECT_TRUE(file.Remove(second));
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "v1\tnot a record\n");
  std::ofstream(path, std::ios::trunc);
  ASSERT_TRUE(file.Add(second));
  EXPECT_TRUE(file.Remove(second));
  EXPECT_FALSE(std::filesystem::exists(path));

  EXPECT_FALSE(PendingFile(folder_.File("no/such/folder")).Add(second));
}

}  // namespace
