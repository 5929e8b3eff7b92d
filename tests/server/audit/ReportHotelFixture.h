#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "NightAuditRun.h"

namespace testing_support {

// A hotel of 100 rooms on the evening of its business day 2024-04-30, for whole night audits
// whose report rows are worked out by hand. The audit runs at 2024-05-01 04:10 with the server's
// start-up settings: half-day time 12:00, although sysinfo now holds BFFTime 16:00 (changed
// after the server started). Amounts below are in yuan; "open" postings have no ysdate (the
// day's), "closed" ones carry the night that audited them and ISYeSen 1. The Cashier triggers
// keep the stays' OAmount (balance) and YAmount (charges) over all of their postings.
//
// Rooms (RoomNO = floor * 100 + n, n 1..10):
//   floors 1-5  KS 大床房 300   floors 6-9  TS 双床房 260   floor 10  TR 套房 680
//   occupied ('oc'): every room of a stay in the house below; out of order ('oo', roomoo 'I'):
//   901 902 903, and 904 whose record ended (roomoo 'O', room 'vc'); house use ('hu', roomhu 'I'
//   without shdate): 906 经理用房, 907 员工宿舍, 908 仓库 (memo 'memo908'); 909's house use
//   ended (roomhu 'O', room 'vc'). Every other room is vacant ('vc').
//
// Fee codes: A001 deposit or refund, A002 settlement, A005 transfer, V002 settlement paired
// with A002 (type 'A'); B001 day's room charge, B002
// running room charge, B003 hourly room charge, B004 extra bed (type 'B'); D001 minibar.
// Pay types: 1 cash, 2 domestic card, 3 foreign card, 4 cheque, 5 member card; a null one too.
//
// Every stay's account is 'S' + its room, its one guest is client (room) '客' + room, and its
// AllClientName is '客<room> '. Unless given, a stay is a day stay (RZTypeID 1) audited before
// (ISYS 1) that arrived 2024-04-28 14:00 and is due 2024-05-03 12:00; memo null.
//
// Plain stays in the house (50): KS rooms 101-110, 201-210, 301-310 at 300, each with a closed
//   deposit A001 -500 in cash (04-28) and an open B002 300; TS rooms 601-610, 701-710 at 260,
//   each with a closed deposit A001 -1000 by domestic card (04-28) and an open B002 260.
//   S102 moved today from 1003 (ChangeRoom, CRYSDate empty).
// Special stays in the house:
//   S401 arrived today 15:00 (ISYS 0), price 280: open B002 280, open B004 50, open A001 -300
//        domestic card.
//   S402 long stay by day (RZTypeID 3) since 04-01, price 200: open B002 200, closed B004 30
//        (04-29), open B004 40, open A001 -2000 cheque.
//   S403 long stay by month (RZTypeID 6), 6000 a month, next due 05-20: closed B002 6000 and
//        closed A001 -6000 member card (04-20).
//   S404 hourly (RZTypeID 2) arrived today 20:00 (ISYS 0), price 300: open B003 60, open
//        A001 -100 cash.
//   S501-S506 members of group G1 旅行团A at 240: open B002 240 each; S501 also open B004 30.
//   S507 at 300 with a blank group ('' GAccount, '' GAXName): open B002 300.
//   S1001 member of group G3 散客团C at 680: open B002 680.
// Stays that left today (State 'O'), price 300 unless given:
//   S405 left 13:30: closed B001 300 (04-28) and 300 (04-29), closed A001 -500 cash (04-28);
//        open B002 0, open A002 -150 cash, open refund A001 +50 cash. JZUser 收银1.
//   S406 left 15:00, arrived 04-29: closed B001 300 and B004 20 (04-29); open B002 150 (the
//        half-day charge), open A002 -470 foreign card.
//   S407 left 11:00, arrived 04-29: closed B001 300 (04-29); open B002 0, open A002 -300 with
//        a null pay type.
//   S408 left 12:00:00, arrived 04-29: open B001 300, open B002 0, open A002 -300 cash.
//   S409 hourly (RZTypeID 2) left 14:00, arrived 04-29 22:00: closed B003 40 (04-29); open
//        B002 0, open B003 80, open A002 -120 cash.
//   S410 left 18:00: closed B001 300 (04-28) and 300 (04-29), closed B002 0 (04-29), closed
//        A001 -600 domestic card (04-29); nothing open.
//   S508 member of group G2 会议团B at 260, left 10:00: closed B001 260 (04-29); open B002 0.
// Stays that came and went today (ISYS 0):
//   S509 'O' arrived 09:00, left 17:00: open B002 300, open B004 20, open A002 -320 cash.
//   S510 'K' (open bill) hourly, arrived 10:00, left 15:00: open B003 90, open A001 -50 with a
//        null pay type.
//   S1002 'O' suite at 680, arrived 13:00, left 23:00: open B002 680, open A002 -680 member
//        card.
// Groups (their own postings under Account G…):
//   G1 旅行团A in the house since 04-29, memo 导游陪同: open B004 100, closed B001 480 and
//      closed A001 -3000 cheque (04-29), open D001 12.
//   G2 会议团B left today ('O'): open B004 200, closed B001 500 (04-29), open A002 -960 cash.
//   G3 散客团C in the house: closed B001 300 (04-29) only.
// Minibar: S101 open D001 25, S601 closed D001 15 (04-29). Company account A01 (no order):
//   open A001 -200 cash and open A001 -80 with pay type 6. S401 and S509 have topprice 500.
// S406 also has an open transfer A005 -99 cash, G2 an open V002 -40 without a pay type.
// Free stays (RZTypeID 5): S110 and the group member S506. S404 came from a reservation
// (ISDestine 1).
// Setting HotelCZLID 4: occupancy rates over the rooms neither out of order nor in house use.
class ReportHotelTest : public NightAuditRunTest {
 protected:
  static platform::DateTime AuditTime() { return platform::DateTime(2024, 5, 1, 4, 10); }
  static constexpr const char* kBusinessDay = "2024-04-30";

