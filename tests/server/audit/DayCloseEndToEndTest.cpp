#include <map>
#include <random>

#include "NightAuditRun.h"
#include "SeedScript.h"

using namespace vosk;

namespace {

class DayCloseEndToEndTest : public testing_support::NightAuditRunTest {
 protected:
  std::string Cashier(const std::string& table) {
    return Text(
        "select string_agg(concat_ws(':', AutoID, Account, FeesNO, to_char(amount, 'FM99990.00'), "
        "desAcc, ysdate, ISYeSen), ' ' order by AutoID) from " +
        table);
  }
  // Per account: the sum of its postings, each counted once whether live, in history or both.
  // The audit's own postings (forfeits, extra items, service charges) are counted apart, by
  // account and fee code, when `own` is true.
  std::map<std::string, long long> Balances(bool own = false) {
    platform::ResultSet rows = tdb.Admin().Query(
        std::string(
            "select coalesce(Account, '-') || case when $1 then ':' || FeesNO else '' "
            "end as account, (sum(amount) * 100)::bigint as cents from ("
            "  select Account, FeesNO, amount from Cashier union all"
            "  select h.Account, h.FeesNO, h.amount from HisCashier h"
            "  where not exists (select 1 from Cashier c where c.AutoID = h.AutoID)) t "
            "where coalesce(FeesNO in ('Z001', 'Z002', 'Z004', 'D090', 'D091'), false) = $1 "
            "group by 1"),
        {own ? "true" : "false"});
    std::map<std::string, long long> balances;
    for (int i = 0; i < rows.RowCount(); ++i)
      balances[rows.Field(i, "account").Text()] = rows.Field(i, "cents").Int();
    return balances;
  }
  std::string Orders() {
    return Text(
        "select coalesce(string_agg(a, ' ' order by a), '') from ("
        "  select SAccount as a from Sorder union select GAccount from Gorder union"
        "  select SAccount from HisSorder union select GAccount from HisGOrder union"
        "  select SAccount from YDSorder union select GAccount from YDGorder) t");
  }
};

// Two nights of a small hotel: S1 stays on (with a duplicated running row), S2 arrives before
// the first night and leaves the next day, S3's running charge is transferred to the group G1,
// which leaves on the second day, S4 stays by the month and falls due on 31 January, S5
// arrives on the second day. The audit posts the full-day charge itself.
TEST_F(DayCloseEndToEndTest, TwoNightsCloseTwoDays) {
  Seed(
      "insert into sysinfo (sysname, sysdes) values "
      "('YSDate', '2024-01-30'), ('WMAddRoomFei', '0')");
  Seed("insert into roomtype (Roomtypeid, roomtype) values ('KS', '大床房'), ('TS', '双床房')");
  Seed(
      "insert into room (RoomNO, Roomtypeid, RoomState) values ('101', 'KS', 'oc'), "
      "('102', 'KS', 'oc'), ('103', 'TS', 'oc'), ('104', 'TS', 'oc'), ('105', 'KS', 'vc')");
  Seed(
      "insert into HotelYSShow (HYR_Code, HYR_BH, HYR_DW, HYR_Express) values "
      "('YL_A', 1, '元', null), ('YL_B', 2, '元', null), ('HotelFei', 3, '元', '[1]+[2]')");
  Seed(
      "insert into Gorder (GAccount, State, GName, arvDate, offDate, DJRoomNOList) values "
      "('G1', 'I', '旅行团', '2024-01-29', '2024-01-31', '103 ')");
  Seed("insert into ARRoomPrice (ARAccount, Roomtypeid, BRoomPrice) values ('G1', 'TS', 240)");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice, arvDate, offDate, GAccount, "
      "AllClientName, LBFeeTime) values "
      "('S1', 'I', '101', 1, 300, '2024-01-29 14:00', '2024-02-02 12:00', null, '王五 ', null), "
      "('S2', 'I', '102', 1, 280, '2024-01-29 14:00', '2024-01-31 12:00', null, '张三 ', null), "
      "('S3', 'I', '103', 1, 260, '2024-01-29 16:00', '2024-01-31 12:00', 'G1', '李四 ', null), "
      "('S4', 'I', '104', 6, 6000, '2023-12-31 10:00', '2024-06-30 12:00', null, '赵六 ',"
      " '2024-01-31')");
  Seed(
      "insert into Cashier (Account, FeesNO, amount, desAcc) values "
      "('S1', 'B002', 300, null), ('S1', 'B002', 300, null), ('S1', 'A01', -500, null), "  // 1 2 3
      "('S2', 'B004', 50, null), ('S2', 'C001', 20, 'A1'), ('S3', 'B002', 260, 'G1'), "    // 4 5 6
      "('F1', 'FA01', 88, null), ('F1', 'FB01', 12.5, null)");                             // 7 8
  Seed(
      "insert into ChangeRoom (SAccount, opTime, RoomNoOld, RoomNoNew) values "
      "('S2', '2024-01-29 20:00', '106', '102')");
  Seed("insert into clientHis (SAccount, clientID) values ('S2', 9), ('S2', 7)");
  Seed("insert into client (clientID, CLName) values (7, '张三')");
  Seed("insert into checkresult (waiterID, result) values ('W2', '干净')");
  Seed("insert into PhoneItem (FJH, HZSJ, PhoneNO) values ('101', '2024-01-30 20:00', '8001')");

