#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

// The money columns of a checkout statement; HuiYuanFei is outside AllFei.
constexpr const char* kStatementMoney[] = {
    "RoomFei", "AddCuang", "PhoneFei",  "IntFei",   "VodFei",   "KFFei",    "XYFei",      "OKFFei",
    "SWPC",    "POSPAFei", "POSPBFei",  "POSPCFei", "POSPDFei", "POSPEFei", "POSPFFei",   "CTFei",
    "YuFAFei", "YuFBFei",  "YuFCFei",   "QTFei",    "FWFei",    "KFPFei",   "HuiYuanFei", "XJSou",
    "XYKSou",  "XYKSouW",  "ZiPiaoSou", "HYXFKSou", "QTSou"};

class CheckoutNightEndToEndTest : public testing_support::NightAuditRunTest {
 protected:
  // One line per statement of the day: its identity, then its non-zero money columns, then
  // AllFei/ZZFei/AllSou.
  std::string Statements() {
    std::string money;
    for (const char* column : kStatementMoney)
      money += std::string("case when ") + column + " <> 0 then '" + column + "=' || " + column +
               "::numeric(19,2) end, ";
    return Text(
        "select string_agg(concat_ws(' ', concat_ws('|', Account, ISPartJZ, '[' || ClientName || "
        "']', RoomNO, DType, RZType, GAXNames, RoomPrice::numeric(19,2), arvDate, offDate, "
        "JZUser, coalesce(ywuserID, '-')), " +
        money +
        "'All=' || AllFei::numeric(19,2) || '/' || ZZFei::numeric(19,2) || '/' || "
        "AllSou::numeric(19,2)), E'\\n' order by Account) "
        "from HotelJZRoomDayBill where ysdate = '2024-04-30'");
  }
};