  // The plain stays' rooms, as texts.
  static std::vector<std::string> PlainRooms(int firstFloor, int lastFloor) {
    std::vector<std::string> rooms;
    for (int floor = firstFloor; floor <= lastFloor; ++floor)
      for (int n = 1; n <= 10; ++n) rooms.push_back(std::to_string(floor * 100 + n));
    return rooms;
  }
  static std::vector<std::string> PlainKsRooms() { return PlainRooms(1, 3); }
  static std::vector<std::string> PlainTsRooms() { return PlainRooms(6, 7); }

  // The rows of a query as texts, in byte order (as std::sort orders the expected ones).
  std::vector<std::string> Rows(const std::string& sql) {
    platform::ResultSet rows =
        tdb.Admin().Query("select r from (" + sql + ") t(r) order by r collate \"C\"");
    std::vector<std::string> texts;
    for (int i = 0; i < rows.RowCount(); ++i) texts.push_back(rows.Field(i, 0).Text());
    return texts;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  void SeedReportHotel() {
    // The stays: account from the room, one guest each.
    const std::string stay =
        "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, ISYS, TPrice, "
        "arvDate, offDate, GAccount, GAXName, AllClientName, JZUser, memo, LBFeeTime, operator) "
        "select 'S' || r, st, r, (select Roomtypeid from room where RoomNO = r), rz, ys, price, "
        "arv::timestamp, off::timestamp, ga, gx, '客' || r || ' ', jz, null, lb::date, 'op' || r "
        "from (values ";
    Seed({
        "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), "
        "('BFFTime', '16:00'), ('HotelCZLID', '4')",
        "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
        "('TS', '双床房', 260), ('TR', '套房', 680)",
        "insert into room (RoomNO, Roomtypeid, floorid) "
        "select (f * 100 + n)::text, case when f <= 5 then 'KS' when f <= 9 then 'TS' else 'TR' "
        "end, f::text from generate_series(1, 10) f, generate_series(1, 10) n",
        "insert into FeeCode (FeesNO, FeeName, feetypeid, ISGZ) values "
        "('A001', '预付', 'A', 0), ('A002', '结算', 'A', 0), ('B001', '房费', 'B', 1), "
        "('B002', '实时房费', 'B', 1), ('B003', '钟点房费', 'B', 1), ('B004', '加床', 'B', 0), "
        "('D001', '迷你吧', 'D', 0), ('A005', '转账', 'A', 0), ('V002', '代收结算', 'A', 0)",
        "insert into feetype (FeeTypeID, FeeTypeName) values ('A', '付款'), ('B', '房费'), "
        "('D', '杂项')",
        "insert into paytype (payType, typedesc) values ('1', '现金'), ('2', '国内卡'), "
        "('3', '国外卡'), ('4', '支票'), ('5', '会员卡')",
        // Plain stays.
        "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, ISYS, TPrice, "
        "arvDate, offDate, AllClientName, operator) "
        "select 'S' || RoomNO, 'I', RoomNO, Roomtypeid, 1, 1, case Roomtypeid when 'KS' then 300 "
        "else 260 end, '2024-04-28 14:00', '2024-05-03 12:00', '客' || RoomNO || ' ', "
        "'op' || RoomNO from room where left(RoomNO, 1) in ('1', '2', '3', '6', '7') "
        "and length(RoomNO) = 3",
        "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, starttime, ysdate, "
        "ISYeSen) select SAccount, 'A001', case RoomTypeID when 'KS' then -500 else -1000 end, "
        "case RoomTypeID when 'KS' then '1' else '2' end, RoomNO, '2024-04-28 14:05', "
        "'2024-04-28', 1 from Sorder",
        "insert into Cashier (Account, FeesNO, amount, RoomNO, starttime) "
        "select SAccount, 'B002', TPrice, RoomNO, '2024-04-30 12:00' from Sorder",
        "insert into ChangeRoom (SAccount, opTime, RoomNoOld, RoomNoNew) values "
        "('S102', '2024-04-30 16:00', '1003', '102')",
        // Special stays: room, state, stay type, audited, price, arrival, departure, group,
        // group name, settled by, next monthly charge.
        stay +
            "('401', 'I', 1, 0, 280, '2024-04-30 15:00', '2024-05-02 12:00', null, null, null, "
            "null), "
            "('402', 'I', 3, 1, 200, '2024-04-01 14:00', '2024-05-31 12:00', null, null, null, "
            "null), "
            "('403', 'I', 6, 1, 6000, '2024-04-20 14:00', '2024-10-20 12:00', null, null, null, "
            "'2024-05-20'), "
            "('404', 'I', 2, 0, 300, '2024-04-30 20:00', '2024-05-01 00:00', null, null, null, "
            "null), "
            "('405', 'O', 1, 1, 300, '2024-04-28 14:00', '2024-04-30 13:30', null, null, '收银1', "
            "null), "
            "('406', 'O', 1, 1, 300, '2024-04-29 14:00', '2024-04-30 15:00', null, null, '收银1', "
            "null), "
            "('407', 'O', 1, 1, 300, '2024-04-29 14:00', '2024-04-30 11:00', null, null, '收银2', "
            "null), "
            "('408', 'O', 1, 1, 300, '2024-04-29 14:00', '2024-04-30 12:00', null, null, '收银2', "
            "null), "
            "('409', 'O', 2, 1, 300, '2024-04-29 22:00', '2024-04-30 14:00', null, null, '收银2', "
            "null), "
            "('410', 'O', 1, 1, 300, '2024-04-28 14:00', '2024-04-30 18:00', null, null, '收银1', "
            "null), "
            "('501', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('502', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('503', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('504', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('505', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('506', 'I', 1, 1, 240, '2024-04-29 14:00', '2024-05-03 12:00', 'G1', '旅行团A', "
            "null, null), "
            "('507', 'I', 1, 1, 300, '2024-04-28 14:00', '2024-05-03 12:00', '', '', null, null), "
            "('508', 'O', 1, 1, 260, '2024-04-29 14:00', '2024-04-30 10:00', 'G2', '会议团B', "
            "'收银1', null), "
            "('509', 'O', 1, 0, 300, '2024-04-30 09:00', '2024-04-30 17:00', null, null, '收银2', "
            "null), "
            "('510', 'K', 2, 0, 300, '2024-04-30 10:00', '2024-04-30 15:00', null, null, null, "
            "null), "
            "('1001', 'I', 1, 1, 680, '2024-04-28 14:00', '2024-05-03 12:00', 'G3', '散客团C', "
            "null, null), "
            "('1002', 'O', 1, 0, 680, '2024-04-30 13:00', '2024-04-30 23:00', null, null, '收银2', "
            "null)) v(r, st, rz, ys, price, arv, off, ga, gx, jz, lb)",
        "insert into client (clientID, CLName, countryID, SAccount) "
        "select substr(SAccount, 2)::int, '客' || substr(SAccount, 2), 'CHN', SAccount "
        "from Sorder",
        "insert into clientHis (SAccount, clientID) select SAccount, substr(SAccount, 2)::int "
        "from Sorder",
        "insert into Gorder (GAccount, State, GName, gaxname, arvDate, offDate, memo, ISYS) "
        "values ('G1', 'I', '旅行团A', '旅行团A', '2024-04-29 14:00', '2024-05-03 12:00', "
        "'导游陪同', 1), "
        "('G2', 'O', '会议团B', '会议团B', '2024-04-29 14:00', '2024-04-30 10:00', null, 1), "
        "('G3', 'I', '散客团C', '散客团C', '2024-04-28 14:00', '2024-05-03 12:00', null, 1)",
        // The special stays' and the groups' postings: account, code, amount, pay type, the
        // night that closed it (null: open).
        "insert into Cashier (Account, FeesNO, amount, payType, ysdate, ISYeSen, starttime) "
        "select a, f, amt, pt, ys::date, case when ys is null then 0 else 1 end, "
        "coalesce(ys::timestamp + interval '20 hours', '2024-04-30 12:00') from (values "
        "('S401', 'B002', 280, null, null), ('S401', 'B004', 50, null, null), "
        "('S401', 'A001', -300, '2', null), "
        "('S402', 'B002', 200, null, null), ('S402', 'B004', 30, null, '2024-04-29'), "
        "('S402', 'B004', 40, null, null), ('S402', 'A001', -2000, '4', null), "
        "('S403', 'B002', 6000, null, '2024-04-20'), ('S403', 'A001', -6000, '5', '2024-04-20'), "
        "('S404', 'B003', 60, null, null), ('S404', 'A001', -100, '1', null), "
        "('S405', 'B001', 300, null, '2024-04-28'), ('S405', 'B001', 300, null, '2024-04-29'), "
        "('S405', 'A001', -500, '1', '2024-04-28'), ('S405', 'B002', 0, null, null), "
        "('S405', 'A002', -150, '1', null), ('S405', 'A001', 50, '1', null), "
        "('S406', 'B001', 300, null, '2024-04-29'), ('S406', 'B004', 20, null, '2024-04-29'), "
        "('S406', 'B002', 150, null, null), ('S406', 'A002', -470, '3', null), "
        "('S407', 'B001', 300, null, '2024-04-29'), ('S407', 'B002', 0, null, null), "
        "('S407', 'A002', -300, null, null), "
        "('S408', 'B001', 300, null, null), ('S408', 'B002', 0, null, null), "
        "('S408', 'A002', -300, '1', null), "
        "('S409', 'B003', 40, null, '2024-04-29'), ('S409', 'B002', 0, null, null), "
        "('S409', 'B003', 80, null, null), ('S409', 'A002', -120, '1', null), "
        "('S410', 'B001', 300, null, '2024-04-28'), ('S410', 'B001', 300, null, '2024-04-29'), "
        "('S410', 'B002', 0, null, '2024-04-29'), ('S410', 'A001', -600, '2', '2024-04-29'), "
        "('S501', 'B002', 240, null, null), ('S502', 'B002', 240, null, null), "
        "('S503', 'B002', 240, null, null), ('S504', 'B002', 240, null, null), "
        "('S505', 'B002', 240, null, null), ('S506', 'B002', 240, null, null), "
        "('S501', 'B004', 30, null, null), ('S507', 'B002', 300, null, null), "
        "('S508', 'B001', 260, null, '2024-04-29'), ('S508', 'B002', 0, null, null), "
        "('S509', 'B002', 300, null, null), ('S509', 'B004', 20, null, null), "
        "('S509', 'A002', -320, '1', null), "
        "('S510', 'B003', 90, null, null), ('S510', 'A001', -50, null, null), "
        "('S1001', 'B002', 680, null, null), "
        "('S1002', 'B002', 680, null, null), ('S1002', 'A002', -680, '5', null), "
        "('G1', 'B004', 100, null, null), ('G1', 'B001', 480, null, '2024-04-29'), "
        "('G1', 'A001', -3000, '4', '2024-04-29'), "
        "('G2', 'B004', 200, null, null), ('G2', 'B001', 500, null, '2024-04-29'), "
        "('G2', 'A002', -960, '1', null), "
        "('G3', 'B001', 300, null, '2024-04-29'), "
        "('S101', 'D001', 25, null, null), ('S601', 'D001', 15, null, '2024-04-29'), "
        "('G1', 'D001', 12, null, null), "
        "('A01', 'A001', -200, '1', null), ('A01', 'A001', -80, '6', null), "
        "('S406', 'A005', -99, '1', null), ('G2', 'V002', -40, null, null)) "
        "v(a, f, amt, pt, ys)",
        "update Sorder set topprice = 500 where SAccount in ('S401', 'S509')",
        "update Sorder set RZTypeID = 5 where SAccount in ('S110', 'S506')",
        "update Sorder set ISDestine = 1 where SAccount = 'S404'",
        "update Cashier c set RoomNO = s.RoomNO from Sorder s where s.SAccount = c.Account",
        "insert into roomoo (BAccount, State, RoomNO, YSDate, endDate) values "
        "('B901', 'I', '901', '2024-04-20', '2024-05-10 12:00'), "
        "('B902', 'I', '902', null, '2024-05-10 12:00'), "
        "('B903', 'I', '903', '2024-04-29', '2024-05-02 12:00'), "
        "('B904', 'O', '904', '2024-04-20', '2024-04-29 12:00')",
        "insert into roomhu (HAccount, State, RoomNO, shdate, YSDate, whyzy, memo, billID, "
        "operator, beginDate, endDate) values "
        "('U906', 'I', '906', null, '2024-04-01', '经理用房', null, 'H1', '前台1', "
        "'2024-04-01 09:00', '2024-06-30 12:00'), "
        "('U907', 'I', '907', null, null, '员工宿舍', null, 'H2', '前台2', "
        "'2024-04-30 09:00', '2024-05-07 12:00'), "
        "('U908', 'I', '908', null, '2024-04-29', '仓库', 'memo908', null, '前台1', "
        "'2024-04-29 09:00', null), "
        "('U909', 'O', '909', '2024-04-29 10:00', '2024-04-20', '维修借用', null, 'H4', '前台1', "
        "'2024-04-20 09:00', '2024-04-29 10:00')",
        "update room set RoomState = 'oc' where RoomNO in (select RoomNO from Sorder "
        "where State = 'I')",
        "update room set RoomState = 'oo' where RoomNO in ('901', '902', '903')",
        "update room set RoomState = 'hu' where RoomNO in ('906', '907', '908')",
    });
  }
};

}  // namespace testing_support