  RunNight(platform::DateTime(2024, 1, 31, 4, 10));

  // Full-day charge: S1 already held its price, S2 had no running row (9), S3's group was in
  // the house; S4 fell due (10), next on the day before the last day of February. The roll
  // dropped S1's duplicate (2) and made the day's rows 11 to 13.
  EXPECT_EQ(
      Cashier("Cashier"),
      "1:S1:B002:0.00:2024-01-30:1 3:S1:A01:-500.00:2024-01-30:1 4:S2:B004:50.00:2024-01-30:1 "
      "5:S2:C001:20.00:A1:2024-01-30:1 6:S3:B002:0.00:G1:2024-01-30:1 7:F1:FA01:88.00:2024-01-30:1 "
      "8:F1:FB01:12.50:2024-01-30:1 9:S2:B003:280.00:2024-01-30:1 10:S4:B002:0.00:2024-01-30:1 "
      "11:S1:B001:300.00:2024-01-30:1 12:S3:B001:260.00:G1:2024-01-30:1 "
      "13:S4:B001:6000.00:2024-01-30:1");
  // Copied while still open, then stamped.
  EXPECT_EQ(
      Cashier("HisCashier"),
      "1:S1:B002:0.00:2024-01-30:0 2:S1:B002:300.00:2024-01-30:0 3:S1:A01:-500.00:2024-01-30:0 "
      "4:S2:B004:50.00:2024-01-30:0 "
      "5:S2:C001:20.00:A1:2024-01-30:0 6:S3:B002:0.00:G1:2024-01-30:0 7:F1:FA01:88.00:2024-01-30:0 "
      "8:F1:FB01:12.50:2024-01-30:0 9:S2:B003:280.00:2024-01-30:0 10:S4:B002:0.00:2024-01-30:0 "
      "11:S1:B001:300.00:2024-01-30:0 12:S3:B001:260.00:G1:2024-01-30:0 "
      "13:S4:B001:6000.00:2024-01-30:0");
  EXPECT_EQ(
      Text("select string_agg(concat_ws(':', AutoID, disReason, FFDate, RoomNO, ZZAmount), "
           "' ' order by AutoID) from Cashier where AutoID in (4, 5, 9, 10, 11)"),
      "4:50.0000 5:20.0000 9:102:0.0000 10:104:0.0000 11:2024-01-30日房费:2024-01-30:101:0.0000");
  EXPECT_EQ(Text("select starttime from Cashier where AutoID = 9"), "2024-01-31 00:00:00");
  EXPECT_EQ(Text("select CashierID from Cashier where AutoID = 10"), "2");
  EXPECT_EQ(Text("select LBFeeTime from Sorder where SAccount = 'S4'"), "2024-02-28");
  EXPECT_EQ(Text("select string_agg(SAccount || ISYS, ' ' order by SAccount) from Sorder"),
            "S11 S21 S31 S41");
  EXPECT_EQ(Text("select ISYS from Gorder"), "1");
  EXPECT_EQ(Text("select THDate from PhoneItem"), "2024-01-30");
  EXPECT_EQ(Text("select HotelFei from HotelYSReport where ysdate = '2024-01-30'"), "100.5000");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-01-31");

