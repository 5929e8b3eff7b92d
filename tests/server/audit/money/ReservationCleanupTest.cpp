#include <functional>
#include <utility>

#include "AuditFixture.h"
#include "ReservationCleanup.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class ReservationCleanupTest : public testing_support::AuditTest {
 protected:
  void SetUp() override {
    AuditTest::SetUp();
    Seed("insert into HotelYSReport (ysdate) values ('2024-04-30')");
  }
  std::string Rows(const std::string& sql) {
    return Text("select coalesce(string_agg(r, ' ' order by r), '') from (" + sql + ") t(r)");
  }
  std::string Report(const std::string& columns) {
    return Text("select concat_ws('|', " + columns +
                ") from HotelYSReport where ysdate = '2024-04-30'");
  }
};

// Step 101: a member reservation of a group whose arrival day has passed is cancelled; one
// due today, and an individual one, are not.
TEST_F(ReservationCleanupTest, OverdueGroupMembersAreCancelledAndLeaveTheirRoomTypeCount) {
  Seed("insert into GResRoom (AutoID, GAccount, roomtype, DroomNum) values (7, 'G1', 'KS', 3)");
  Seed(
      "insert into Sorder (SAccount, State, GAccount, arvDate, GResRoomID) values "
      "('S1', 'R', 'G1', '2024-04-30 18:00', 7), ('S2', 'C', 'G1', '2024-04-29 12:00', null), "
      "('S3', 'R', 'G1', '2024-05-01 00:00', 7), ('S4', 'R', null, '2024-04-20 12:00', null), "
      "('S5', 'R', '', '2024-04-20 12:00', 7), ('S6', 'I', 'G1', '2024-04-20 12:00', 7)");
  Seed(
      "insert into RoomChart (RoomNo, Type, Account) values ('101', 'R', 'S1'), "
      "('102', 'C', 'S2'), ('103', 'R', 'S3'), ('104', 'R', 'S4')");
  CancelOverdueGroupMembers(ctx);
  EXPECT_EQ(Rows("select SAccount || State from Sorder"), "S1F S2F S3R S4R S5R S6I");
  EXPECT_EQ(Rows("select Account from RoomChart"), "S3 S4");
  EXPECT_EQ(Text("select DroomNum from GResRoom"), "2");
  EXPECT_EQ(LogText(), "");
}

// Individual no-shows and cancellations with the hotel forfeiting deposits ("0", the default).
TEST_F(ReservationCleanupTest, IndividualNoShowsForfeitTheirDepositAndLeaveOnceBalanced) {
  Seed("insert into AROrder (ARAccount, NoShowNum, CancelYDNum) values ('A1', null, 4)");
  Seed(
      "insert into Sorder (SAccount, State, GAccount, ARAccount, RoomNO) values "
      "('S1', 'X', null, 'A1', null), "   // -10.00 left: nothing forfeited, unbalanced, stays
      "('S2', 'X', '', 'A1', null), "     // -10.01: forfeited, balanced at once, leaves
      "('S3', 'F', null, 'A1', '103'), "  // nothing paid: balanced, leaves
      "('S4', 'F', null, null, null), "   // 5.00 paid on a charge of 20: unbalanced, stays
      "('S5', 'X', 'G1', null, null), "   // a group member: not this step's
      "('S6', 'I', null, null, '106')");
  Seed(
      "insert into Cashier (Account, FeesNO, amount) values ('S1', 'A001', -10), "
      "('S2', 'A001', -10.01), ('S4', 'D001', 20), ('S4', 'A001', -5), ('S5', 'A001', -300)");
  // The earlier copy of S2 in the reservation history is replaced, not doubled.
  Seed("insert into YDSorder (SAccount, State, InTime) values ('S2', 'R', '2024-04-20')");
  Seed(testing_support::Script(
      "insert into SKFeeName (SAccount, XMIDS) values ('S2', 2), ('S3', 2); "
      "insert into client (clientID, CLName, SAccount) values (1, 'O''Brien', 'S2'), "
      "(2, '张三', 'S6'); "
      "insert into clientHis (SAccount, clientID) values ('S2', 1), ('S6', 2); "
      "insert into RoomChart (RoomNo, Type, Account) values ('103', 'R', 'S3'), ('101', 'R', "
      "'S1')"));
  SettleReservations(ctx);

  EXPECT_EQ(Rows("select concat_ws(':', Account, FeesNO, amount, operator) from HisCashier "
                 "where FeesNO like 'Z%'"),
            "S2:Z001:10.0100:admin");
  EXPECT_EQ(Rows("select SAccount || State from Sorder"), "S1X S4F S5X S6I");
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime, OAmount) from YDSorder"),
            "S2:X:2024-04-30:0.0000 S3:F:2024-04-30:0.0000");
  // The departed reservation's postings are in history; its payment stays in Cashier.
  EXPECT_EQ(Rows("select Account || ':' || FeesNO from HisCashier"), "S2:A001 S2:Z001");
  EXPECT_EQ(Rows("select Account || ':' || FeesNO from Cashier"),
            "S1:A001 S2:A001 S4:A001 S4:D001 S5:A001");
  // Every no-show and cancellation loses its links, balanced or not.
  EXPECT_EQ(Rows("select SAccount from SKFeeName"), "");
  EXPECT_EQ(Rows("select clientID || ':' || SAccount from client"), "1: 2:S6");
  EXPECT_EQ(Rows("select SAccount from clientHis"), "S6");
  EXPECT_EQ(Rows("select Account from RoomChart"), "");
  EXPECT_EQ(Text("select NoShowNum || ':' || CancelYDNum from AROrder"), "2:5");
  EXPECT_EQ(Report("sk_noshow_num, sk_cancel_num, tt_noshow_Roomnum, tt_cancel_Roomnum, "
                   "ZW_YDDJFei"),
            "2|2|2|2|10.0100");
  EXPECT_EQ(LogText(), "");
}

