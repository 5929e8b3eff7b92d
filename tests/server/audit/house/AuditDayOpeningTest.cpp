#include <gtest/gtest.h>

#include "AuditDayOpening.h"
#include "ServerWindowFixture.h"

using namespace vosk;

namespace {

class AuditDayOpeningTest : public testing_support::ServerWindowTest {
 protected:
  void SetUp() override { clock.Set(platform::DateTime(2024, 5, 1, 4, 10)); }
  std::string Text(const std::string& sql) { return tdb.Admin().Query(sql).Field(0, 0).Text(); }
};

TEST_F(AuditDayOpeningTest, OpensTheDayOnceAndMarksTodaysDepartures) {
  Seed(
      "insert into Room (RoomNO, RoomState, Roomtypeid, ifcome, ifgo) values "
      "('101', 'oc', 'KS', 1, 0), ('102', 'oc', 'TS', 0, 1), ('103', 'oc', 'TS', 0, 0)");
  Seed(
      "insert into roomtype (Roomtypeid, roomtype, IsSetOD) values ('KS', '大床房', 1), ('TS', "
      "'双床房', 0)");
  Seed(
      "insert into Sorder (SAccount, RoomNO, State, offDate, ISBM, SJRZDay) values "
      "('S1', '102', 'I', '2024-05-01 23:30', 1, 2), ('S2', '103', 'I', '2024-05-02 00:00', 1, 0),"
      " ('S3', '101', 'I', '2024-05-01 06:00', 1, 5)");
  Seed("insert into LocalUser (LoginUser, UserIP, UserPort) values ('a', '127.0.0.1', '4000')");
  Seed(
      "insert into RoomChart (RoomNo, Type, SDate) values ('101', 'D', '2024-04-30'), ('101', 'I', "
      "'2024-04-30')");
  TMainServerForm form(Env());
  OpenAuditDay(form.Jobs());
  // A repeated audit of the same day, here in one transaction: a statement that failed, even
  // one whose failure is ignored, would abort it, and every step after it would fail.
  Seed("insert into LocalUser (LoginUser, UserIP, UserPort) values ('b', '127.0.0.1', '4001')");
  form.Jobs().InTransaction([&] { OpenAuditDay(form.Jobs()); });

  EXPECT_EQ(Count("select count(*) from HotelYSReport where ysdate = '2024-04-30'"), 1);
  EXPECT_EQ(Count("select count(*) from HotelYSReport where ysdate = '2024-05-01'"), 1);
  EXPECT_EQ(Text("select rm_go_num from HotelYSReport where ysdate = '2024-04-30'"), "2");
  EXPECT_EQ(Count("select count(*) from LocalUser"), 0);
  EXPECT_EQ(Text("select RoomState from Room where RoomNO = '101'"), "od");
  EXPECT_EQ(Text("select RoomState from Room where RoomNO = '102'"), "oc");
  EXPECT_EQ(Count("select count(*) from Room where ifcome = 1"), 0);
  // Leaving today at any hour is due out; leaving tomorrow at midnight is not.
  EXPECT_EQ(Text("select string_agg(RoomNO, ',' order by RoomNO) from Room where ifgo = 1"),
            "101,102");
  EXPECT_EQ(Text("select ISBM from Sorder where SAccount = 'S2'"), "1");
  EXPECT_EQ(Text("select ISBM from Sorder where SAccount = 'S1'"), "0");
  EXPECT_EQ(Text("select SJRZDay from Sorder where SAccount = 'S3'"), "7");
  EXPECT_EQ(Count("select count(*) from RoomChart"), 1);
  EXPECT_FALSE(form.Log().Lines().join('\n').contains("内部错误代码"))
      << form.Log().Lines().join('\n').toStdString();
}

TEST_F(AuditDayOpeningTest, RetentionPurgesKeepTodayAndUnbilledCalls) {
  Seed("insert into sysinfo (sysname, sysdes) values ('MaxLogDate', '0'), ('PhoneDay', '30')");
  Seed(
      "insert into YSlogText (logname, logtime) values ('old', '2024-04-30 23:59:59'), ('today', "
      "'2024-05-01 00:00:00')");
  Seed("insert into logtext (logtime) values ('2024-04-30 10:00'), ('2024-05-01 01:00')");
  // Billed 30 days before today (1 April) is kept; a day earlier is not.
  Seed(
      "insert into PhoneItem (FJH, HZSJ, PhoneNO, THDate) values "
      "('1', '2024-03-01 08:00', '1', '2024-03-01'), ('1', '2024-04-10 08:00', '2', '2024-04-10'),"
      " ('1', '2023-01-01 08:00', '3', null), ('1', '2024-03-31 08:00', '4', '2024-03-31'),"
      " ('1', '2024-04-01 08:00', '5', '2024-04-01')");
  TMainServerForm form(Env());
  OpenAuditDay(form.Jobs());
  EXPECT_EQ(
      Text("select string_agg(logname, ',') from YSlogText where logname in ('old', 'today')"),
      "today");
  EXPECT_EQ(Count("select count(*) from logtext"), 1);
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"), "2,3,5");
}

TEST_F(AuditDayOpeningTest, ARetentionThatIsNoNumberOfDaysPurgesNothingAndSaysSo) {
  Seed("insert into sysinfo (sysname, sysdes) values ('MaxLogDate', ''), ('PhoneDay', '')");
  Seed(
      "insert into YSlogText (logname, logtime) values ('old', '2020-01-01'), ('today', "
      "'2024-05-01 01:00')");
  Seed("insert into logtext (logtime) values ('2020-01-01'), ('2024-05-01 01:00')");
  Seed(
      "insert into PhoneItem (FJH, HZSJ, PhoneNO, THDate) values "
      "('1', '2020-01-01 08:00', '1', '2020-01-01'), ('1', '2024-05-01 01:00', '2', '2024-05-01')");
  TMainServerForm form(Env());
  for (const char* days : {"ninety", "-1", "2147483647", "99999999999"}) {
    SCOPED_TRACE(days);
    tdb.Admin().Exec("update sysinfo set sysdes = $1 where sysname in ('MaxLogDate', 'PhoneDay')",
                     {days});
    form.Log().Clear();
    OpenAuditDay(form.Jobs());
    EXPECT_EQ(Count("select count(*) from YSlogText where logname in ('old', 'today')"), 2);
    EXPECT_EQ(Count("select count(*) from logtext"), 2);
    EXPECT_EQ(Count("select count(*) from PhoneItem"), 2);
    QString log = form.Log().Lines().join('\n');
    for (const char* code :
         {"内部错误代码:10299  ", "内部错误代码:10299A  ", "内部错误代码:10300  "})
      EXPECT_TRUE(log.contains(QString::fromUtf8(code))) << log.toStdString();
  }
}

// The room goods of stays and groups that have left go when they came to nothing; a row with
// money on it (or no amount at all) stays, as do the rows of a stay in the house. The same
// whether the departed accounts go in one statement or account by account (forced here by a
// database that refuses a delete reaching more than one account).
TEST_F(AuditDayOpeningTest, ZeroGoodsOfDeparturesGoAndRowsWithMoneyStay) {
  Seed("insert into Sorder (SAccount, State) values ('S1', 'O'), ('S2', 'I')");
  Seed("insert into Gorder (GAccount, State) values ('G1', 'O')");
  const char* tables[] = {"RoomGoodS", "RoomAmendsSorder"};
  TMainServerForm form(Env());
  for (bool oneByOne : {false, true}) {
    SCOPED_TRACE(oneByOne ? "account by account" : "in one statement");
    for (const std::string table : tables) {
      Seed("delete from " + table);
      Seed("insert into " + table +
           " (RSAccount, RSAmount) values ('S1', 0), ('S1', 25), ('S1', null), ('G1', 0), "
           "('G1', 12.5), ('S2', 0)");
      if (oneByOne) {
        Seed(
            "create or replace function one_account_at_a_time() returns trigger "
            "language plpgsql as $$ begin if (select count(distinct RSAccount) from gone) > 1 "
            "then raise exception 'one account at a time'; end if; return null; end $$");
        Seed("create or replace trigger one_account_at_a_time after delete on " + table +
             " referencing old table as gone for each statement "
             "execute function one_account_at_a_time()");
      }
    }
    form.Log().Clear();
    OpenAuditDay(form.Jobs());
    for (const std::string table : tables)
      EXPECT_EQ(Text("select string_agg(RSAccount || ':' || coalesce(RSAmount::text, '-'), ' ' "
                     "order by RSAccount, RSAmount) from " +
                     table),
                "G1:12.5000 S1:25.0000 S1:- S2:0.0000")
          << table;
    EXPECT_FALSE(form.Log().Lines().join('\n').contains("内部错误代码"))
        << form.Log().Lines().join('\n').toStdString();
  }
}

TEST_F(AuditDayOpeningTest, EntertainmentTakingsCountOpenRowsByCodeOrAlias) {
  Seed(
      "insert into FeeCode (FeesNO, feetypeid, CZFeesNO) values ('FA00', 'F', null), "
      "('K001', 'F', 'FB01'), ('FC00', 'F', null)");
  Seed(
      "insert into Cashier (Account, FeesNO, amount, ysdate) values "
      "('F1', 'FA00', 120.5, null), ('F2', 'FA00', 9.505, null), ('F3', 'FA00', 999, '2024-04-29'),"
      " ('F4', 'K001', 88, null)");
  TMainServerForm form(Env());
  OpenAuditDay(form.Jobs());
  AddEntertainmentTakings(form.Jobs());
  auto row =
      tdb.Admin().Query("select YL_A, YL_B, YL_C from HotelYSReport where ysdate = '2024-04-30'");
  EXPECT_DOUBLE_EQ(row.Field(0, "YL_A").Number(), 130.01);
  EXPECT_DOUBLE_EQ(row.Field(0, "YL_B").Number(), 88);
  EXPECT_DOUBLE_EQ(row.Field(0, "YL_C").Number(), 0);
}

}  // namespace
