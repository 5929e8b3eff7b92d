// Night audits of large hotels, timed with the specified waits switched off.
//
//   night_audit_bench [--runs N] [--fill-only] <template database> [rooms ...]
//
// For each room count (1,000 unless told) and each of N runs (3 unless told) the program makes
// a fresh database from the template (an empty hotel schema; bench/audit/run makes one), fills
// it with a hotel of that many rooms after a month of business and runs the audit of the last
// day of that month at 04:05. Per room count it prints the audit's time (minimum and median of
// the runs), the statements it sent and the round trips they took, the statements the server
// ran inside triggers and functions for them, the rows it wrote, and the floor: that many round
// trips at the cost of a trivial parameterised statement over the audit's connection plus a
// COPY of that many rows; then each step's time, statements and round trips. At the end it
// checks the figures of the sizes against the goals of the audit's speed. With --fill-only it
// fills one hotel of the first room count and stops, leaving it for a look at its query plans.
//
// The statements run inside triggers are counted by pg_stat_statements (track = all), which
// must be loaded at the server's start; without it that column reads n/a.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DbHelpers.h"
#include "JobContext.h"
#include "NightAudit.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::DateTime now) : now_(now) {}
  platform::DateTime Now() override { return now_; }

 private:
  platform::DateTime now_;
};

class NoWaits : public platform::Sleeper {
 public:
  void SleepMs(int) override {}
};

