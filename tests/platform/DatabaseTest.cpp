#include <gtest/gtest.h>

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

TEST_F(DatabaseTest, LostConnectionIsReportedAsSuch) {
  auto pid = db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int();
  tdb.Admin().Exec("select pg_terminate_backend($1::int)", {static_cast<long long>(pid)});
  try {
    db.Exec("select 1");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_TRUE(e.ConnectionLost()) << e.what();
  }
  EXPECT_FALSE(db.IsOpen());
  EXPECT_THROW(db.Exec("select 1"), DbError);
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
