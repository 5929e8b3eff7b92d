#include <map>
#include <string>
#include <vector>

#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

constexpr const char* kNight1 = "2024-04-29";
constexpr const char* kNight2 = "2024-04-30";

// Two whole night audits of a small hotel whose money comes from its outlets and deposits: the
// outlets' day bills and history, the report row's outlet totals, the restaurant takings, and
// the balance sheet and card day bill that gather them.
class OutletsAndBalanceSheetEndToEndTest : public testing_support::NightAuditRunTest {
 protected:
  std::vector<std::string> Rows(const std::string& sql) {
    platform::ResultSet rows = tdb.Admin().Query(sql);
    std::vector<std::string> out;
    for (int i = 0; i < rows.RowCount(); ++i) out.push_back(rows.Field(i, 0).Text());
    return out;
  }
  // A day's rows of `table` as "a|b|..." of `columns`, in the order of `order`.
  std::vector<std::string> DayRows(const std::string& table, const std::string& dayColumn,
                                   const std::string& day, const std::string& columns,
                                   const std::string& order) {
    return Rows("select concat_ws('|', " + columns + ") from " + table + " where " + dayColumn +
                " = '" + day + "' order by " + order);
  }
  std::vector<std::string> EntertainmentDayBill(const std::string& day) {
    return DayRows("HotelYSForderDayBill", "ysdate", day,
                   "FAccount, MainFunID, RoomNO, ZFei, XFei, AFei, ZRFei, ZZFei, XJSou, "
                   "HYXFKSou, QTSou, AllSou",
                   "FAccount");
  }
  std::vector<std::string> DiningDayBill(const std::string& day) {
    return DayRows("HotelYSDiningDayBill", "ysdate", day,
                   "CAccount, type1, type2, type3, type12, type20, XJSou, HYXFKSou, AllSou, ZZA3, "
                   "ZZAA",
                   "CAccount");
  }
  // The ten rows as "YID:amount".
  std::vector<std::string> PaymentDayBill(const std::string& day) {
    return DayRows("HotelYSReportDingFKDayBill", "YSDate", day, "YID || ':' || trim_scale(MAmount)",
                   "YID");
  }
  std::vector<std::string> Takings(const std::string& day) {
    return DayRows("YJ_FKSR", "SRDate", day,
                   "MID, PayType, ACan, BCan, CCan, DCan, ECan, MCan, NCan", "MID");
  }
  std::string Report(const std::string& day) {
    return DayRows("HotelYSReport", "ysdate", day,
                   "CT_F1, CT_F2, CT_F3, CT_All, Pos_A, Pos_B, Pos_C, YL_A, HotelFei", "1")
        .at(0);
  }
  std::vector<std::string> Sheet(const std::string& day) {
    return DayRows("YSCWSSPHB", "YSDate", day, "XMIDS, XMB1, XMB2, XMB3, XMB4", "XMIDS");
  }
  std::vector<std::string> Cards(const std::string& day) {
    return DayRows("VIPCardDayBill", "YSDate", day,
                   "CardID, labelID, XMB1, XMB2, XMB3, XMB4, XMB5, XMB6, XMB7, XMB8", "CardID");
  }
  // Every item of this hotel's sheet, "0.0000|0.0000|0.0000|0.0000" unless given: of the
  // outlets only the shop PA and the bowling FA have names.
  static std::vector<std::string> NightSheet(const std::map<std::string, std::string>& given) {
    std::vector<std::string> sheet;
    for (const char* item :
         {"101", "102", "103", "104", "105", "106", "111", "112", "113", "114",
          "115", "116", "120", "201", "205", "210", "211", "212", "220", "221",
          "222", "223", "225", "226", "227", "230", "240", "250", "290", "301"}) {
      auto found = given.find(item);
      sheet.push_back(std::string(item) + "|" +
                      (found == given.end() ? "0.0000|0.0000|0.0000|0.0000" : found->second));
    }
    return sheet;
  }
  // The failure lines the audits logged (the memo is emptied when a month turns).
  std::vector<std::string> Failures() {
    return Rows("select logname from YSlogText where logname like '内部错误代码%' order by AutoID");
  }
};