// With "1" the hotel keeps no deposit: an order with money on it stays, individual or group,
// and a group that stays keeps its members.
TEST_F(ReservationCleanupTest, WithoutForfeitingUnbalancedOrdersStay) {
  Seed("insert into sysinfo (sysname, sysdes) values ('DestineDJPrice', '1')");
  Seed(testing_support::Script(
      "insert into Sorder (SAccount, State, GAccount) values ('S1', 'X', null), "
      "('S2', 'F', null), ('S3', 'R', 'G1'); "
      "insert into Gorder (GAccount, State, roomNum) values ('G1', 'X', 4), ('G2', 'F', 2)"));
  Seed(
      "insert into Cashier (Account, FeesNO, amount) values ('S1', 'A001', -500), "
      "('G1', 'A001', -800)");
  SettleReservations(ctx);
  EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'Z001'"), 0);
  EXPECT_EQ(Rows("select SAccount from Sorder"), "S1 S3");
  EXPECT_EQ(Rows("select GAccount from Gorder"), "G1");
  EXPECT_EQ(Rows("select SAccount from YDSorder union all select GAccount from YDGorder"), "G2 S2");
  EXPECT_EQ(Report("sk_noshow_num, sk_cancel_num, tt_noshow_num, tt_cancel_num, "
                   "tt_noshow_Roomnum, tt_cancel_Roomnum, ZW_YDDJFei"),
            "1|1|1|1|5|1|0.0000");
}

// Groups: a no-show counts its reserved rooms, a cancellation its member orders; with
// forfeiting, a group leaves with its members even when money is left on it.
TEST_F(ReservationCleanupTest, GroupNoShowsAndCancellationsLeaveWithTheirMembers) {
  Seed(testing_support::Script(
      "insert into AROrder (ARAccount) values ('A1'); "
      "insert into Gorder (GAccount, State, roomNum, ARAccount, ISYS) values "
      "('G1', 'X', 3, 'A1', 0), ('G2', 'F', 9, 'A1', 0), ('G3', 'F', 1, null, 1), "
      "('G4', 'I', 2, null, 0)"));
  Seed(
      "insert into Sorder (SAccount, State, GAccount) values ('S1', 'F', 'G2'), "
      "('S2', 'R', 'G2'), ('S3', 'F', 'G3'), ('S4', 'I', 'G4')");
  Seed(
      "insert into Cashier (Account, FeesNO, amount) values ('G1', 'A001', -300), "
      "('G2', 'D001', 50), ('G2', 'A001', -5)");
  Seed(testing_support::Script(
      "insert into GResRoom (GAccount, roomtype, DroomNum) values ('G1', 'KS', 3), "
      "('G4', 'KS', 1); "
      "insert into RoomChart (RoomNo, Type, Account, GXAccount) values "
      "('101', 'R', 'S9', 'G1'), ('102', 'I', 'S4', 'G4'); "
      "insert into SKFeeName (SAccount, XMIDS) values ('G2', 2)"));
  SettleReservations(ctx);
  EXPECT_EQ(Rows("select concat_ws(':', Account, FeesNO, amount) from HisCashier"),
            "G1:A001:-300.0000 G1:Z001:300.0000 G2:A001:-5.0000 G2:D001:50.0000");
  EXPECT_EQ(Rows("select GAccount from Gorder"), "G3 G4");
  EXPECT_EQ(Rows("select SAccount from Sorder"), "S3 S4");
  EXPECT_EQ(Rows("select concat_ws(':', GAccount, State, InTime) from YDGorder"),
            "G1:X:2024-04-30 G2:F:2024-04-30");
  EXPECT_EQ(Rows("select GAccount from GResRoom union all select Account from RoomChart "
                 "union all select SAccount from SKFeeName"),
            "G4 S4");
  EXPECT_EQ(Text("select NoShowNum || ':' || CancelYDNum from AROrder"), "1:1");
  EXPECT_EQ(Report("tt_noshow_num, tt_cancel_num, tt_noshow_Roomnum, tt_cancel_Roomnum, "
                   "ZW_YDDJFei"),
            "1|1|3|2|300.0000");
}

