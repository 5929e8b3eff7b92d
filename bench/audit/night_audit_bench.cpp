// One night audit of a large hotel, timed with the specified waits switched off.
//
//   night_audit_bench <database> [rooms] [--fill-only]
//
// The database must be a fresh copy of the hotel schema (bench/audit/run makes one). The
// program fills it with a hotel of the given number of rooms (1,000 unless told) after a month
// of business, runs the audit of the last day of that month at 04:05 and prints how long it
// took, how many statements it sent in how many round trips, and the floor: that many round
// trips at the cost of a trivial parameterised statement over the same connection. With
// --fill-only it stops before the audit and leaves the hotel for a look at its query plans.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "DbHelpers.h"
#include "JobContext.h"
#include "NightAudit.h"

namespace {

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

class Host : public vosk::NightAuditHost {
 public:
  void StopAuditTimer() override {}
  void StartScheduler() override {}
  void SendControl(const vosk::ClientAddress&, const QByteArray&) override {}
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
    // Groups in the house, their members (every tenth stay), the groups' own postings of the
    // day, and commission agreements: 30 a night per group, 50 on every seventh other stay.
    "insert into Gorder (GAccount, State, GName, ISYS) "
    "select 'G' || k, 'I', '旅行团' || k, 1 from generate_series(1, 20) k",
    "update Sorder set GAccount = 'G' || (substr(SAccount, 2)::int % 20 + 1) "
    "where State = 'I' and substr(SAccount, 2)::int % 10 = 2",
    "insert into Cashier (Account, FeesNO, amount, payType, operator, starttime) "
    "select GAccount, 'B004', 100, null, '张三', timestamp '2024-04-30 10:00' from Gorder",
    "update Sorder set commisioninfo = '50元' where State in ('I', 'O') "
    "and substr(SAccount, 2)::int % 7 = 3 and GAccount is null",
    "insert into commision (SGAccount, ARAccount, ISDR, DayAmount, State) "
    "select GAccount, 'A1', 1, 30, 'I' from Gorder union all "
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
}

// Processor time of this program so far, user and system.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The cost of one statement that does nearly nothing, with the audit's own connection: the
// median of a few runs of many.
double SecondsPerStatement(platform::Database& db, int timeoutMs) {
  constexpr int kStatements = 2'000;
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStatements; ++i)
      db.Query("select $1::int as n", {static_cast<long long>(i)}, timeoutMs);
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                   kStatements);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rooms = argc >= 3 ? std::atoi(argv[2]) : 1000;
  bool fillOnly = argc >= 4 && std::string(argv[3]) == "--fill-only";
  if (argc < 2 || rooms < 10) {
    std::fprintf(stderr,
                 "usage: night_audit_bench <database> [rooms, at least 10] [--fill-only]\n");
    return 2;
  }
  try {
    vosk::ServerDatabase db(std::string("dbname=") + argv[1]);
    platform::Database& connection = db.Connection();
    connection.Open();
    BuildHotel(connection, rooms);
    if (fillOnly) return 0;
    long long rows = connection.Query("select count(*) from Cashier").Field(0, 0).Int();
    long long history = connection.Query("select count(*) from HisCashier").Field(0, 0).Int();
    double perStatementBefore = SecondsPerStatement(connection, db.Timeouts().queryMs);

    FixedClock clock(platform::DateTime(2024, 5, 1, 4, 5));
    NoWaits noWaits;
    QTemporaryDir dir;
    vosk::ServerLog log(clock, dir.path());
    vosk::DbHelpers helpers(db, log, [] {});
    vosk::JobContext ctx(helpers, log, clock, noWaits);
    vosk::ServerState state;
    Host host;
    vosk::NightAudit audit(ctx, state, host);

    std::int64_t statementsBefore = connection.StatementCount();
    std::int64_t roundTripsBefore = connection.RoundTripCount();
    double cpuBefore = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    audit.Run();
    double cpu = CpuSeconds() - cpuBefore;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The floor counts round trips: a time-out setting or a BEGIN that travels with a
    // statement costs the server little and waits for nothing.
    std::int64_t statements = connection.StatementCount() - statementsBefore;
    std::int64_t roundTrips = connection.RoundTripCount() - roundTripsBefore;
    // Measured on both sides of the audit: the machine's load varies.
    double perStatement =
        (perStatementBefore + SecondsPerStatement(connection, db.Timeouts().queryMs)) / 2;
    double floor = static_cast<double>(roundTrips) * perStatement;

    int failures = 0;
    for (const QString& line : log.Lines())
      failures += line.contains(QStringLiteral("内部错误代码")) ? 1 : 0;
    // Counted by statements, each as dear as a round trip, the floor is higher still.
    double statementFloor = static_cast<double>(statements) * perStatement;
    std::printf(
        "night audit of %d rooms (%lld postings, %lld in history): %.2f s, %lld statements in "
        "%lld round trips (%.2f s of it in this program); floor %.2f s (%.1f us a round trip), "
        "%.2f x the floor (%.2f x the floor of its statements); %d failed steps logged\n",
        rooms, rows, history, seconds, static_cast<long long>(statements),
        static_cast<long long>(roundTrips), cpu, floor, perStatement * 1e6, seconds / floor,
        seconds / statementFloor, failures);
    for (const QString& line : log.Lines())
      if (line.contains(QStringLiteral("内部错误代码")))
        std::printf("  %s\n", line.toUtf8().constData());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