// The hotel on the morning of 2024-05-01, the night of 2024-04-30 not yet audited; $1 is the
// number of rooms. Four rooms in five are let; a tenth of the stays checked out on the day
// (State 'O') and wait for the audit to take them and their postings to history. Every stay in
// the house has its running room-charge row (B002), its nights charged (B001), its deposit,
// phone calls and restaurant bills posted to the room; a fifth of the rooms' worth of
// restaurant checks and as many point-of-sale orders were closed on the day. Behind it lies a
// month of audited days: stamped postings and their history copies, departed stays, closed
// checks and orders in history, billed phone calls, log lines, reports and the company
// accounts' transferred bills.
//
// Days are numbered d = 0 (2024-03-31) to 30 (2024-04-30, the day being closed).
const char* const kHotel[] = {
    "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), "
    "('SDAddRoomFei', '1'), ('corpname', '测试酒店')",
    "insert into feetype (FeeTypeID) values ('A'), ('B'), ('C'), ('E'), ('F')",
    "insert into FeeCode (FeesNO, feetypeid) values ('B001', 'B'), ('B002', 'B'), "
    "('B003', 'B'), ('A001', 'A'), ('A002', 'A'), ('C001', 'C'), ('E001', 'E'), ('FA00', 'F')",
    "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
    "('TS', '双床房', 260), ('SU', '套房', 680)",
    "insert into room (RoomNO, RoomState, Roomtypeid, floorid) "
    "select lpad(g::text, 5, '0'), case when g % 5 = 0 then 'vc' when g % 10 = 1 then 'vd' "
    "else 'oc' end, (array['KS','TS','SU'])[g % 3 + 1], (g / 50)::text "
    "from generate_series(1, $1::int) g",
    "insert into AROrder (ARAccount, corp, ISYS) "
    "select 'A' || k, '协议公司' || k, 1 from generate_series(1, 20) k",
    // The stays of the house and the day's departures.
    "insert into Sorder (SAccount, RoomNO, State, arvDate, offDate, RZTypeID, TPrice, "
    "Roomtypeid, ISYS, AllClientName, SJRZDay, ARAccount) "
    "select 'S' || g, lpad(g::text, 5, '0'), case when g % 10 = 1 then 'O' else 'I' end, "
    "timestamp '2024-04-30 15:00' - nights * interval '1 day', "
    "case when g % 10 = 1 then timestamp '2024-04-30 11:00' "
    "else timestamp '2024-05-01 12:00' + (g % 7) * interval '1 day' end, 1, "
    "(array[300, 260, 680])[g % 3 + 1], (array['KS','TS','SU'])[g % 3 + 1], "
    "case when nights = 0 then 0 else 1 end, '客人' || g || ' ', nights, "
    "case when g % 30 = 1 then 'A' || (g % 20 + 1) end "
    "from (select g, case when g % 10 = 1 then 1 + g % 18 else g % 19 end as nights "
    "      from generate_series(1, $1::int) g where g % 5 <> 0) stays",
    "insert into client (CLName, certID, RoomNO, SAccount, ISRZ, enterDate) "
    "select trim(AllClientName), lpad(substr(SAccount, 2), 18, '3'), RoomNO, SAccount, "
    "case when State = 'I' then 1 else 0 end, arvDate::date from Sorder",
    "insert into clientHis (SAccount, clientID) select SAccount, clientID from client",
    // Postings of the stays: the nights charged, the deposit, calls and restaurant bills; the
    // day's rows open (ysdate null), the earlier ones stamped by their audits.
    "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime, "
    "ysdate, ISYeSen, ISZDZ, FFDate, disReason, desAcc) "
    "select s.SAccount, f.FeesNO, "
    "case f.FeesNO when 'B001' then s.TPrice when 'A001' then -(s.TPrice * 20 + 500) "
    "when 'C001' then 88 + d % 50 else 3.5 + d % 4 end, '1', s.RoomNO, '张三', "
    "date '2024-03-31' + d + time '09:00', "
    "case when d < 30 then date '2024-03-31' + d end, case when d < 30 then 1 else 0 end, "
    "case when f.FeesNO = 'B001' then 1 else 0 end, "
    "case when f.FeesNO = 'B001' then date '2024-03-31' + d end, "
    "case when f.FeesNO = 'B001' then to_char(date '2024-03-31' + d, 'YYYY-MM-DD') || '日房费' "
    "end, null "
    "from Sorder s, generate_series(0, 30) d, (values ('B001'), ('A001'), ('C001'), ('E001')) "
    "f(FeesNO) "
    "where date '2024-03-31' + d >= s.arvDate::date and case f.FeesNO "
    "when 'B001' then d < 30 when 'A001' then date '2024-03-31' + d = s.arvDate::date "
    "when 'C001' then (d + length(s.SAccount)) % 3 = 0 else true end",
    // The running room-charge row of each stay in the house, reset by the last audit's roll.
    "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime, "
    "ysdate, ISYeSen, ISZDZ) "
    "select SAccount, 'B002', 0, '1', RoomNO, 'admin', arvDate, "
    "case when arvDate::date < date '2024-04-30' then arvDate::date end, "
    "case when arvDate::date < date '2024-04-30' then 1 else 0 end, 1 "
    "from Sorder where State = 'I'",
    // The departures settled their bills on the day; a third of those with a company account
    // had the bill transferred to it.
    "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime, desAcc) "
    "select s.SAccount, 'A001', -1000, '1', s.RoomNO, '张三', timestamp '2024-04-30 11:00', "
    "s.ARAccount from Sorder s where s.State = 'O'",
    // Restaurant checks closed on the day: the dishes, the table, the bill and its payment, or
    // its transfer to a room.
    "insert into Corder (CAccount, State, deskNo, BTime, OTime, RenNum, waiterID, ISYS) "
    "select 'C' || (30 * 100000 + k), 'O', 'T' || (k % 40), timestamp '2024-04-30 11:30', "
    "timestamp '2024-04-30 13:00', 2 + k % 6, 'W' || (k % 9), 0 "
    "from generate_series(1, $1::int / 5) k",
    "insert into COrderItem (CAccount, MenuNO, amount) "
    "select c.CAccount, (array['1001','2003','4005'])[i], 20 + i * 10 "
    "from Corder c, generate_series(1, 3) i",
    "insert into COrderDesk (CAccount, deskno) select CAccount, deskNo from Corder",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime, desAcc, "
    "TAccount) "
    "select c.CAccount, f.FeesNO, case f.FeesNO when 'C001' then 120 else -120 end, '1', '李四', "
    "timestamp '2024-04-30 13:00', case when f.FeesNO = 'C001' and k % 4 = 0 then "
    "'S' || (k * 5 % $1::int + 2) end, null "
    "from generate_series(1, $1::int / 5) k join Corder c on c.CAccount = 'C' || (30 * 100000 + "
    "k), (values ('C001'), ('A001')) f(FeesNO) where f.FeesNO = 'C001' or k % 4 <> 0",
    // Point-of-sale orders closed on the day at the six outlets: half paid at the outlet, a
    // quarter settled to a room, a quarter to a company account.
    "insert into MainPos (MainPosID, MainPosName) "
    "select 'P' || chr(64 + i), '商场' || i from generate_series(1, 6) i",
    "insert into Porder (PAccount, State, Account, MainPosID, ISYS) "
    "select 'P' || (30 * 100000 + k), 'O', case k % 4 when 1 then 'S' || (k * 5 % $1::int + 2) "
    "when 3 then 'A' || (k % 20 + 1) else '' end, 'P' || chr(65 + k % 6), 0 "
    "from generate_series(1, $1::int / 5) k",
    "insert into POrderItem (PAccount, MainPosID, amount) "
    "select p.PAccount, p.MainPosID, 15 + i * 5 from Porder p, generate_series(1, 2) i",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime, desAcc) "
    "select PAccount, 'P001', 45, '1', '王五', timestamp '2024-04-30 16:00', nullif(Account, '') "
    "from Porder",
    // Calls of the day, not yet classified nor billed; the month's billed calls.
    "insert into PhoneItem (SAccount, FJH, HZSJ, PhoneNO, THSC, RoomNO, THAmount, THLX, THDate) "
    "select s.SAccount, s.RoomNO, date '2024-03-31' + d + time '08:00' + i * interval '7 "
    "minute', (array['0085222', '02188', '6233'])[(d + i) % 3 + 1] || d || i, '00:02:10', "
    "s.RoomNO, 1.5, case when d < 30 then 1 end, case when d < 30 then date '2024-03-31' + d "
    "end from Sorder s, generate_series(0, 30) d, generate_series(1, 2) i "
    "where date '2024-03-31' + d >= s.arvDate::date",
    // The month in history: every stamped posting has its copy; the stays that left on each
    // day and the checks closed on it went to history with their postings.
    "insert into HisCashier select * from Cashier where ysdate is not null",
    "insert into HisSorder (SAccount, RoomNO, State, arvDate, offDate, RZTypeID, TPrice, "
    "Roomtypeid, ISYS, AllClientName, AllClientID, InTime, ARAccount) "
    "select 'S' || (1000000 + d * 100000 + k), lpad((k * 10 % $1::int + 1)::text, 5, '0'), 'D', "
    "date '2024-03-31' + d - 3 + time '15:00', date '2024-03-31' + d + time '11:00', 1, 260, "
    "'TS', 1, '旧客' || k || ' ', '#' || k || '#', date '2024-03-31' + d, "
    "case when k % 3 = 1 then 'A' || (k % 20 + 1) end "
    "from generate_series(0, 29) d, generate_series(1, $1::int / 10) k",
    "insert into HisCashier (AutoID, Account, FeesNO, amount, payType, RoomNO, operator, "
    "starttime, ysdate, ISYeSen, desAcc, TAccDesc) "
    "select nextval(pg_get_serial_sequence('cashier', 'autoid')), h.SAccount, f.FeesNO, "
    "case when f.FeesNO = 'A001' then -800 else 260 end, '1', h.RoomNO, '张三', "
    "h.InTime - n + time '10:00', h.InTime - n, 1, "
    "case when f.FeesNO = 'A001' and n = 0 then h.ARAccount end, "
    "case when f.FeesNO = 'A001' and n = 0 and h.ARAccount is not null then h.AllClientName "
    "end from HisSorder h, generate_series(0, 3) n, (values ('B001'), ('E001'), ('A001')) "
    "f(FeesNO) where f.FeesNO <> 'A001' or n = 0",
    // Bills transferred to company accounts stay in Cashier, described, until the company
    // settles them.
    "insert into Cashier select * from HisCashier where desAcc like 'A%'",
    "insert into HisCOrder (CAccount, State, deskNo, BTime, OTime, RenNum, waiterID, ISYS, "
    "AllAmount, InTime) "
    "select 'C' || (d * 100000 + k), 'D', 'T' || (k % 40), date '2024-03-31' + d + time "
    "'11:30', date '2024-03-31' + d + time '13:00', 2 + k % 6, 'W' || (k % 9), 1, 120, "
    "date '2024-03-31' + d from generate_series(0, 29) d, generate_series(1, $1::int / 5) k",
    "insert into HisCOrderitem (CAccount, MenuNO, amount) "
    "select h.CAccount, (array['1001','2003','4005'])[i], 20 + i * 10 "
    "from HisCOrder h, generate_series(1, 3) i",
    "insert into HisCashier (AutoID, Account, FeesNO, amount, payType, operator, starttime, "
    "ysdate, ISYeSen) "
    "select nextval(pg_get_serial_sequence('cashier', 'autoid')), h.CAccount, f.FeesNO, "
    "case f.FeesNO when 'C001' then 120 else -120 end, '1', '李四', h.OTime, h.InTime, 1 "
    "from HisCOrder h, (values ('C001'), ('A001')) f(FeesNO)",
    "insert into HisPorder (PAccount, State, Account, MainPosID, ISYS, XFAmount, InTime) "
    "select 'P' || (d * 100000 + k), 'D', '', 'P' || chr(65 + k % 6), 1, 45, "
    "date '2024-03-31' + d from generate_series(0, 29) d, generate_series(1, $1::int / 5) k",
    "insert into HisPorderItem (PAccount, MainPosID, amount, ysdate) "
    "select h.PAccount, h.MainPosID, 15 + i * 5, h.InTime from HisPorder h, generate_series(1, 2) "
    "i",
    "insert into HotelYSReport (ysdate, rm_go_num) "
    "select date '2024-03-31' + d, $1::int / 10 from generate_series(0, 29) d",
    "insert into YSlogText (logname, logtime) "
    "select '夜审日志' || i, date '2024-03-31' + d + time '04:05' + i * interval '1 second' "
    "from generate_series(0, 29) d, generate_series(1, 40) i",
    "insert into logText (operator, logname, logtime) "
    "select '张三', '操作' || i, date '2024-03-31' + d + time '08:00' + i * interval '1 minute' "
    "from generate_series(0, 30) d, generate_series(1, $1::int / 5) i",
    // Housekeeping: the supplies of each room type and the rooms serviced on the day.
    "insert into RoomXHGoods (RoomXHGoodsID, RoomXHGoodsName, ISOne) "
    "select i, '用品' || i, i % 2 from generate_series(1, 6) i",
    "insert into RoomTypeXHGoods (Roomtypeid, RoomXHGoodsID, RoomXHNum) "
    "select t.Roomtypeid, i, 1 + i % 2 from roomtype t, generate_series(1, 6) i",
    "insert into MRoomState (roomno, ISOneYP, ISXiYP, ISMYS) "
    "select RoomNO, 1, RoomNO::int % 2, 0 from room where RoomState <> 'vc'",
    "insert into RoomYSXHGoods (YSDate, RoomXHGoodsID, RoomXHGoodsName, RoomXHNum, ISOne) "
    "select date '2024-03-31' + d, i, '用品' || i, $1::int, i % 2 "
    "from generate_series(0, 29) d, generate_series(1, 6) i",
    // Reservations of the day that did not come, with their deposits, and restaurant
    // reservations likewise; extra items of the stays: a daily one on every fourth stay, a
    // service charge of 10 % on every eighth.
    "insert into FeeCode (FeesNO, feetypeid) values ('B004', 'B'), ('D002', 'D'), ('Z004', 'Z')",
    "insert into OtherFeeName (XMIDS, FeesNO) values (1, 'Z004'), (3, 'D002')",
    "insert into Sorder (SAccount, State, arvDate, offDate, RZTypeID, TPrice, Roomtypeid, "
    "ISYS, ISDestine, ARAccount) "
    "select 'S' || (9000000 + k), case when k % 3 = 0 then 'F' else 'X' end, "
    "timestamp '2024-04-30 18:00', timestamp '2024-05-02 12:00', 1, 300, 'KS', 0, 1, "
    "case when k % 2 = 0 then 'A' || (k % 20 + 1) end from generate_series(1, $1::int / 50) k",
    "insert into Corder (CAccount, State, ISYS) "
    "select 'C' || (99000000 + k), 'X', 0 from generate_series(1, $1::int / 100) k",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime) "
    "select SAccount, 'A001', -300, '1', '张三', timestamp '2024-04-29 10:00' from Sorder "
    "where State in ('X', 'F') union all "
    "select CAccount, 'A001', -100, '1', '李四', timestamp '2024-04-29 10:00' from Corder "
    "where State = 'X'",
    "insert into SKFeeName (SAccount, XMIDS, XMAmount, IsDay) "
    "select SAccount, 3, 20, 1 from Sorder where State = 'I' and substr(SAccount, 2)::int % 4 = 0 "
    "union all select SAccount, 1, 10, 1 from Sorder "
    "where State = 'I' and substr(SAccount, 2)::int % 8 = 0",
    // Groups in the house, one for each fifty rooms, their members (every tenth stay) and the
    // rooms they reserved.
    "insert into Gorder (GAccount, State, GName, ISYS, arvDate, offDate) "
    "select 'G' || k, 'I', '旅行团' || k, 1, timestamp '2024-04-28 14:00', "
    "timestamp '2024-05-03 12:00' from generate_series(1, greatest($1::int / 50, 1)) k",
    "update Sorder set GAccount = 'G' || (substr(SAccount, 2)::int % greatest($1::int / 50, 1) "
    "+ 1) where State = 'I' and substr(SAccount, 2)::int % 10 = 2",
    "insert into GResRoom (GAccount, roomtype, DroomNum) "
    "select g.GAccount, t.type, t.rooms from Gorder g, (values ('KS', 2), ('TS', 1)) "
    "t(type, rooms) where g.State = 'I'",
    // Members of the groups in the house that were due yesterday and never came.
    "insert into Sorder (SAccount, State, arvDate, offDate, RZTypeID, TPrice, Roomtypeid, ISYS, "
    "ISDestine, GAccount, GResRoomID) "
    "select 'S' || (9200000 + k), case when k % 2 = 0 then 'R' else 'C' end, "
    "timestamp '2024-04-30 14:00', timestamp '2024-05-03 12:00', 1, 260, 'TS', 0, 1, "
    "r.GAccount, r.AutoID from generate_series(1, greatest($1::int / 100, 1)) k "
    "join GResRoom r on r.GAccount = 'G' || (k % greatest($1::int / 50, 1) + 1) "
    "and r.roomtype = 'TS'",
    // Group reservations of the day, one for each two hundred rooms, that did not come or were
    // cancelled: three member reservations each, their rooms reserved and charted, a deposit.
    "insert into Gorder (GAccount, State, GName, ISYS, ISDestine, arvDate, offDate, roomNum, "
    "ARAccount) select 'G' || (100000 + k), case when k % 3 = 0 then 'F' else 'X' end, "
    "'预订团' || k, 0, 1, timestamp '2024-04-30 14:00', timestamp '2024-05-02 12:00', 3, "
    "case when k % 2 = 0 then 'A' || (k % 20 + 1) end "
    "from generate_series(1, greatest($1::int / 200, 1)) k",
    "insert into GResRoom (GAccount, roomtype, DroomNum) "
    "select GAccount, 'KS', 3 from Gorder where State in ('X', 'F')",
    "insert into Sorder (SAccount, State, arvDate, offDate, RZTypeID, TPrice, Roomtypeid, ISYS, "
    "ISDestine, GAccount, GResRoomID) "
    "select 'S' || (9300000 + k * 10 + m), g.State, g.arvDate, g.offDate, 1, 300, 'KS', 0, 1, "
    "g.GAccount, r.AutoID from generate_series(1, greatest($1::int / 200, 1)) k "
    "join Gorder g on g.GAccount = 'G' || (100000 + k) join GResRoom r on r.GAccount = "
    "g.GAccount, generate_series(1, 3) m",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime) "
    "select GAccount, 'A001', -1000, '1', '张三', timestamp '2024-04-28 10:00' from Gorder "
    "where State in ('X', 'F')",
    // Reservations of the coming week in the vacant rooms, a seventh of them due today; half
    // of the day's arrivals came from a reservation. Every order in the house charted on an
    // earlier day has its block on the room chart, so has every reservation; the stays that
    // came on the day and the day's departures wait for the audit's chart sync.
    "insert into Sorder (SAccount, State, RoomNO, arvDate, offDate, RZTypeID, TPrice, "
    "Roomtypeid, ISYS, ISDestine, AllClientName) "
    "select 'S' || (9500000 + k), case when k % 4 = 0 then 'C' else 'R' end, "
    "lpad((k * 5)::text, 5, '0'), timestamp '2024-05-01 14:00' + (k % 7) * interval '1 day', "
    "timestamp '2024-05-03 12:00' + (k % 7) * interval '1 day', 1, 300, "
    "(array['KS','TS','SU'])[k * 5 % 3 + 1], 0, 1, '预订客' || k || ' ' "
    "from generate_series(1, $1::int / 10) k",
    "update Sorder set ISDestine = 1 where State = 'I' and ISYS = 0 "
    "and substr(SAccount, 2)::int % 2 = 0",
    "insert into RoomChart (RoomNo, RoomType, Type, Account, GXAccount, SDate, EDate) "
    "select RoomNO, Roomtypeid, case when State = 'I' then 'I' else 'R' end, SAccount, "
    "case when State in ('X', 'F') then GAccount end, arvDate::date, offDate::date from Sorder "
    "where (State = 'I' and arvDate < timestamp '2024-04-30') or State in ('R', 'C') "
    "or (State in ('X', 'F') and GAccount is not null)",
    // The groups' own postings of the day, and commission agreements: 30 a night per group in
    // the house, 50 on every seventh other stay.
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime) "
    "select GAccount, 'B004', 100, null, '张三', timestamp '2024-04-30 10:00' from Gorder "
    "where State = 'I'",
    "update Sorder set commisioninfo = '50元' where State in ('I', 'O') "
    "and substr(SAccount, 2)::int % 7 = 3 and GAccount is null",
    "insert into commision (SGAccount, ARAccount, ISDR, DayAmount, State) "
    "select GAccount, 'A1', 1, 30, 'I' from Gorder where State = 'I' union all "
    "select SAccount, 'A2', 0, 50, 'I' from Sorder where commisioninfo = '50元'",
    // Partial settlements of the day: every twelfth stay in the house settled its calls and
    // restaurant bills of the day out of its deposit.
    "update Cashier c set ISCheckOut = 1 from Sorder s where s.SAccount = c.Account "
    "and s.State = 'I' and substr(s.SAccount, 2)::int % 12 = 2 and c.ysdate is null "
    "and c.FeesNO in ('C001', 'E001')",
    "insert into ZhangYeSK (SAccount, FIDS, SZAmount) "
    "select c.Account, c.AutoID, 100 from Cashier c join Sorder s on s.SAccount = c.Account "
    "where s.State = 'I' and substr(s.SAccount, 2)::int % 12 = 2 and c.FeesNO = 'A001'",
    "insert into LocalUser (LoginUser, UserIP, UserPort) "
    "select 'user' || i, '127.0.0.1', (40000 + i)::text from generate_series(1, 5) i",
    // The day's settlements: the company accounts by type, a card payment with its card
    // details on every departure, what the companies pulled from their guests, the
    // departures' commissions, and the cashiers' departments.
    "insert into ARType (ARTypeID) values ('T1'), ('T2') on conflict do nothing",
    "update AROrder set ACtype = case when substr(ARAccount, 2)::int % 2 = 0 then 'T1' "
    "else 'T2' end",
    "insert into VCardType (VCardTypeID, ISWK, bankhk) values (1, 1, 3), (2, 0, 2), (6, 0, 1) "
    "on conflict do nothing",
    "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime) "
    "select SAccount, 'A002', -50, case when RoomNO::int % 2 = 0 then '2' else '3' end, RoomNO, "
    "'张三', timestamp '2024-04-30 11:00' from Sorder where State = 'O'",
    "insert into VCardSK (AutoID, Account, VCardTypeID, ISYSQ) "
    "select AutoID, Account, case when payType = '3' then 1 when RoomNO::int % 4 = 0 then 6 "
    "else 2 end, 0 from Cashier where FeesNO = 'A002' and payType in ('2', '3') "
    "and ysdate is null",
    "insert into Cashier (Account, FeesNO, amount, operator, TAccount, starttime) "
    "select ARAccount, 'W099', 30, '张三', SAccount, timestamp '2024-04-30 11:00' from Sorder "
    "where State = 'O' and ARAccount is not null",
    "insert into commision (SGAccount, ARAccount, YJAmount, State) "
    "select SAccount, ARAccount, 20, 'I' from Sorder where State = 'O'",
    "insert into department (depID, deptName) values ('FO', '前台'), ('RE', '餐厅') "
    "on conflict do nothing",
    "insert into operator (operator, depID) values ('张三', 'FO'), ('李四', 'RE'), "
    "('admin', 'FO') on conflict do nothing",
    // Breakfasts, sources and salesmen of the stays; breakfasts sold on the day.
    "insert into origin (origin, origineDesc) select 'O' || k, '来源' || k "
    "from generate_series(1, 5) k",
    "insert into ywuser (ywuserID, OPName, ISYX) select 'U' || k, '销售' || k, 1 "
    "from generate_series(1, 5) k",
    "update Sorder set ZCNum = substr(SAccount, 2)::int % 3, "
    "origin = nullif('O' || substr(SAccount, 2)::int % 6, 'O0'), "
    "ywuserID = 'U' || substr(SAccount, 2)::int % 5 + 1 where State in ('I', 'O')",
    "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime, "
    "NowAddZCNum) select SAccount, 'B025', 25, '1', RoomNO, '张三', "
    "timestamp '2024-04-30 08:00', 1 from Sorder where State = 'I' "
    "and substr(SAccount, 2)::int % 7 = 0",
    // Entertainment orders of the month, closed ones staying closed, with a charge, an extra
    // and the payment each; stored-value cards with their movements and yesterday's day bill;
    // company payments, most of them audited; yesterday's balance sheet.
    "insert into MainFun (MainFunID, MainFunName) values ('FA', '保龄球'), ('FB', '桑拿'), "
    "('FC', '棋牌')",
    "insert into FeeCode (FeesNO, feetypeid) values ('FA01', 'F'), ('FB00', 'F'), "
    "('FB01', 'F'), ('FC00', 'F'), ('FC01', 'F'), ('A003', 'A'), ('A004', 'A'), ('A005', 'A') "
    "on conflict do nothing",
    "insert into Forder (FAccount, MainFunID, State, deskNo, STime, OTime) "
    "select 'F' || k, (array['FA','FB','FC'])[k % 3 + 1], case when k % 10 = 0 then 'I' else 'O' "
    "end, 'K' || k % 40, date '2024-03-31' + k % 31 + time '19:00', "
    "date '2024-03-31' + k % 31 + time '22:00' from generate_series(1, $1::int) k",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime, ysdate, ISYeSen) "
    "select f.FAccount, case i when 3 then 'A002' else f.MainFunID || '0' || (i - 1) end, "
    "case i when 1 then 120 when 2 then 30 else -150 end, (k % 5 + 1)::text, '王五', f.STime, "
    "case when k % 31 < 30 then f.STime::date end, case when k % 31 < 30 then 1 else 0 end "
    "from generate_series(1, $1::int) k join Forder f on f.FAccount = 'F' || k, "
    "generate_series(1, 3) i",
    "insert into Card (CardID, labelID, ISYX) "
    "select 'V' || k, 'L' || k, case when k % 20 = 0 then 0 else 1 end "
    "from generate_series(1, $1::int) k",
    "insert into CardXFItem (CardID, ISXF, Amount, SJAmount, ysdate) "
    "select 'V' || k, d % 2, 50 + d, case when d % 2 = 0 then 45 + d end, "
    "case when d < 30 then date '2024-03-31' + d end "
    "from generate_series(1, $1::int) k, generate_series(0, 30) d where (k + d) % 3 = 0",
    "insert into VIPCardDayBill (YSDate, CardID, labelID, XMB1, XMB2, XMB3, XMB4, XMB5, XMB6, "
    "XMB7, XMB8) select date '2024-04-29', CardID, labelID, 0, 0, 0, 500, 0, 0, 0, 450 "
    "from Card where ISYX = 1",
    "insert into ARBalance (ARJAmount, ISYS) "
    "select -100 - k % 50, case when k % 10 = 0 then 0 else 1 end "
    "from generate_series(1, $1::int / 5) k",
    "insert into YSCWSSPHB (YSDate, XMIDS, XMZWM, XMB1, XMB2, XMB3, XMB4, XMType) "
    "select date '2024-03-31' + d, i::text, '', 0, 0, 0, 100, 5 "
    "from generate_series(0, 29) d, unnest(array[101, 111, 112, 120, 201, 240, 250, 290, 301]) i",
};