// Arrived reservations keep one copy of the business date however often they are seen.
TEST_F(ReservationCleanupTest, ArrivedReservationsAreCopiedIntoTheReservationHistory) {
  Seed(testing_support::Script(
      "insert into Sorder (SAccount, State, ISDestine, ISYS, GAccount) values "
      "('S1', 'I', 1, 0, null), ('S2', 'O', 1, 0, ''), ('S3', 'I', 0, 0, null), "
      "('S4', 'I', 1, 1, null), ('S5', 'I', 1, 0, 'G1'); "
      "insert into Gorder (GAccount, State, ISDestine, ISYS) values ('G1', 'I', 1, 0), "
      "('G2', 'O', 1, 0), ('G3', 'R', 1, 0), ('G4', 'I', 1, 1)"));
  SettleReservations(ctx);
  SettleReservations(ctx);
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime) from YDSorder"),
            "S1:I:2024-04-30 S2:I:2024-04-30");
  EXPECT_EQ(Rows("select concat_ws(':', GAccount, State, InTime) from YDGorder"),
            "G1:I:2024-04-30 G2:I:2024-04-30");
}

// A copy that cannot be stored keeps the earlier copy, and the reservation waits for the next
// audit with its forfeit posted once.
TEST_F(ReservationCleanupTest, AFailingCopyKeepsTheEarlierOneAndTheReservation) {
  Seed(testing_support::Script(
      "insert into Sorder (SAccount, State, ISDestine, ISYS) values ('S1', 'X', 0, 0), "
      "('S2', 'I', 1, 0); "
      "insert into Cashier (Account, FeesNO, amount) values ('S1', 'A001', -200); "
      "insert into YDSorder (SAccount, State, InTime) values ('S1', 'R', '2024-04-20'), "
      "('S2', 'R', '2024-04-20')"));
  RefuseRows("ydsorder", "true");
  SettleReservations(ctx);
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime) from YDSorder"),
            "S1:R:2024-04-20 S2:R:2024-04-20");
  EXPECT_EQ(Rows("select SAccount from Sorder"), "S1 S2");
  // The step ends at the failure: its counts are not written; the copy of an arrival fails
  // without a word.
  EXPECT_EQ(Report("sk_noshow_num, ZW_YDDJFei"), "0|200.0000");
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:10401  disk full");

  Seed("drop trigger refuse on ydsorder");
  SettleReservations(ctx);
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime) from YDSorder"),
            "S1:X:2024-04-30 S2:I:2024-04-30");
  EXPECT_EQ(Rows("select SAccount from Sorder"), "S2");
  EXPECT_EQ(Count("select count(*) from HisCashier where FeesNO = 'Z001'"), 1);
}

