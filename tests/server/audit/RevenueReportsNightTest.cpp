#include "NightAuditRun.h"

using namespace vosk;

namespace {

// Two whole nights of a four-room hotel whose room day bills are given (another step writes
// them in a full audit): the revenue totals, the breakfast chain from one night to the next,
// and the room-type, segment, origin and salesman reports.
//
// Rooms 101-104 of type KS 大床房 at 300; type TR 套房 has no room. Breakfasts at 25.
//   S101 day stay at 300 in 101, 2 breakfasts, source W, salesman U1
//   S102 long stay by the month (3000) in 102, 1 breakfast
//   S103 member of group G1 counted with the groups, at 240 in 103, 2 breakfasts
//   S104 hourly at 80 in 104, came and went on the business day
class RevenueReportsNightTest : public testing_support::NightAuditRunTest {
 protected:
  void SetUp() override {
    NightAuditRunTest::SetUp();
    Seed({
        "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), "
        "('HTZhaoCanFei', '25')",
        "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
        "('TR', '套房', 680)",
        "insert into room (RoomNO, RoomState, Roomtypeid, floorid) values "
        "('101', 'oc', 'KS', '1'), ('102', 'oc', 'KS', '1'), ('103', 'oc', 'KS', '1'), "
        "('104', 'vc', 'KS', '1')",
        "insert into Gorder (GAccount, State, GName, gaxname, arvDate, offDate, ISYS) values "
        "('G1', 'I', '旅行团A', '旅行团A', '2024-04-29 14:00', '2024-05-05 12:00', 1)",
        "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, SKTypeID, ISYS, "
        "TPrice, arvDate, offDate, LBFeeTime, GAccount, GAXName, AllClientName, ZCNum, origin, "
        "ywuserID) values "
        "('S101', 'I', '101', 'KS', 1, '1', 1, 300, '2024-04-29 14:00', '2024-05-05 12:00', null, "
        "null, null, '甲 ', 2, 'W', 'U1'), "
        "('S102', 'I', '102', 'KS', 6, '1', 1, 3000, '2024-04-20 14:00', '2024-10-20 12:00', "
        "'2024-05-20', null, null, '乙 ', 1, null, null), "
        "('S103', 'I', '103', 'KS', 1, '2', 1, 240, '2024-04-29 14:00', '2024-05-05 12:00', null, "
        "'G1', '旅行团A', '丙 ', 2, null, null), "
        "('S104', 'O', '104', 'KS', 2, '1', 0, 80, '2024-04-30 10:00', '2024-04-30 14:00', null, "
        "null, null, '丁 ', 0, null, null)",
        "insert into origin (origin, origineDesc) values ('W', '网络')",
        "insert into ywuser (ywuserID, OPName, ISYX) values ('U1', '张', 1)",
    });
  }
  // Day-bill rows "(Account, RoomNO, RoomFei, JFFei, PhoneFei, AllFei, RoomPrice, commision,
  // ywuserID), ..." of a date.
  void DayBill(const std::string& day, const std::string& rows) {
    Seed(
        "insert into HotelYSRoomDayBill (ysdate, Account, RoomNO, RoomFei, JFFei, PhoneFei, "
        "AllFei, RoomPrice, commision, ywuserID) select '" +
        day + "', v.* from (values " + rows + ") v");
  }
  // A breakfast sold during the day, not yet closed.
  void Breakfast(const std::string& account, int count, const std::string& amount) {
    Seed("insert into Cashier (Account, FeesNO, amount, NowAddZCNum, starttime) values ('" +
         account + "', 'B025', " + amount + ", " + std::to_string(count) + ", '2024-04-30 08:00')");
  }
  std::string Report(const std::string& day, const std::string& columns) {
    return Text("select concat_ws('|', " + columns + ") from HotelYSReport where ysdate = '" + day +
                "'");
  }
  std::string Rows(const std::string& sql) {
    return Text("select coalesce(string_agg(r, ' ' order by r collate \"C\"), '') from (" + sql +
                ") t(r)");
  }
  void ExpectNoFailureOfTheseSteps() {
    for (const char* code :
         {"11138", "11250", "11251", "11252", "11260", "11281", "11282", "11283", "11284"})
      EXPECT_EQ(LogText().find(std::string("内部错误代码:") + code), std::string::npos)
          << LogText();
  }

