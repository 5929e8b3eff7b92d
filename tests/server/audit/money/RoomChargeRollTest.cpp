#include "AuditFixture.h"
#include "AuditJournal.h"
#include "RoomChargeRoll.h"
#include "TotalsReplay.h"

using namespace vosk;

namespace {

class RoomChargeRollTest : public testing_support::AuditTest {
 protected:
  void SetUp() override {
    AuditTest::SetUp();
    Seed(
        "insert into Sorder (SAccount, State, RoomNO) values ('S1', 'I', '101'), "
        "('S2', 'K', '102'), ('S3', 'O', '103'), ('S4', 'I', '104'), ('S5', 'I', '105')");
  }
  std::string Rows(const std::string& feesNo) {
    return Text(
        "select string_agg(concat_ws('|', Account, desAcc, amount, RoomNO, FFDate, disReason, "
        "ZhangTaoID, ISCheckOut, operator, ISZDZ), ' ' order by AutoID) "
        "from Cashier where FeesNO = '" +
        feesNo + "'");
  }
};

TEST_F(RoomChargeRollTest, EachOpenStaysRunningRowBecomesTheDaysChargeAndStartsAgainAtZero) {
  Seed(
      "insert into Cashier (FeesNO, Account, desAcc, amount, RoomNO, ISCheckOut, ZhangTaoID) "
      "values "
      "('B002', 'S1', null, 123.4567, '101', 1, 2), "  // in a bill folder settled while staying
      "('B002', 'S2', 'G1', 200, '102', 1, 0), "       // checked out with an open bill, transferred
      "('B002', 'S3', null, 100, '103', 0, 0), "       // departed: left as it is
      "('B002', 'G1', null, 50, null, 0, 0), "         // a group account: left as it is
      "('B002', 'S4', null, 120, '104', 0, 0), ('B002', 'S4', null, 0.1, '104', 0, 0), "
      "('B002', 'S4', null, 0.2, '104', 0, 0), "  // duplicates: one is kept
      "('B002', 'S5', '', 0, '100', 0, null)");   // moved rooms during the day
  RollRoomCharges(ctx);
  EXPECT_EQ(Rows("B001"),
            "S1|123.4567|101|2024-04-30|2024-04-30日房费|2|1|admin|1 "
            "S2|G1|200.0000|102|2024-04-30|2024-04-30日房费|0|0|admin|1 "
            "S4|120.0000|104|2024-04-30|2024-04-30日房费|0|0|admin|1 "
            "S5|0.0000|105|2024-04-30|2024-04-30日房费|0|0|admin|1");
  EXPECT_EQ(Rows("B002"),
            "S1|0.0000|101|0|0|0 S2|G1|0.0000|102|0|0|0 S3|100.0000|103|0|0|0 G1|50.0000|0|0|0 "
            "S4|0.0000|104|0|0|0 S5||0.0000|105|0|0|0");
  // The roll moves money within a stay, to the last decimal: its balance does not change.
  EXPECT_EQ(Text("select string_agg(SAccount || ':' || OAmount, ' ' order by SAccount) from Sorder "
                 "where SAccount in ('S1', 'S4', 'S5')"),
            "S1:123.4567 S4:120.0000 S5:0.0000");
  // The duplicates are gone from the live rows but kept in history, and named in the log.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', AutoID, Account, FeesNO, amount, ysdate), ' ' "
                 "order by AutoID) from HisCashier"),
            "6|S4|B002|0.1000|2024-04-30 7|S4|B002|0.2000|2024-04-30");
  EXPECT_EQ(LogText(),
            "2024-05-01 04:10:00 删除重复的房费滚存记录:S4 编号:6 金额:0.1000\n"
            "2024-05-01 04:10:00 删除重复的房费滚存记录:S4 编号:7 金额:0.2000");
  log.Clear();

  // A repeated audit of the same day rolls nothing again, in either form: what the running
  // rows gathered since belongs to the new day, and a day's row that has left for history (S5's
  // charge of 0, as the day's close removes it) still counts. A stay that cannot be rolled makes
  // the set form give way to the one-by-one form.
  Seed("update Cashier set amount = 80 where FeesNO = 'B002' and Account = 'S1'");
  Seed(
      {"insert into HisCashier (AutoID, FeesNO, Account, amount, FFDate, PostedFor, PostedBy, "
       "PostedAcc) select AutoID, FeesNO, Account, amount, FFDate, PostedFor, PostedBy, "
       "PostedAcc from Cashier where FeesNO = 'B001' and Account = 'S5'",
       "delete from Cashier where FeesNO = 'B001' and Account = 'S5'"});
  for (bool oneByOne : {false, true}) {
    SCOPED_TRACE(oneByOne ? "one by one" : "as one set");
    if (oneByOne) {
      Seed({"insert into Sorder (SAccount, State, RoomNO) values ('S6', 'I', '106')",
            "insert into Cashier (FeesNO, Account, amount, RoomNO) values ('B002', 'S6', 9, "
            "'106')"});
      RefuseRows("cashier", "new.Account = 'S6'");
    }
    RollRoomCharges(ctx);
    EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'B001'"), 3);
    EXPECT_EQ(Text("select amount from Cashier where FeesNO = 'B002' and Account = 'S1'"),
              "80.0000");
    EXPECT_EQ(LogText(), oneByOne ? "2024-05-01 04:10:00 内部错误代码:11401-A  S6房间号：106"
                                    "自动滚房费出错disk full"
                                  : "");
  }
}

