#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class OutletDayCloseNightTest : public testing_support::NightAuditRunTest {
 protected:
  std::string Rows(const std::string& sql) {
    return Text("select coalesce(string_agg(r, ' '), '') from (" + sql + ") t(r)");
  }
  std::string DiningDayBill(const std::string& day) {
    return Rows(
        "select concat_ws('|', CAccount, type1, type2, type3, type20, XJSou, HYXFKSou, AllSou, "
        "ZZA3, ZZAA) from HotelYSDiningDayBill where ysdate = '" +
        day + "' order by CAccount");
  }
  std::string PaymentDayBill(const std::string& day) {
    return Rows(
        "select YID || ':' || trim_scale(MAmount) from HotelYSReportDingFKDayBill "
        "where YSDate = '" +
        day + "' and MAmount <> 0 order by YID");
  }
  std::string Takings(const std::string& day) {
    return Rows(
        "select concat_ws('|', MID, PayType, ACan, BCan, CCan, MCan, NCan) from YJ_FKSR "
        "where SRDate = '" +
        day + "' order by MID");
  }
  std::string Report(const std::string& day) {
    return Text(
        "select concat_ws('|', CT_F1, CT_F2, CT_F3, CT_All, Pos_A, Pos_B, Pos_C, YL_A, HotelFei) "
        "from HotelYSReport where ysdate = '" +
        day + "'");
  }
  // The failure lines the audit logged (the memo is emptied when a month turns).
  std::string Failures() {
    return Rows("select logname from YSlogText where logname like '内部错误代码%' order by AutoID");
  }
};