// A checkout day through a whole night, business date 2024-04-30 (amounts in yuan).
//
// Company accounts: A1 华信公司 and A3 明达公司 of type T1 with earlier totals, A2 远大公司 of
// T1 without any, A4 of T2. Fee codes: payments A001 to A005 (A005 a transfer, no payment),
// room B001, phone C001, minibar D001, D081 (other room-side), service Z004, member fee Z005,
// outlets PA00 and E001, W099 (a company account pulling a charge); X999 has no fee code row.
//
// S1 张三 room 101 of A1, 04-28 to 04-30 (2 nights), leaves:
//   #1 room 300 (04-28), #2 room 300 moved to A1, #10 minibar 40 moved to A1 (from S1),
//   #3 a shop bill 45 from POS order P1, #4 phone 12, #5 member fee 100, #6 X999 20;
//   #7 deposit -500 cash (taken 04-28, closed then), #8 -257 card type 2 with card details,
//   #9 cash back 280 (A003).
// S2 李四 room 102 of A2, member of group G1, 04-29 to 04-30, leaves: #11 room 260, #12 -260
//   VISA (type 1, with details); A2 pulled 50 from it (#13 W099); #22 its dinner 66 (E001) went
//   to the group's bill.
// S3 王五 room 103 without a company, leaves: #14 room 280, #15 D081 30, #16 service 28;
//   #17 -201 cash, #18 -99 card without card details, #19 -38 pay type 6, #20 an A005 of -10.
// S4 赵六 room 104, 04-28 to 04-30, leaves: #24 room 200 closed by a partial settlement on
//   04-29, #25 room 200, #26 deposit -600 member card (04-28) of which that settlement's line
//   took 200, #28 minibar 25, #27 175 back without a pay type.
// S5 钱七 (its guest's name) room 105 in the house settles part of its bill today (folder 1):
//   #29 room 220 and #30 minibar 18, paid by lines of 200 from #31 (bob's cash deposit of 1000)
//   and 38 from #32 (card type 11, which has no card type row); #33 room 220 stays open.
// G1 旅行团A leaves: #21 room 500 moved to A2, the dinner #22; #23 -66 by cheque (type 4).
// P1 (shop 商场) is closed: #34 80 moved to A1. C1 (restaurant check) closed: #35 120 to A3.
// S9 赵九 a reservation: bob took #36 -300 card type 6 and #37 -150 card type 9 (foreign, no
// named column) as deposits.
// Commissions: S1 30 and 10, S3 15, G1 40, S5 25.
// Departments: 前台 FO (amy, bob), 餐厅 RE (carl, who took nothing), 客房 HK (nobody).
TEST_F(CheckoutNightEndToEndTest, OneCheckoutDayThroughTheWholeNight) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'); "
      "insert into feetype (FeeTypeID) values ('A'), ('B'), ('C'), ('D'), ('E'), ('P'), ('W'), "
      "('Z'); "
      "insert into FeeCode (FeesNO, feetypeid) values ('A001', 'A'), ('A002', 'A'), "
      "('A003', 'A'), ('A005', 'A'), ('B001', 'B'), ('C001', 'C'), ('D001', 'D'), "
      "('D081', 'D'), ('E001', 'E'), ('PA00', 'P'), ('W099', 'W'), ('Z004', 'Z'), "
      "('Z005', 'Z'); "
      "insert into paytype (payType) values ('1'), ('2'), ('3'), ('4'), ('5'), ('6'); "
      "insert into department (depID, deptName) values ('FO', '前台'), ('RE', '餐厅'), "
      "('HK', '客房'); "
      "insert into operator (operator, depID) values ('amy', 'FO'), ('bob', 'FO'), "
      "('carl', 'RE'); "
      "insert into VCardType (VCardTypeID, ISWK, bankhk) values (2, 0, 2), (6, 0, 1.5), "
      "(1, 1, 3), (9, 1, 4); "
      "insert into ARType (ARTypeID) values ('T1'), ('T2'); "
      "insert into AROrder (ARAccount, corp, ACtype, XFZMoney, FFMoney, ZRZNum, NowComm) values "
      "('A1', '华信公司', 'T1', 500, 400, 3, 20), ('A2', '远大公司', 'T1', null, null, null, "
      "null), ('A3', '明达公司', 'T1', 1000, 900, 6, 0), ('A4', '四方公司', 'T2', 50, 50, 1, 0); "
      "insert into MainPos (MainPosID, MainPosName) values ('M1', '商场'); "
      "insert into Porder (PAccount, State, MainPosID) values ('P1', 'O', 'M1'); "
      "insert into Corder (CAccount, State) values ('C1', 'O'); "
      "insert into Gorder (GAccount, State, GName, gaxname, arvDate, offDate, JZUser, ISYS) "
      "values ('G1', 'O', '旅行团A', '旅行社', '2024-04-29 12:00', '2024-04-30 10:00', "
      "'收银2', 1); "
      "insert into Sorder (SAccount, State, RoomNO, AllClientName, ARAccount, GAccount, "
      "SKTypeID, RZTypeID, gaxname, TPrice, JZUser, ywuserID, ISYS, arvDate, offDate) values "
      "('S1', 'O', '101', '张三 ', 'A1', null, '1', 1, '', 300, '收银1', 'Y7', 1, "
      "'2024-04-28 14:00', '2024-04-30 11:00'), "
      "('S2', 'O', '102', '李四 ', 'A2', 'G1', '2', 1, '旅行团A', 260, '收银1', '', 1, "
      "'2024-04-29 14:00', '2024-04-30 10:00'), "
      "('S3', 'O', '103', '王五 ', '', null, '1', 1, null, 280, '收银2', null, 1, "
      "'2024-04-29 15:00', '2024-04-30 09:00'), "
      "('S4', 'O', '104', '赵六 ', null, null, '1', 1, null, 200, '收银2', null, 1, "
      "'2024-04-28 14:00', '2024-04-30 12:00'), "
      "('S5', 'I', '105', '钱七 ', null, null, '1', 1, null, 220, null, null, 1, "
      "'2024-04-29 14:00', '2024-05-03 12:00'), "
      "('S9', 'R', null, '赵九 ', null, null, '1', 1, null, 300, null, null, 0, "
      "'2024-05-03 14:00', '2024-05-05 12:00'); "
      "insert into client (clientID, CLName) values (1, '钱七'); "
      "insert into clientHis (SAccount, clientID) values ('S5', 1); "
      "insert into commision (AutoID, SGAccount, YJAmount, State) values (1, 'S1', 30, 'I'), "
      "(2, 'S1', 10, 'I'), (3, 'S3', 15, 'I'), (4, 'G1', 40, 'I'), (5, 'S5', 25, 'I')"));
  // The triggers on Cashier keep the orders' totals (AYAmount, YAmount, the company accounts'
  // balances) from these rows.
  Seed(
      "insert into Cashier (AutoID, Account, FeesNO, amount, payType, operator, desAcc, "
      "TAccount, ysdate, ISYeSen, ISCheckOut, ZYSDate, ZhangTaoID) values "
      "(1, 'S1', 'B001', 300, null, 'amy', null, null, '2024-04-28', 1, 0, null, 0), "
      "(2, 'S1', 'B001', 300, null, 'amy', 'A1', null, '2024-04-29', 1, 0, null, 0), "
      "(3, 'P1', 'PA00', 45, null, 'amy', 'S1', null, null, 0, 0, null, 0), "
      "(4, 'S1', 'C001', 12, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(5, 'S1', 'Z005', 100, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(6, 'S1', 'X999', 20, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(7, 'S1', 'A001', -500, '1', 'amy', null, null, '2024-04-28', 1, 0, null, 0), "
      "(8, 'S1', 'A002', -257, '2', 'amy', null, null, null, 0, 0, null, 0), "
      "(9, 'S1', 'A003', 280, '1', 'amy', null, null, null, 0, 0, null, 0), "
      "(10, 'S1', 'D001', 40, null, 'amy', 'A1', 'S1', null, 0, 0, null, 0), "
      "(11, 'S2', 'B001', 260, null, 'amy', null, null, '2024-04-29', 1, 0, null, 0), "
      "(12, 'S2', 'A002', -260, '3', 'amy', null, null, null, 0, 0, null, 0), "
      "(13, 'A2', 'W099', 50, null, 'amy', null, 'S2', null, 0, 0, null, 0), "
      "(14, 'S3', 'B001', 280, null, 'amy', null, null, '2024-04-29', 1, 0, null, 0), "
      "(15, 'S3', 'D081', 30, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(16, 'S3', 'Z004', 28, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(17, 'S3', 'A002', -201, '1', 'amy', null, null, null, 0, 0, null, 0), "
      "(18, 'S3', 'A002', -99, '2', 'amy', null, null, null, 0, 0, null, 0), "
      "(19, 'S3', 'A002', -38, '6', 'amy', null, null, null, 0, 0, null, 0), "
      "(20, 'S3', 'A005', -10, '1', 'amy', null, null, null, 0, 0, null, 0), "
      "(21, 'G1', 'B001', 500, null, 'amy', 'A2', null, '2024-04-29', 1, 0, null, 0), "
      "(22, 'S2', 'E001', 66, null, 'amy', 'G1', null, null, 0, 0, null, 0), "
      "(23, 'G1', 'A002', -66, '4', 'amy', null, null, null, 0, 0, null, 0), "
      "(24, 'S4', 'B001', 200, null, 'amy', null, null, '2024-04-28', 1, 1, '2024-04-29', 9), "
      "(25, 'S4', 'B001', 200, null, 'amy', null, null, '2024-04-29', 1, 0, null, 0), "
      "(26, 'S4', 'A001', -600, '5', 'amy', null, null, '2024-04-28', 1, 0, null, 0), "
      "(27, 'S4', 'A003', 175, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(28, 'S4', 'D001', 25, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(29, 'S5', 'B001', 220, null, 'amy', null, null, '2024-04-29', 1, 1, null, 1), "
      "(30, 'S5', 'D001', 18, null, 'amy', null, null, null, 0, 1, null, 1), "
      "(31, 'S5', 'A001', -1000, '1', 'bob', null, null, null, 0, 0, null, 0), "
      "(32, 'S5', 'A002', -38, '2', 'amy', null, null, null, 0, 0, null, 0), "
      "(33, 'S5', 'B001', 220, null, 'amy', null, null, null, 0, 0, null, 0), "
      "(34, 'P1', 'PA00', 80, null, 'amy', 'A1', null, null, 0, 0, null, 0), "
      "(35, 'C1', 'E001', 120, null, 'carl', 'A3', null, null, 0, 0, null, 0), "
      "(36, 'S9', 'A001', -300, '2', 'bob', null, null, null, 0, 0, null, 0), "
      "(37, 'S9', 'A001', -150, '3', 'bob', null, null, null, 0, 0, null, 0)");
  Seed(testing_support::Script(
      "perform setval(pg_get_serial_sequence('cashier', 'autoid'), 1000); "
      "insert into VCardSK (AutoID, Account, VCardTypeID, ISYSQ) values (8, 'S1', 2, 0), "
      "(12, 'S2', 1, 0), (32, 'S5', 11, 0), (36, 'S9', 6, 0), (37, 'S9', 9, 0); "
      "insert into ZhangYeSK (SAccount, FIDS, SZAmount, ZYSDate) values "
      "('S4', 26, 200, '2024-04-29'), ('S5', 31, 200, null), ('S5', 32, 38, null); "
      "insert into ZhangYeJie (SAccount, ZhangTaoID, ZYSDate) values ('S4', 9, '2024-04-29'), "
      "('S5', 1, null); "
      "insert into PartCheckOutMain (isys) values (0)"));
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));
  EXPECT_EQ(LogText().find("内部错误代码"), std::string::npos) << LogText();

  // The stays' spending: every posting on the stay's own account but the payments, whatever
  // was moved away, X999 too; the shop bill #3 and the dinner #22 sit on other accounts.
  //   S1: 300 + 300 + 12 + 100 + 20 + 40 = 772, room 600
  //   S2: 260 + 66 = 326, room 260; S3: 280 + 30 + 28 = 338, room 280
  //   S4: 200 + 200 + 25 = 425, room 400. S5 is in the house: its totals stay as they were.
  EXPECT_EQ(Text("select string_agg(SAccount || ':' || coalesce(TJ_XFZE::text, '-') || '|' || "
                 "coalesce(TJ_FFei::text, '-') || '|' || coalesce(YJAmount::text, '-'), ' ' "
                 "order by SAccount) from (select SAccount, TJ_XFZE, TJ_FFei, YJAmount from "
                 "HisSorder union all select SAccount, TJ_XFZE, TJ_FFei, YJAmount from Sorder "
                 "where SAccount in ('S1', 'S2', 'S3', 'S4', 'S5')) s"),
            "S1:772.0000|600.0000|30.0000 S2:326.0000|260.0000|0.0000 "
            "S3:338.0000|280.0000|15.0000 S4:425.0000|400.0000|0.0000 S5:0.0000|0.0000|0.0000");

  // The checkout statements. AYAmount/YAmount, as the Cashier triggers keep them, count what
  // stayed on the account (not the rows moved to A1/A2, not S4's row closed on 04-29):
  //   S1: room 300 + 300 (#2 to A1, settled by S1), minibar 40 (#10, from S1 to A1), shop 45,
  //       phone 12; member fee 100 outside AllFei: AllFei 697; AYAmount 300 + 45 + 12 + 100 +
  //       20 = 477, ZZFei 697 - 477 = 220. Cash -500 + 280 = -220, card -257: AllSou -477.
  //   S2: room 260; the dinner is the group's. AYAmount 260: ZZFei 0. VISA -260.
  //   S3: room 280, D081 30 in OKFFei, service 28: 338 = AYAmount. Cash -201, card -99 (in
  //       the bill without card details), type 6 -38 other; the A005 nowhere.
  //   S4: room 200 (the other closed on 04-29), minibar 25: 225 = AYAmount. Member card -600
  //       less the 200 the 04-29 line took: -400; 175 back without a pay type: other +175.
  //   S5 (partial): room 220 + minibar 18 = 238; lines cash -200, card -38. ZZFei 0.
  //   G1: room 500 (moved to A2, settled by G1), the member's dinner 66 as restaurant:
  //       AllFei 566, YAmount 66 (#21 counts for A2): ZZFei 500. Cheque -66.
  EXPECT_EQ(Statements(),
            "G1|0|[旅行团A]|团体|2|1|旅行社|0.00|2024-04-29 12:00:00|2024-04-30 10:00:00|收银2|- "
            "RoomFei=500.00 CTFei=66.00 ZiPiaoSou=-66.00 All=566.00/500.00/-66.00\n"
            "S1|0|[张三 ]|101|1|1||300.00|2024-04-28 14:00:00|2024-04-30 11:00:00|收银1|Y7 "
            "RoomFei=600.00 PhoneFei=12.00 KFFei=40.00 POSPAFei=45.00 HuiYuanFei=100.00 "
            "XJSou=-220.00 XYKSou=-257.00 All=697.00/220.00/-477.00\n"
            "S2|0|[李四 ]|102|2|1|旅行团A|260.00|2024-04-29 14:00:00|2024-04-30 10:00:00|收银1|- "
            "RoomFei=260.00 XYKSouW=-260.00 All=260.00/0.00/-260.00\n"
            "S3|0|[王五 ]|103|1|1|280.00|2024-04-29 15:00:00|2024-04-30 09:00:00|收银2|- "
            "RoomFei=280.00 OKFFei=30.00 FWFei=28.00 XJSou=-201.00 XYKSou=-99.00 QTSou=-38.00 "
            "All=338.00/0.00/-338.00\n"
            "S4|0|[赵六 ]|104|1|1|200.00|2024-04-28 14:00:00|2024-04-30 12:00:00|收银2|- "
            "RoomFei=200.00 KFFei=25.00 HYXFKSou=-400.00 QTSou=175.00 All=225.00/0.00/-225.00\n"
            "S5|1|[钱七 ]|105|1|1|220.00|2024-04-29 14:00:00|2024-05-03 12:00:00|- "
            "RoomFei=220.00 KFFei=18.00 XJSou=-200.00 XYKSou=-38.00 All=238.00/0.00/-238.00");

  // The report row's checkout totals, the statements summed:
  //   room 500 + 600 + 260 + 280 + 200 + 220 = 2060, phone 12, minibar 40 + 25 + 18 = 83,
  //   other room-side 30, shop 45, restaurant 66, service 28: AllFei 2324;
  //   cash -220 - 201 - 200 = -621, card -257 - 99 - 38 = -394, foreign card -260, cheque -66,
  //   member card -400, other -38 + 175 = 137: AllSou -1604.
  EXPECT_EQ(Text("select concat_ws('|', JZ_RoomFei, JZ_AddCuang, JZ_PhoneFei, JZ_IntFei, "
                 "JZ_KFFei, JZ_XYFei, JZ_KFPFei, JZ_OKFFei, JZ_SWPC, JZ_POSPAFei, JZ_POSPBFei, "
                 "JZ_POSPCFei, JZ_POSPDFei, JZ_POSPEFei, JZ_POSPFFei, JZ_CTFei, JZ_YuFAFei, "
                 "JZ_YuFBFei, JZ_YuFCFei, JZ_FWFei, JZ_QTFei, JZ_AllFei, JZ_XJ, JZ_XYKY, JZ_XYKW, "
                 "JZ_ZiPiao, JZ_HuiYuXF, JZ_Other, JZ_All, JZ_VODFei) from HotelYSReport "
                 "where ysdate = '2024-04-30'"),
            "2060.0000|0.0000|12.0000|0.0000|83.0000|0.0000|0.0000|30.0000|0.0000|45.0000|"
            "0.0000|0.0000|0.0000|0.0000|0.0000|66.0000|0.0000|0.0000|0.0000|28.0000|0.0000|"
            "2324.0000|-621.0000|-394.0000|-260.0000|-66.0000|-400.0000|137.0000|-1604.0000|"
            "0.0000");

  // Transfers to company accounts, with each account's balance -OAmount - YAmount when the
  // report ran: A1 holds #2 300, #10 40 and #34 80 (420 twice: -840); A2 #13 50 and #21 500
  // (-1100); A3 #35 120 (-240). S1's two rows to A1 give one row; S2's row is the one A2
  // pulled; S3 and S4 moved nothing.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', ysdate, ARAccount, corp, Account, RoomNO, "
                 "'[' || CName || ']', GName, amount, YEAmount), E'\\n' order by ctid) "
                 "from HotelYSARDayYReport"),
            "2024-04-30|A1|华信公司|S1|101|[张三 ]||340.0000|-840.0000\n"
            "2024-04-30|A2|远大公司|S2|102|[李四 ]|旅行团A|50.0000|-1100.0000\n"
            "2024-04-30|A2|远大公司|G1|团体|[ ]|旅行团A|500.0000|-1100.0000\n"
            "2024-04-30|A1|华信公司|P1|POS点|[ ]|商场|80.0000|-840.0000\n"
            "2024-04-30|A3|明达公司|C1|餐厅|[ ]| |120.0000|-240.0000");

  // Company totals: A1 500 + 772, 400 + 600, 3 + 2 nights, commission 20 + S1's first row 30;
  // A2 from nothing: 326, 260, 1 night, no commission. Ranked by spending in T1: A1 1272,
  // A3 1000, A2 326; A4 alone in T2.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', ARAccount, XFZMoney, FFMoney, ZRZNum, "
                 "coalesce(NowComm::text, '-'), KHRow), ' ' order by ARAccount) from AROrder"),
            "A1|1272.0000|1000.0000|5|50.0000|1 A2|326.0000|260.0000|1|-|3 "
            "A3|1000.0000|900.0000|6|0.0000|2 A4|50.0000|50.0000|1|0.0000|1");
  // The departed stays' commissions are settled (S3 without a company account too), the
  // departed group's are gone, the stay in the house keeps its row.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', AutoID, SGAccount, State, "
                 "coalesce(YJDate::text, '-'), coalesce(YJDesc, '-'), YJAmount), ' ' "
                 "order by AutoID) from commision"),
            "1|S1|O|2024-04-30|张三 (101)|30.0000 2|S1|O|2024-04-30|张三 (101)|10.0000 "
            "3|S3|O|2024-04-30|王五 (103)|15.0000 5|S5|I|-|-|25.0000");

  // Cash and card takings of the postings not yet closed, sign reversed:
  //   amy: cash 201 (#17), back 280 (#9): -79; card type 2 257 (#8); type 11 (no type row,
  //        domestic) 38 (#32); VISA 260 (#12). Not counted: #18 (no card details), #19
  //        (type 6), #20 (A005), #23 (cheque), #27 (no pay type), #7/#26 (closed earlier).
  //   bob, deposits only: cash 1000 (#31), type 6 300 (#36), type 9 foreign 150 (#37).
  //   carl took nothing: neither he nor 餐厅 gets a row; 客房 has nobody.
  // Commission: type 2 2 % of 257 = 5.14, type 6 1.5 % of 300 = 4.50, VISA 3 % of 260 = 7.80;
  // the other-card columns none.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', coalesce(depID, '-'), deptName, "
                 "coalesce(operator, '-'), XJSou, XJTui, XJAll, VCCK, VMDK, VLK, VJHK, VZHK, "
                 "VQTLK, VVISA, VVSDK, VYTK, VJCBK, VQTWK, ISBMXJ), E'\\n' order by ctid) "
                 "from HotelXJXYKDayBill where ysdate = '2024-04-30'"),
            "FO|前台|amy|201.0000|-280.0000|-79.0000|257.0000|0.0000|0.0000|0.0000|0.0000|"
            "38.0000|260.0000|0.0000|0.0000|0.0000|0.0000|0\n"
            "FO|前台|bob|1000.0000|0.0000|1000.0000|0.0000|300.0000|0.0000|0.0000|0.0000|"
            "0.0000|0.0000|0.0000|0.0000|0.0000|150.0000|0\n"
            "FO|前台|小计|1201.0000|-280.0000|921.0000|257.0000|300.0000|0.0000|0.0000|0.0000|"
            "38.0000|260.0000|0.0000|0.0000|0.0000|150.0000|1\n"
            "-|总计：|-|1201.0000|-280.0000|921.0000|257.0000|300.0000|0.0000|0.0000|0.0000|"
            "38.0000|260.0000|0.0000|0.0000|0.0000|150.0000|0\n"
            "-|银行回扣：|-|0.0000|0.0000|0.0000|5.1400|4.5000|0.0000|0.0000|0.0000|0.0000|"
            "7.8000|0.0000|0.0000|0.0000|0.0000|0");
}

}  // namespace