// The roll writes its rows together with the totals trigger off and keeps the orders' totals
// itself: they must come out as the trigger keeps them for the same rows. The day's row and the
// reset differ where a running row was in a settlement a night closed (the day's row is open);
// the orders are found by desAcc, whatever its kind and case; 0 and null move nothing and leave
// a null total null.
TEST_F(RoomChargeRollTest, TheTotalsKeptTogetherAreThoseTheTriggerKeepsRowByRow) {
  Seed(
      "insert into Cashier (FeesNO, Account, desAcc, amount, RoomNO, ISCheckOut, ZhangTaoID, "
      "ZYSDate) values "
      "('B002', 'S1', null, 123.4567, '101', 1, 2, '2024-04-29'), "
      "('B002', 'S2', 'G1', 200, '102', 1, 0, '2024-04-29'), "
      "('B002', 'S4', 'A1', 50.5, '104', 0, 0, null), "
      "('B002', 'S5', '', 0, '105', 0, 0, null), "
      "('B002', 'S6', null, null, '106', 1, 0, null), "
      "('B002', 'S7', 'C1', 12.0001, '107', 0, 0, null), "
      "('B002', 'S8', 'x9', 7, '108', 0, 0, null), "
      "('B002', 'S9', 's3', 9.99, '109', 1, 3, null), "
      "('B002', 'S3', null, 100, '103', 0, 0, null), "  // departed: not rolled
      "('B001', 'S7', null, 1, '107', 0, 0, null)");
  // The totals as the step finds them: the orders are written after their postings.
  Seed("update Sorder set OAmount = 0, YAmount = 0, AOAmount = 0, AYAmount = 0");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, OAmount, YAmount, AOAmount, AYAmount) values "
      "('S6', 'I', '106', null, null, null, null), ('S7', 'I', '107', 5, 5, 5, 5), "
      "('S8', 'I', '108', null, null, null, null), ('S9', 'K', '109', 1, 1, 1, 1), "
      "('s3', 'O', '110', null, null, null, null)");
  Seed("insert into Gorder (GAccount, State, OAmount, YAmount) values ('G1', 'I', null, null)");
  Seed("insert into AROrder (ARAccount, OAmount, YAmount) values ('A1', 40, 40)");
  Seed("insert into Corder (CAccount, State, OAmount) values ('C1', 'O', null)");
  auto result = testing_support::RunAndReplayWithTheTrigger(ctx, [&] { RollRoomCharges(ctx); });
  EXPECT_EQ(result.byStep, result.byTrigger);
  EXPECT_EQ(result.byStep,
            "A1:40.0000:40.0000 C1:0.0000 G1:0.0000:0.0000 S1:0.0000:0.0000:123.4567:123.4567 "
            "S2:0.0000:0.0000:0.0000:0.0000 S3:0.0000:0.0000:0.0000:0.0000 "
            "S4:0.0000:0.0000:0.0000:0.0000 S5:0.0000:0.0000:0.0000:0.0000 S6 "
            "S7:5.0000:5.0000:5.0000:5.0000 S8 S9:1.0000:1.0000:1.0000:1.0000 "
            "s3:0.0000:0.0000:0.0000:0.0000");
  // Together: the trigger never ran.
  EXPECT_EQ(result.triggerCalls, 0);
  EXPECT_EQ(CashierTriggerState(), "O");
  EXPECT_EQ(LogText(), "");
}

