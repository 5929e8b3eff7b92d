/*
 * Runs two night audits in a row over a small hotel seeded with stays, reservations, groups,
 * restaurant reservations, guests and extra items, then checks the tables each audit leaves. Every
 * check reads the database through Text: either as one string of sorted rows joined by blanks, or
 * as one report row joined by '|'. An expected string therefore fixes both which rows exist and
 * their values. The second Seed moves stays on from the state the first audit left, so the second
 * set of checks depends on the first audit's results.
 */
#include "NightAuditRun.h"

using namespace vosk;

namespace {

class ReservationsEndToEndTest : public testing_support::NightAuditRunTest {
 protected:
  // Sorts the query's single text column and joins it with blanks; coalesce turns no rows into an
  // empty string rather than null, which the empty expectation for the restaurant tables relies
  // on.
  std::string Rows(const std::string& sql) {
    return Text("select coalesce(string_agg(r, ' ' order by r), '') from (" + sql + ") t(r)");
  }
  // One row of the day report for the given business day; concat_ws drops null columns, so a null
  // value would shift every later field of the expected string.
  std::string Report(const std::string& day, const std::string& columns) {
    return Text("select concat_ws('|', " + columns + ") from HotelYSReport where ysdate = '" + day +
                "'");
  }
  // The postings of the extra items and the service charge.
  std::string Postings(const std::string& table) {
    // Z004, D001 and D002 are the fee codes that OtherFeeName maps the extra items to; concat_ws
    // drops a null desAcc or disReason, so a posting with neither ends after ZZAmount.
    return Rows(
        "select concat_ws(':', Account, FeesNO, amount, ZZAmount, desAcc, disReason) "
        "from " +
        table + " where FeesNO in ('Z004', 'D001', 'D002')");
  }
  // One row per client with its running totals and flags, to follow how each audit updates them.
  std::string Guests() {
    return Rows(
        "select concat_ws(':', clientID, SAccount, AddUpDay, AddUpNum, AddUpamount, ISEdit, "
        "IsHis, ISToday) from client");
  }
  // Read for each business day; the second day expects all zeros because no reservation was due
  // then.
  static constexpr const char* kReservationColumns =
      "sk_noshow_num, sk_cancel_num, tt_noshow_num, tt_cancel_num, tt_noshow_Roomnum, "
      "tt_cancel_Roomnum, ZW_YDDJFei, sk_come_num, tt_come_num, rm_come_num";
  static constexpr const char* kGuestColumns =
      "Ren_AllZ, Ren_Z1, Ren_Z2, Ren_Z3, Ren_AllD, Ren_D1, Ren_D2, Ren_D3, ZW_CTXJ";
};

// Two nights of a hotel with reservations. The first night: S3 did not come and forfeits its
// deposit; the group G1 was cancelled with its members S6 (overdue) and S7 and forfeits its
// deposit; the restaurant reservations C1 (with a deposit) and C2 did not come; S2 and the
// group G2 with its member S8 arrived on the day; S4 and G3 are due today. Guest 2 stays in
// both S1 and S2. S1 pays a service charge of 10 % and a daily item, S2 a one-time item, S8 a
// daily item its group pays. The second night: S2 has left, S4 has arrived.
TEST_F(ReservationsEndToEndTest, TwoNightsSettleReservationsAndGuests) {
  Seed({
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), "
      "('WMAddRoomFei', '0')",
      "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
      "('TS', '双床房', 260)",
      "insert into room (RoomNO, Roomtypeid, RoomState) values ('101', 'KS', 'oc'), "
      "('102', 'KS', 'oc'), ('103', 'TS', 'vc'), ('104', 'TS', 'vc'), ('105', 'KS', 'vc'), "
      "('106', 'TS', 'oc')",
      "insert into FeeCode (FeesNO, feetypeid) values ('A001', 'A'), ('B001', 'B'), "
      "('B002', 'B'), ('B003', 'B'), ('B004', 'B'), ('D001', 'D'), ('D002', 'D'), "
      "('Z001', 'Z'), ('Z002', 'Z'), ('Z004', 'Z')",
      "insert into OtherFeeName (XMIDS, FeesNO) values (1, 'Z004'), (2, 'D001'), (3, 'D002')",
      "insert into AROrder (ARAccount, corp) values ('A1', '协议公司')",
      "insert into Gorder (GAccount, State, roomNum, ARAccount, ISDestine, ISYS, arvDate) values "
      "('G1', 'F', 2, 'A1', 1, 0, '2024-04-29 14:00'), "
      "('G2', 'I', 3, null, 1, 0, '2024-04-30 14:00'), "
      "('G3', 'R', 4, null, 1, 0, '2024-05-01 10:00')",
      "insert into GResRoom (AutoID, GAccount, roomtype, DroomNum) values (1, 'G1', 'KS', 2), "
      "(2, 'G2', 'KS', 1), (3, 'G2', 'TS', 2)",
      "insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) values ('G2', 'KS', 240)",
      "insert into GARFee (GARAccount, FeesNO) values ('G2', 'D002')",
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice, arvDate, offDate, "
      "GAccount, GResRoomID, ARAccount, ISDestine, ISYS) values "
      "('S1', 'I', '101', 1, 300, '2024-04-29 14:00', '2024-05-03 12:00', null, null, null, 0, 1), "
      "('S2', 'I', '102', 1, 300, '2024-04-30 15:00', '2024-05-02 12:00', null, null, null, 1, 0), "
      "('S3', 'X', null, 1, 260, '2024-04-30 18:00', '2024-05-01 12:00', null, null, 'A1', 1, 0), "
      "('S4', 'R', '104', 1, 260, '2024-05-01 18:00', '2024-05-03 12:00', null, null, null, 1, 0), "
      "('S6', 'R', '105', 1, 300, '2024-04-29 14:00', '2024-05-01 12:00', 'G1', 1, null, 1, 0), "
      "('S7', 'F', null, 1, 300, '2024-04-29 14:00', '2024-05-01 12:00', 'G1', null, null, 1, 0), "
      "('S8', 'I', '106', 1, 260, '2024-04-30 16:00', '2024-05-03 12:00', 'G2', 3, null, 1, 0)",
      "insert into Corder (CAccount, State) values ('C1', 'X'), ('C2', 'X')",
      "insert into Cashier (Account, FeesNO, amount, RoomNO, payType) values "
      "('S1', 'B002', 0, '101', null), ('S2', 'B002', 0, '102', null), "
      "('S8', 'B002', 0, '106', null), ('S3', 'A001', -300, null, '1'), "
      "('G1', 'A001', -1000, null, '1'), ('C1', 'A001', -200, null, '1')",
      "insert into COrderItem (CAccount, MenuNO) values ('C1', '1001'), ('C2', '1002')",
      "insert into COrderDesk (CAccount, deskno) values ('C1', 'T1'), ('C2', 'T2')",
      "insert into client (clientID, CLName, countryID, SAccount, ISToday) values "
      "(1, 'O''Brien', 'USA', 'S1', 1), (2, '张三', 'HKG', 'S2', 0), "
      "(3, '李四', 'CHN', 'S2', 0), (4, '王五', '1', 'S3', 1)",
      "insert into clientHis (SAccount, clientID) values ('S1', 1), ('S1', 2), ('S2', 2), "
      "('S2', 3), ('S3', 4)",
      "insert into SKFeeName (SAccount, XMIDS, XMAmount, IsDay) values ('S1', 1, 10, 1), "
      "('S1', 3, 15, 1), ('S2', 2, 50, 0), ('S8', 3, 30, 1), ('S3', 2, 20, 0)",
      "insert into RoomChart (RoomNo, Type, Account, GXAccount, SDate) values "
      "('103', 'R', 'S3', null, '2024-04-30'), ('104', 'R', 'S4', null, '2024-05-01'), "
      "('105', 'R', 'S6', 'G1', '2024-04-29'), ('101', 'I', 'S1', null, '2024-04-29'), "
      "('102', 'I', 'S2', null, '2024-04-30'), ('106', 'I', 'S8', 'G2', '2024-04-30')",
      "insert into VCardSK (AutoID, Account, VCState) values (1, 'S2', 'I')",
  });

