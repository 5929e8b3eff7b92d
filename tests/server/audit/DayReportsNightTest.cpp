#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class DayReportsNightTest : public testing_support::NightAuditRunTest {};

// A small hotel through a whole night: the day bills see the room states after their repair,
// and they and the deposit totals see the day's postings before the cashier day close takes
// them. Room 202 is in house use but still marked vacant: the repair sets it to 'hu' first.
TEST_F(DayReportsNightTest, DayBillsAndDepositTotalsOfANight) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'); "
      "insert into roomtype (Roomtypeid) values ('KS'), ('TS'); "
      "insert into room (RoomNO, Roomtypeid, RoomState) values ('101', 'KS', 'oc'), "
      "('102', 'KS', 'vd'), ('103', 'KS', 'oo'), ('201', 'TS', 'oc'), ('202', 'TS', 'vc'); "
      "insert into roomoo (BAccount, State, RoomNO) values ('B1', 'I', '103'); "
      "insert into roomhu (HAccount, State, RoomNO) values ('U1', 'I', '202'); "
      "insert into Gorder (GAccount, State) values ('G1', 'I'); "
      "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, TPrice, GAccount, ISYS, arvDate, "
      "offDate) values "
      "('S1', 'I', '101', 'KS', 300, null, 1, '2024-04-28 14:00', '2024-05-03 12:00'), "
      "('S2', 'I', '201', 'TS', 260, 'G1', 1, '2024-04-29 14:00', '2024-05-02 12:00'), "
      "('S3', 'O', '102', 'KS', 280, null, 0, '2024-04-29 15:00', '2024-04-30 11:00'); "
      "insert into paytype (payType) values ('1'), ('2'); "
      "insert into department (depID) values ('FO'); "
      "insert into operator (operator, depID) values ('amy', 'FO'); "
      "insert into feetype (FeeTypeID) values ('A'), ('B'), ('E'); "
      "insert into FeeCode (FeesNO, feetypeid, ISGZ) values ('A001', 'A', 0), "
      "('B001', 'B', 1), ('E001', 'E', 0)"));
  Seed(
      "insert into Cashier (Account, RoomNO, FeesNO, amount, payType, operator) values "
      "('S1', '101', 'B001', 300, null, 'amy'), ('S1', '101', 'D001', 25, null, 'amy'), "
      "('S1', '101', 'A001', -500, '1', 'amy'), ('S2', '201', 'A001', -200, '2', 'amy'), "
      "('S2', '201', 'E001', 60, null, 'amy'), ('G1', null, 'A001', -1000, '1', 'amy'), "
      "('S3', '102', 'B001', 280, null, 'amy'), ('S3', '102', 'A001', -280, '1', 'amy')");
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));

  EXPECT_EQ(Text("select string_agg(concat_ws('|', roomtypeId, roomcount, ocroomNum, ooroomNum, "
                 "huroomNum, AllPrice, kefangfee), ' ' order by roomtypeId) from RoomDayBill "
                 "where ysdate = '2024-04-30'"),
            "KS|3|1|1|0|300.0000|25.0000 TS|2|1|0|1|260.0000|0.0000");
  // Cash: S1 and S3 (780) and the group (1000); card: S2 (200). Room charges: 101 and 102.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', coalesce(paytypeid, '-'), "
                 "coalesce(Feetype, '-'), coalesce(roomtypeId, '-'), amount, "
                 "coalesce(RoomFeeS, '-'), coalesce(depID, '-')), ' ' order by ctid) "
                 "from DayBill where ysdate = '2024-04-30'"),
            "1|-|-|780.0000|S|FO 1|-|-|1000.0000|G|FO 2|-|-|200.0000|S|FO "
            "-|B|KS|580.0000|-|- -|B|TS|0.0000|-|- -|E|-|60.0000|-|-");
  // Every payment is an A001 of an open order: -500 - 200 - 1000 - 280; in cash -1780.
  EXPECT_EQ(Text("select concat_ws('|', ZW_YSKAll, ZW_YSXJ, ZW_YTK, ZW_JSSK, ZW_JSTK, ZW_STKHJ, "
                 "ZW_XJ, ZW_XYKSK, ZW_XYKSK_W, ZW_ZiPiao, ZW_HuiYuXF, ZW_Other) "
                 "from HotelYSReport where ysdate = '2024-04-30'"),
            "-1980.0000|-1780.0000|0.0000|0.0000|0.0000|-1980.0000|-1780.0000|-200.0000|0.0000|"
            "0.0000|0.0000|0.0000");
  for (const char* code :
       {"11201", "12101", "12102", "12104", "12105", "11139", "11160", "11161", "11165", "11169"})
    EXPECT_EQ(LogText().find(std::string("内部错误代码:") + code), std::string::npos) << code;
}

}  // namespace
