#include "NightAuditRun.h"

using namespace vosk;

namespace {

// Two whole nights of a seven-room hotel whose day bills come from the postings: the room day
// bills and their chain, the commissions, the revenue totals, the breakfasts, the average room
// prices and the room-type, segment, origin and salesman reports. Room charges are posted by
// hand as the running row (B002) the scheduler keeps; the night rolls it into the day's B001.
//
// Rooms 101-107 of type KS 大床房 at 300; type TR 套房 has no room. Breakfasts at 25.
// Averages count hourly stays (letter B) on the first night and not on the second.
//   S101 day stay at 300, audited before; 2 breakfasts, source W, salesman U1, commission 30
//        by the night (30 accrued so far). Closed (04-29) A001 -500 cash and B001 300.
//   S102 day stay at 300 that arrived today; its prepayment A001 -500 by card was closed the
//        night before (a reservation's deposit): never audited, so it opens at 0.
//   S103 long stay by the month, 3000 (next due 05-20), 1 breakfast: closed (04-20) B001
//        3000 and A001 -3000 by member card, running row 0.
//   G1 旅行团A, commission 50 once per stay, with members
//   S104 day stay at 240, 2 breakfasts (takes the group's agreement on the first night)
//   S105 free room (stay type 5) at 240
//   S106 long stay by the day at 200
//        each with a closed B001 of its price (04-29); G1 itself a closed A001 -1000 cheque.
//   S107 hourly at 80, came and went today: B003 80 settled A002 -80 cash.
// Night 2: the running rows grow again by the day's price, S108 hourly at 90 comes and goes in
// 107, S104 buys 2 breakfasts; the group does not move.
class RevenueReportsNightTest : public testing_support::NightAuditRunTest {
 protected:
  void SetUp() override {
    NightAuditRunTest::SetUp();
    Seed({
        "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), "
        "('HTZhaoCanFei', '25'), ('HotelAvgPriceType', 'B')",
        "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
        "('TR', '套房', 680)",
        "insert into room (RoomNO, RoomState, Roomtypeid, floorid) "
        "select n::text, case when n = 107 then 'vc' else 'oc' end, 'KS', '1' "
        "from generate_series(101, 107) n",
        "insert into FeeCode (FeesNO, FeeName, feetypeid, ISGZ) values "
        "('A001', '预付', 'A', 0), ('A002', '结算', 'A', 0), ('B001', '房费', 'B', 1), "
        "('B002', '实时房费', 'B', 1), ('B003', '钟点房费', 'B', 1), ('B004', '加床', 'B', 0), "
        "('B025', '早餐', 'B', 0), ('D001', '迷你吧', 'D', 0)",
        "insert into feetype (FeeTypeID, FeeTypeName) values ('A', '付款'), ('B', '房费'), "
        "('D', '杂项')",
        "insert into paytype (payType, typedesc) values ('1', '现金'), ('2', '国内卡'), "
        "('4', '支票'), ('5', '会员卡')",
        "insert into Gorder (GAccount, State, GName, gaxname, arvDate, offDate, ISYS) values "
        "('G1', 'I', '旅行团A', '旅行团A', '2024-04-29 14:00', '2024-05-05 12:00', 1)",
        "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, SKTypeID, ISYS, "
        "TPrice, arvDate, offDate, LBFeeTime, GAccount, GAXName, AllClientName, ZCNum, origin, "
        "ywuserID, commisioninfo) values "
        "('S101', 'I', '101', 'KS', 1, '1', 1, 300, '2024-04-29 14:00', '2024-05-05 12:00', "
        "null, null, null, '甲 ', 2, 'W', 'U1', '30元/天'), "
        "('S102', 'I', '102', 'KS', 1, '1', 0, 300, '2024-04-30 14:00', '2024-05-05 12:00', "
        "null, null, null, '乙 ', 0, null, null, null), "
        "('S103', 'I', '103', 'KS', 6, '1', 1, 3000, '2024-04-20 14:00', '2024-10-20 12:00', "
        "'2024-05-20', null, null, '丙 ', 1, null, null, null), "
        "('S104', 'I', '104', 'KS', 1, '2', 1, 240, '2024-04-29 14:00', '2024-05-05 12:00', "
        "null, 'G1', '旅行团A', '丁 ', 2, null, null, null), "
        "('S105', 'I', '105', 'KS', 5, '2', 1, 240, '2024-04-29 14:00', '2024-05-05 12:00', "
        "null, 'G1', '旅行团A', '戊 ', 0, null, null, null), "
        "('S106', 'I', '106', 'KS', 3, '2', 1, 200, '2024-04-29 14:00', '2024-05-05 12:00', "
        "null, 'G1', '旅行团A', '己 ', 0, null, null, null), "
        "('S107', 'O', '107', 'KS', 2, '1', 0, 80, '2024-04-30 10:00', '2024-04-30 14:00', "
        "null, null, null, '庚 ', 0, null, null, null)",
        "insert into commision (SGAccount, ARAccount, ARName, State, ISDR, DayAmount, YJAmount) "
        "values ('S101', 'AR1', '携程', 'I', 1, 30, 30), ('G1', 'AR2', '旅行社', 'I', 0, 50, 0)",
        "insert into origin (origin, origineDesc) values ('W', '网络')",
        "insert into ywuser (ywuserID, OPName, ISYX) values ('U1', '张', 1)",
        // Postings: account, code, amount, pay type, the night that closed it (null: open).
        "insert into Cashier (Account, FeesNO, amount, payType, ysdate, ISYeSen, starttime, "
        "ZZAmount) select a, f, amt, pt, ys::date, case when ys is null then 0 else 1 end, "
        "coalesce(ys::timestamp + interval '20 hours', '2024-04-30 12:00'), "
        "case when ys is null then 0 else amt end from (values "
        "('S101', 'A001', -500, '1', '2024-04-29'), ('S101', 'B001', 300, null, '2024-04-29'), "
        "('S101', 'B002', 300, null, null), ('S101', 'D001', 20, null, null), "
        "('S102', 'A001', -500, '2', '2024-04-29'), ('S102', 'B002', 300, null, null), "
        "('S103', 'B001', 3000, null, '2024-04-20'), ('S103', 'A001', -3000, '5', '2024-04-20'), "
        "('S103', 'B002', 0, null, '2024-04-29'), "
        "('S104', 'B001', 240, null, '2024-04-29'), ('S104', 'B002', 240, null, null), "
        "('S105', 'B002', 0, null, null), "
        "('S106', 'B001', 200, null, '2024-04-29'), ('S106', 'B002', 200, null, null), "
        "('G1', 'A001', -1000, '4', '2024-04-29'), ('G1', 'B004', 100, null, null), "
        "('S107', 'B003', 80, null, null), ('S107', 'A002', -80, '1', null)) v(a, f, amt, pt, ys)",
        "update Cashier c set RoomNO = s.RoomNO from Sorder s where s.SAccount = c.Account",
        // The night before closed each account at its balance.
        "insert into HotelYSRoomDayBill (ysdate, Account, RoomNO, EAmount) values "
        "('2024-04-29', 'S101', '101', -200), ('2024-04-29', 'S103', '103', 0), "
        "('2024-04-29', 'S104', '104', 240), ('2024-04-29', 'S105', '105', 0), "
        "('2024-04-29', 'S106', '106', 200), ('2024-04-29', 'G1', '团体', -1000)",
    });
  }
  // A breakfast sold during the day, not yet closed.
  void Breakfast(const std::string& account, int count, const std::string& amount,
                 const std::string& at) {
    Seed("insert into Cashier (Account, FeesNO, amount, NowAddZCNum, starttime) values ('" +
         account + "', 'B025', " + amount + ", " + std::to_string(count) + ", '" + at + "')");
  }
  std::string Report(const std::string& day, const std::string& columns) {
    return Text("select concat_ws('|', " + columns + ") from HotelYSReport where ysdate = '" + day +
                "'");
  }
  std::string Rows(const std::string& sql) {
    return Text("select coalesce(string_agg(r, ' ' order by r collate \"C\"), '') from (" + sql +
                ") t(r)");
  }
  // The day bills of a date: account, SAmount, AllFei, AllSou, EAmount, commission.
  std::string DayBills(const std::string& day) {
    return Rows(
        "select concat_ws('|', Account, SAmount, AllFei, AllSou, EAmount, commision) "
        "from HotelYSRoomDayBill where ysdate = '" +
        day + "'");
  }
  // The accounts whose closing balance is not the sum of their postings.
  std::string BalanceMismatches(const std::string& day) {
    return Rows(
        "select b.Account || ':' || b.EAmount || '<>' || coalesce(c.total, 0) "
        "from HotelYSRoomDayBill b left join (select Account, sum(amount) as total from "
        "(select Account, amount from Cashier union all select Account, amount from HisCashier "
        "where AutoID not in (select AutoID from Cashier)) p group by Account) c "
        "on c.Account = b.Account where b.ysdate = '" +
        day + "' and b.EAmount::numeric <> coalesce(c.total, 0)");
  }
  std::string Commissions() {
    return Rows("select concat_ws('|', SGAccount, ISDR, DayAmount, YJAmount) from commision");
  }
  void ExpectNoFailureOfTheseSteps() {
    for (const char* code : {"11130", "11138", "11210", "11211", "11212", "11250", "11251", "11252",
                             "11260", "11261", "11281", "11282", "11283", "11284"})
      EXPECT_EQ(LogText().find(std::string("内部错误代码:") + code), std::string::npos)
          << LogText();
  }

