#include "AuditRoomCharges.h"
#include "DailyExtras.h"
#include "NightAuditRun.h"
#include "RoomChargeRoll.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class StepRowsTest : public testing_support::NightAuditRunTest {
 protected:
  std::string Journal(const char* day) {
    return Text(
        "select string_agg(code || ':' || state || ':' || coalesce(rowschanged::text, '-'), ' ' "
        "order by seq) from AuditJournal where ysdate = '" +
        std::string(day) + "' and seq > 0 and code <> 'end'");
  }
};

// A money step's journal row counts the rows its statements inserted, updated or deleted in
// every table: those of a set statement's WITH clauses too, the orders' totals it moves in
// place of the totals trigger among them; not what a trigger changed, nor what a refused set or
// a refused stay took back.
TEST_F(StepRowsTest, AMoneyStepCountsTheRowsItChanged) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('WMAddRoomFei', '0'); "
      "insert into FeeCode (FeesNO, feetypeid) values ('B001', 'B'), ('B002', 'B'), "
      "('B003', 'B'), ('D001', 'D'), ('Z004', 'Z'); "
      "insert into OtherFeeName (XMIDS, FeesNO) values (1, 'Z004'), (2, 'D001'); "
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice) values "
      "('S1', 'I', '101', 1, 300), ('S2', 'I', '102', 1, 200), ('S3', 'I', '103', 1, 100); "
      "insert into SKFeeName (SAccount, XMIDS, XMAmount, IsDay) values ('S1', 2, 15, 1), "
      "('S2', 1, 10, 1); "
      "insert into Cashier (FeesNO, Account, amount, RoomNO) values ('B002', 'S1', 0, '101'), "
      "('B002', 'S3', 0, '103')"));
  const auto steps = [] {
    return std::vector<AuditStep>{{"100", PostFullDayRoomCharges},
                                  {"11150",
                                   [](JobContext& c) {
                                     PostDailyExtras(c);
                                     PostServiceCharge(c);
                                   }},
                                  {"11401", RollRoomCharges}};
  };
  // Two running rows set and one part posted, and the three stays' totals; an extra item and a
  // service charge posted, and the two stays' totals; two running rows rolled and reset, and
  // the two stays' totals written (their sum unchanged).
  NightAudit(ctx, state, host, steps()).Run();
  EXPECT_EQ(Journal("2024-04-30"), "100:done:6 11150:done:4 11401:done:6");

  // The next night S3 cannot be reset: the set is refused and the stays go one by one, the
  // totals trigger on (its rows not counted); S3's day row goes back with its refused reset.
  RefuseRows("cashier",
             "tg_op = 'UPDATE' and new.Account = 'S3' and new.FeesNO = 'B002' and new.amount = 0");
  clock.Set(platform::DateTime(2024, 5, 2, 4, 10));
  NightAudit(ctx, state, host, steps()).Run();
  EXPECT_EQ(Journal("2024-05-01"), "100:done:6 11150:done:4 11401:failed:2");
  EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'B001' and Account = 'S3'"), 1);
}

}  // namespace