TEST_F(RoomChargeRollTest, ARunningRowThatCannotBeResetIsNotRolledAtAll) {
  Seed(
      "insert into Cashier (FeesNO, Account, amount, RoomNO) values ('B002', 'S1', 300, '101'), "
      "('B002', 'S4', 120, '104')");
  RefuseRows("cashier", "tg_op = 'UPDATE' and new.Account = 'S1'");
  RollRoomCharges(ctx);
  // Otherwise the 300 would be charged again tomorrow.
  EXPECT_EQ(Text("select string_agg(Account || ':' || FeesNO || ':' || amount, ' ' order by "
                 "AutoID) from Cashier"),
            "S1:B002:300.0000 S4:B002:0.0000 S4:B001:120.0000");
  EXPECT_EQ(LogText(),
            "2024-05-01 04:10:00 内部错误代码:11401-A  S1房间号：101自动滚房费出错disk full");
}

// An extra running row leaves only with its copy in history. A copy from an earlier night is
// replaced by the row as it is now, dated as the row is; a row whose copy cannot be stored
// stays, with its amount, for a later night: the stay's day is rolled once.
TEST_F(RoomChargeRollTest, ADuplicateRunningRowLeavesOnlyThroughHistory) {
  Seed(
      "insert into Cashier (FeesNO, Account, amount, RoomNO, ysdate) values "
      "('B002', 'S1', 300, '101', null), ('B002', 'S1', 50, '101', '2024-04-29'), "
      "('B002', 'S1', 40, '101', null)");  // AutoID 1, 2, 3
  Seed(
      "insert into HisCashier (AutoID, FeesNO, Account, amount, ysdate) values "
      "(2, 'B002', 'S1', 0, '2024-04-29')");
  RefuseRows("hiscashier", "new.amount = 40");
  RollRoomCharges(ctx);
  EXPECT_EQ(
      Text("select string_agg(AutoID || ':' || amount || ':' || ysdate, ' ') from HisCashier"),
      "2:50.0000:2024-04-29");
  EXPECT_EQ(Rows("B002"), "S1|0.0000|101|0|0|0 S1|40.0000|101|0|0|0");
  EXPECT_EQ(Text("select string_agg(amount::text, ' ' order by amount) from Cashier "
                 "where FeesNO = 'B001'"),
            "300.0000");
  EXPECT_EQ(LogText(),
            "2024-05-01 04:10:00 删除重复的房费滚存记录:S1 编号:2 金额:50.0000\n"
            "2024-05-01 04:10:00 删除重复的房费滚存记录:S1 编号:3 金额:40.0000\n"
            "2024-05-01 04:10:00 内部错误代码:11401A  S1 编号:3 未删除 disk full");
}

// A full house: every stay of many rolled by the audit's own step, in its journaled transaction.
class RoomChargeRollOfManyStaysTest : public RoomChargeRollTest {
 protected:
  // Stays S01.. with rooms 201.., each with a running row of 10 × its number plus a fraction.
  void SeedStays(int first, int last) {
    Seed(
        "insert into Sorder (SAccount, State, RoomNO) select 'S' || lpad(n::text, 2, '0'), 'I', "
        "(200 + n)::text from generate_series(" +
        std::to_string(first) + ", " + std::to_string(last) + ") n");
    Seed(
        "insert into Cashier (FeesNO, Account, amount, RoomNO) select 'B002', "
        "'S' || lpad(n::text, 2, '0'), 10 * n + 0.0001 * n, '999' from generate_series(" +
        std::to_string(first) + ", " + std::to_string(last) + ") n");
  }
  void RollAsTheAuditDoes() {
    AuditJournal journal(ctx, platform::DateTime(2024, 4, 30));
    journal.RunStep(1, "11401", [&] { RollRoomCharges(ctx); });
  }
  std::int64_t Statements() { return db.Connection().StatementCount(); }
};