// The order totals the triggers on Cashier would have kept while the postings came in, and
// what earlier audits wrote on the postings.
const char* const kTotals[] = {
    "update Sorder s set OAmount = t.o, YAmount = t.y, AOAmount = t.o, AYAmount = t.y "
    "from (select coalesce(nullif(desAcc, ''), Account) as account, sum(amount) as o, "
    "sum(amount) filter (where FeesNO not like 'A%') as y from Cashier group by 1) t "
    "where t.account = s.SAccount",
    "update Corder c set OAmount = t.o from (select coalesce(nullif(desAcc, ''), Account) as "
    "account, sum(amount) as o from Cashier group by 1) t where t.account = c.CAccount",
    // Earlier audits counted their days' restaurant bills.
    "update Cashier set ZZAmount = amount where ysdate is not null "
    "and FeesNO in ('Z004', 'B004', 'C002', 'C001')",
    "update Gorder g set OAmount = t.o, YAmount = t.y "
    "from (select Account as account, sum(amount) as o, "
    "sum(amount) filter (where FeesNO not like 'A%') as y from Cashier group by 1) t "
    "where t.account = g.GAccount",
    "update AROrder a set OAmount = t.o, YAmount = 0 from (select desAcc as account, "
    "sum(amount) as o from Cashier where desAcc like 'A%' group by 1) t "
    "where t.account = a.ARAccount",
};

