#include "AuditFixture.h"
#include "GroupArrivals.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class GroupArrivalsTest : public testing_support::AuditTest {
 protected:
  void SetUp() override {
    AuditTest::SetUp();
    Seed("insert into HotelYSReport (ysdate) values ('2024-04-30')");
    Seed(
        "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
        "('TS', '双床房', null), ('SU', '套房', 680.555)");
  }
  // One more group in the house whose list the database refuses: the groups' lists cannot be
  // stored together, and go group by group.
  void GroupByGroup() {
    Seed("insert into Gorder (GAccount, State, GResRoomList) values ('GX', 'I', 'old')");
    RefuseRows("gorder", "new.GAccount = 'GX'");
  }
  // The lists of the groups but GX, as "account|list|rooms".
  std::string Lists() {
    return Text(
        "select string_agg(concat_ws('|', GAccount, GResRoomList, roomNum), ' ' "
        "order by GAccount) from Gorder where GAccount <> 'GX'");
  }
};

TEST_F(GroupArrivalsTest, TheAgreedPriceIsTheAgreementsElseTheListPrice) {
  Seed(
      "insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) values ('G1', 'KS', 240), "
      "('G1', 'TS', null), ('A1', 'SU', 0)");
  struct Case {
    const char* account;
    const char* type;
    const char* price;
  } cases[] = {
      {"G1", "KS", "240.00"},  // the agreement
      {"G1", "TS", "0"},       // an agreement without a price: not the list price
      {"A1", "SU", "0.00"},    // an agreement of nothing
      {"G2", "KS", "300.00"},  // no agreement: the list price
      {"G2", "SU", "680.56"}, {"G2", "TS", "0"},  // no list price either
      {"G2", "XX", "0"},                          // no such type
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetAgreementRoomPrice(ctx, c.account, c.type).toStdString(), c.price)
        << c.account << " " << c.type;
}

// The same lists whether the groups are listed together or group by group.
TEST_F(GroupArrivalsTest, GroupsInTheHouseListTheirReservedRoomsByType) {
  Seed(
      "insert into Gorder (GAccount, State, GResRoomList, roomNum) values "
      "('G1', 'I', 'old', 9), ('G2', 'I', 'old', 9), ('G3', 'R', 'old', 9)");
  Seed("insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) values ('G1', 'TS', null)");
  Seed(
      "insert into GResRoom (GAccount, roomtype, DroomNum) values ('G1', 'SU', 1), "
      "('G1', 'KS', 2), ('G1', 'KS', null), ('G1', 'KS', 1), ('G1', 'TS', 2), ('G1', 'XX', 5), "
      "('G2', 'KS', 0), ('G2', 'TS', 0), ('G3', 'KS', 4)");
  for (bool groupByGroup : {false, true}) {
    SCOPED_TRACE(groupByGroup ? "group by group" : "together");
    Seed("update Gorder set GResRoomList = 'old', roomNum = 9");
    if (groupByGroup) GroupByGroup();
    ListGroupReservedRooms(ctx);
    EXPECT_EQ(Lists(), "G1|大床房(3/300.00) 套房(1/680.56) 双床房(2/0) |6 G2||0 G3|old|9");
  }
}

// The list holds 199 bytes of GBK: a character that would end past them is left out whole.
TEST_F(GroupArrivalsTest, ALongListIsCutAtItsByteWidthBetweenCharacters) {
  Seed("insert into Gorder (GAccount, State) values ('G1', 'I')");
  Seed(
      "insert into roomtype (Roomtypeid, roomtype, price) "
      "select 'T' || i, '豪华大床房豪华大床房', 100 from generate_series(1, 8) i");
  Seed(
      "insert into GResRoom (GAccount, roomtype, DroomNum) "
      "select 'G1', 'T' || i, 1 from generate_series(1, 8) i");
  for (bool groupByGroup : {false, true}) {
    SCOPED_TRACE(groupByGroup ? "group by group" : "together");
    Seed("update Gorder set GResRoomList = null, roomNum = 0");
    if (groupByGroup) GroupByGroup();
    ListGroupReservedRooms(ctx);
    // Entries of 31 bytes: six make 186, six more characters 198, the next would end at 200.
    QString entry = QStringLiteral("豪华大床房豪华大床房(1/100.00) ");
    EXPECT_EQ(Text("select GResRoomList from Gorder where GAccount = 'G1'"),
              (entry.repeated(6) + QStringLiteral("豪华大床房豪")).toStdString());
    EXPECT_EQ(Text("select roomNum from Gorder where GAccount = 'G1'"), "8");
  }
}