  static constexpr const char* kRevenue =
      "AllRoomFei, ZW_HJCFFei, ZW_AllKFFei, HotelFei, KMFJJ_AvgPrice, ZW_SKFei, ZW_TTFei, "
      "ZW_CBFei, ZW_YongJin, ZW_YSFei, ZW_ClockFei, ZW_QYJFei, AllFangFei";
  static constexpr const char* kBreakfast = "ZCAllNum, ZW_ZCFei, ZW_QZCFei, ZW_QZCQYJFei";
};

TEST_F(RevenueReportsNightTest, TwoNightsOfRevenueBreakfastsAndSegments) {
  DayBill("2024-04-30",
          "('S101', '101', 300, 0, 10, 330, 300, 30, 'U1'), "
          "('S102', '102', 100, 0, 0, 100, 3000, null, null), "
          "('S103', '103', 240, 50, 0, 290, 240, null, null), "
          "('S104', '104', 80, 0, 0, 80, 80, null, null), "
          "('G1', '团体', 100, 0, 0, 100, null, 20, null)");
  Breakfast("S101", 1, "25");
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));
  ExpectNoFailureOfTheseSteps();

  // Room revenue 300 + 100 + 290 + 80 + 100 = 870 over 4 sellable rooms; telephone 10. By kind:
  // SK S101 300 and the hourly S104 80; TT S103 290 and the group's row 100; CB the monthly
  // S102 100. Commissions 30 + 20; prices in the house 300 + 3000 + 240.
  EXPECT_EQ(Report("2024-04-30", kRevenue),
            "870.0000|870.0000|10.0000|900.0000|217.5000|380.0000|390.0000|100.0000|50.0000|"
            "3540.0000|80.0000|820.0000|880.0000");
  // No breakfasts were counted for the business date the night before; one was sold.
  EXPECT_EQ(Report("2024-04-30", kBreakfast), "1|25.0000|870.0000|820.0000");
  // The breakfasts of the morning after: 2 + 1 + 2 at 25.
  EXPECT_EQ(Report("2024-05-01", "ZCAllNum, ZW_ZCFei"), "5|125.0000");
  EXPECT_EQ(Rows("select concat_ws(',', YSDate, SAccount, ZCNum) from YSClientZCReport"),
            "2024-05-01,S101,2 2024-05-01,S102,1 2024-05-01,S103,2");

  // KS sold 4 of 4 rooms; average (300 + 240 + 2 × 80) / 3, the monthly stay not counted;
  // yield 4 × 233.33 / 1200. TR has no room and no row.
  EXPECT_EQ(Rows("select concat_ws('|', ysID, ARoomNum, SaleNum, AVGPrice, CZL, SYL, RoomFee, "
                 "AllFee) from HotelYSFLReport where ysType = 1 and ysdate = '2024-04-30'"),
            "KS|4|4|233.3300|100.00%|77.78%|770.0000|800.0000");
  // Segments: copied from the report row; whole revenue: groups S103 290; the monthly stay is
  // no long stay by the day and counts with the individuals: 330 + 100 + 80 + the group's 100.
  EXPECT_EQ(Rows("select concat_ws('|', f.ysID, f.AllFee, f.ARoomNum = r.AllRoomNum and "
                 "f.SaleNum = case f.ysID when '1' then r.SKRoomNum when '2' then r.TTRoomNum "
                 "else r.LongNum end and f.RoomFee = case f.ysID when '1' then r.ZW_SKFei "
                 "when '2' then r.ZW_TTFei else r.ZW_CBFei end) from HotelYSFLReport f "
                 "join HotelYSReport r on r.ysdate = f.ysdate where f.ysType = 2"),
            "1|610.0000|t 2|290.0000|t 3|0.0000|t");
  EXPECT_EQ(Rows("select concat_ws('|', originID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSOriginReport where ysdate = '2024-04-30'"),
            "0|3|140.0000|420.0000|470.0000 W|1|300.0000|300.0000|330.0000");
  EXPECT_EQ(Rows("select concat_ws('|', ywuserID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSywuserReport where ysdate = '2024-04-30'"),
            "U1|1|300.0000|300.0000|330.0000");

  // The second night: the breakfasts counted last night come out of the day's room revenue
  // at 25; two more were sold.
  DayBill("2024-05-01",
          "('S101', '101', 300, 0, 0, 300, 300, 30, 'U1'), "
          "('S102', '102', 100, 0, 0, 100, 3000, null, null), "
          "('S103', '103', 240, 0, 0, 240, 240, null, null)");
  Breakfast("S103", 2, "50");
  RunNight(platform::DateTime(2024, 5, 2, 4, 10));
  ExpectNoFailureOfTheseSteps();
  EXPECT_EQ(Report("2024-05-01", "AllRoomFei, ZW_YongJin, AllFangFei"),
            "640.0000|30.0000|640.0000");
  // 5 + 2 breakfasts; 125 + 50 taken; 640 - 5 × 25; less the commission 30.
  EXPECT_EQ(Report("2024-05-01", kBreakfast), "7|175.0000|515.0000|485.0000");
  EXPECT_EQ(Report("2024-05-02", "ZCAllNum, ZW_ZCFei"), "5|125.0000");
  // Last night's business date keeps its figures.
  EXPECT_EQ(Report("2024-04-30", kBreakfast), "1|25.0000|870.0000|820.0000");
  EXPECT_EQ(Count("select count(*) from YSClientZCReport"), 6);
  EXPECT_EQ(Count("select count(*) from HotelYSFLReport"), 8);
}

}  // namespace