void BuildHotel(platform::Database& db, int rooms) {
  db.Exec("alter table Cashier disable trigger user", {}, 0);
  for (const char* sql : kHotel) {
    std::string text(sql);
    db.Exec(text,
            text.find("$1") == std::string::npos ? platform::DbParams{} : platform::DbParams{rooms},
            0);
  }
  for (const char* sql : kTotals) db.Exec(sql, {}, 0);
  db.Exec("alter table Cashier enable trigger user", {}, 0);
  db.Exec("vacuum analyze", {}, 0);
  // A hotel's month went through many checkpoints; without this one the audit's closing
  // checkpoint would write out the whole fill and be timed as if the night had written it.
  db.Exec("checkpoint", {}, 0);
}

// Processor time of this program so far, user and system.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Min(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The cost of one statement that does nearly nothing, with the audit's own connection: the
// median of a few runs of many.
double SecondsPerStatement(platform::Database& db, int timeoutMs) {
  constexpr int kStatements = 2'000;
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    auto start = Clock::now();
    for (int i = 0; i < kStatements; ++i)
      db.Query("select $1::int as n", {static_cast<long long>(i)}, timeoutMs);
    runs.push_back(SecondsSince(start) / kStatements);
  }
  return Median(runs);
}

// Rows inserted, updated or deleted in the database's tables so far, triggers' rows included,
// as the statistics count them once this session's own counts have reached them.
std::int64_t RowsWritten(platform::Database& db) {
  db.Query("select pg_stat_force_next_flush()");
  return db
      .Query("select coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) from pg_stat_user_tables")
      .Field(0, 0)
      .Int();
}