  // The first audit closes the seeded business day.
  RunNight(platform::DateTime(2024, 5, 1, 4, 10));

  // The no-show S3 and the cancelled G1 with its members S6 and S7 are gone; S4, due later, stays
  // a reservation.
  EXPECT_EQ(Rows("select SAccount || State from Sorder"), "S1I S2I S4R S8I");
  EXPECT_EQ(Rows("select GAccount || State from Gorder"), "G2I G3R");
  // Reservations recorded for the business day: S2, which arrived, and S3, which did not.
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime) from YDSorder"),
            "S2:I:2024-04-30 S3:X:2024-04-30");
  EXPECT_EQ(Rows("select concat_ws(':', GAccount, State, InTime) from YDGorder"),
            "G1:F:2024-04-30 G2:I:2024-04-30");
  // Only C1, which held a deposit, goes to history as forfeited ('F'); C2 leaves no history row.
  EXPECT_EQ(Rows("select concat_ws(':', CAccount, State, InTime) from HisCOrder"),
            "C1:F:2024-04-30");
  // Both restaurant reservations are removed together with their items and desks.
  EXPECT_EQ(Rows("select CAccount from Corder union all select CAccount from COrderItem "
                 "union all select CAccount from COrderDesk"),
            "");
  // The forfeits left with their reservations; the day's postings stay live while the stays do.
  EXPECT_EQ(Rows("select concat_ws(':', Account, FeesNO, amount, ysdate) from HisCashier "
                 "where FeesNO in ('Z001', 'Z002')"),
            "C1:Z002:200.0000:2024-04-30 G1:Z001:1000.0000:2024-04-30 "
            "S3:Z001:300.0000:2024-04-30");
  // S1's service charge of 10 (XMIDS 1) posts 10 % of its 300 price = 30 as Z004. Its daily D002
  // of 15 and S2's one-time D001 of 50 carry the day tag in disReason. S8's D002 has desAcc G2
  // because GARFee makes G2 pay D002. S3's item is not posted.
  EXPECT_EQ(Postings("Cashier"),
            "S1:D002:15.0000:0.0000:(0430) S1:Z004:30.0000:30.0000 "
            "S2:D001:50.0000:0.0000:(0430) S8:D002:30.0000:0.0000:G2:(0430)");
  // KS is listed at G2's agreed price of 240 from ARRoomPrice, and TS at the room type's 260
  // because no agreed price exists; each entry ends with a blank.
  EXPECT_EQ(Rows("select concat_ws(':', GAccount, GResRoomList, roomNum) from Gorder "
                 "where State = 'I'"),
            "G2:大床房(1/240.00) 双床房(2/260.00) :3");
  // G1's reserved-room row left with the cancelled group.
  EXPECT_EQ(Rows("select GAccount || ':' || DroomNum from GResRoom"), "G2:1 G2:2");
  // The reservation rows of the no-show S3 (103) and the cancelled S6 (105) are gone; S4's future
  // row stays.
  EXPECT_EQ(Rows("select concat_ws(':', RoomNo, Account) from RoomChart"),
            "101:S1 102:S2 104:S4 106:S8");
  EXPECT_EQ(Rows("select SAccount || ':' || XMIDS from SKFeeName"), "S1:1 S1:3 S2:2 S8:3");
  EXPECT_EQ(Rows("select SAccount || ':' || clientID from clientHis"), "S1:1 S1:2 S2:2 S2:3");
  // Only 104, the room of the reservation still due, is marked to be arrived.
  EXPECT_EQ(Rows("select RoomNO || ifcome from room"), "1010 1020 1030 1041 1050 1060");
  // Names, each followed by a blank, and ids, each followed by '#', come from clientHis; S8 has no
  // guests, so both fields are empty strings.
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, AllClientName, AllClientID) from Sorder "
                 "where State = 'I'"),
            "S1:O'Brien 张三 :1#2# S2:张三 李四 :2#3# S8::");
  // Guest 2 counts a day in each of S1 and S2, giving 2; guest 4 of the no-show S3 has no days and
  // an empty SAccount. Every IsHis is 1 and every ISToday is cleared.
  EXPECT_EQ(Guests(),
            "1:S1:1:0:0.0000:0:1:0 2:S2:2:0:0.0000:0:1:0 3:S2:1:0:0.0000:0:1:0 "
            "4::0:0:0.0000:0:1:0");
  EXPECT_EQ(Text("select string_agg(sysdes, ',') from sysinfo where sysname = 'ysupdateAddUpNum'"),
            "1");
  // A1 gets one no-show (S3) and one cancellation (G1), both booked on its account.
  EXPECT_EQ(Text("select NoShowNum || ':' || CancelYDNum from AROrder"), "1:1");
  // Forfeited deposits: 300 (S3) + 1000 (G1) = 1300; C1's restaurant forfeit of 200 is not part of
  // ZW_YDDJFei.
  EXPECT_EQ(Report("2024-04-30", kReservationColumns), "1|0|0|1|1|2|1300.0000|1|1|1");
  // ZW_CTXJ matches C1's -200 deposit.
  EXPECT_EQ(Report("2024-04-30", kGuestColumns), "4|1|2|1|2|1|1|0|-200.0000");

  // The next day S2 pays and leaves, S4 arrives with a guest taken up by the police bridge.
  Seed({
      "insert into Cashier (Account, FeesNO, amount, payType) values ('S2', 'A001', -350, '1')",
      "update Sorder set State = 'O', offDate = '2024-05-01 11:00' where SAccount = 'S2'",
      "update Sorder set State = 'I' where SAccount = 'S4'",
      "insert into Cashier (Account, FeesNO, amount, RoomNO) values ('S4', 'B002', 0, '104')",
      "insert into client (clientID, CLName, countryID, SAccount, ISToday) values "
      "(5, '赵六', 'CHN', 'S4', 1)",
      "insert into clientHis (SAccount, clientID) values ('S4', 5)",
  });

  // The second audit closes the next business day.
  RunNight(platform::DateTime(2024, 5, 2, 4, 10));

  // S2 left during the day, so only S1, S4 and S8 remain.
  EXPECT_EQ(Rows("select SAccount || State from Sorder"), "S1I S4I S8I");
  // S2 goes to history in state 'D' with one stay day and its guest names.
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, RZDayS, AllClientName) from HisSorder"),
            "S2:D:1:张三 李四 ");
  // S4 was seen by the first audit as a reservation: its arrival is not copied again.
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, State, InTime) from YDSorder"),
            "S2:I:2024-04-30 S3:X:2024-04-30");
  EXPECT_EQ(Rows("select concat_ws(':', GAccount, State, InTime) from YDGorder"),
            "G1:F:2024-04-30 G2:I:2024-04-30");
  // The daily items grew, the one-time item left with its stay, the service charge posted
  // 10 % of the second night's room charge.
  EXPECT_EQ(Postings("Cashier"),
            "S1:D002:30.0000:15.0000:(0430;0501) S1:Z004:30.0000:30.0000 "
            "S1:Z004:30.0000:30.0000 S8:D002:60.0000:30.0000:G2:(0430;0501)");
  // S4's guest added since the first audit is picked up into its name and id lists.
  EXPECT_EQ(Rows("select concat_ws(':', SAccount, AllClientName, AllClientID) from Sorder"),
            "S1:O'Brien 张三 :1#2# S4:赵六 :5# S8::");
  // Guests 2 and 3 of the departed S2 each gain one stay (AddUpNum 1) and its 350 payment, and are
  // marked ISEdit. Guest 2's day count rises to 3 through S1.
  EXPECT_EQ(Guests(),
            "1:S1:2:0:0.0000:0:1:0 2:S2:3:1:350.0000:1:1:0 3:S2:1:1:350.0000:1:1:0 "
            "4::0:0:0.0000:0:1:0 5:S4:1:0:0.0000:0:1:0");
  // S2's card moves to 'O' when its stay leaves.
  EXPECT_EQ(Rows("select concat_ws(':', AutoID, VCState, ZFOperator) from VCardSK"), "1:O:admin");
  EXPECT_EQ(Report("2024-05-01", kReservationColumns), "0|0|0|0|0|0|0.0000|0|0|0");
  EXPECT_EQ(Report("2024-05-01", kGuestColumns), "3|1|1|1|0|0|0|0|0.0000");
  // No step of either audit may log a failure.
  EXPECT_EQ(LogText().find("内部错误代码"), std::string::npos) << LogText();
}

}  // namespace