// Restaurant reservations that did not come: a deposit is forfeited into history; every one
// leaves with its dishes and tables.
TEST_F(ReservationCleanupTest, RestaurantNoShowsForfeitTheirDepositAndAreRemoved) {
  Seed(testing_support::Script(
      "insert into Corder (CAccount, State) values ('C1', 'X'), ('C2', 'X'), ('C3', 'O'); "
      "insert into Cashier (Account, FeesNO, amount) values ('C1', 'A001', -200.5); "
      "insert into COrderItem (CAccount, MenuNO) values ('C1', '1001'), ('C2', '1002'), "
      "('C3', '1003'); "
      "insert into COrderDesk (CAccount, deskno) values ('C1', 'T1'), ('C2', 'T2'), ('C3', 'T3')"));
  SettleRestaurantNoShows(ctx);
  EXPECT_EQ(Rows("select concat_ws(':', CAccount, State, InTime, OAmount) from HisCOrder"),
            "C1:F:2024-04-30:-200.5000");
  // The forfeit carries its key: the business date, the step, the check.
  EXPECT_EQ(Rows("select concat_ws(':', AutoID, Account, FeesNO, amount, operator, PostedFor, "
                 "PostedBy, PostedAcc) from HisCashier"),
            "1:C1:A001:-200.5000 2:C1:Z002:200.5000:admin:2024-04-30:10601:C1");
  EXPECT_EQ(Rows("select Account || ':' || FeesNO from Cashier"), "C1:A001");
  EXPECT_EQ(Rows("select CAccount from Corder union all select CAccount from COrderItem "
                 "union all select CAccount from COrderDesk"),
            "C3 C3 C3");
  EXPECT_EQ(LogText(), "");
}

// An order whose removal fails after its postings went to history shows its deposit again on
// the next night; it leaves then without a second forfeit. Checks and stays alike.
TEST_F(ReservationCleanupTest, AnOrderLeftBehindIsNotForfeitedTwice) {
  struct Case {
    const char* table;
    const char* account;
    const char* order;
    void (*step)(JobContext&);
    const char* code;
    const char* history;
  } cases[] = {
      {"corder", "C1", "insert into Corder (CAccount, State) values ('C1', 'X')",
       SettleRestaurantNoShows, "10602", "C1:A001:-80.0000 C1:Z002:80.0000"},
      {"sorder", "S1", "insert into Sorder (SAccount, State) values ('S1', 'X')",
       SettleReservations, "10401", "S1:A001:-80.0000 S1:Z001:80.0000"},
  };
  Seed(
      "create function refuse_delete() returns trigger language plpgsql as $$ begin "
      "raise exception 'disk full'; end $$");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Seed({"delete from Cashier", "delete from HisCashier", "delete from HisCOrder",
          "delete from YDSorder", c.order,
          std::string("insert into Cashier (Account, FeesNO, amount) values ('") + c.account +
              "', 'A001', -80)",
          std::string("create trigger refuse before delete on ") + c.table +
              " for each row execute function refuse_delete()"});
    log.Clear();
    c.step(ctx);
    EXPECT_NE(LogText().find(std::string("内部错误代码:") + c.code + "  disk full"),
              std::string::npos)
        << LogText();
    Seed(std::string("drop trigger refuse on ") + c.table);
    c.step(ctx);
    EXPECT_EQ(Count(std::string("select count(*) from ") + c.table), 0);
    EXPECT_EQ(Rows("select Account || ':' || FeesNO || ':' || amount from HisCashier"), c.history);
  }
}

// A deposit is forfeited once for a date, all together or stay by stay (a copy that cannot be
// stored makes the set give way): an order whose totals show the deposit again (restored from
// an older copy) forfeits nothing more that date, and again on the next one.
TEST_F(ReservationCleanupTest, ADepositIsForfeitedOnceADate) {
  for (bool oneByOne : {false, true}) {
    SCOPED_TRACE(oneByOne ? "stay by stay" : "all together");
    Seed({"delete from Cashier", "delete from Sorder", "delete from YDSorder",
          "insert into Sorder (SAccount, State) values ('S1', 'X'), ('S2', 'F')",
          "insert into Cashier (Account, FeesNO, amount) values ('S1', 'A001', -50), "
          "('S1', 'D001', 20)"});
    if (oneByOne) RefuseRows("ydsorder", "new.SAccount = 'S2'");
    const auto forfeits = [&] {
      return Rows(
          "select concat_ws(':', Account, amount, PostedFor, PostedBy, PostedAcc) "
          "from Cashier where FeesNO = 'Z001'");
    };
    clock.Set(platform::DateTime(2024, 5, 1, 4, 10));
    SettleReservations(ctx);
    EXPECT_EQ(forfeits(), "S1:30.0000:2024-04-30:10401:S1");
    Seed("update Sorder set OAmount = -30 where SAccount = 'S1'");
    log.Clear();
    SettleReservations(ctx);
    EXPECT_EQ(forfeits(), "S1:30.0000:2024-04-30:10401:S1");
    // The step finds the forfeit by its key: the unique index behind it refuses nothing.
    EXPECT_EQ(LogText(), oneByOne ? "2024-05-01 04:10:00 内部错误代码:10401  disk full" : "");
    clock.Set(platform::DateTime(2024, 5, 2, 4, 10));
    SettleReservations(ctx);
    EXPECT_EQ(forfeits(), "S1:30.0000:2024-04-30:10401:S1 S1:30.0000:2024-05-01:10401:S1");
  }
}

