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

// The four stay lists. Payments are every 'A' row of the stay's account, open or closed, with
// the sign reversed, split cash | domestic card | foreign card | cheque | member card | other.
TEST_F(ReportsEndToEndTest, StayListsWithPaymentSplit) {
  const std::string z = "0.0000";
  // A stay's payment columns: one kind set (0..5), the others 0, then the total.
  auto split = [&](int kind, const std::string& amount) {
    std::string text;
    for (int i = 0; i < 6; ++i) text += std::string(i ? "|" : "") + (i == kind ? amount : z);
    return text + "|" + (kind < 0 ? z : amount);
  };
  auto row = [&](const std::string& account, const char* state, int rz, const char* price,
                 const std::string& payments, const char* deposit = "0.0000") {
    std::string room = account.substr(1);
    return account + "|" + state + "|" + std::to_string(rz) + "|" + room + "|客" + room + " |" +
           price + "|" + payments + "|" + deposit + "|2024-04-30";
  };
  const std::string columns =
      "SAccount, State, RZTypeID, RoomNO, CName, TPrice, XJSou, XYKSou, XYKSouW, ZiPiaoSou, "
      "HYXFKSou, QTSou, AllSou, YSQAmount, ysdate";
  // JD: the arrival set (ISYS 0). Only a stay in the house gets its topprice: S401 500, while
  // S509 (topprice 500 too) has left.
  EXPECT_EQ(Rows("select concat_ws('|', " + columns + ") from HotelYSSorderJDReport"),
            Sorted({row("S401", "I", 1, "280.0000", split(1, "300.0000"), "500.0000"),
                    row("S404", "I", 2, "300.0000", split(0, "100.0000")),
                    row("S509", "O", 1, "300.0000", split(0, "320.0000")),
                    row("S510", "K", 2, "300.0000", split(5, "50.0000")),  // no pay type
                    row("S1002", "O", 1, "680.0000", split(4, "680.0000"))}));
  // LD: state 'O', and 'K' not yet marked; S406's transfer A005 is no payment. S405: cash 500
  // (closed deposit) + 150 (settlement)
  // - 50 (refund) = 600; S410 its closed card deposit 600; S407 a null pay type; S508 (group
  // member) paid nothing on its own account.
  EXPECT_EQ(Rows("select concat_ws('|', " + columns + ") from HotelYSSorderLDReport"),
            Sorted({row("S405", "O", 1, "300.0000", split(0, "600.0000")),
                    row("S406", "O", 1, "300.0000", split(2, "470.0000")),
                    row("S407", "O", 1, "300.0000", split(5, "300.0000")),
                    row("S408", "O", 1, "300.0000", split(0, "300.0000")),
                    row("S409", "O", 2, "300.0000", split(0, "120.0000")),
                    row("S410", "O", 1, "300.0000", split(1, "600.0000")),
                    row("S508", "O", 1, "260.0000", split(-1, z)),
                    row("S509", "O", 1, "300.0000", split(0, "320.0000")),
                    row("S510", "K", 2, "300.0000", split(5, "50.0000")),
                    row("S1002", "O", 1, "680.0000", split(4, "680.0000"))}));

  // WZ: the 62 stays in the house (50 plain, S401-S404, S501-S507, S1001) with their group
  // names; ZJ: the day set without group members or blank groups (S507 has GAccount ''), so
  // 62 - 6 (G1) - S1001 - S507 + S509, S510, S1002 - S404 (from a reservation) = 56. S110
  // and S506 are free stays.
  auto plain = [](const std::vector<std::string>& rooms, const char* price) {
    std::vector<std::string> rows;
    for (const std::string& room : rooms)
      rows.push_back("S" + room + (room == "110" ? "|5|" : "|1|") + room + "|-|" + price);
    return rows;
  };
  std::vector<std::string> walkIn = plain(PlainKsRooms(), "300.0000");
  for (const std::string& r : plain(PlainTsRooms(), "260.0000")) walkIn.push_back(r);
  for (const char* r : {"S401|1|401|-|280.0000", "S402|3|402|-|200.0000", "S403|6|403|-|6000.0000"})
    walkIn.push_back(r);
  std::vector<std::string> inHouse = walkIn;
  inHouse.push_back("S404|2|404|-|300.0000");
  for (const char* r :
       {"S501|1|501|旅行团A|240.0000", "S502|1|502|旅行团A|240.0000", "S503|1|503|旅行团A|240.0000",
        "S504|1|504|旅行团A|240.0000", "S505|1|505|旅行团A|240.0000", "S506|5|506|旅行团A|240.0000",
        "S507|1|507||300.0000", "S1001|1|1001|散客团C|680.0000"})
    inHouse.push_back(r);
  for (const char* r :
       {"S509|1|509|-|300.0000", "S510|2|510|-|300.0000", "S1002|1|1002|-|680.0000"})
    walkIn.push_back(r);
  ASSERT_EQ(inHouse.size(), 62u);
  ASSERT_EQ(walkIn.size(), 56u);
  const std::string listed = "SAccount, RZTypeID, RoomNO, coalesce(GAXName, '-'), TPrice) from ";
  EXPECT_EQ(Rows("select concat_ws('|', " + listed + "HotelYSSorderWZReport"), Sorted(inHouse));
  EXPECT_EQ(Rows("select concat_ws('|', " + listed + "HotelYSSorderZJReport"), Sorted(walkIn));
  EXPECT_EQ(Text("select count(*) from HotelYSSorderWZReport where ysdate = '2024-04-30' and "
                 "CName = '客' || RoomNO || ' ' and Roomtypeid is not null"),
            "62");
  ExpectNoFailures();
}