// Two nights of the restaurant and the points of sale. On 29 April C1 is paid in cash, C2 by
// member card, C3 is moved to the company A1, C4 is paid in cash but its dishes cannot be
// stored that night; P1 is settled to A1, P2 has no items, and the entertainment outlet FA
// takes 40. On 30 April C5 is paid in cash, C4 follows into history, and P3 sells 25 at PC.
TEST_F(OutletDayCloseNightTest, TwoNightsOfRestaurantAndPointOfSale) {
  Seed(testing_support::Script(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-29'); "
      "insert into paytype (payType, typedesc) values ('1', '现金'), ('5', '会员卡'); "
      "insert into Corder (CAccount, State, ISJZ, Account, AllAmount, sibieid, paytype) values "
      "('C1', 'O', 0, null, 150, 1, '1'), ('C2', 'O', 0, null, 80, 2, '5'), "
      "('C3', 'O', 1, 'A1', 120, 1, null), ('C4', 'O', 0, null, 60, 3, '1'); "
      "insert into COrderItem (CAccount, MenuNO, amount) values ('C1', '1001', 100), "
      "('C1', '2001', 50), ('C2', '3001', 80), ('C3', '1001', 120), ('C4', '2001', 60); "
      "insert into COrderDesk (CAccount, deskno) values ('C1', 'T1'), ('C4', 'T4'); "
      "insert into Porder (PAccount, State, Account, MainPosID) values ('P1', 'O', 'A1', 'PA'), "
      "('P2', 'O', '', 'PB'); "
      "insert into POrderItem (PAccount, amount) values ('P1', 30), ('P1', 20); "
      "insert into Cashier (Account, FeesNO, amount, payType, desAcc) values "
      "('C1', 'E001', 150, null, null), ('C1', 'A001', -150, '1', null), "
      "('C2', 'E001', 80, null, null), ('C2', 'A001', -80, '5', null), "
      "('C3', 'E001', 120, null, 'A1'), "
      "('C4', 'E001', 60, null, null), ('C4', 'A001', -60, '1', null), "
      "('P1', 'P001', 50, null, 'A1'), ('F1', 'FA01', 40, null, null)"));
  RefuseRows("hiscorderitem", "new.CAccount = 'C4'");
  RunNight(platform::DateTime(2024, 4, 30, 4, 10));

  EXPECT_EQ(DiningDayBill("2024-04-29"),
            "C1|100.0000|50.0000|0.0000|150.0000|-150.0000|0.0000|-150.0000|0.0000|0.0000 "
            "C2|0.0000|0.0000|80.0000|80.0000|0.0000|-80.0000|-80.0000|0.0000|0.0000 "
            "C3|120.0000|0.0000|0.0000|120.0000|0.0000|0.0000|0.0000|-120.0000|-120.0000 "
            "C4|0.0000|60.0000|0.0000|60.0000|-60.0000|0.0000|-60.0000|0.0000|0.0000");
  // Cash 150 + 60, member card 80, moved to a company 120.
  EXPECT_EQ(PaymentDayBill("2024-04-29"), "1:210 5:80 12:120 15:410");
  EXPECT_EQ(Takings("2024-04-29"),
            "1|现金|150.0000|0.0000|0.0000|150.0000|150.0000 "
            "2|会员卡|0.0000|80.0000|0.0000|80.0000|80.0000 "
            "3|合计|150.0000|80.0000|0.0000|230.0000|230.0000");
  // Dishes of C1 to C3 by class (350 in all); P1 at PA; FA's 40. Their sum is the revenue.
  EXPECT_EQ(Report("2024-04-29"),
            "220.0000|50.0000|80.0000|350.0000|50.0000|0.0000|0.0000|40.0000|440.0000");
  EXPECT_EQ(Rows("select CAccount || ':' || AllAmount || ':' || InTime from HisCOrder "
                 "order by CAccount"),
            "C1:150.0000:2024-04-29 C2:80.0000:2024-04-29 C3:120.0000:2024-04-29");
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, State, XFAmount, InTime) from HisPorder "
                 "order by PAccount"),
            "P1:D:50.0000:2024-04-29 P2:D:0.0000:2024-04-29");
  EXPECT_EQ(Rows("select concat_ws(':', PAccount, MainPosID, amount) from HisPorderItem "
                 "order by amount"),
            "P1:PA:20.0000 P1:PA:30.0000");
  EXPECT_EQ(Text("select ARBalanceState from Cashier where Account = 'P1'"), "1");
  // Only C4 is left, whole; the orders are done.
  EXPECT_EQ(Rows("select CAccount || State from Corder"), "C4O");
  EXPECT_EQ(Rows("select CAccount || MenuNO from COrderItem"), "C42001");
  EXPECT_EQ(Rows("select CAccount from COrderDesk"), "C4");
  EXPECT_EQ(Rows("select PAccount || State from Porder order by PAccount"), "P1D P2D");
  EXPECT_EQ(Failures(), "内部错误代码:11504  C4 disk full");

  Seed({"drop trigger refuse on hiscorderitem"});
  Seed(testing_support::Script(
      "insert into Corder (CAccount, State, AllAmount, sibieid, paytype) values "
      "('C5', 'O', 40, 1, '1'); "
      "insert into COrderItem (CAccount, MenuNO, amount) values ('C5', '1001', 40); "
      "insert into Porder (PAccount, State, MainPosID) values ('P3', 'O', 'PC'); "
      "insert into POrderItem (PAccount, amount) values ('P3', 25); "
      "insert into Cashier (Account, FeesNO, amount, payType) values "
      "('C5', 'E001', 40, null), ('C5', 'A001', -40, '1')"));
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));

  // C4 is listed again while it waits, then goes to history with the new day.
  EXPECT_EQ(DiningDayBill("2024-04-30"),
            "C4|0.0000|60.0000|0.0000|60.0000|-60.0000|0.0000|-60.0000|0.0000|0.0000 "
            "C5|40.0000|0.0000|0.0000|40.0000|-40.0000|0.0000|-40.0000|0.0000|0.0000");
  EXPECT_EQ(PaymentDayBill("2024-04-30"), "1:100 15:100");
  // The month so far: C1 of the day before, C4 and C5.
  EXPECT_EQ(Takings("2024-04-30"),
            "1|现金|40.0000|0.0000|60.0000|100.0000|250.0000 "
            "2|合计|40.0000|0.0000|60.0000|100.0000|250.0000");
  EXPECT_EQ(Report("2024-04-30"),
            "40.0000|60.0000|0.0000|100.0000|0.0000|0.0000|25.0000|0.0000|125.0000");
  EXPECT_EQ(Rows("select CAccount || ':' || AllAmount || ':' || InTime from HisCOrder "
                 "where InTime = '2024-04-30' order by CAccount"),
            "C4:60.0000:2024-04-30 C5:40.0000:2024-04-30");
  EXPECT_EQ(Rows("select CAccount || ':' || ysdate from HisCOrderitem where CAccount in "
                 "('C4', 'C5') order by CAccount"),
            "C4:2024-04-30 C5:2024-04-30");
  EXPECT_EQ(Count("select count(*) from Corder"), 0);
  EXPECT_EQ(Count("select count(*) from COrderItem"), 0);
  EXPECT_EQ(Rows("select PAccount || State from Porder order by PAccount"), "P1D P2D P3D");
  EXPECT_EQ(Failures(), "内部错误代码:11504  C4 disk full");  // of the first night only
  // The first night's rows stay as they were.
  EXPECT_EQ(PaymentDayBill("2024-04-29"), "1:210 5:80 12:120 15:410");
  EXPECT_EQ(Count("select count(*) from YJ_FKSR where SRDate = '2024-04-29'"), 3);
}

}  // namespace