// The stays are rolled together; when that is refused, stay by stay, so that the one stay
// that cannot be rolled is found, logged as it always was and skipped, and every other is
// rolled to the last decimal.
TEST_F(RoomChargeRollOfManyStaysTest, OneStayThatCannotBeRolledIsSkippedAndTheOthersAreRolled) {
  struct Case {
    const char* refused;  // the condition of the refusing trigger, on NEW
    const char* account;
  };
  for (const Case& c : {Case{"new.FeesNO = 'B001' and new.Account = 'S01'", "S01"},
                        Case{"new.FeesNO = 'B001' and new.Account = 'S07'", "S07"},
                        Case{"tg_op = 'UPDATE' and new.Account = 'S12'", "S12"}}) {
    SCOPED_TRACE(c.account);
    Seed("delete from Cashier");
    Seed("delete from Sorder");
    Seed("drop trigger if exists refuse on cashier");
    Seed("drop function if exists refuse_cashier()");
    log.Clear();
    SeedStays(1, 12);
    RefuseRows("cashier", c.refused);
    RollAsTheAuditDoes();

    const std::string account = c.account;
    const std::string room = "2" + account.substr(1);
    EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:11401-A  " + account + "房间号：" +
                             room + "自动滚房费出错disk full");
    // The refused stay keeps its running row as it was; every other moved all of it.
    EXPECT_EQ(Text("select string_agg(Account, ' ' order by Account) from Cashier "
                   "where FeesNO = 'B002' and amount <> 0"),
              account);
    EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'B001'"), 11);
    EXPECT_EQ(Count("select count(*) from Cashier d join Cashier r on r.Account = d.Account "
                    "and r.FeesNO = 'B002' join Sorder s on s.SAccount = d.Account "
                    "where d.FeesNO = 'B001' and d.amount = 10 * right(d.Account, 2)::int + "
                    "0.0001 * right(d.Account, 2)::int and d.RoomNO = s.RoomNO "
                    "and r.RoomNO = s.RoomNO and r.amount = 0 and s.OAmount = d.amount"),
              11);
    EXPECT_EQ(Text("select state from AuditJournal where seq = 1"), "failed");
  }
}

// The work of the roll does not grow with the hotel: as many statements for 30 stays as for 3.
TEST_F(RoomChargeRollOfManyStaysTest, TheStatementsDoNotGrowWithTheStays) {
  RollAsTheAuditDoes();  // the session's settings made once
  Seed("delete from AuditJournal");
  SeedStays(1, 3);
  std::int64_t before = Statements();
  RollAsTheAuditDoes();
  const std::int64_t few = Statements() - before;
  Seed("delete from AuditJournal");
  SeedStays(4, 30);
  before = Statements();
  RollAsTheAuditDoes();
  EXPECT_EQ(Statements() - before, few);
  EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'B001' and amount <> 0"), 30);
  EXPECT_EQ(LogText(), "");
}

TEST_F(RoomChargeRollTest, CountedAmountsFollowTheAmountOfCarriedCharges) {
  Seed(
      "insert into Cashier (FeesNO, Account, amount, ZZAmount) values ('Z004', 'S1', 10, 0), "
      "('B004', 'S1', 20, 5), ('C002', 'S1', 30, 30), ('C001', 'S1', -4, 0), "
      "('B001', 'S1', 50, 0)");
  SyncCountedAmounts(ctx);
  EXPECT_EQ(Text("select string_agg(FeesNO || ':' || ZZAmount, ' ' order by AutoID) from Cashier"),
            "Z004:10.0000 B004:20.0000 C002:30.0000 C001:-4.0000 B001:0.0000");
}

}  // namespace
