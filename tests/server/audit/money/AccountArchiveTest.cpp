#include "AccountArchive.h"
#include "AuditFixture.h"
#include "CashierTriggers.h"
#include "HistoryCopy.h"

using namespace vosk;

namespace {

class AccountArchiveTest : public testing_support::AuditTest {
 protected:
  std::string His() {
    return Text(
        "select coalesce(string_agg(AutoID || ':' || Account || ':' || amount || ':' || "
        "coalesce(ysdate::text, '-'), ' ' order by AutoID), '') from HisCashier");
  }
  std::string Live() {
    return Text("select coalesce(string_agg(AutoID::text, ' ' order by AutoID), '') from Cashier");
  }
};

TEST_F(AccountArchiveTest, CopiesByColumnNameWhateverTheCaseAndLeavesTheRestToTheTarget) {
  Seed(
      "create table src (AutoID int, Name text, Amount numeric(19,4), "
      "Day date, Extra text, N text, Gone text)");
  Seed(
      "create table dst (id int generated always as identity, serial_no serial, autoid int, NAME "
      "varchar(10), amount numeric(19,4), "
      "day date, n int, note text default 'x', kept text, gone text)");
  Seed("insert into src values (7, '张三', 12.5, '2024-04-30', 'e', '42', null)");
  HistoryTable dst(ctx, "Dst");
  platform::ResultSet rows = ctx.Query("select * from src");
  dst.Append(rows, 0, {{"KEPT", "k"}});
  dst.Append(rows, 0,
             {{"name", "李四"}, {"Day", platform::DbDate{platform::DateTime(2024, 5, 1)}}});
  EXPECT_EQ(Text("select string_agg(concat_ws('|', id, serial_no, autoid, name, amount, day, n, "
                 "note, kept, coalesce(gone, 'null')), ' ' order by id) from dst"),
            "1|1|7|张三|12.5000|2024-04-30|42|x|k|null 2|2|7|李四|12.5000|2024-05-01|42|x|null");
  EXPECT_THROW(dst.Append(rows, 0, {{"NoSuchColumn", "v"}}), platform::DbError);
  Seed("update src set N = 'many'");  // a text the target's number column cannot take
  EXPECT_THROW(dst.Append(ctx.Query("select * from src"), 0), platform::DbError);
  EXPECT_EQ(Count("select count(*) from dst"), 2);
}

// Many rows copied in one statement follow the same rules as one row's copy; a value the target
// cannot take fails the statement, and a text too long for its column is refused, never cut.
TEST_F(AccountArchiveTest, RowsCopiedTogetherFollowTheRulesOfOneRowsCopy) {
  Seed("create table src (AutoID int, Name text, Amount numeric(19,4), Day date, N text)");
  Seed(
      "create table dst (id int generated always as identity, autoid int primary key, "
      "NAME varchar(10), amount numeric(19,2), day date, n int, note text default 'x', kept text)");
  Seed("insert into src values (7, '张三', 12.345, '2024-04-30', '42'), (8, null, -1, null, null)");
  HistoryTable dst(ctx, "Dst");
  RowsCopy copy{{}, "src", "s", "order by s.AutoID", {{"KEPT", "s.Name || '!'"}}, {}};
  EXPECT_EQ(dst.CopyRows(copy), 2);
  auto rows = [&] {
    return Text(
        "select string_agg(concat_ws('|', id, autoid, coalesce(name, 'null'), amount, day, "
        "n, note, kept), ' ' order by autoid) from dst");
  };
  EXPECT_EQ(rows(), "1|7|张三|12.35|2024-04-30|42|x|张三! 2|8|null|-1.00|x");
  // Copied again: refused as a whole, skipped where the key is held, or in place of the held row.
  EXPECT_THROW(dst.CopyRows(copy), platform::DbError);
  copy.onKey = "skip";
  EXPECT_EQ(dst.CopyRows(copy), 0);
  Seed("update src set Amount = 5 where AutoID = 8");
  Seed("update dst set note = 'changed'");
  copy.onKey = "AutoID";
  copy.set = {};
  EXPECT_EQ(dst.CopyRows(copy), 2);
  EXPECT_EQ(Count("select count(*) from dst where note = 'x' and kept is null"), 2);
  EXPECT_EQ(Text("select amount from dst where autoid = 8"), "5.00");

  copy.onKey = {};
  Seed("delete from dst");
  Seed("update src set N = 'many' where AutoID = 8");
  EXPECT_THROW(dst.CopyRows(copy), platform::DbError);
  Seed("update src set N = null, Name = '一二三四五六七八九十一' where AutoID = 8");
  EXPECT_THROW(dst.CopyRows(copy), platform::DbError);
  EXPECT_EQ(Count("select count(*) from dst"), 0);
  copy.set = {{"NoSuchColumn", "1"}};
  EXPECT_THROW(dst.CopyRows(copy), platform::DbError);
}

TEST_F(AccountArchiveTest, AnAccountsRowsMoveToHistoryAndPaymentsStay) {
  Seed(
      "insert into Cashier (AutoID, Account, desAcc, FeesNO, amount, ysdate) values "
      "(1, 'S1', null, 'B001', 100, '2024-04-29'), (2, 'S1', null, 'A01', -50, null), "
      "(3, 'S2', 'S1', 'B001', 30, null), (4, 'S1', 'A1', 'B001', 20, null), "
      "(5, 'S1', '', 'C001', 10, null), (6, 'S2', null, 'B001', 60, null)");
  Seed(
      "insert into HisCashier (AutoID, Account, amount, ysdate) values (1, 'S1', 999, "
      "'2024-04-01')");
  ArchiveCashier(ctx, "S1", CashierHistory::kWith);
  // Replaced, not doubled; dated the business day when it had no date.
  EXPECT_EQ(His(),
            "1:S1:100.0000:2024-04-29 2:S1:-50.0000:2024-04-30 3:S2:30.0000:2024-04-30 "
            "5:S1:10.0000:2024-04-30");
  EXPECT_EQ(Live(), "2 4 6");

  // Without history, rows history already holds are not copied again; the others are.
  Seed("update HisCashier set amount = 31 where AutoID = 3");
  ArchiveCashier(ctx, "S2", CashierHistory::kWithout);
  EXPECT_EQ(Live(), "2 4");
  EXPECT_EQ(His(),
            "1:S1:100.0000:2024-04-29 2:S1:-50.0000:2024-04-30 3:S2:31.0000:2024-04-30 "
            "5:S1:10.0000:2024-04-30 6:S2:60.0000:2024-04-30");
}

TEST_F(AccountArchiveTest, AHistoryCopyThatCannotBeStoredKeepsTheOldCopyAndTheLiveRow) {
  Seed(
      "insert into Cashier (AutoID, Account, FeesNO, amount) values (1, 'S1', 'B001', 100), "
      "(2, 'S1', 'B001', 30)");
  Seed(
      "insert into HisCashier (AutoID, Account, amount, ysdate) values (2, 'S1', 25, "
      "'2024-04-29')");
  RefuseRows("hiscashier", "new.amount = 30");
  EXPECT_THROW(ArchiveCashier(ctx, "S1", CashierHistory::kWith), platform::DbError);
  EXPECT_EQ(His(), "1:S1:100.0000:2024-04-30 2:S1:25.0000:2024-04-29");
  EXPECT_EQ(Live(), "2");
}

// The accounts' rows leave together with the totals trigger off; the orders' totals must move
// exactly as the trigger moves them row by row: payments and forfeited deposits only in the
// balance, a partial settlement a night closed not in a stay's open part, amounts of 0 and null
// not at all, a null total counting as 0, a transferred row on the order it was moved to, the
// order table named by the account's first letter whatever its case, and no table for others.
TEST_F(AccountArchiveTest, RowsLeavingTogetherMoveTheTotalsAsTheTriggerDoesRowByRow) {
  Seed(
      "insert into Sorder (SAccount, State, OAmount, YAmount, AOAmount, AYAmount) values "
      "('S1', 'D', null, null, null, null), ('S2', 'D', 1, 1, 1, 1), ('s3', 'D', 0, 0, 0, 0)");
  Seed("insert into Gorder (GAccount, State, OAmount, YAmount) values ('G1', 'D', 500, 500)");
  Seed("insert into AROrder (ARAccount, OAmount, YAmount) values ('A1', 40, 40)");
  Seed("insert into Corder (CAccount, State, OAmount) values ('C1', 'O', 10)");
  Seed(
      "insert into Cashier (AutoID, Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate) values "
      "(1, 'S1', null, 'B001', 300, 0, null), (2, 'S1', null, 'A001', -200, 0, null), "
      "(3, 'S1', '', 'Z001', 50, 0, null), (4, 'S1', null, 'C001', 40, 1, '2024-04-29'), "
      "(5, 'S1', null, 'E001', 0, 0, null), (6, 'S1', null, 'C002', 12.3456, 1, null), "
      "(7, 'S1', null, 'B005', null, 0, null), (8, 'S2', 'G1', 'B001', 70, 0, null), "
      "(9, 'G1', null, 'B004', 100, 0, null), (10, 'S2', 'S1', 'C001', 25, 0, null), "
      "(11, 'C1', null, 'C001', 120, 0, null), (12, 'C1', null, 'A001', -120, 0, null), "
      "(13, 'A1', null, 'W099', 30, 0, null), (14, 'X9', null, 'F001', 5, 0, null), "
      "(15, 's3', null, 'Z002', 8, 1, '2024-04-29'), (16, 'S2', null, 'B001', 60, 0, null)");
  const std::string totals =
      "select string_agg(concat_ws(':', k, o, y, ao, ay), ' ' order by k) from ("
      "select SAccount k, OAmount o, YAmount y, AOAmount ao, AYAmount ay from Sorder "
      "union all select GAccount, OAmount, YAmount, null, null from Gorder "
      "union all select ARAccount, OAmount, YAmount, null, null from AROrder "
      "union all select CAccount, OAmount, null, null, null from Corder) t";
  const QStringList accounts{"S1", "G1", "C1", "A1", "X9", "s3"};
  const std::string before = Text(totals);

  std::string bySet, liveBySet, hisBySet;
  struct TakenBack {};
  try {
    ctx.InTransaction([&] {
      WithCashierTotalsTriggerOff(
          ctx, [&] { ArchiveCashiers(ctx, accounts, CashierHistory::kWithout); });
      auto read = [&](const std::string& sql) {
        return ctx.Query(QString::fromStdString(sql)).Field(0, 0).Text();
      };
      bySet = read(totals);
      liveBySet = read("select string_agg(AutoID::text, ' ' order by AutoID) from Cashier");
      hisBySet =
          read("select string_agg(AutoID || ':' || ysdate, ' ' order by AutoID) from HisCashier");
      throw TakenBack{};
    });
  } catch (const TakenBack&) {
  }
  ASSERT_EQ(Text(totals), before);
  EXPECT_EQ(CashierTriggerState(), "O");

  for (const QString& account : accounts) ArchiveCashier(ctx, account, CashierHistory::kWithout);
  EXPECT_EQ(Text(totals), bySet);
  EXPECT_NE(bySet, before);
  EXPECT_EQ(Live(), liveBySet);
  EXPECT_EQ(liveBySet, "2 12 16");
  EXPECT_EQ(Text("select string_agg(AutoID || ':' || ysdate, ' ' order by AutoID) from HisCashier"),
            hisBySet);
}

// An account leaving marks settled its transfers to the company of the first stay (by SAccount)
// billed to it, and only those; when that stay has no company, none. One account or many alike.
TEST_F(AccountArchiveTest, TheCompanyOfTheFirstBilledStayHasItsTransfersMarkedSettled) {
  struct Case {
    const char* firstCompany;
    const char* marked;  // AutoID:ARBalanceState of the transfers to A1 and A2
  } cases[] = {{"'A1'", "1:1 2:0"}, {"null", "1:0 2:0"}, {"''", "1:0 2:0"}};
  for (const Case& c : cases) {
    for (bool together : {false, true}) {
      SCOPED_TRACE(std::string(c.firstCompany) + (together ? ", together" : ", one account"));
      Seed({"delete from Sorder", "delete from Cashier",
            std::string("insert into Sorder (SAccount, State, Account, ARAccount) values "
                        "('S1', 'O', 'S1', ") +
                c.firstCompany + "), ('S2', 'I', 'S1', 'A2')",
            "insert into Cashier (AutoID, Account, desAcc, FeesNO, amount) values "
            "(1, 'S1', 'A1', 'B001', 90), (2, 'S1', 'A2', 'B001', 60)"});
      if (together)
        PurgeGuestAccounts(ctx, {"S1"});
      else
        PurgeGuestAccount(ctx, "S1");
      EXPECT_EQ(Text("select string_agg(AutoID || ':' || ARBalanceState, ' ' order by AutoID) "
                     "from Cashier"),
                c.marked);
    }
  }
}

TEST_F(AccountArchiveTest, AGroupLeavesWithItsBilledStaysAndEverythingOnThem) {
  Seed("insert into Gorder (GAccount, State) values ('G1', 'D'), ('G2', 'I')");
  Seed(
      "insert into Sorder (SAccount, State, GAccount, Account, ARAccount) values "
      "('S1', 'D', 'G1', 'G1', 'A1'), ('S2', 'R', 'G1', null, null), "
      "('S3', 'F', 'G1', null, null), ('S4', 'I', 'G1', null, null), "
      "('S5', 'I', 'G2', 'G2', null), ('S6', 'I', null, 'S4', 'A1')");
  Seed(
      "insert into Cashier (AutoID, Account, desAcc, FeesNO, amount) values "
      "(1, 'G1', null, 'B001', 100), (2, 'G1', null, 'A01', -100), (3, 'S1', null, 'B001', 50), "
      "(4, 'S4', 'G1', 'B001', 40), (5, 'G1', 'A1', 'B001', 70), (6, 'S4', null, 'B001', 80), "
      "(7, 'S4', 'A1', 'B001', 90), (8, 'S4', null, 'A01', -80)");
  Seed(
      "insert into RoomChart (RoomNo, Type, Account) values ('101', 'I', 'G1'), "
      "('102', 'I', 'S1'), ('103', 'I', 'S4')");
  Seed("insert into GARFee (GARAccount, FeesNO) values ('G1', 'B004'), ('G2', 'B004')");
  Seed(
      "insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) values ('G1', 'KS', 240), "
      "('A1', 'KS', 260)");
  Seed("insert into InternetInterface (SAccount) values ('S1'), ('S4')");
  PurgeGroupAccount(ctx, "G1");

  EXPECT_EQ(Text("select string_agg(SAccount, ' ' order by SAccount) from Sorder"), "S4 S5 S6");
  EXPECT_EQ(Text("select string_agg(GAccount, ' ') from Gorder"), "G2");
  EXPECT_EQ(Live(), "2 5 6 7 8");
  EXPECT_EQ(Text("select string_agg(AutoID::text, ' ' order by AutoID) from HisCashier"),
            "1 2 3 4");
  EXPECT_EQ(Text("select string_agg(Account, ' ') from RoomChart"), "S4");
  EXPECT_EQ(Text("select string_agg(GARAccount, ' ') from GARFee"), "G2");
  EXPECT_EQ(Text("select string_agg(ARAccount, ' ') from ARRoomPrice"), "A1");
  EXPECT_EQ(Text("select string_agg(SAccount, ' ') from InternetInterface"), "S4");

  // Installations without the internet accounts table purge as well. The transfers of an
  // account billed to a company are marked settled there.
  Seed("drop table InternetInterface");
  EXPECT_NO_THROW(PurgeGuestAccount(ctx, "S4"));
  EXPECT_EQ(Text("select string_agg(SAccount, ' ' order by SAccount) from Sorder"), "S5 S6");
  EXPECT_EQ(Live(), "2 5 7 8");
  EXPECT_EQ(
      Text("select string_agg(AutoID || ':' || ARBalanceState, ' ' order by AutoID) from Cashier"),
      "2:0 5:0 7:1 8:0");
}

}  // namespace