// Many no-shows and cancellations, each paid a deposit and billed to one company: S01.. from
// first to last, odd ones not come ('X'), even ones cancelled ('F').
class ManyReservationsTest : public ReservationCleanupTest {
 protected:
  void SetUp() override {
    ReservationCleanupTest::SetUp();
    Seed("insert into AROrder (ARAccount, NoShowNum, CancelYDNum) values ('A1', null, null)");
  }
  void SeedStays(int first, int last) {
    const std::string range =
        " from generate_series(" + std::to_string(first) + ", " + std::to_string(last) + ") n";
    Seed(
        "insert into Sorder (SAccount, State, ARAccount) select 'S' || lpad(n::text, 2, '0'), "
        "case when n % 2 = 1 then 'X' else 'F' end, 'A1'" +
        range);
    Seed(
        "insert into Cashier (Account, FeesNO, amount) select 'S' || lpad(n::text, 2, '0'), "
        "'A001', -100 - n - 0.0001 * n" +
        range);
    Seed(
        "insert into RoomChart (RoomNo, Type, Account) select (100 + n)::text, 'R', "
        "'S' || lpad(n::text, 2, '0')" +
        range);
  }
  // The statements `step` sends after `few()` seeded some rows, then after `many()` more.
  std::pair<std::int64_t, std::int64_t> StatementsSent(const std::function<void()>& few,
                                                       const std::function<void()>& many,
                                                       const std::function<void()>& step) {
    std::pair<std::int64_t, std::int64_t> sent;
    for (auto [seed, count] : {std::pair{&few, &sent.first}, std::pair{&many, &sent.second}}) {
      (*seed)();
      const auto before = db.Connection().StatementCount();
      step();
      *count = db.Connection().StatementCount() - before;
    }
    return sent;
  }
  std::string Settled() {
    return Text(
        "select concat_ws('|', (select string_agg(SAccount, ' ' order by SAccount) "
        "from YDSorder where InTime = '2024-04-30'), (select count(*) from HisCashier "
        "where FeesNO = 'Z001'), (select sum(amount) from HisCashier), "
        "(select string_agg(Account, ' ' order by Account) from RoomChart), "
        "(select concat(NoShowNum, ':', CancelYDNum) from AROrder))");
  }
};

// The reservations are settled together; when that is refused, one by one as they always
// were: those before the one that fails are settled, it is logged as before, and it and those
// after it wait for the next audit with their forfeits posted once.
TEST_F(ManyReservationsTest, OneReservationThatCannotBeCopiedIsFoundAndTheOthersWait) {
  SeedStays(1, 12);
  RefuseRows("ydsorder", "new.SAccount = 'S07'");
  SettleReservations(ctx);
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:10401  disk full");
  EXPECT_EQ(Rows("select SAccount from Sorder"), "S07 S08 S09 S10 S11 S12");
  EXPECT_EQ(Settled(), "S01 S02 S03 S04 S05 S06|6|0.0000|S07 S08 S09 S10 S11 S12|3:3");
  EXPECT_EQ(Rows("select Account from Cashier where FeesNO = 'Z001'"), "S07");

  Seed("drop trigger refuse on ydsorder");
  log.Clear();
  SettleReservations(ctx);
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(Count("select count(*) from Sorder"), 0);
  EXPECT_EQ(Count("select count(*) from Cashier"), 12);  // the payments stay until the purge
  EXPECT_EQ(Settled(), "S01 S02 S03 S04 S05 S06 S07 S08 S09 S10 S11 S12|12|0.0000|6:6");
  EXPECT_EQ(Report("sk_noshow_num, sk_cancel_num, ZW_YDDJFei"), "3|3|1278.0100");
}