// The statements the server ran for one database, counted by pg_stat_statements and read over
// a connection of its own, so that the audit's connection sends nothing more for them.
class ServerStatements {
 public:
  explicit ServerStatements(platform::Database& admin) : admin_(admin) {
    try {
      if (admin_
              .Query("select current_setting('shared_preload_libraries') "
                     "like '%pg_stat_statements%'")
              .Field(0, 0)
              .Text() != "t") {
        why_ = "the server was not started with pg_stat_statements in shared_preload_libraries";
        return;
      }
      admin_.Exec("create extension if not exists pg_stat_statements");
      if (admin_.Query("select current_setting('pg_stat_statements.track')").Field(0, 0).Text() !=
          "all")
        why_ = "pg_stat_statements.track is not all";
      else
        admin_.Query("select 1 from pg_stat_statements(false) limit 1");
    } catch (const platform::DbError& e) {
      why_ = e.what();
    }
  }
  // Empty when the statements inside triggers are counted.
  const std::string& WhyNot() const { return why_; }
  void Reset() {
    if (why_.empty()) admin_.Query("select pg_stat_statements_reset()");
  }
  // Statements run inside other statements (the bodies of triggers and functions) in the
  // database since the reset; -1 when they are not counted.
  std::int64_t Nested(const std::string& database) {
    if (!why_.empty()) return -1;
    return admin_
        .Query(
            "select coalesce(sum(calls) filter (where not toplevel), 0) "
            "from pg_stat_statements(false) "
            "where dbid = (select oid from pg_database where datname = $1)",
            {database})
        .Field(0, 0)
        .Int();
  }
  // Statements the server forgot since the reset for want of room: the counts are short then.
  std::int64_t Forgotten() {
    if (!why_.empty()) return 0;
    return admin_.Query("select dealloc from pg_stat_statements_info").Field(0, 0).Int();
  }

 private:
  platform::Database& admin_;
  std::string why_;
};

// A stretch of the audit: one step, or what comes before the first or after the last.
struct Segment {
  QString code;
  QString title;
  double seconds = 0;
  std::int64_t statements = 0;
  std::int64_t roundTrips = 0;
  std::int64_t nested = -1;  // -1: not counted
};

// Marks the audit's steps as they start. A step lasts until the next one starts, so its time
// includes its journal rows and its commit; the last one lasts until the audit hands the
// scheduler back, after the journal's end and the new audit date; what follows is the closing
// checkpoint and vacuum. The server's counts are read at each mark, and the time that takes is
// left out of the audit's.
class TimingHost : public vosk::NightAuditHost {
 public:
  TimingHost(platform::Database& audit, std::function<std::int64_t()> nested,
             std::vector<vosk::AuditStep> steps)
      : audit_(audit), nested_(std::move(nested)), steps_(std::move(steps)) {}

  void StopAuditTimer() override {}
  void SendControl(const vosk::ClientAddress&, const QByteArray&) override {}
  bool StepStarting(const QString& name) override {
    int seq = 0;
    while (next_ < steps_.size() && steps_[next_].name != name) ++next_;
    if (next_ < steps_.size()) seq = static_cast<int>(++next_);
    Mark(Segment{name, vosk::AuditStepTitle(steps_, seq, name)});
    return true;
  }
  void StartScheduler() override {
    Mark(Segment{QStringLiteral("(vacuum)"),
                 QStringLiteral("checkpoint and vacuum of the tables the audit changed")});
  }

