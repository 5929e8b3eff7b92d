#include "ReportHotelFixture.h"

using namespace vosk;

namespace {

// One whole night audit of the report hotel (ReportHotelFixture.h) per test; each test checks
// the rows of one report against figures worked out by hand from the fixture's description.
class ReportsEndToEndTest : public testing_support::ReportHotelTest {
 protected:
  void SetUp() override {
    ReportHotelTest::SetUp();
    SeedReportHotel();
    RunNight(AuditTime());
  }
  std::string Report(const std::string& columns) {
    return Text("select concat_ws('|', " + columns + ") from HotelYSReport where ysdate = '" +
                kBusinessDay + "'");
  }
  // The audit's log without failures of any step.
  void ExpectNoFailures() {
    EXPECT_EQ(LogText().find("内部错误代码"), std::string::npos) << LogText();
  }
};

// The room day bill descriptions: every stay in the house with its price and other open room
// charges, the stays that left with room charges open, the groups with room charges open on
// their own account, and the house-use rooms.
TEST_F(ReportsEndToEndTest, RoomDayBillDescriptions) {
  std::vector<std::string> expected;
  auto row = [&](const std::string& room, const std::string& name, const char* price,
                 const char* other, const char* type, const char* state, const char* memo = "-") {
    expected.push_back(room + "|" + name + "|" + price + "|" + other + "|" + type + "|" + state +
                       "|2024-04-30|" + memo);
  };
  for (const std::string& room : PlainKsRooms())
    row(room, "客" + room + " ", "300.0000", "0.0000", "1", "I");
  for (const std::string& room : PlainTsRooms())
    row(room, "客" + room + " ", "260.0000", "0.0000", "1", "I");
  // In the house: the other room charges still open (S402's closed extra bed is not).
  row("401", "客401 ", "280.0000", "50.0000", "1", "I");
  row("402", "客402 ", "200.0000", "40.0000", "1", "I");
  row("403", "客403 ", "6000.0000", "0.0000", "1", "I");
  row("404", "客404 ", "300.0000", "60.0000", "1", "I");  // the hourly charge B003
  row("501", "旅行团A", "240.0000", "30.0000", "2", "I");
  for (const char* room : {"502", "503", "504", "505", "506"})
    row(room, "旅行团A", "240.0000", "0.0000", "2", "I");
  row("507", "客507 ", "300.0000", "0.0000", "1", "I");  // a blank group is no group
  row("1001", "散客团C", "680.0000", "0.0000", "2", "I");
  // Left today with a room charge open: the price only with an open B001; every other room
  // charge, open or closed. S410 has nothing open; S510 has an open bill ('K').
  row("405", "客405 ", "0.0000", "0.0000", "1", "O");
  row("406", "客406 ", "0.0000", "20.0000", "1", "O");
  row("407", "客407 ", "0.0000", "0.0000", "1", "O");
  row("408", "客408 ", "300.0000", "0.0000", "1", "O");
  row("409", "客409 ", "0.0000", "120.0000", "1", "O");  // B003 40 closed + 80 open
  row("508", "会议团B", "0.0000", "0.0000", "2", "O");
  row("509", "客509 ", "0.0000", "20.0000", "1", "O");
  row("1002", "客1002 ", "0.0000", "0.0000", "1", "O");
  // Groups with a room charge open on their own account: all their room charges. G3 has
  // none open.
  row("N/A", "旅行团A", "0.0000", "580.0000", "2", "I", "导游陪同");  // 100 + 480
  row("N/A", "会议团B", "0.0000", "700.0000", "2", "O");              // 200 + 500
  row("906", "经理用房", "0.0000", "0.0000", "3", "I");
  row("907", "员工宿舍", "0.0000", "0.0000", "3", "I");
  row("908", "仓库", "0.0000", "0.0000", "3", "I", "memo908");
  ASSERT_EQ(expected.size(), 75u);

  EXPECT_EQ(Rows("select concat_ws('|', RoomNO, ClientName, RoomPrice, OtherFee, DType, DState, "
                 "ysdate, coalesce(memos, '-')) from RoomDayBillDesc"),
            Sorted(expected));
  ExpectNoFailures();
}

// Late check-out, half-day and same-day revenue and house use, with the half-day time the
// server read at start-up (12:00), not the 16:00 stored since.
TEST_F(ReportsEndToEndTest, LateCheckoutSameDayAndHouseUseReports) {
  // Late: day stays audited before that left after 12:00 - S405 (13:30) and S410 (18:00) with a
  // B002 of 0, S406 (15:00) with its half-day charge of 150. S407 (11:00), S408 (12:00:00) and
  // S508 (10:00) left in time; S409 is hourly.
  EXPECT_EQ(Rows("select concat_ws('|', ysdate, SAccount, Roomtypeid, RZTypeID, RoomNO, CName, "
                 "GAXName, TPrice, origin, arvDate, offDate, JZUser, memo, YAmount, OAmount) "
                 "from HotelYSSorderMBRReport"),
            Sorted({"2024-04-30|S405|KS|1|405|客405 |300.0000|2024-04-28 14:00:00|"
                    "2024-04-30 13:30:00|收银1|600.0000|0.0000",
                    "2024-04-30|S410|KS|1|410|客410 |300.0000|2024-04-28 14:00:00|"
                    "2024-04-30 18:00:00|收银1|600.0000|0.0000"}));
  // Same day: S509 (B002 300; its B004 is no room charge), S510 (B003 90, 40 still owed) and
  // S1002 (B002 680): 300 + 90 + 680 = 1070.
  EXPECT_EQ(Rows("select concat_ws('|', ysdate, SAccount, Roomtypeid, RZTypeID, RoomNO, CName, "
                 "GAXName, TPrice, origin, arvDate, offDate, JZUser, memo, YAmount, OAmount, "
                 "operator) from HotelYSSorderJTFReport"),
            Sorted({"2024-04-30|S1002|TR|1|1002|客1002 |680.0000|2024-04-30 13:00:00|"
                    "2024-04-30 23:00:00|收银2|680.0000|0.0000|op1002",
                    "2024-04-30|S509|KS|1|509|客509 |300.0000|2024-04-30 09:00:00|"
                    "2024-04-30 17:00:00|收银2|320.0000|0.0000|op509",
                    "2024-04-30|S510|KS|2|510|客510 |300.0000|2024-04-30 10:00:00|"
                    "2024-04-30 15:00:00|90.0000|40.0000|op510"}));
  EXPECT_EQ(Rows("select concat_ws('|', ysdate, HAccount, RoomNO, billID, operator, whyzy, "
                 "beginDate, endDate, memo) from HotelYSRoomHuReport"),
            Sorted({"2024-04-30|U906|906|H1|前台1|经理用房|2024-04-01 09:00:00|2024-06-30 12:00:00",
                    "2024-04-30|U907|907|H2|前台2|员工宿舍|2024-04-30 09:00:00|2024-05-07 12:00:00",
                    "2024-04-30|U908|908|前台1|仓库|2024-04-29 09:00:00|memo908"}));
  EXPECT_EQ(Report("ZW_BRFei, ZW_JTFei"), "150.0000|1070.0000");
  ExpectNoFailures();
}

}  // namespace