// The statements the settling sends do not grow with the reservations: as many for 30 as for 3.
TEST_F(ManyReservationsTest, TheStatementsDoNotGrowWithTheReservations) {
  SettleReservations(ctx);  // the settings read once
  const auto [few, many] = StatementsSent([&] { SeedStays(1, 3); }, [&] { SeedStays(4, 33); },
                                          [&] { SettleReservations(ctx); });
  EXPECT_EQ(many, few);
  EXPECT_EQ(Count("select count(*) from Sorder"), 0);
  EXPECT_EQ(Count("select count(*) from HisCashier where FeesNO = 'Z001'"), 33);
  EXPECT_EQ(LogText(), "");
}

// Overdue group members are cancelled together; when that is refused, one by one: those before
// the member that fails are cancelled, it is logged, and it and those after it wait.
TEST_F(ManyReservationsTest, OneMemberThatCannotBeCancelledIsFoundAndTheStatementsDoNotGrow) {
  Seed(
      "insert into GResRoom (AutoID, GAccount, roomtype, DroomNum) values (7, 'G1', 'KS', 40), "
      "(8, 'G1', 'TS', null)");
  auto members = [&](int first, int last) {
    const std::string range =
        " from generate_series(" + std::to_string(first) + ", " + std::to_string(last) + ") n";
    Seed(
        "insert into Sorder (SAccount, State, GAccount, arvDate, GResRoomID) select "
        "'M' || lpad(n::text, 2, '0'), 'R', 'G1', '2024-04-20', case when n % 3 = 0 then null "
        "when n % 3 = 1 then 7 else 8 end" +
        range);
    Seed(
        "insert into RoomChart (RoomNo, Type, Account) select (100 + n)::text, 'R', "
        "'M' || lpad(n::text, 2, '0')" +
        range);
  };
  auto state = [&] {
    return Text(
        "select concat_ws('|', (select string_agg(SAccount, ' ' order by SAccount) "
        "from Sorder where State = 'F'), (select string_agg(Account, ' ' order by "
        "Account) from RoomChart), (select string_agg(concat(AutoID, ':', DroomNum), ' ' "
        "order by AutoID) from GResRoom))");
  };
  members(1, 9);
  RefuseRows("sorder", "new.SAccount = 'M05'");
  CancelOverdueGroupMembers(ctx);
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:101    disk full");
  EXPECT_EQ(state(), "M01 M02 M03 M04|M05 M06 M07 M08 M09|7:38 8:");
  Seed("drop trigger refuse on sorder");
  log.Clear();
  CancelOverdueGroupMembers(ctx);
  EXPECT_EQ(state(), "M01 M02 M03 M04 M05 M06 M07 M08 M09|7:37 8:");

  Seed("delete from Sorder");
  const auto [few, many] = StatementsSent([&] { members(1, 3); }, [&] { members(4, 33); },
                                          [&] { CancelOverdueGroupMembers(ctx); });
  EXPECT_EQ(many, few);
  EXPECT_EQ(Count("select count(*) from Sorder where State = 'F'"), 33);
  EXPECT_EQ(Text("select DroomNum from GResRoom where AutoID = 7"), "26");
  EXPECT_EQ(LogText(), "");
}

// Restaurant reservations that did not come forfeit their deposits together; when that is
// refused, one by one: those before the one that fails are forfeited into history, it is logged
// with its forfeit posted once, and every one leaves with the next step as it always did.
TEST_F(ManyReservationsTest, OneRestaurantReservationThatCannotBeCopiedIsFound) {
  auto checks = [&](int first, int last) {
    const std::string range =
        " from generate_series(" + std::to_string(first) + ", " + std::to_string(last) + ") n";
    Seed("insert into Corder (CAccount, State) select 'C' || lpad(n::text, 2, '0'), 'X'" + range);
    Seed(
        "insert into Cashier (Account, FeesNO, amount) select 'C' || lpad(n::text, 2, '0'), "
        "'A001', -50 - 0.0001 * n" +
        range);
    Seed("insert into COrderItem (CAccount, MenuNO) select 'C' || lpad(n::text, 2, '0'), '1'" +
         range);
  };
  checks(1, 9);
  RefuseRows("hiscorder", "new.CAccount = 'C05'");
  SettleRestaurantNoShows(ctx);
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:10601  disk full");
  EXPECT_EQ(Rows("select CAccount from HisCOrder"), "C01 C02 C03 C04");
  EXPECT_EQ(Rows("select Account || ':' || amount from HisCashier where FeesNO = 'Z002'"),
            "C01:50.0001 C02:50.0002 C03:50.0003 C04:50.0004 C05:50.0005");
  EXPECT_EQ(Count("select count(*) from Corder") + Count("select count(*) from COrderItem"), 0);

  Seed("drop trigger refuse on hiscorder");
  Seed("delete from Cashier");
  Seed("delete from HisCashier");
  log.Clear();
  // Accounts of their own: a check forfeited before is not forfeited again.
  const auto [few, many] = StatementsSent([&] { checks(21, 23); }, [&] { checks(24, 53); },
                                          [&] { SettleRestaurantNoShows(ctx); });
  EXPECT_EQ(many, few);
  EXPECT_EQ(Text("select concat(count(*), ':', sum(amount)) from HisCashier "
                 "where FeesNO = 'Z002'"),
            "33:1650.1221");
  EXPECT_EQ(Text("select sum(amount) from HisCashier"), "0.0000");
  EXPECT_EQ(Count("select count(*) from Corder"), 0);
  EXPECT_EQ(LogText(), "");
}