TEST_F(GroupArrivalsTest, RoomsAndReservationsDueTodayAreFlaggedAndCounted) {
  Seed("insert into room (RoomNO, ifcome) values ('101', 0), ('102', 0), ('103', 0), ('104', 0)");
  Seed(
      "insert into RoomChart (RoomNo, Type, SDate) values ('101', 'R', '2024-05-01'), "
      "('102', 'C', '2024-05-01'), ('103', 'I', '2024-05-01'), ('104', 'R', '2024-05-02')");
  Seed(
      "insert into Sorder (SAccount, State, GAccount, arvDate) values "
      "('S1', 'R', null, '2024-05-01 00:00'), ('S2', 'C', null, '2024-05-01 23:59'), "
      "('S3', 'C', '', '2024-05-01 12:00'), "  // an empty group: a room, not an individual
      "('S4', 'R', 'G1', '2024-05-01 12:00'), ('S5', 'R', null, '2024-05-02 00:00'), "
      "('S6', 'R', null, '2024-04-30 23:59'), ('S7', 'I', null, '2024-05-01 08:00')");
  Seed(
      "insert into Gorder (GAccount, State, arvDate) values ('G1', 'R', '2024-05-01 12:00'), "
      "('G2', 'C', '2024-05-01 09:00'), ('G3', 'I', '2024-05-01 09:00'), "
      "('G4', 'R', '2024-05-02 09:00')");
  MarkArrivals(ctx);
  EXPECT_EQ(Text("select string_agg(RoomNO || ifcome, ' ' order by RoomNO) from room"),
            "1011 1021 1030 1040");
  EXPECT_EQ(Text("select concat_ws('|', sk_come_num, tt_come_num, rm_come_num) from "
                 "HotelYSReport where ysdate = '2024-04-30'"),
            "2|2|4");
  EXPECT_EQ(LogText(), "");
}

// A refused write of a group's list goes unreported; a failing count is logged, and the flags
// are set all the same.
TEST_F(GroupArrivalsTest, FailuresAreLoggedByTheirCodesAndTheStepsGoOn) {
  Seed(testing_support::Script(
      "insert into Gorder (GAccount, State) values ('G1', 'I'), ('G2', 'I'); "
      "insert into GResRoom (GAccount, roomtype, DroomNum) values ('G1', 'KS', 1), "
      "('G2', 'KS', 2); "
      "insert into room (RoomNO) values ('101'); "
      "insert into RoomChart (RoomNo, Type, SDate) values ('101', 'R', '2024-05-01')"));
  RefuseRows("gorder", "new.GAccount = 'G1'");
  ListGroupReservedRooms(ctx);
  EXPECT_EQ(Text("select string_agg(GAccount || ':' || coalesce(GResRoomList, '-'), ' ' "
                 "order by GAccount) from Gorder"),
            "G1:- G2:大床房(2/300.00) ");
  RefuseRows("hotelysreport", "true");
  MarkArrivals(ctx);
  EXPECT_EQ(Text("select ifcome from room"), "1");
  EXPECT_EQ(LogText(), "2024-05-01 04:10:00 内部错误代码:10208A  disk full");
}

// A group that the database passes over without an error (a rule of its own) leaves the
// lists stored together one short: all of them are taken back and stored group by group, and
// the group passed over keeps its old list.
TEST_F(GroupArrivalsTest, ListsStoredTogetherOneShortAreStoredGroupByGroup) {
  Seed(
      "insert into Gorder (GAccount, State, GResRoomList, roomNum) values "
      "('G1', 'I', 'old', 9), ('G2', 'I', 'old', 9)");
  Seed(
      "insert into GResRoom (GAccount, roomtype, DroomNum) values ('G1', 'KS', 1), ('G2', 'KS', "
      "2)");
  Seed(
      "create function pass_over_g2() returns trigger language plpgsql as $$ begin "
      "if new.GAccount = 'G2' then return null; end if; return new; end $$");
  Seed(
      "create trigger pass_over_g2 before update on gorder for each row "
      "execute function pass_over_g2()");
  ListGroupReservedRooms(ctx);
  EXPECT_EQ(Lists(), "G1|大床房(1/300.00) |1 G2|old|9");
  EXPECT_EQ(LogText(), "");
}

// The groups are listed together; when that is refused, group by group, and the group whose
// list cannot be stored keeps its old one without a word, as always. The statements do not grow
// with the groups.
TEST_F(GroupArrivalsTest, ManyGroupsAreListedTogetherAndARefusedOneKeepsItsList) {
  auto groups = [&](int first, int last) {
    const std::string range =
        " from generate_series(" + std::to_string(first) + ", " + std::to_string(last) + ") n";
    Seed(
        "insert into Gorder (GAccount, State, GResRoomList, roomNum) select "
        "'G' || lpad(n::text, 2, '0'), 'I', 'old', 0" +
        range);
    Seed(
        "insert into GResRoom (GAccount, roomtype, DroomNum) select "
        "'G' || lpad(n::text, 2, '0'), 'KS', n" +
        range);
    Seed(
        "insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) select "
        "'G' || lpad(n::text, 2, '0'), 'KS', 200 + n + 0.005" +
        range + " where n % 2 = 0");
  };
  groups(1, 4);
  RefuseRows("gorder", "new.GAccount = 'G03'");
  ListGroupReservedRooms(ctx);
  EXPECT_EQ(Text("select string_agg(concat_ws('|', GAccount, GResRoomList, roomNum), ' ' "
                 "order by GAccount) from Gorder"),
            "G01|大床房(1/300.00) |1 G02|大床房(2/202.01) |2 G03|old|0 G04|大床房(4/204.01) |4");
  EXPECT_EQ(LogText(), "");
  Seed("drop trigger refuse on gorder");

  auto sent = [&](int first, int last) {
    groups(first, last);
    const auto before = db.Connection().StatementCount();
    ListGroupReservedRooms(ctx);
    return db.Connection().StatementCount() - before;
  };
  ListGroupReservedRooms(ctx);  // the statements prepared once
  const auto few = sent(11, 13);
  EXPECT_EQ(sent(14, 43), few);
  EXPECT_EQ(Text("select roomNum || ':' || GResRoomList from Gorder where GAccount = 'G42'"),
            "42:大床房(42/242.01) ");
}

}  // namespace