  void Begin() {
    Mark(Segment{QStringLiteral("(start)"), QStringLiteral("journal, notice to the clients")});
  }
  void End() { Mark(std::nullopt); }
  double PausedSeconds() const { return paused_; }
  const std::vector<Segment>& Segments() const { return segments_; }

 private:
  void Mark(std::optional<Segment> next) {
    const Clock::time_point at = Clock::now();
    const std::int64_t statements = audit_.StatementCount();
    const std::int64_t roundTrips = audit_.RoundTripCount();
    const std::int64_t nested = nested_();
    if (open_) {
      open_->seconds = std::chrono::duration<double>(at - openedAt_).count();
      open_->statements = statements - statementsAt_;
      open_->roundTrips = roundTrips - roundTripsAt_;
      open_->nested = nested < 0 ? -1 : nested - nestedAt_;
      segments_.push_back(*open_);
    }
    open_ = std::move(next);
    statementsAt_ = statements;
    roundTripsAt_ = roundTrips;
    nestedAt_ = nested;
    openedAt_ = Clock::now();
    paused_ += std::chrono::duration<double>(openedAt_ - at).count();
  }

  platform::Database& audit_;
  std::function<std::int64_t()> nested_;
  std::vector<vosk::AuditStep> steps_;
  std::size_t next_ = 0;
  std::optional<Segment> open_;
  Clock::time_point openedAt_;
  std::int64_t statementsAt_ = 0, roundTripsAt_ = 0, nestedAt_ = 0;
  double paused_ = 0;
  std::vector<Segment> segments_;
};

// A COPY of the given number of rows into a table of the postings' columns without keys or
// triggers, over a connection of its own to the same database: the median time of three. The
// rows are the database's own postings as COPY writes them, repeated as needed.
struct CopyTime {
  double seconds = 0;
  double rowBytes = 0;
};

CopyTime TimeCopy(const std::string& database, std::int64_t rows) {
  CopyTime result;
  if (rows <= 0) return result;
  const char* const keys[] = {"dbname", nullptr};
  const char* const values[] = {database.c_str(), nullptr};
  std::unique_ptr<PGconn, decltype(&PQfinish)> owner(PQconnectdbParams(keys, values, 0), &PQfinish);
  PGconn* conn = owner.get();
  if (PQstatus(conn) != CONNECTION_OK)
    throw std::runtime_error(std::string("copy floor: ") + PQerrorMessage(conn));
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  // The result of the command just sent or finished, which must be of the given kind.
  auto expect = [&](PGresult* result, ExecStatusType want, const char* what) {
    const bool ok = PQresultStatus(result) == want;
    std::string error = ok ? std::string() : PQresultErrorMessage(result);
    PQclear(result);
    if (!ok) throw std::runtime_error(std::string("copy floor: ") + what + ": " + error);
  };
  auto finish = [&](const char* what) {
    expect(PQgetResult(conn), PGRES_COMMAND_OK, what);
    while (PGresult* extra = PQgetResult(conn)) PQclear(extra);
  };
  expect(PQexec(conn, "drop table if exists bench_copy_floor"), PGRES_COMMAND_OK, "drop");
  expect(PQexec(conn, "create table bench_copy_floor (like Cashier)"), PGRES_COMMAND_OK, "create");

  std::vector<std::string> lines;
  expect(PQexec(conn, "copy (select * from Cashier order by AutoID limit 100000) to stdout"),
         PGRES_COPY_OUT, "copy out");
  for (;;) {
    char* line = nullptr;
    int size = PQgetCopyData(conn, &line, 0);
    if (size < 0) break;
    lines.emplace_back(line, static_cast<std::size_t>(size));
    PQfreemem(line);
  }
  finish("copy out");
  if (lines.empty()) throw std::runtime_error("copy floor: no postings to copy");
  std::string data;
  for (std::int64_t i = 0; i < rows; ++i) data += lines[static_cast<std::size_t>(i) % lines.size()];
  result.rowBytes = static_cast<double>(data.size()) / static_cast<double>(rows);

  std::vector<double> times;
  for (int run = 0; run < 3; ++run) {
    expect(PQexec(conn, "truncate bench_copy_floor"), PGRES_COMMAND_OK, "truncate");
    const Clock::time_point start = Clock::now();
    expect(PQexec(conn, "copy bench_copy_floor from stdin"), PGRES_COPY_IN, "copy in");
    constexpr std::size_t kChunk = 1 << 20;
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      const std::size_t size = std::min(kChunk, data.size() - at);
      if (PQputCopyData(conn, data.data() + at, static_cast<int>(size)) != 1)
        throw std::runtime_error(std::string("copy floor: ") + PQerrorMessage(conn));
    }
    if (PQputCopyEnd(conn, nullptr) != 1)
      throw std::runtime_error(std::string("copy floor: ") + PQerrorMessage(conn));
    finish("copy in");
    times.push_back(SecondsSince(start));
  }
  expect(PQexec(conn, "drop table bench_copy_floor"), PGRES_COMMAND_OK, "drop");
  result.seconds = Median(times);
  return result;
}

// What one audit of one hotel gave.
struct Run {
  double fillSeconds = 0;
  double seconds = 0;     // the whole audit, the server's counts read at each step left out
  double cpuSeconds = 0;  // of it in this program
  double perTrip = 0;     // a trivial round trip
  CopyTime copy;
  std::int64_t postings = 0, history = 0;
  std::int64_t statements = 0, roundTrips = 0, nested = -1, rowsWritten = 0, forgotten = 0;
  QStringList failures;
  std::vector<Segment> segments;

  double Floor() const { return static_cast<double>(roundTrips) * perTrip + copy.seconds; }
  std::int64_t AllStatements() const { return statements + std::max<std::int64_t>(nested, 0); }
};