  // The next day: S2 pays and leaves, the group leaves, S5 arrives with half a day posted.
  Seed("insert into Cashier (Account, FeesNO, amount) values ('S2', 'A01', -330)");  // 14
  Seed("update Sorder set State = 'O', offDate = '2024-01-31 11:00' where SAccount = 'S2'");
  Seed("update Gorder set State = 'O', offDate = '2024-01-31 10:00' where GAccount = 'G1'");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice, arvDate, offDate) values "
      "('S5', 'I', '105', 1, 350, '2024-01-31 15:00', '2024-02-03 12:00')");
  Seed(
      "insert into Cashier (Account, FeesNO, amount, RoomNO) values ('S5', 'B002', 175, '105')");  // 15

  RunNight(platform::DateTime(2024, 2, 1, 4, 10));

  // S3's running row still points at the departed group: the whole price goes on S3 (16).
  // S2 leaves with its postings (its payment stays), the group takes the rows transferred to
  // it, and the zero day row of S4 (19) is dropped.
  EXPECT_EQ(
      Cashier("Cashier"),
      "1:S1:B002:0.00:2024-01-30:1 3:S1:A01:-500.00:2024-01-30:1 5:S2:C001:20.00:A1:2024-01-30:1 "
      "7:F1:FA01:88.00:2024-01-30:1 8:F1:FB01:12.50:2024-01-30:1 10:S4:B002:0.00:2024-01-30:1 "
      "11:S1:B001:300.00:2024-01-30:1 13:S4:B001:6000.00:2024-01-30:1 "
      "14:S2:A01:-330.00:2024-01-31:1 15:S5:B002:0.00:2024-01-31:1 16:S3:B003:260.00:2024-01-31:1 "
      "17:S1:B001:300.00:2024-01-31:1 20:S5:B001:350.00:2024-01-31:1");
  EXPECT_EQ(
      Cashier("HisCashier"),
      "1:S1:B002:0.00:2024-01-30:0 2:S1:B002:300.00:2024-01-30:0 3:S1:A01:-500.00:2024-01-30:0 "
      "4:S2:B004:50.00:2024-01-31:1 "
      "5:S2:C001:20.00:A1:2024-01-31:1 6:S3:B002:0.00:G1:2024-01-30:0 7:F1:FA01:88.00:2024-01-30:0 "
      "8:F1:FB01:12.50:2024-01-30:0 9:S2:B003:280.00:2024-01-31:1 10:S4:B002:0.00:2024-01-30:0 "
      "11:S1:B001:300.00:2024-01-30:0 12:S3:B001:260.00:G1:2024-01-30:0 "
      "13:S4:B001:6000.00:2024-01-30:0 14:S2:A01:-330.00:2024-01-31:1 15:S5:B002:0.00:2024-01-31:0 "
      "16:S3:B003:260.00:2024-01-31:0 17:S1:B001:300.00:2024-01-31:0 "
      "18:S3:B001:0.00:G1:2024-01-31:0 19:S4:B001:0.00:2024-01-31:0 "
      "20:S5:B001:350.00:2024-01-31:0");
  EXPECT_EQ(Text("select TAccDesc from Cashier where AutoID = 5"), "张三 [24-01-29--24-01-31]");
  EXPECT_EQ(Text("select string_agg(SAccount || State || ISYS, ' ' order by SAccount) from Sorder"),
            "S1I1 S3I1 S4I1 S5I1");
  EXPECT_EQ(Count("select count(*) from Gorder"), 0);
  EXPECT_EQ(Text("select concat_ws('|', SAccount, State, ChangeRoom, waiterID, result, "
                 "AllClientID, InTime) from HisSorder"),
            "S2|D|2024-01-29 20:00 由106 换入102 |W2|干净|#7#9#|2024-01-31");
  EXPECT_EQ(
      Text("select concat_ws('|', GAccount, State, HisGPrice, RoomNOList, InTime) from HisGOrder"),
      "G1|D|双床房 240.0000 |103 |2024-01-31");
  EXPECT_EQ(
      Text("select string_agg(ysdate || ':' || HotelFei, ' ' order by ysdate) from HotelYSReport "
           "where ysdate < '2024-02-01'"),
      "2024-01-30:100.5000 2024-01-31:0.0000");
  EXPECT_EQ(Text("select LBFeeTime from Sorder where SAccount = 'S4'"), "2024-02-28");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-02-01");
  EXPECT_EQ(CashierTriggerState(), "O");
  EXPECT_EQ(host.stops, 2);
  EXPECT_EQ(host.starts, 2);
  std::string all;
  for (const char* file : {"log202312.txt", "log202401.txt", "log.txt"})
    all += ReadLogFile(dir.filePath(file)).join('\n').toStdString() + "\n";
  EXPECT_EQ(all.find("内部错误代码"), std::string::npos) << all;
}

