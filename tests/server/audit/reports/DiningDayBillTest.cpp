#include "AuditFixture.h"
#include "DiningDayBill.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class DiningDayBillTest : public testing_support::AuditTest {
 protected:
  // The dish, payment and transfer columns of each row, by check.
  std::string Sums() {
    return Text(
        "select string_agg(concat_ws('|', CAccount, type1, type2, type3, type4, type5, type6, "
        "type11, type12, type13, type20, XJSou, XYKSou, XYKSouW, ZiPiaoSou, HYXFKSou, QTSou, "
        "AllSou, ZZA1, ZZA2, ZZA3, ZZAA), ' ' order by CAccount, ctid) from HotelYSDiningDayBill");
  }
};

// C1: every dish class and every kind of payment (charges without a pay type do not count);
// C2 to C5 settled by transfer to a group, a stay, a company and a member account: their
// payments are not looked at; C6 has nothing; C8's sums of three and four decimals are
// rounded to the cent. An open check gets no row.
TEST_F(DiningDayBillTest, ClosedChecksAreSummedByDishClassPaymentAndTransfer) {
  Seed(testing_support::Script(
      "insert into Corder (CAccount, State, ISJZ, Account, deskNo, SibieID, waiterID, GAXName, "
      "ZDdiscount, RenNum, billno, ywuserID, origin, BTime, OTime, operator) values "
      "('C1', 'O', 0, null, 'T8', 2, 'W1', '甲公司', 0.9, 4, 'B77', 'U1', 'R1', "
      " '2024-04-30 11:30', '2024-04-30 13:05', '李四'), "
      "('C2', 'O', 1, 'G7', 'T1', 1, null, null, null, null, null, null, null, null, null, null), "
      "('C3', 'O', 1, 'S9', null, null, null, null, null, null, null, null, null, null, null, "
      " null), "
      "('C4', 'O', 1, 'A3', null, null, null, null, null, null, null, null, null, null, null, "
      " null), "
      "('C5', 'O', 1, 'M1', null, null, null, null, null, null, null, null, null, null, null, "
      " null), "
      "('C6', 'O', 0, null, null, null, null, null, null, null, null, null, null, null, null, "
      " null), "
      "('C7', 'I', 0, null, null, null, null, null, null, null, null, null, null, null, null, "
      " null), "
      "('C8', 'O', 0, null, null, null, null, null, null, null, null, null, null, null, null, "
      " null); "
      "insert into COrderItem (CAccount, MenuNO, amount) values "
      "('C1', '1001', 100), ('C1', '2002', 50.5), ('C1', '3001', 10), ('C1', '4001', 20), "
      "('C1', '5001', 30), ('C1', '6001', 1), ('C1', '00000000', 3), ('C1', '00000001', 2), "
      "('C1', '00000002', 8), ('C1', '00000003', 4), ('C1', '7001', 12), ('C1', '0010', 0.25), "
      "('C2', '1001', 300), ('C3', '2001', 40), ('C4', '00000002', 60), ('C5', '9', 5), "
      "('C7', '1001', 99), ('C8', '1001', 10.005), ('C8', '1002', 0.0001); "
      "insert into Cashier (Account, FeesNO, amount, payType) values "
      "('C1', 'E001', 240.75, null), ('C1', 'E002', 1, ''), ('C1', 'A001', -200, '1'), "
      "('C1', 'A002', -10, '2'), ('C1', 'A002', -5, '3'), ('C1', 'A003', -7, '4'), "
      "('C1', 'A004', -50, '5'), ('C1', 'A005', -1, '9'), ('C2', 'A001', -300, '1'), "
      "('C3', 'A001', -40, '1'), ('C7', 'A001', -99, '1'), ('C8', 'A001', -10.0051, '1')"));
  BuildDiningDayBill(ctx);
  const char* zeros6 = "0.0000|0.0000|0.0000|0.0000|0.0000|0.0000";
  EXPECT_EQ(Sums(),
            std::string("C1|100.0000|50.5000|10.0000|20.0000|30.0000|1.0000|3.0000|10.0000|4.0000|"
                        "240.7500|-200.0000|-10.0000|-5.0000|-7.0000|-50.0000|-1.0000|-273.0000|"
                        "0.0000|0.0000|0.0000|0.0000 ") +
                "C2|300.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|300.0000|" +
                zeros6 + "|0.0000|0.0000|-300.0000|0.0000|-300.0000 " +
                "C3|0.0000|40.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|40.0000|" +
                zeros6 + "|0.0000|-40.0000|0.0000|0.0000|-40.0000 " +
                "C4|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|60.0000|0.0000|60.0000|" +
                zeros6 + "|0.0000|0.0000|0.0000|-60.0000|-60.0000 " +
                "C5|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|5.0000|" +
                zeros6 + "|0.0000|0.0000|0.0000|0.0000|-5.0000 " +
                "C6|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|" +
                zeros6 + "|0.0000|0.0000|0.0000|0.0000|0.0000 " +
                "C8|10.0100|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|0.0000|10.0100|"
                "-10.0100|0.0000|0.0000|0.0000|0.0000|0.0000|-10.0100|0.0000|0.0000|0.0000|0.0000");
  // The check's own columns as they stand, the day and the fixed columns.
  EXPECT_EQ(Text("select concat_ws('|', ysdate, deskNo, SibieID, waiterID, ISJZ, "
                 "coalesce(Account, '-'), GAXName, ZDdiscount, RenNum, billno, ywuserID, origin, "
                 "BTime, OTime, operator, DState, Sou1, Sou2, Sou3, Sou4) "
                 "from HotelYSDiningDayBill where CAccount = 'C1'"),
            "2024-04-30|T8|2|W1|0|-|甲公司|0.9000|4|B77|U1|R1|2024-04-30 11:30:00|"
            "2024-04-30 13:05:00|李四|O|0.0000|0.0000|0.0000|0.0000");
  EXPECT_EQ(LogText(), "");
}

