#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class SettlementNightTest : public testing_support::NightAuditRunTest {};

// A checkout day through a whole night. Left on 2024-04-30:
//   S1 张三 room 101 of company A1 (two nights): room charges 300 (04-28, closed) and 300
//      (04-29, closed, moved to A1), a minibar charge 80; paid 380 by domestic card (type 2).
//   S2 李四 room 102 of company A2, member of group G1 旅行团A (one night): room charge 260;
//      paid 260 by VISA; A2 pulled 50 from the stay (W099).
//   S3 王五 room 103 without a company (one night): room charge 280, a charge of 20 whose fee
//      code is unknown; paid 201 in cash and 99 by a card without card details, 50 paid back.
//   G1 旅行团A: its room charges of 500 moved to A2.
// Commissions: S1 30 and 10, S3 15, G1 40. bob took a deposit of 1000 in cash for a
// reservation; carl of the restaurant took nothing.
TEST_F(SettlementNightTest, CheckoutDayTotalsTransfersCompanyAccountsAndTakings) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'); "
      "insert into feetype (FeeTypeID) values ('A'), ('B'), ('E'), ('W'); "
      "insert into FeeCode (FeesNO, feetypeid) values ('A001', 'A'), ('A002', 'A'), "
      "('A003', 'A'), ('B001', 'B'), ('E001', 'E'), ('W099', 'W'); "
      "insert into paytype (payType) values ('1'), ('2'), ('3'); "
      "insert into department (depID, deptName) values ('FO', '前台'), ('RE', '餐厅'); "
      "insert into operator (operator, depID) values ('amy', 'FO'), ('bob', 'FO'), "
      "('carl', 'RE'); "
      "insert into VCardType (VCardTypeID, ISWK, bankhk) values (2, 0, 2), (1, 1, 3); "
      "insert into ARType (ARTypeID) values ('T1'); "
      "insert into AROrder (ARAccount, corp, ACtype) values ('A1', '华信公司', 'T1'), "
      "('A2', '远大公司', 'T1'); "
      "insert into Gorder (GAccount, State, GName, ISYS) values ('G1', 'O', '旅行团A', 1); "
      "insert into Sorder (SAccount, State, RoomNO, AllClientName, ARAccount, GAccount, "
      "RZTypeID, ISYS, arvDate, offDate) values "
      "('S1', 'O', '101', '张三 ', 'A1', null, 1, 1, '2024-04-28 14:00', '2024-04-30 11:00'), "
      "('S2', 'O', '102', '李四 ', 'A2', 'G1', 1, 1, '2024-04-29 14:00', '2024-04-30 10:00'), "
      "('S3', 'O', '103', '王五 ', null, null, 1, 1, '2024-04-29 15:00', '2024-04-30 09:00'), "
      "('S9', 'R', null, '赵六 ', null, null, 1, 0, '2024-05-03 14:00', '2024-05-05 12:00'); "
      "insert into commision (AutoID, SGAccount, YJAmount, State) values (1, 'S1', 30, 'I'), "
      "(2, 'S1', 10, 'I'), (3, 'S3', 15, 'I'), (4, 'G1', 40, 'I')"));
  Seed(
      "insert into Cashier (AutoID, Account, FeesNO, amount, payType, operator, desAcc, "
      "TAccount, ysdate, ISYeSen) values "
      "(1, 'S1', 'B001', 300, null, 'amy', null, null, '2024-04-28', 1), "
      "(2, 'S1', 'B001', 300, null, 'amy', 'A1', null, '2024-04-29', 1), "
      "(3, 'S1', 'E001', 80, null, 'amy', null, null, null, 0), "
      "(4, 'S1', 'A002', -380, '2', 'amy', null, null, null, 0), "
      "(5, 'S2', 'B001', 260, null, 'amy', null, null, '2024-04-29', 1), "
      "(6, 'S2', 'A002', -260, '3', 'amy', null, null, null, 0), "
      "(7, 'A2', 'W099', 50, null, 'amy', null, 'S2', null, 0), "
      "(8, 'S3', 'B001', 280, null, 'amy', null, null, '2024-04-29', 1), "
      "(9, 'S3', 'X999', 20, null, 'amy', null, null, null, 0), "
      "(10, 'S3', 'A002', -201, '1', 'amy', null, null, null, 0), "
      "(11, 'S3', 'A002', -99, '2', 'amy', null, null, null, 0), "
      "(12, 'S3', 'A003', 50, '1', 'amy', null, null, null, 0), "
      "(13, 'G1', 'B001', 500, null, 'amy', 'A2', null, '2024-04-29', 1), "
      "(14, 'S9', 'A001', -1000, '1', 'bob', null, null, null, 0)");
  Seed(
      "insert into VCardSK (AutoID, Account, VCardTypeID, ISYSQ) values (4, 'S1', 2, 0), "
      "(6, 'S2', 1, 0)");
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));

  for (const char* code : {"11200", "11206", "11900", "11901A", "11909", "12503"})
    EXPECT_EQ(LogText().find(std::string("内部错误代码:") + code), std::string::npos)
        << code << "\n"
        << LogText();
  // Spending without payments; the unknown fee code counts as spending only. The stays are in
  // history by now.
  EXPECT_EQ(Text("select string_agg(SAccount || ':' || TJ_XFZE || '|' || TJ_FFei || '|' || "
                 "YJAmount, ' ' order by SAccount) from HisSorder"),
            "S1:680.0000|600.0000|30.0000 S2:260.0000|260.0000|0.0000 "
            "S3:300.0000|280.0000|15.0000");
  // Balances when the report ran: A1 holds 300 of charges, A2 500 + 50.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', ysdate, ARAccount, corp, Account, RoomNO, "
                 "'[' || CName || ']', GName, amount, YEAmount), E'\\n' order by ctid) "
                 "from HotelYSARDayYReport"),
            "2024-04-30|A1|华信公司|S1|101|[张三 ]||300.0000|-600.0000\n"
            "2024-04-30|A2|远大公司|S2|102|[李四 ]|旅行团A|50.0000|-1100.0000\n"
            "2024-04-30|A2|远大公司|G1|团体|[ ]|旅行团A|500.0000|-1100.0000");
  // A1: S1's spending, room revenue, two nights and its first commission; A2: S2's.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', ARAccount, XFZMoney, FFMoney, ZRZNum, "
                 "NowComm, KHRow), ' ' order by ARAccount) from AROrder"),
            "A1|680.0000|600.0000|2|30.0000|1 A2|260.0000|260.0000|1|0.0000|2");
  EXPECT_EQ(Text("select string_agg(concat_ws('|', AutoID, State, YJDate, YJDesc, YJAmount), ' ' "
                 "order by AutoID) from commision"),
            "1|O|2024-04-30|张三 (101)|30.0000 2|O|2024-04-30|张三 (101)|10.0000 "
            "3|O|2024-04-30|王五 (103)|15.0000");
  // amy: 201 in cash, 50 paid back, 380 on a type 2 card, 260 VISA; the card without details
  // does not count. bob: the deposit. The restaurant took nothing. Commission: 2 % of 380,
  // 3 % of 260.
  EXPECT_EQ(Text("select string_agg(concat_ws('|', coalesce(depID, '-'), deptName, "
                 "coalesce(operator, '-'), XJSou, XJTui, XJAll, VCCK, VMDK, VLK, VJHK, VZHK, "
                 "VQTLK, VVISA, VVSDK, VYTK, VJCBK, VQTWK, ISBMXJ), E'\\n' order by ctid) "
                 "from HotelXJXYKDayBill where ysdate = '2024-04-30'"),
            "FO|前台|amy|201.0000|-50.0000|151.0000|380.0000|0.0000|0.0000|0.0000|0.0000|0.0000|"
            "260.0000|0.0000|0.0000|0.0000|0.0000|0\n"
            "FO|前台|bob|1000.0000|0.0000|1000.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|"
            "0.0000|0.0000|0.0000|0.0000|0.0000|0\n"
            "FO|前台|小计|1201.0000|-50.0000|1151.0000|380.0000|0.0000|0.0000|0.0000|0.0000|"
            "0.0000|260.0000|0.0000|0.0000|0.0000|0.0000|1\n"
            "-|总计：|-|1201.0000|-50.0000|1151.0000|380.0000|0.0000|0.0000|0.0000|0.0000|0.0000|"
            "260.0000|0.0000|0.0000|0.0000|0.0000|0\n"
            "-|银行回扣：|-|0.0000|0.0000|0.0000|7.6000|0.0000|0.0000|0.0000|0.0000|0.0000|"
            "7.8000|0.0000|0.0000|0.0000|0.0000|0");
}

}  // namespace