  static constexpr const char* kRevenue =
      "AllRoomFei, ZW_HJCFFei, ZW_AllKFFei, HotelFei, KMFJJ_AvgPrice, ZW_SKFei, ZW_TTFei, "
      "ZW_CBFei, ZW_YongJin, ZW_YSFei, ZW_ClockFei, ZW_QYJFei, AllFangFei";
  static constexpr const char* kBreakfast = "ZCAllNum, ZW_ZCFei, ZW_QZCFei, ZW_QZCQYJFei";
  static constexpr const char* kAverages =
      "M_AvgPrice, YJ_AvgPrice, SK_AvgPrice, SKYJ_AvgPrice, TT_AvgPrice, TTYJ_AvgPrice, "
      "CB_AvgPrice, CBYJ_AvgPrice";
};

TEST_F(RevenueReportsNightTest, TwoNightsOfRevenueBreakfastsAndSegments) {
  Breakfast("S101", 1, "25", "2024-04-30 08:00");
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));
  ExpectNoFailureOfTheseSteps();

  // Account|SAmount|AllFei|AllSou|EAmount|commission. Audited accounts open with last night's
  // EAmount; EAmount = SAmount + AllFei + breakfasts + AllSou.
  //   G1   -1000 + extra bed 100 = -900.
  //   S101 -200 + room 300 + minibar 20 + breakfast 25 = 145; 30 for the night.
  //   S102 never audited: opens at its closed prepayment less the part carried into today's
  //        payments (YDJZYS -500), 0; 0 + 300 - 500 = -200 (not -700: the -500 counts once).
  //   S103 by the month: no room charge posted (AllFei 0), balance 0.
  //   S104 240 + 240 = 480; the group's 50 once per stay, handed on tonight.
  //   S105 free; S106 200 + 200 = 400; S107 0 + 80 - 80 = 0.
  EXPECT_EQ(DayBills("2024-04-30"),
            "G1|-1000.0000|100.0000|0.0000|-900.0000 S101|-200.0000|320.0000|0.0000|145.0000|"
            "30.0000 S102|0.0000|300.0000|-500.0000|-200.0000 S103|0.0000|0.0000|0.0000|0.0000 "
            "S104|240.0000|240.0000|0.0000|480.0000|50.0000 S105|0.0000|0.0000|0.0000|0.0000 "
            "S106|200.0000|200.0000|0.0000|400.0000 S107|0.0000|80.0000|-80.0000|0.0000");
  EXPECT_EQ(BalanceMismatches("2024-04-30"), "");
  // S101 by the night 30 + 30; S104 took G1's agreement once (50), G1 sums its members.
  EXPECT_EQ(Commissions(), "G1|0|50.0000|50.0000 S101|1|30.0000|60.0000 S104|0|50.0000|50.0000");
  EXPECT_EQ(Text("select commisioninfo from Sorder where SAccount = 'S104'"), "50元");

  // Room revenue (RoomFei + JFFei): 300 + 300 + the month's day share 3000 × 12 / 365 = 98.63
  // + 240 + 200 + the hourly 80 = 1218.63, over 7 rooms 174.09; + G1's extra bed 100; minibar
  // 20; AllFei 100 + 320 + 300 + 240 + 200 + 80 = 1240. By kind: SK 300 + 300 + 80; TT
  // (members, G1's row) 240 + 200; CB 98.63. Commissions 30 + 50; prices in the house 300 +
  // 300 + 3000 + 240 + 240 + 200; hourly 80; 1218.63 - 80; 1218.63 + 100 + 20.
  EXPECT_EQ(Report("2024-04-30", kRevenue),
            "1218.6300|1318.6300|20.0000|1240.0000|174.0900|680.0000|440.0000|98.6300|80.0000|"
            "4280.0000|80.0000|1138.6300|1338.6300");
  // No breakfasts were counted for the business date the night before; one was sold.
  EXPECT_EQ(Report("2024-04-30", kBreakfast), "1|25.0000|1218.6300|1138.6300");
  // The breakfasts of the morning after: 2 + 1 + 2 at 25.
  EXPECT_EQ(Report("2024-05-01", "ZCAllNum, ZW_ZCFei"), "5|125.0000");
  // Averages, hourly stays at twice their price: S101 300 (net 270), S102 300, S107 2 × 80
  // individuals; S104 240 (net 190) the group; the monthly stay, the free room (no letter A)
  // and the member's long stay count nowhere. All 1000 / 4, net 920 / 4; individuals 760 / 3,
  // net 730 / 3.
  EXPECT_EQ(Report("2024-04-30", kAverages),
            "250.0000|230.0000|253.3300|243.3300|240.0000|190.0000|0.0000|0.0000");

  // KS sold 7 of 7; average (300 + 300 + 240 + 200 + 2 × 80) / 5 = 240 (monthly and free
  // rooms without weight); yield 7 × 240 / 2100. Room fee all but G1's row, AllFee 1240 - 100.
  // TR has no room and no row. Segments from the report row; whole revenue: individuals
  // 320 + 300 + 80 and G1's own row 100, members 240 + 200.
  EXPECT_EQ(Rows("select concat_ws('|', ysType, ysID, ARoomNum, SaleNum, AVGPrice, CZL, SYL, "
                 "RoomFee, AllFee) from HotelYSFLReport where ysdate = '2024-04-30'"),
            "1|KS|7|7|240.0000|100.00%|80.00%|1218.6300|1140.0000 "
            "2|1|7|3|253.3300|42.86%|0|680.0000|800.0000 "
            "2|2|7|3|240.0000|42.86%|0|440.0000|440.0000 2|3|7|2|0.0000|28.57%|0|98.6300|0.0000");
  // Without a source: S102-S107, room fee 300 + 98.63 + 240 + 200 = 838.63 / 6, AllFee
  // 300 + 240 + 200 + 80.
  EXPECT_EQ(Rows("select concat_ws('|', originID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSOriginReport where ysdate = '2024-04-30'"),
            "0|6|139.7700|838.6300|820.0000 W|1|300.0000|300.0000|320.0000");
  EXPECT_EQ(Rows("select concat_ws('|', ywuserID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSywuserReport where ysdate = '2024-04-30'"),
            "U1|1|300.0000|300.0000|320.0000");

  // The second night: the running rows grow by the day's price again (not the free room's nor
  // the monthly stay's), S108 hourly comes and goes, S104 buys two breakfasts, hourly stays
  // leave the averages.
  Seed(
      {"update Cashier c set amount = o.TPrice, starttime = '2024-05-01 12:00' from Sorder o "
       "where o.SAccount = c.Account and c.FeesNO = 'B002' and o.State = 'I' "
       "and o.RZTypeID not in (5, 6)",
       "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, SKTypeID, ISYS, "
       "TPrice, arvDate, offDate, AllClientName, ZCNum) values ('S108', 'O', '107', 'KS', 2, "
       "'1', 0, 90, '2024-05-01 10:00', '2024-05-01 14:00', '辛 ', 0)",
       "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, starttime) values "
       "('S108', 'B003', 90, null, '107', '2024-05-01 10:00'), "
       "('S108', 'A002', -90, '1', '107', '2024-05-01 14:00')",
       "update sysinfo set sysdes = '' where sysname = 'HotelAvgPriceType'"});
  Breakfast("S104", 2, "50", "2024-05-01 08:00");
  RunNight(platform::DateTime(2024, 5, 2, 4, 10));
  ExpectNoFailureOfTheseSteps();

  // The chain: each audited stay opens at last night's EAmount. S101 145 + 300 = 445, 30 for
  // the night again; S102 -200 + 300 = 100; S104 480 + 240 + breakfasts 50 = 770, its
  // agreement once per stay accrues no more; G1 did not move and has no row.
  EXPECT_EQ(DayBills("2024-05-01"),
            "S101|145.0000|300.0000|0.0000|445.0000|30.0000 "
            "S102|-200.0000|300.0000|0.0000|100.0000 S103|0.0000|0.0000|0.0000|0.0000 "
            "S104|480.0000|240.0000|0.0000|770.0000 S105|0.0000|0.0000|0.0000|0.0000 "
            "S106|400.0000|200.0000|0.0000|600.0000 S108|0.0000|90.0000|-90.0000|0.0000");
  EXPECT_EQ(Count("select count(*) from HotelYSRoomDayBill b join HotelYSRoomDayBill y "
                  "on y.Account = b.Account and y.ysdate = '2024-04-30' "
                  "where b.ysdate = '2024-05-01' and b.SAmount = y.EAmount"),
            6);
  EXPECT_EQ(BalanceMismatches("2024-05-01"), "");
  EXPECT_EQ(Commissions(), "G1|0|50.0000|50.0000 S101|1|30.0000|90.0000 S104|0|50.0000|50.0000");

  // 300 + 300 + 98.63 + 240 + 200 + 90 = 1228.63, / 7 = 175.52; AllFei 1130. SK 300 + 300 +
  // 90, TT 240 + 200; commission 30; hourly 90.
  EXPECT_EQ(Report("2024-05-01", kRevenue),
            "1228.6300|1228.6300|0.0000|1130.0000|175.5200|690.0000|440.0000|98.6300|30.0000|"
            "4280.0000|90.0000|1198.6300|1228.6300");
  // 5 counted last night + 2 sold; 125 + 50; 1228.63 - 5 × 25; less the commission 30.
  EXPECT_EQ(Report("2024-05-01", kBreakfast), "7|175.0000|1103.6300|1073.6300");
  EXPECT_EQ(Report("2024-05-02", "ZCAllNum, ZW_ZCFei"), "5|125.0000");
  // Last night's business date keeps its figures.
  EXPECT_EQ(Report("2024-04-30", kBreakfast), "1|25.0000|1218.6300|1138.6300");
  // Without letter B the hourly S108 counts nowhere: all (300 + 300 + 240) / 3, net (270 +
  // 300 + 240) / 3; individuals 600 / 2, net 570 / 2; S104 has no commission tonight.
  EXPECT_EQ(Report("2024-05-01", kAverages),
            "280.0000|270.0000|300.0000|285.0000|240.0000|240.0000|0.0000|0.0000");
  // KS: S107 is closed, S108 sold; (300 + 300 + 240 + 200) / 4 = 260, yield 7 × 260 / 2100.
  EXPECT_EQ(Rows("select concat_ws('|', ysType, ysID, ARoomNum, SaleNum, AVGPrice, CZL, SYL, "
                 "RoomFee, AllFee) from HotelYSFLReport where ysdate = '2024-05-01'"),
            "1|KS|7|7|260.0000|100.00%|86.67%|1228.6300|1130.0000 "
            "2|1|7|3|300.0000|42.86%|0|690.0000|690.0000 "
            "2|2|7|3|240.0000|42.86%|0|440.0000|440.0000 2|3|7|2|0.0000|28.57%|0|98.6300|0.0000");
  EXPECT_EQ(Rows("select concat_ws('|', originID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSOriginReport where ysdate = '2024-05-01'"),
            "0|6|139.7700|838.6300|830.0000 W|1|300.0000|300.0000|300.0000");
  EXPECT_EQ(Rows("select concat_ws('|', ywuserID, CZNum, AVGPrice, RoomFee, AllFee) "
                 "from HotelYSywuserReport where ysdate = '2024-05-01'"),
            "U1|1|300.0000|300.0000|300.0000");
  // The six stays in the house listed for each morning's breakfasts.
  EXPECT_EQ(Count("select count(*) from YSClientZCReport"), 12);
  EXPECT_EQ(Count("select count(*) from HotelYSFLReport"), 8);
}

}  // namespace