// A row that cannot be stored is logged and the next check follows; a second run lists the
// checks once more, in place of the first run's rows.
TEST_F(DiningDayBillTest, ARefusedRowIsLoggedAndTheOthersAreListedEachRun) {
  Seed(testing_support::Script(
      "insert into Corder (CAccount, State) values ('C1', 'O'), ('C2', 'O'), ('C3', 'O'); "
      "insert into COrderItem (CAccount, MenuNO, amount) values ('C1', '1001', 10), "
      "('C2', '1001', 20), ('C3', '1001', 30)"));
  RefuseRows("hotelysdiningdaybill", "new.CAccount = 'C2'");
  BuildDiningDayBill(ctx);
  BuildDiningDayBill(ctx);
  EXPECT_EQ(Text("select string_agg(CAccount || ':' || type20, ' ' order by CAccount) "
                 "from HotelYSDiningDayBill"),
            "C1:10.0000 C3:30.0000");
  EXPECT_EQ(LogText(),
            "2024-05-01 04:10:00 内部错误代码:11401-A  disk full\n"
            "2024-05-01 04:10:00 内部错误代码:11401-A  disk full");
}

// Twelve checks, one of them (C07) refused: the rows go together; the refusal makes them go one
// by one, so that C07 is logged as a row's failure is and the other eleven are listed with
// their sums rounded to the cent.
TEST_F(DiningDayBillTest, OneRefusedRowAmongManyIsLoggedAndTheOthersAreListed) {
  Seed(testing_support::Script(
      "insert into Corder (CAccount, State, deskNo) select 'C' || lpad(g::text, 2, '0'), 'O', "
      "'T' || g from generate_series(1, 12) g; "
      "insert into COrderItem (CAccount, MenuNO, amount) select CAccount, '1001', 10.005 "
      "from Corder; "
      "insert into Cashier (Account, FeesNO, amount, payType) select CAccount, 'A001', -10.005, "
      "'1' from Corder"));
  RefuseRows("hotelysdiningdaybill", "new.CAccount = 'C07'");
  BuildDiningDayBill(ctx);
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:11401-A  disk full");
  EXPECT_EQ(Count("select count(*) from HotelYSDiningDayBill where ysdate = '2024-04-30' "
                  "and DState = 'O' and type1 = 10.01 and type20 = 10.01 and XJSou = -10.01 "
                  "and AllSou = -10.01 and Sou1 = 0 and deskNo = 'T' || right(CAccount, 2)::int "
                  "and CAccount <> 'C07'"),
            11);
  EXPECT_EQ(Count("select count(*) from HotelYSDiningDayBill"), 11);
}

// A night with ten times the checks sends the same statements.
TEST_F(DiningDayBillTest, TheStatementsSentDoNotGrowWithTheChecks) {
  ExpectTheStatementsNotToGrowWithTheRows(
      [&](int count) {
        Seed({"delete from Corder", "delete from HotelYSDiningDayBill"});
        Seed(
            "insert into Corder (CAccount, State) select 'C' || g, 'O' "
            "from generate_series(1, " +
            std::to_string(count) + ") g");
      },
      [&] { BuildDiningDayBill(ctx); },
      [&](int count) { EXPECT_EQ(Count("select count(*) from HotelYSDiningDayBill"), count); });
  EXPECT_EQ(LogText(), "");
}

// A read that fails ends the routine under its own code.
TEST_F(DiningDayBillTest, AFailingReadIsLogged) {
  Seed("insert into Corder (CAccount, State) values ('C1', 'O')");
  Seed("alter table COrderItem rename to COrderItemGone");
  BuildDiningDayBill(ctx);
  EXPECT_EQ(Count("select count(*) from HotelYSDiningDayBill"), 0);
  EXPECT_NE(LogText().find("内部错误代码:11401  "), std::string::npos) << LogText();
}

}  // namespace