// The room-type day bill and the day bill. Rooms: KS 50 (41 occupied), TS 40 (20 occupied,
// 901-903 out of order, 906-908 house use), TR 10 (1001 occupied).
TEST_F(ReportsEndToEndTest, RoomTypeDayBillAndDayBill) {
  // AllPrice: the prices of the stays in the house. KS: 30 x 300 + 280 + 200 + 6000 + 300
  // + 6 x 240 + 300 = 17520; TS: 20 x 260 = 5200; TR: 680. kefangfee: open D charges of the
  // type's rooms: KS S101's 25; S601's 15 is closed; G1's 12 has no room.
  EXPECT_EQ(Rows("select concat_ws('|', ysdate, roomtypeId, roomcount, ocroomNum, ooroomNum, "
                 "huroomNum, AllPrice, kefangfee) from RoomDayBill"),
            Sorted({"2024-04-30|KS|50|41|0|0|17520.0000|25.0000",
                    "2024-04-30|TS|40|20|3|3|5200.0000|0.0000",
                    "2024-04-30|TR|10|1|0|0|680.0000|0.0000"}));
  // Takings by pay type of the open rows (closed deposits do not count), by account class:
  // cash S: 100 (S404) + 150 - 50 (S405) + 99 (S406's transfer: any fee code) + 300 (S408) +
  // 120 (S409) + 320 (S509) = 1039, G: 960 (G2), A: 200 (A01); domestic card 300 (S401); foreign
  // card 470 (S406); cheque 2000 (S402); member card 680 (S1002). Null and other pay types are no
  // pay type. No postings name an operator, so the department is empty. Room charges (B001-B003,
  // every row whatever its date) by the room's type. KS: plain 30 x 300 = 9000, S401 280, S402 200,
  // S403 6000, S404 60, S405 600, S406 300 + 150, S407 300, S408 300, S409 40 + 80, S410 600,
  // S501-S506 6 x 240, S507 300, S508 260, S509 300, S510 90 = 20300 (the extra beds B004 are not
  // room charges); TS: 20 x 260 = 5200; TR: 680 + 680 = 1360; group postings have no room. Fee type
  // D: 25 + 15 + 12 = 52, open or closed.
  EXPECT_EQ(Rows("select concat_ws('|', ysdate, coalesce(paytypeid, '-'), coalesce(Feetype, "
                 "'-'), coalesce(roomtypeId, '-'), amount, coalesce(RoomFeeS, '-'), "
                 "coalesce(depID, '-')) from DayBill"),
            Sorted({"2024-04-30|1|-|-|1039.0000|S|", "2024-04-30|1|-|-|960.0000|G|",
                    "2024-04-30|1|-|-|200.0000|A|", "2024-04-30|2|-|-|300.0000|S|",
                    "2024-04-30|3|-|-|470.0000|S|", "2024-04-30|4|-|-|2000.0000|S|",
                    "2024-04-30|5|-|-|680.0000|S|", "2024-04-30|-|B|KS|20300.0000|-|-",
                    "2024-04-30|-|B|TS|5200.0000|-|-", "2024-04-30|-|B|TR|1360.0000|-|-",
                    "2024-04-30|-|D|-|52.0000|-|-"}));
  ExpectNoFailures();
}