// Names go into statements as identifiers; only plain ones are taken.
bool PlainName(const std::string& name) {
  return !name.empty() && name.size() < 50 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

Run AuditOnce(platform::Database& admin, ServerStatements& server, const std::string& templ,
              const std::string& name, int rooms, bool fillOnly) {
  admin.Exec("drop database if exists " + admin.QuoteIdentifier(name) + " with (force)", {}, 0);
  admin.Exec("create database " + admin.QuoteIdentifier(name) + " template " +
                 admin.QuoteIdentifier(templ),
             {}, 0);
  Run run;
  vosk::ServerDatabase db("dbname=" + name);
  platform::Database& connection = db.Connection();
  connection.Open();
  const Clock::time_point fillStart = Clock::now();
  BuildHotel(connection, rooms);
  run.fillSeconds = SecondsSince(fillStart);
  if (fillOnly) return run;
  run.postings = connection.Query("select count(*) from Cashier").Field(0, 0).Int();
  run.history = connection.Query("select count(*) from HisCashier").Field(0, 0).Int();
  const double perTripBefore = SecondsPerStatement(connection, db.Timeouts().queryMs);
  const std::int64_t rowsBefore = RowsWritten(connection);

  FixedClock clock(platform::DateTime(2024, 5, 1, 4, 5));
  NoWaits noWaits;
  QTemporaryDir dir;
  vosk::ServerLog log(clock, dir.path());
  vosk::DbHelpers helpers(db, log, [] {});
  vosk::JobContext ctx(helpers, log, clock, noWaits);
  vosk::ServerState state;
  TimingHost host(
      connection, [&] { return server.Nested(name); }, vosk::NightAuditSteps(state));
  vosk::NightAudit audit(ctx, state, host);

  server.Reset();
  const std::int64_t statementsBefore = connection.StatementCount();
  const std::int64_t roundTripsBefore = connection.RoundTripCount();
  const double cpuBefore = CpuSeconds();
  const Clock::time_point start = Clock::now();
  host.Begin();
  audit.Run();
  host.End();
  run.seconds = SecondsSince(start) - host.PausedSeconds();
  run.cpuSeconds = CpuSeconds() - cpuBefore;
  // The floor counts round trips: a time-out setting or a BEGIN that travels with a statement
  // costs the server little and waits for nothing.
  run.statements = connection.StatementCount() - statementsBefore;
  run.roundTrips = connection.RoundTripCount() - roundTripsBefore;
  run.nested = server.Nested(name);
  run.forgotten = server.Forgotten();
  run.segments = host.Segments();
  for (const QString& line : log.Lines())
    if (line.contains(QStringLiteral("内部错误代码"))) run.failures << line;

  run.rowsWritten = RowsWritten(connection) - rowsBefore;
  // Measured on both sides of the audit: the machine's load varies.
  run.perTrip = (perTripBefore + SecondsPerStatement(connection, db.Timeouts().queryMs)) / 2;
  run.copy = TimeCopy(name, run.rowsWritten);
  return run;
}

std::string Count(std::int64_t n) {
  return n < 0 ? std::string("n/a") : std::to_string(n);
}
std::string Count(double n) {
  return n < 0 ? std::string("n/a") : std::to_string(std::llround(n));
}

// The figures of one room count over its runs.
struct SizeFigures {
  int rooms = 0;
  std::vector<Run> runs;

  std::vector<double> Of(const std::function<double(const Run&)>& figure) const {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(figure(run));
    return values;
  }
  double MinSeconds() const {
    return Min(Of([](const Run& r) { return r.seconds; }));
  }
  double MedianSeconds() const {
    return Median(Of([](const Run& r) { return r.seconds; }));
  }
  double Statements() const {
    return Median(Of([](const Run& r) { return static_cast<double>(r.statements); }));
  }
  double Nested() const {
    return Median(Of([](const Run& r) { return static_cast<double>(r.nested); }));
  }
  double AllStatements() const {
    return Median(Of([](const Run& r) { return static_cast<double>(r.AllStatements()); }));
  }
  double RoundTrips() const {
    return Median(Of([](const Run& r) { return static_cast<double>(r.roundTrips); }));
  }
  double Rows() const {
    return Median(Of([](const Run& r) { return static_cast<double>(r.rowsWritten); }));
  }
  double MinRatio() const {
    return Min(Of([](const Run& r) { return r.seconds / r.Floor(); }));
  }
  double MedianRatio() const {
    return Median(Of([](const Run& r) { return r.seconds / r.Floor(); }));
  }
  double MedianFloor() const {
    return Median(Of([](const Run& r) { return r.Floor(); }));
  }
};

// The same stretch of the audit in each run: its code and how many stretches of that code came
// before it (one code may name two steps).
struct StepFigures {
  QString code;
  QString title;
  int seq = 0;
  std::vector<double> seconds, statements, roundTrips, nested;
};

std::vector<StepFigures> Steps(const SizeFigures& size) {
  std::vector<StepFigures> steps;
  std::map<std::pair<QString, int>, std::size_t> index;
  for (const Run& run : size.runs) {
    std::map<QString, int> seen;
    for (const Segment& segment : run.segments) {
      std::pair<QString, int> key{segment.code, seen[segment.code]++};
      auto found = index.find(key);
      if (found == index.end()) {
        found = index.emplace(key, steps.size()).first;
        StepFigures step;
        step.code = segment.code;
        step.title = segment.title;
        step.seq = static_cast<int>(steps.size());
        steps.push_back(std::move(step));
      }
      StepFigures& step = steps[found->second];
      step.seconds.push_back(segment.seconds);
      step.statements.push_back(static_cast<double>(segment.statements));
      step.roundTrips.push_back(static_cast<double>(segment.roundTrips));
      step.nested.push_back(static_cast<double>(segment.nested));
    }
  }
  return steps;
}

void PrintRun(int number, const Run& run) {
  std::printf(
      "run %d: fill %.1f s; audit %.2f s (%.2f s in this program), %lld statements in %lld round "
      "trips, %s more in triggers and functions; %lld rows written; floor %.2f s = %lld x %.1f us "
      "+ COPY of %lld rows (%.0f bytes each) %.2f s; %.2f x the floor; %d failed steps logged\n",
      number, run.fillSeconds, run.seconds, run.cpuSeconds, static_cast<long long>(run.statements),
      static_cast<long long>(run.roundTrips), Count(run.nested).c_str(),
      static_cast<long long>(run.rowsWritten), run.Floor(), static_cast<long long>(run.roundTrips),
      run.perTrip * 1e6, static_cast<long long>(run.rowsWritten), run.copy.rowBytes,
      run.copy.seconds, run.seconds / run.Floor(), static_cast<int>(run.failures.size()));
  for (const QString& line : run.failures) std::printf("  %s\n", line.toUtf8().constData());
  if (run.forgotten > 0)
    std::printf(
        "  pg_stat_statements forgot %lld statements for want of room: the counts in "
        "triggers are short (raise pg_stat_statements.max)\n",
        static_cast<long long>(run.forgotten));
}

void PrintSize(const SizeFigures& size) {
  std::printf(
      "%d rooms: audit min %.2f s, median %.2f s; statements sent %s, in triggers and functions "
      "%s, together %s; round trips %s; rows written %s; floor (median) %.2f s; the audit min "
      "%.2f x, median %.2f x the floor\n",
      size.rooms, size.MinSeconds(), size.MedianSeconds(), Count(size.Statements()).c_str(),
      Count(size.Nested()).c_str(), Count(size.AllStatements()).c_str(),
      Count(size.RoundTrips()).c_str(), Count(size.Rows()).c_str(), size.MedianFloor(),
      size.MinRatio(), size.MedianRatio());
  std::vector<StepFigures> steps = Steps(size);
  std::stable_sort(steps.begin(), steps.end(), [](const StepFigures& a, const StepFigures& b) {
    return Median(a.seconds) > Median(b.seconds);
  });
  std::printf(
      "  steps of %d rooms, slowest first (medians of the runs; seq 0 is before the "
      "first step; the last step ends with the new audit date):\n",
      size.rooms);
  std::printf("  %3s  %-10s %9s %9s %6s %10s %11s %11s  %s\n", "seq", "code", "min s", "median s",
              "share", "statements", "in triggers", "round trips", "title");
  const double total = size.MedianSeconds();
  for (const StepFigures& step : steps)
    std::printf("  %3d  %-10s %9.4f %9.4f %5.1f%% %10s %11s %11s  %s\n", step.seq,
                step.code.toUtf8().constData(), Min(step.seconds), Median(step.seconds),
                total > 0 ? 100 * Median(step.seconds) / total : 0.0,
                Count(Median(step.statements)).c_str(), Count(Median(step.nested)).c_str(),
                Count(Median(step.roundTrips)).c_str(), step.title.toUtf8().constData());
  std::fflush(stdout);
}

const SizeFigures* Find(const std::vector<SizeFigures>& sizes, int rooms) {
  for (const SizeFigures& size : sizes)
    if (size.rooms == rooms) return &size;
  return nullptr;
}

// A goal met by the median of the runs, by the best run only, or not at all.
const char* Verdict(double best, double median, const std::function<bool(double)>& met) {
  return met(median) ? "met" : met(best) ? "met by the best run only" : "NOT met";
}

void PrintSummary(const std::vector<SizeFigures>& sizes) {
  std::printf("\n== summary ==\n");
  std::printf("%8s %9s %9s %10s %11s %10s %11s %10s %9s %8s %8s\n", "rooms", "min s", "median s",
              "statements", "in triggers", "together", "round trips", "rows", "floor s", "min x",
              "median x");
  for (const SizeFigures& size : sizes)
    std::printf("%8d %9.2f %9.2f %10s %11s %10s %11s %10s %9.2f %8.2f %8.2f\n", size.rooms,
                size.MinSeconds(), size.MedianSeconds(), Count(size.Statements()).c_str(),
                Count(size.Nested()).c_str(), Count(size.AllStatements()).c_str(),
                Count(size.RoundTrips()).c_str(), Count(size.Rows()).c_str(), size.MedianFloor(),
                size.MinRatio(), size.MedianRatio());

  if (sizes.size() > 1) {
    // Each step's median time at each size, the steps that take longest at the largest first:
    // a step that grows faster than the hotel shows here.
    std::printf("\nsteps by size (median seconds / statements sent / in triggers):\n  %-10s",
                "code");
    for (const SizeFigures& size : sizes) std::printf(" %26d", size.rooms);
    std::printf("  title\n");
    std::vector<std::vector<StepFigures>> bySize;
    for (const SizeFigures& size : sizes) bySize.push_back(Steps(size));
    std::vector<StepFigures> order = bySize.back();
    std::stable_sort(order.begin(), order.end(), [](const StepFigures& a, const StepFigures& b) {
      return Median(a.seconds) > Median(b.seconds);
    });
    for (const StepFigures& step : order) {
      std::printf("  %-10s", step.code.toUtf8().constData());
      for (const std::vector<StepFigures>& steps : bySize) {
        auto same = std::find_if(steps.begin(), steps.end(), [&](const StepFigures& other) {
          return other.seq == step.seq && other.code == step.code;
        });
        if (same == steps.end()) {
          std::printf(" %26s", "-");
          continue;
        }
        std::printf(" %9.4f/%8s/%7s", Median(same->seconds),
                    Count(Median(same->statements)).c_str(), Count(Median(same->nested)).c_str());
      }
      std::printf("  %s\n", step.title.toUtf8().constData());
    }
  }

  std::printf("\n== goals ==\n");
  const SizeFigures* at1000 = Find(sizes, 1000);
  const SizeFigures* at4000 = Find(sizes, 4000);
  const SizeFigures* at10000 = Find(sizes, 10000);
  if (at1000 && at10000) {
    const bool counted = at1000->Nested() >= 0 && at10000->Nested() >= 0;
    const double all = at10000->AllStatements() / at1000->AllStatements();
    const double sent = at10000->Statements() / at1000->Statements();
    std::printf(
        "statements at 10000 rooms / at 1000 rooms: %.2f with those in triggers%s, %.2f "
        "sent alone (goal <= 1.2): %s\n",
        all, counted ? "" : " (not counted)", sent,
        (counted ? all : sent) <= 1.2 ? "met" : "NOT met");
  } else {
    std::printf("statements at 10000 / at 1000 rooms: n/a (needs both sizes)\n");
  }
  if (at1000 && at4000) {
    const double best = at4000->MinSeconds() / at1000->MinSeconds();
    const double median = at4000->MedianSeconds() / at1000->MedianSeconds();
    std::printf("time at 4000 rooms / at 1000 rooms: min %.2f, median %.2f (goal <= 4.4): %s\n",
                best, median, Verdict(best, median, [](double x) { return x <= 4.4; }));
  } else {
    std::printf("time at 4000 / at 1000 rooms: n/a (needs both sizes)\n");
  }
  if (at1000) {
    std::printf(
        "audit of 1000 rooms: min %.2f s, median %.2f s (goal < 1.5 s on an idle "
        "machine): %s\n",
        at1000->MinSeconds(), at1000->MedianSeconds(),
        Verdict(at1000->MinSeconds(), at1000->MedianSeconds(), [](double s) { return s < 1.5; }));
    std::printf(
        "audit of 1000 rooms against its floor: min %.2f x, median %.2f x (goal <= 2 x): "
        "%s\n",
        at1000->MinRatio(), at1000->MedianRatio(),
        Verdict(at1000->MinRatio(), at1000->MedianRatio(), [](double x) { return x <= 2; }));
  } else {
    std::printf("audit of 1000 rooms: n/a (needs that size)\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 3;
  bool fillOnly = false;
  std::string templ;
  std::vector<int> sizes;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fill-only") {
      fillOnly = true;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      usage = usage || runs < 1;
    } else if (templ.empty()) {
      templ = arg;
    } else {
      sizes.push_back(std::atoi(arg.c_str()));
      usage = usage || sizes.back() < 10 || sizes.back() > 90'000;
    }
  }
  if (sizes.empty()) sizes.push_back(1000);
  if (usage || !PlainName(templ)) {
    std::fprintf(stderr,
                 "usage: night_audit_bench [--runs N] [--fill-only] <template database> "
                 "[rooms, 10 to 90000 ...]\n"
                 "  the template's name: lower-case letters, digits and _\n");
    return 2;
  }
  const std::string name = templ + "_run";
  try {
    platform::Database admin("dbname=postgres");
    admin.Open();
    if (fillOnly) {
      ServerStatements none(admin);
      AuditOnce(admin, none, templ, name, sizes.front(), true);
      std::printf("filled %s with a hotel of %d rooms\n", name.c_str(), sizes.front());
      return 0;
    }
    ServerStatements server(admin);
    if (!server.WhyNot().empty())
      std::printf("statements in triggers not counted: %s\n", server.WhyNot().c_str());
    std::vector<SizeFigures> figures;
    for (int rooms : sizes) {
      std::printf("\n== %d rooms, %d run%s, each on a fresh database ==\n", rooms, runs,
                  runs == 1 ? "" : "s");
      SizeFigures size{rooms, {}};
      for (int run = 1; run <= runs; ++run) {
        size.runs.push_back(AuditOnce(admin, server, templ, name, rooms, false));
        PrintRun(run, size.runs.back());
        std::fflush(stdout);
      }
      PrintSize(size);
      figures.push_back(std::move(size));
    }
    admin.Exec("drop database if exists " + admin.QuoteIdentifier(name) + " with (force)", {}, 0);
    PrintSummary(figures);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