// A generated hotel: stays in every state, linked rooms, groups with billed members, closed
// restaurant checks, transfers, running rows (some duplicated), old rows, rows already in
// history, and a few history copies that fail. After each night, every account's postings,
// each counted once live or in history, add up as before (a duplicate running row leaves for
// history). No order is lost. The audit's own postings (forfeited deposits, extra items,
// service charges) are each made once and add up to what they should.
TEST_F(DayCloseEndToEndTest, NoPostingIsLostOrDoubled) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    Seed({"delete from AuditJournal", "delete from Cashier", "delete from HisCashier",
          "delete from Sorder", "delete from HisSorder", "delete from Gorder",
          "delete from HisGOrder", "delete from Corder", "delete from HisCOrder",
          "delete from YDSorder", "delete from YDGorder", "delete from SKFeeName",
          "delete from sysinfo", "drop trigger if exists refuse on hissorder",
          "drop trigger if exists refuse on hiscashier",
          "drop function if exists refuse_hissorder()",
          "drop function if exists refuse_hiscashier()"});
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    int autoId = 0;
    auto post = [&](const std::string& account, const std::string& feesNo, long long cents,
                    const std::string& desAcc, const char* ysdate, bool inHistory) {
      ++autoId;
      std::string amount =
          std::to_string(cents / 100) + "." + std::to_string(std::abs(cents % 100) + 100).substr(1);
      if (cents < 0 && cents > -100) amount = "-" + amount;
      std::string values = std::to_string(autoId) + ", '" + account + "', '" + feesNo + "', " +
                           amount + ", " + (desAcc.empty() ? "null" : "'" + desAcc + "'") + ", " +
                           (ysdate ? "'" + std::string(ysdate) + "'" : "null") + ", " +
                           (ysdate ? "1" : "0");
      Seed(
          "insert into Cashier (AutoID, Account, FeesNO, amount, desAcc, ysdate, ISYeSen) values "
          "(" +
          values + ")");
      if (inHistory)
        Seed(
            "insert into HisCashier (AutoID, Account, FeesNO, amount, desAcc, ysdate, ISYeSen) "
            "values (" +
            values + ")");
    };

    std::vector<std::string> stays, departing;
    Seed("insert into Gorder (GAccount, State) values ('G1', 'I'), ('G2', 'O'), ('G3', 'O')");
    const char* states[] = {"I", "I", "I", "I", "K", "O", "O", "O"};
    for (int i = 1; i <= 24; ++i) {
      std::string account = "S" + std::to_string(100 + i);
      std::string state = states[pick(8)];
      std::string billedTo = "null";
      std::string link = "null";
      if (i % 7 == 0)
        billedTo = "'G" + std::to_string(1 + pick(3)) + "'";
      else if (i % 5 == 0)
        link = "'L" + std::to_string(1 + pick(2)) + "'";
      Seed("insert into Sorder (SAccount, State, RoomNO, Account, LAccount) values ('" + account +
           "', '" + state + "', '" + std::to_string(100 + i) + "', " + billedTo + ", " + link +
           ")");
      stays.push_back(account);
      if (state == "O") departing.push_back(account);
    }
    Seed(
        "insert into Sorder (SAccount, State, LAccount) values ('S200', 'D', 'L1'), "
        "('S201', 'D', 'L2')");
    Seed("insert into HisSorder (SAccount, State) values ('S200', 'D'), ('S201', 'D')");
    Seed("insert into Corder (CAccount, State) values ('C1', 'O'), ('C2', 'O'), ('C3', 'X')");
    std::vector<std::string> accounts = stays;
    for (const char* other : {"G1", "G2", "G3", "C1", "C2", "C3", "S200", "S201"})
      accounts.push_back(other);

    const char* fees[] = {"B001", "B004", "C001", "D001", "A01"};
    for (const std::string& account : accounts) {
      std::string state = Text("select coalesce((select State from Sorder where SAccount = '" +
                               account + "'), '')");
      bool staying = state == "I" || state == "K";
      if (account[0] == 'S' && pick(3) > 0) {
        int running = staying && pick(3) == 0 ? 2 + pick(2) : 1;
        for (int r = 0; r < running; ++r) {
          long long cents = 10000 + pick(50000);
          post(account, "B002", cents, pick(5) == 0 ? "G1" : "", nullptr, false);
        }
      }
      for (int p = pick(5); p > 0; --p) {
        std::string fee = fees[pick(5)];
        long long cents = (fee == "A01" ? -1 : 1) * (100 + pick(90000));
        std::string desAcc;
        int d = pick(10);
        if (d == 0)
          desAcc = "A1";
        else if (d == 1)
          desAcc = accounts[static_cast<size_t>(pick(static_cast<int>(accounts.size())))];
        else if (d == 2)
          desAcc = "G" + std::to_string(1 + pick(3));
        if (desAcc == account) desAcc.clear();
        int age = pick(10);
        const char* ysdate = age < 6 ? nullptr : age < 9 ? "2024-04-28" : "2024-01-15";
        post(account, fee, cents, desAcc, ysdate, ysdate != nullptr);
      }
    }
    // Accounts long gone: their outlived rows leave once history has them, and stay otherwise.
    for (int i = 0; i < 6; ++i) {
      std::string account = i % 2 ? "S9" + std::to_string(i) : "X9" + std::to_string(i);
      bool inHistory = pick(2) == 0;
      long long cents = 100 + pick(9000);
      post(account, i == 3 ? "A01" : "B001", cents, "", "2024-01-10", inHistory);
    }
    // Reservations that did not come, with deposits about the forfeit threshold (one with a
    // charge that keeps it unbalanced after the forfeit), and a group.
    Seed(testing_support::Script(
        "insert into Sorder (SAccount, State) values ('S301', 'X'), ('S302', 'X'), "
        "('S303', 'F'), ('S304', 'X'); "
        "insert into Gorder (GAccount, State, roomNum) values ('G4', 'X', 2)"));
    post("S301", "A01", -1000, "", nullptr, false);
    post("S302", "A01", -1001, "", nullptr, false);
    post("S303", "A01", -50000, "", "2024-04-28", true);
    post("S304", "A01", -50000, "", nullptr, false);
    post("S304", "D001", 10000, "", nullptr, false);
    post("G4", "A01", -80000, "", nullptr, false);
    long long checkDeposit =
        -Count("select (coalesce(OAmount, 0) * 100)::bigint from Corder where CAccount = 'C3'");
    std::map<std::string, long long> forfeits = {
        {"S302:Z001", 1001}, {"S303:Z001", 50000}, {"S304:Z001", 40000}, {"G4:Z001", 80000}};
    if (checkDeposit != 0) forfeits["C3:Z002"] = std::abs(checkDeposit);
    // Extra items of some stays in the house: one every night, one once, and a service charge
    // in per cent of the room charges. Only on stays with one running row: an extra one leaves
    // during the night and takes its part of the room charges with it.
    Seed(testing_support::Script(
        "insert into FeeCode (FeesNO, feetypeid) values ('B001', 'B'), ('B002', 'B'), "
        "('B004', 'B'), ('A01', 'A') on conflict do nothing; "
        "insert into OtherFeeName (XMIDS, FeesNO) values (1, 'Z004'), (2, 'D091'), "
        "(3, 'D090') on conflict do nothing"));
    std::map<std::string, long long> daily, once;
    for (const std::string& account : stays) {
      if (pick(3) != 0 || Count("select count(*) from Sorder s where s.SAccount = '" + account +
                                "' and s.State = 'I' and (select count(*) from Cashier c "
                                "where c.Account = s.SAccount and c.FeesNO = 'B002') <= 1") == 0)
        continue;
      daily[account + ":D090"] = 100 + pick(20000);
      once[account + ":D091"] = 100 + pick(20000);
      Seed("insert into SKFeeName (SAccount, XMIDS, XMAmount, IsDay) values ('" + account +
           "', 3, " + std::to_string(daily[account + ":D090"]) + " / 100.0, 1), ('" + account +
           "', 2, " + std::to_string(once[account + ":D091"]) + " / 100.0, 0)" +
           (pick(2) ? ", ('" + account + "', 1, " + std::to_string(5 + pick(15)) + ", 1)" : ""));
    }
    // What the audit's own postings add up to after a night: every forfeit once (or, after a
    // night of disk trouble, not yet), the daily items once a night, the one-time items once,
    // and the service charges the rate of the room charges, however many nights they took.
    auto checkOwnPostings = [&](int nights, bool complete) {
      std::map<std::string, long long> expectedOwn = once;
      for (const auto& [key, cents] : daily) expectedOwn[key] = cents * nights;
      platform::ResultSet service = tdb.Admin().Query(
          "select k.SAccount || ':Z004', (round(k.XMAmount * coalesce((select sum(c.amount) "
          "  from Cashier c join FeeCode f on f.FeesNO = c.FeesNO where c.Account = k.SAccount "
          "  and f.feetypeid = 'B' and c.FeesNO <> 'B004'), 0) / 100, 2) * 100)::bigint "
          "from SKFeeName k where k.XMIDS = 1");
      for (int i = 0; i < service.RowCount(); ++i)
        expectedOwn[service.Field(i, 0).Text()] = service.Field(i, 1).Int();
      std::map<std::string, long long> own = Balances(true);
      for (const auto& [key, cents] : forfeits) {
        if (complete || own.contains(key)) expectedOwn[key] = cents;
      }
      EXPECT_EQ(own, expectedOwn);
    };

    // Disk trouble for one departing stay and for one refreshed posting.
    if (!departing.empty()) {
      std::string unlucky =
          departing[static_cast<size_t>(pick(static_cast<int>(departing.size())))];
      RefuseRows("hissorder", "new.SAccount = '" + unlucky + "'");
    }
    RefuseRows("hiscashier", "new.AutoID % 11 = 3 and new.ysdate = '2024-04-30'");

    // Postings numbered as the client programs number them: the next one follows the last.
    Seed(
        "select setval(pg_get_serial_sequence('cashier', 'autoid'), "
        "(select max(AutoID) from Cashier))");

    std::map<std::string, long long> expected = Balances();
    std::string orders = Orders();
    RunNight(platform::DateTime(2024, 5, 1, 4, 10));
    std::map<std::string, long long> after = Balances();
    for (auto it = expected.begin(); it != expected.end();)
      it = it->second == 0 && !after.contains(it->first) ? expected.erase(it) : std::next(it);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Orders(), orders);
    checkOwnPostings(1, false);

    // The next night, with the disk repaired, the rest follows; nothing moves in the sums.
    Seed("drop trigger refuse on hiscashier");
    if (!departing.empty()) Seed("drop trigger refuse on hissorder");
    RunNight(platform::DateTime(2024, 5, 2, 4, 10));
    EXPECT_EQ(Balances(), after);
    EXPECT_EQ(Orders(), orders);
    checkOwnPostings(2, true);
    EXPECT_EQ(
        Count(
            "select count(*) from Sorder where State in ('O', 'D') and coalesce(LAccount, '') = '' "
            "and coalesce(Account, '') = ''"),
        0);
  }
}

}  // namespace