// The room and stay counters and the out-of-order and house-use room lists.
TEST_F(ReportsEndToEndTest, RoomAndStayCounters) {
  // Day set: 62 in the house + S509, S510, S1002 (left, ISYS 0) = 65.
  // ClockNumS: hourly in the day set: S404, S510 (S409 was audited before) = 2. No free stays.
  // SKRoomNum: day set, not long, GAccount null: 50 plain + S401 + S404 + S509 + S510 +
  //   S1002 = 55 (S507's blank group is not null; free stays count); SKRoomYDNum: S404 = 1,
  //   SKRoomZJNum 54. Free stays: S506 (group member) and S110 = 2.
  // TTRoomNum: S501-S506 and S1001 = 7. LongNum: S402, S403 = 2 (LongDay 1, LongMonth 1).
  // DayUseRoom: S509, S510, S1002 = 3. AllZCRoomNum: 55 + 7 + 2 = 64.
  // Rooms: 62 occupied, 901-903 out of order, 906-908 house use, 32 vacant; KMRoomNum 97.
  // NormalRoomNum: day stays in 'I' (49 + S401 + S501-S505, S507 + S1001 = 57) or 'O'
  //   (S405-S408, S410, S508, S509, S1002 = 8) = 65. clockNum: S404, S409, S510 = 3.
  //   FreeNum 2.
  // ComeSK and RoomRZNum: S401, S404, S509, S510, S1002 = 5; ComeGP 0 (every group audited).
  // GoSK: S405-S410, S509, S1002, S510 = 9 (S508 is in G2); RoomLDNum 10; GoGP: G2 = 1.
  EXPECT_EQ(Report("AllRoomNum, ClockNumS, FreeGNum, FreeSNum, FreeANum, SKRoomNum, "
                   "SKRoomZJNum, SKRoomYDNum, TTRoomNum, LongNum, LongDay, LongMonth, PingNum, "
                   "DayUseRoom, DayUseNCRoom, AllZCRoomNum, KMRoomNum, YKRoomNum, YCRoomNum, "
                   "ooroomNum, huroomNum, ocroomNum, NormalRoomNum, clockNum, FreeNum, ComeSK, "
                   "ComeGP, RoomRZNum, GoSK, RoomLDNum, GoGP"),
            "100|2|1|1|2|55|54|1|7|2|1|1|0|3|0|64|97|32|62|3|3|62|65|3|2|5|0|5|9|10|1");
  // One row each, every room followed by one blank.
  const std::string list =
      "select concat_ws('|', ysdate, %, length(RoomList), (select string_agg(x, ' ' order by x) "
      "from unnest(string_to_array(trim(RoomList), ' ')) x)) from ";
  auto listOf = [&](const char* count, const char* table) {
    std::string sql = list;
    sql.replace(sql.find('%'), 1, count);
    return Rows(sql + table);
  };
  EXPECT_EQ(listOf("OONum", "HotelOORoomDayBill"),
            std::vector<std::string>{"2024-04-30|3|12|901 902 903"});
  EXPECT_EQ(listOf("HuNum", "HotelHURoomDayBill"),
            std::vector<std::string>{"2024-04-30|3|12|906 907 908"});
  ExpectNoFailures();
}

// The occupancy rates over HotelCZLID 4: 100 rooms - 3 out of order - 3 house use = 94.
// CZL 64/94 = 68.085..., SKL 55/94 = 58.510..., TTL 7/94 = 7.446..., CBL 2/94 = 2.127...,
// DWCZL (occupied rooms) 62/94 = 65.957..., QMFCZL (64 - 2 free) 62/94 = 65.957...,
// KFCZL (vacant rooms) 32/94 = 34.042...
TEST_F(ReportsEndToEndTest, OccupancyRates) {
  EXPECT_EQ(Report("CZLJSJS, CZL, SKL, TTL, CBL, DWCZL, QMFCZL, KFCZL"),
            "94|68.09|58.51|7.45|2.13|65.96|65.96|34.04");
  ExpectNoFailures();
}

// The deposit and payment totals of the postings the cashier day close has not closed yet,
// summed as stored (payments negative).
TEST_F(ReportsEndToEndTest, DepositAndPaymentTotals) {
  // Open orders' accounts (every stay, G1-G3):
  //   A001: S401 -300, S402 -2000, S404 -100, S405 +50, S510 -50 = -2400; of it cash -50.
  //   A002: S405 -150, S406 -470, S407 -300, S408 -300, S409 -120, S509 -320, S1002 -680,
  //   G2 -960, V002 G2 -40 = -3340. No A003, A004; S406's A005 counts nowhere.
  // Every account adds A01's -200 cash and -80 of pay type 6: all -6020; cash -50 - 150 - 300
  // - 120 - 320 - 960 - 200 = -2100; domestic card -300; foreign card -470; cheque -2000;
  // member card -680; other -80 (the null pay types of S407, S510 and the paired V002 count
  // in no pay-type column).
  EXPECT_EQ(Report("ZW_YSKAll, ZW_YSXJ, ZW_YTK, ZW_JSSK, ZW_JSTK, ZW_STKHJ, ZW_XJ, ZW_XYKSK, "
                   "ZW_XYKSK_W, ZW_ZiPiao, ZW_HuiYuXF, ZW_Other"),
            "-2400.0000|-50.0000|0.0000|-3340.0000|0.0000|-6020.0000|-2100.0000|-300.0000|"
            "-470.0000|-2000.0000|-680.0000|-80.0000");
  ExpectNoFailures();
}

}  // namespace