// Group no-shows and cancellations settle together; when that is refused, group by group: those
// before the group that fails leave with their members, it is logged, and it and those after
// it wait with their forfeits posted once.
TEST_F(ManyReservationsTest, OneGroupThatCannotBeCopiedIsFoundAndTheStatementsDoNotGrow) {
  auto groups = [&](int first, int last) {
    const std::string range =
        " from generate_series(" + std::to_string(first) + ", " + std::to_string(last) + ") n";
    Seed(
        "insert into Gorder (GAccount, State, ISYS, roomNum, ARAccount) select "
        "'G' || lpad(n::text, 2, '0'), case when n % 2 = 1 then 'X' else 'F' end, 0, 2, 'A1'" +
        range);
    Seed(
        "insert into Sorder (SAccount, State, GAccount) select 'M' || lpad(n::text, 2, '0'), "
        "'X', 'G' || lpad(n::text, 2, '0')" +
        range);
    Seed(
        "insert into GResRoom (GAccount, roomtype, DroomNum) select "
        "'G' || lpad(n::text, 2, '0'), 'KS', 2" +
        range);
    Seed(
        "insert into Cashier (Account, FeesNO, amount) select 'G' || lpad(n::text, 2, '0'), "
        "'A001', -300 - 0.0001 * n" +
        range);
  };
  auto state = [&] {
    return Text(
        "select concat_ws('|', (select string_agg(GAccount, ' ' order by GAccount) "
        "from Gorder), (select string_agg(GAccount, ' ' order by GAccount) from YDGorder "
        "where InTime = '2024-04-30'), (select string_agg(Account || ':' || amount, ' ' "
        "order by Account) from HisCashier where FeesNO = 'Z001'), (select count(*) "
        "from Sorder), (select count(*) from GResRoom), (select concat(NoShowNum, ':', "
        "CancelYDNum) from AROrder))");
  };
  groups(1, 6);
  RefuseRows("ydgorder", "new.GAccount = 'G04'");
  SettleReservations(ctx);
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:10501  disk full");
  EXPECT_EQ(state(), "G04 G05 G06|G01 G02 G03|G01:300.0001 G02:300.0002 G03:300.0003|3|3|2:1");
  EXPECT_EQ(Rows("select Account from Cashier where FeesNO = 'Z001'"), "G04");
  Seed("drop trigger refuse on ydgorder");
  log.Clear();
  SettleReservations(ctx);
  EXPECT_EQ(state(),
            "G01 G02 G03 G04 G05 G06|G01:300.0001 G02:300.0002 G03:300.0003 G04:300.0004 "
            "G05:300.0005 G06:300.0006|0|0|3:3");
  EXPECT_EQ(Report("tt_noshow_num, tt_cancel_num, tt_noshow_Roomnum, tt_cancel_Roomnum"),
            "1|2|2|2");

  const auto [few, many] = StatementsSent([&] { groups(11, 13); }, [&] { groups(14, 43); },
                                          [&] { SettleReservations(ctx); });
  EXPECT_EQ(many, few);
  EXPECT_EQ(Count("select count(*) from Gorder") + Count("select count(*) from Sorder"), 0);
  EXPECT_EQ(Count("select count(*) from HisCashier where FeesNO = 'Z001'"), 39);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