// Night 1 (29 April): the bowling order F1 is closed and paid in cash, F2 stays open; the
// restaurant checks C1 (cash), C2 (member card) and C3 (moved to the company A1); the shop order
// P1 settled to A1 and the empty order P2; S1 and S2 in the house pay deposits; the card V1 is
// topped up, V2 has no movement, V3 is not valid; A1 owes 400 with an unaudited payment of 100.
// Night 2 (30 April): S2 checks out, is refunded its deposit and releases it; S1 pays more;
// F2 closes; the check C4 and the shop order P3 are paid in cash; V1 is spent from; A1 owes
// 570 and pays 50 more.
TEST_F(OutletsAndBalanceSheetEndToEndTest, TwoNights) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-29'); "
      "insert into paytype (payType, typedesc) values ('1', '现金'), ('2', '银联卡'), "
      "('5', '会员卡'); "
      "insert into FeeCode (FeesNO, feetypeid) values ('A001', 'A'), ('A002', 'A'), "
      "('A003', 'A'), ('A004', 'A'), ('A005', 'A'), ('E001', 'E'), ('FA00', 'F'), "
      "('FA01', 'F'), ('FA10', 'F'), ('PA00', 'P'); "
      "insert into MainPos (MainPosID, MainPosName) values ('PA', '商场'), ('PB', ''); "
      "insert into MainFun (MainFunID, MainFunName) values ('FA', '保龄球'); "
      "insert into Forder (FAccount, MainFunID, State, deskNo) values ('F1', 'FA', 'O', 'K01'), "
      "('F2', 'FA', 'I', 'K02'); "
      "insert into Corder (CAccount, State, ISJZ, Account, AllAmount, sibieid, paytype) values "
      "('C1', 'O', 0, null, 150, 1, '1'), ('C2', 'O', 0, null, 80, 2, '5'), "
      "('C3', 'O', 1, 'A1', 120, 1, null); "
      "insert into COrderItem (CAccount, MenuNO, amount) values ('C1', '1001', 100), "
      "('C1', '2001', 50), ('C2', '3001', 80), ('C3', '1001', 120); "
      "insert into Porder (PAccount, State, Account, MainPosID) values ('P1', 'O', 'A1', 'PA'), "
      "('P2', 'O', '', 'PB'); "
      "insert into POrderItem (PAccount, amount) values ('P1', 30), ('P1', 20); "
      "insert into Sorder (SAccount, State, RoomNO) values ('S1', 'I', '101'), "
      "('S2', 'I', '102'); "
      "insert into Cashier (Account, FeesNO, payType, amount, desAcc) values "
      "('F1', 'FA00', null, 100, null), ('F1', 'FA01', null, 50, null), "
      "('F1', 'FA10', null, 80, 'S1'), "
      "('F1', 'A002', '1', -150, null), ('F2', 'FA00', null, 30, null), "
      "('C1', 'E001', null, 150, null), ('C1', 'A002', '1', -150, null), "
      "('C2', 'E001', null, 80, null), ('C2', 'A002', '5', -80, null), "
      "('C3', 'E001', null, 120, 'A1'), ('P1', 'PA00', null, 50, 'A1'), "
      "('S1', 'A001', '1', -500, null), ('S2', 'A001', '2', -300, null); "
      "insert into Card (CardID, labelID, ISYX) values ('V1', 'L1', 1), ('V2', 'L2', 1), "
      "('V3', 'L3', 0); "
      "insert into CardXFItem (CardID, ISXF, Amount, SJAmount) values ('V1', 0, 200, 180), "
      "('V3', 0, 70, 70); "
      "insert into AROrder (ARAccount, YAmount) values ('A1', 400); "
      "insert into ARBalance (ARJAmount, ISYS) values (-100, 0)"));
  RunNight(platform::DateTime(2024, 4, 30, 4, 10));

  // The closed order only: FA00 100, FA10 80 (moved to S1's room) and FA01 50 charged, 150
  // paid in cash.
  EXPECT_EQ(EntertainmentDayBill(kNight1),
            (std::vector<std::string>{
                "F1|FA|K01|180.0000|50.0000|230.0000|0.0000|-80.0000|-150.0000|0.0000|"
                "0.0000|-150.0000"}));
  // Dishes by class (10.. type1, 20.. type2, 30.. type3); C3 is moved, not paid.
  EXPECT_EQ(DiningDayBill(kNight1),
            (std::vector<std::string>{
                "C1|100.0000|50.0000|0.0000|0.0000|150.0000|-150.0000|0.0000|-150.0000|0.0000|"
                "0.0000",
                "C2|0.0000|0.0000|80.0000|0.0000|80.0000|0.0000|-80.0000|-80.0000|0.0000|0.0000",
                "C3|120.0000|0.0000|0.0000|0.0000|120.0000|0.0000|0.0000|0.0000|-120.0000|"
                "-120.0000",
            }));
  // Cash 150, member card 80, to a company 120: 350 in all.
  EXPECT_EQ(PaymentDayBill(kNight1),
            (std::vector<std::string>{"1:150", "2:0", "3:0", "4:0", "5:80", "6:0", "10:0", "11:0",
                                      "12:120", "15:350"}));
  EXPECT_EQ(Rows("select concat_ws(':', CAccount, State, AllAmount, InTime) from HisCOrder "
                 "order by CAccount"),
            (std::vector<std::string>{"C1:D:150.0000:2024-04-29", "C2:D:80.0000:2024-04-29",
                                      "C3:D:120.0000:2024-04-29"}));
  EXPECT_EQ(
      Rows("select concat_ws(':', CAccount, MenuNO, amount, ysdate) from HisCOrderitem "
           "order by CAccount, MenuNO"),
      (std::vector<std::string>{"C1:1001:100.0000:2024-04-29", "C1:2001:50.0000:2024-04-29",
                                "C2:3001:80.0000:2024-04-29", "C3:1001:120.0000:2024-04-29"}));
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, State, XFAmount, InTime) from HisPorder "
                 "order by PAccount"),
            (std::vector<std::string>{"P1:D:50.0000:2024-04-29", "P2:D:0.0000:2024-04-29"}));
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, MainPosID, amount, ysdate) from HisPorderItem "
                 "order by amount"),
            (std::vector<std::string>{"P1:PA:20.0000:2024-04-29", "P1:PA:30.0000:2024-04-29"}));
  EXPECT_EQ(Text("select ARBalanceState from Cashier where Account = 'P1'"), "1");
  // Cash by C1 at lunch, member card by C2 at dinner; C3 has no pay type.
  EXPECT_EQ(Takings(kNight1), (std::vector<std::string>{
                                  "1|现金|150.0000|0.0000|0.0000|0.0000|0.0000|150.0000|150.0000",
                                  "2|会员卡|0.0000|80.0000|0.0000|0.0000|0.0000|80.0000|80.0000",
                                  "3|合计|150.0000|80.0000|0.0000|0.0000|0.0000|230.0000|230.0000",
                              }));
  // CT_F1 100 + 120, CT_F2 50, CT_F3 80, CT_All 350; Pos_A 50; YL_A F1's 230 and F2's 30.
  // The room day bill's own revenue is S1's 80 less its outlet charge 80 = 0, so the revenue is
  // the outlets': 350 + 50 + 260 = 660.
  EXPECT_EQ(Report(kNight1),
            "220.0000|50.0000|80.0000|350.0000|50.0000|0.0000|0.0000|260.0000|660.0000");
  // Settled in cash: F1 150 + C1 150; by member card: C2 80. Deposits received: S1 500 cash,
  // S2 300 by card. 120: up -300 - 80 - 500 - 300 = -1180, down 300 + 80 = 380, closing
  // -500 - 300 = -800. The shop and the restaurant took what they credit: 230 50, 240 350.
  // The bowling took 260, of which 80 stay on S1's account: down 0 + 260 - 80 = 180, closing
  // 80. 290: up 660, down 0 + (50 - 0) + (350 - 0) + (260 - 80) = 580, closing 80. 301: o 0,
  // a 400, j -100: up 400 - 100 - 0 = 300, XMB3 -100, XMB4 400.
  EXPECT_EQ(Sheet(kNight1), NightSheet({
                                {"101", "0.0000|-300.0000|300.0000|0.0000"},
                                {"105", "0.0000|-80.0000|80.0000|0.0000"},
                                {"111", "0.0000|-500.0000|0.0000|-500.0000"},
                                {"112", "0.0000|-300.0000|0.0000|-300.0000"},
                                {"120", "0.0000|-1180.0000|380.0000|-800.0000"},
                                {"230", "0.0000|50.0000|-50.0000|0.0000"},
                                {"240", "0.0000|350.0000|-350.0000|0.0000"},
                                {"250", "0.0000|260.0000|-180.0000|80.0000"},
                                {"290", "0.0000|660.0000|-580.0000|80.0000"},
                                {"301", "0.0000|300.0000|-100.0000|400.0000"},
                            }));
  // V1: topped up 200 for 180 paid; V2 without movements; V3 is not valid.
  EXPECT_EQ(Cards(kNight1),
            (std::vector<std::string>{
                "V1|L1|0.0000|200.0000|0.0000|200.0000|0.0000|180.0000|0.0000|180.0000",
                "V2|L2|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000",
            }));
  // The checks and orders are done.
  EXPECT_EQ(Count("select count(*) from Corder"), 0);
  EXPECT_EQ(Count("select count(*) from COrderItem"), 0);
  EXPECT_EQ(Rows("select PAccount || State from Porder order by PAccount"),
            (std::vector<std::string>{"P1D", "P2D"}));

  Seed(testing_support::Script(
      "update Sorder set State = 'O' where SAccount = 'S2'; "
      "update Forder set State = 'O' where FAccount = 'F2'; "
      "insert into Corder (CAccount, State, ISJZ, AllAmount, sibieid, paytype) values "
      "('C4', 'O', 0, 40, 3, '1'); "
      "insert into COrderItem (CAccount, MenuNO, amount) values ('C4', '1001', 25), "
      "('C4', '00000002', 15); "
      "insert into Porder (PAccount, State, Account, MainPosID) values ('P3', 'O', '', 'PA'); "
      "insert into POrderItem (PAccount, amount) values ('P3', 25); "
      "insert into Cashier (Account, FeesNO, payType, amount) values "
      "('S2', 'A003', '2', 300), ('S1', 'A001', '1', -200), "
      "('F2', 'FA01', null, 20), ('F2', 'A002', '1', -50), "
      "('C4', 'E001', null, 40), ('C4', 'A002', '1', -40), "
      "('P3', 'PA00', null, 25), ('P3', 'A002', '1', -25); "
      "insert into CardXFItem (CardID, ISXF, Amount, SJAmount) values ('V1', 1, 50, null); "
      "update AROrder set YAmount = 570 where ARAccount = 'A1'; "
      "insert into ARBalance (ARJAmount, ISYS) values (-50, 0)"));
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));

  // F1 stays closed and is listed again with all its rows; F2 now closed: FA00 30 of the first
  // night, FA01 20 and 50 in cash.
  EXPECT_EQ(
      EntertainmentDayBill(kNight2),
      (std::vector<std::string>{
          "F1|FA|K01|180.0000|50.0000|230.0000|0.0000|-80.0000|-150.0000|0.0000|0.0000|-150.0000",
          "F2|FA|K02|30.0000|20.0000|50.0000|0.0000|0.0000|-50.0000|0.0000|0.0000|-50.0000",
      }));
  EXPECT_EQ(EntertainmentDayBill(kNight1).size(), 1u);
  // C4 at dinner: 25 of class 10 and 15 of the special dish code 00000002.
  EXPECT_EQ(DiningDayBill(kNight2),
            (std::vector<std::string>{"C4|25.0000|0.0000|0.0000|15.0000|40.0000|-40.0000|0.0000|"
                                      "-40.0000|0.0000|0.0000"}));
  EXPECT_EQ(PaymentDayBill(kNight2),
            (std::vector<std::string>{"1:40", "2:0", "3:0", "4:0", "5:0", "6:0", "10:0", "11:0",
                                      "12:0", "15:40"}));
  EXPECT_EQ(Rows("select concat_ws(':', CAccount, State, AllAmount, InTime) from HisCOrder "
                 "where InTime = '2024-04-30'"),
            (std::vector<std::string>{"C4:D:40.0000:2024-04-30"}));
  EXPECT_EQ(
      Rows("select concat_ws(':', CAccount, MenuNO, amount, ysdate) from HisCOrderitem "
           "where ysdate = '2024-04-30' order by MenuNO"),
      (std::vector<std::string>{"C4:00000002:15.0000:2024-04-30", "C4:1001:25.0000:2024-04-30"}));
  EXPECT_EQ(Count("select count(*) from HisCOrder"), 4);
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, State, XFAmount, InTime) from HisPorder "
                 "order by PAccount"),
            (std::vector<std::string>{"P1:D:50.0000:2024-04-29", "P2:D:0.0000:2024-04-29",
                                      "P3:D:25.0000:2024-04-30"}));
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, MainPosID, amount, ysdate) from HisPorderItem "
                 "where ysdate = '2024-04-30'"),
            (std::vector<std::string>{"P3:PA:25.0000:2024-04-30"}));
  // P3 was paid at the shop: nothing of it is marked for a company.
  EXPECT_EQ(Rows("select ARBalanceState from Cashier where Account = 'P3' "
                 "order by AutoID"),
            (std::vector<std::string>{"0", "0"}));
  // Only cash today, at dinner; the month's cash is C1's 150 and C4's 40. The member card took
  // nothing today and gets no row.
  EXPECT_EQ(Takings(kNight2), (std::vector<std::string>{
                                  "1|现金|0.0000|0.0000|40.0000|0.0000|0.0000|40.0000|190.0000",
                                  "2|合计|0.0000|0.0000|40.0000|0.0000|0.0000|40.0000|190.0000",
                              }));
  // CT_F1 25, CT_All 40; Pos_A 25; YL_A only F2's new 20 (the first night's rows are closed).
  // Revenue 40 + 25 + 20 = 85.
  EXPECT_EQ(Report(kNight2), "25.0000|0.0000|0.0000|40.0000|25.0000|0.0000|0.0000|20.0000|85.0000");
  // Settled in cash: F2 50 + C4 40 + P3 25 = 115; S2 refunded 300 by card at check-out. S1
  // received 200 more in cash; S2's 300 by card released. 120: o -500 - 300 = -800; up
  // -115 + 300 - 200 = -15; down 115 - 300 + 300 = 115; closing -700 + 0 = -700. S1 still
  // owes the bowling's 80: 250 and 290 open and close at 80. 301: o 400,
  // a 570, j -50 (the first payment is audited now): up 570 - 50 - 400 = 120, XMB3 -50,
  // XMB4 570.
  EXPECT_EQ(Sheet(kNight2), NightSheet({
                                {"101", "0.0000|-115.0000|115.0000|0.0000"},
                                {"102", "0.0000|300.0000|-300.0000|0.0000"},
                                {"111", "-500.0000|-200.0000|0.0000|-700.0000"},
                                {"112", "-300.0000|0.0000|300.0000|0.0000"},
                                {"120", "-800.0000|-15.0000|115.0000|-700.0000"},
                                {"230", "0.0000|25.0000|-25.0000|0.0000"},
                                {"240", "0.0000|40.0000|-40.0000|0.0000"},
                                {"250", "80.0000|20.0000|-20.0000|80.0000"},
                                {"290", "80.0000|85.0000|-85.0000|80.0000"},
                                {"301", "400.0000|120.0000|-50.0000|570.0000"},
                            }));
  // V1 spent 50 of its money and of its real money.
  EXPECT_EQ(Cards(kNight2),
            (std::vector<std::string>{
                "V1|L1|200.0000|0.0000|50.0000|150.0000|180.0000|0.0000|50.0000|130.0000",
                "V2|L2|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000",
            }));
  // Every item and card opens the second night at its closing of the first.
  EXPECT_EQ(Count("select count(*) from YSCWSSPHB d left join YSCWSSPHB p "
                  "on p.XMIDS = d.XMIDS and p.YSDate = '2024-04-29' "
                  "where d.YSDate = '2024-04-30' and d.XMB1 is distinct from p.XMB4"),
            0);
  EXPECT_EQ(Count("select count(*) from VIPCardDayBill d left join VIPCardDayBill p "
                  "on p.CardID = d.CardID and p.YSDate = '2024-04-29' "
                  "where d.YSDate = '2024-04-30' "
                  "and (d.XMB1 is distinct from p.XMB4 or d.XMB5 is distinct from p.XMB8)"),
            0);
  EXPECT_EQ(Count("select count(*) from Corder"), 0);
  EXPECT_EQ(Rows("select PAccount || State from Porder order by PAccount"),
            (std::vector<std::string>{"P1D", "P2D", "P3D"}));
  // The first night's rows stay as they were.
  EXPECT_EQ(Sheet(kNight1).size(), 30u);
  EXPECT_EQ(PaymentDayBill(kNight1),
            (std::vector<std::string>{"1:150", "2:0", "3:0", "4:0", "5:80", "6:0", "10:0", "11:0",
                                      "12:120", "15:350"}));
  EXPECT_EQ(Failures(), std::vector<std::string>{});
}

}  // namespace
