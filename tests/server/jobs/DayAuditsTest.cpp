#include "AuditFixture.h"
#include "DayAudits.h"
#include "RoomChargeRoll.h"
#include "SettingValues.h"

using namespace vosk;

namespace {

class DayAuditsTest : public testing_support::AuditTest {
 protected:
  ServerState state;
  DayAudits audits{ctx, state};

  void SetUp() override {
    AuditTest::SetUp();
    clock.Set(platform::DateTime(2024, 5, 1, 12, 0, 30));
    state.bfDate = state.qfDate = platform::DateTime(2024, 4, 30);
  }
  // "amount@desAcc" of a stay's rows of one fee code, in posting order.
  std::string Rows(const std::string& account, const std::string& feesNo) {
    return Text(
        "select coalesce(string_agg(to_char(amount, 'FM999999999999990.0099') || '@' || "
        "coalesce(desAcc, ''), ' ' order by AutoID), '') from Cashier where Account = '" +
        account + "' and FeesNO = '" + feesNo + "'");
  }
  long long LogCount(const QString& text) { return log.Lines().filter(text).size(); }
};

TEST_F(DayAuditsTest, EachAuditIsDueInItsWindowOnceADay) {
  using platform::DateTime;
  struct Case {
    DateTime now;
    DateTime last;  // the last audit's day
    bool noon;
    bool evening;
  } cases[] = {
      {{2024, 5, 1, 12, 0, 30}, {2024, 4, 30}, true, false},
      {{2024, 5, 1, 12, 0, 0}, {2024, 4, 30}, false, false},  // the half-day time itself
      {{2024, 5, 1, 11, 59, 59}, {2024, 4, 30}, false, false},
      {{2024, 5, 1, 17, 59, 59}, {2024, 4, 30}, true, false},
      {{2024, 5, 1, 18, 0, 0}, {2024, 4, 30}, false, false},  // the full-day time itself
      {{2024, 5, 1, 18, 0, 1}, {2024, 4, 30}, false, true},
      {{2024, 5, 1, 23, 59, 59}, {2024, 4, 30}, false, true},
      {{2024, 5, 1, 13, 0, 0}, {2024, 5, 1}, false, false},  // done today
      {{2024, 5, 1, 19, 0, 0}, {2024, 5, 1}, false, false},
      // More than a day back: at any time of day.
      {{2024, 5, 1, 3, 0, 0}, {2024, 4, 29}, true, true},
      {{2024, 5, 1, 3, 0, 0}, {2024, 4, 30}, false, false},
  };
  for (const Case& c : cases) {
    clock.Set(c.now);
    state.bfDate = state.qfDate = c.last;
    EXPECT_EQ(audits.NoonAuditDue(), c.noon) << c.now.ToText() << " after " << c.last.ToText();
    EXPECT_EQ(audits.EveningAuditDue(), c.evening)
        << c.now.ToText() << " after " << c.last.ToText();
  }
}

TEST_F(DayAuditsTest, TheNoonAuditRunsOnceAndCreatesAMissingDateRow) {
  // No BFDate row at all: the audit creates it, so the next tick does not run it again.
  audits.NoonAuditWhenDue();
  EXPECT_EQ(Text("select string_agg(sysdes, ',') from sysinfo where sysname = 'BFDate'"),
            "2024-05-01");
  EXPECT_EQ(state.bfDate, platform::DateTime(2024, 5, 1));
  clock.Set(platform::DateTime(2024, 5, 1, 12, 1, 28));
  audits.NoonAuditWhenDue();
  EXPECT_EQ(LogCount("中午稽审开始"), 1);
  EXPECT_EQ(LogCount("中午稽审完成"), 1);
  EXPECT_TRUE(QFile::exists(log.FilePath()));  // the log was saved

  // The evening audit, likewise, once.
  Seed("insert into sysinfo (sysname, sysdes) values ('QFDate', '2024-04-30')");
  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.EveningAuditWhenDue();
  audits.EveningAuditWhenDue();
  EXPECT_EQ(LogCount("傍晚稽审开始"), 1);
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'QFDate'"), "2024-05-01");
}

TEST_F(DayAuditsTest, AfterAnOutageTheMissedAuditRecordsYesterdayAndTodaysStillRuns) {
  Seed("insert into sysinfo (sysname, sysdes) values ('BFDate', '2024-04-27')");
  state.bfDate = platform::DateTime(2024, 4, 27);
  clock.Set(platform::DateTime(2024, 5, 1, 8, 0));
  audits.NoonAuditWhenDue();
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'BFDate'"), "2024-04-30");
  EXPECT_FALSE(audits.NoonAuditDue());
  clock.Set(platform::DateTime(2024, 5, 1, 12, 0, 30));
  EXPECT_TRUE(audits.NoonAuditDue());
}

TEST_F(DayAuditsTest, ADateThatCannotBeStoredDoesNotRunTheAuditAgain) {
  Seed("insert into sysinfo (sysname, sysdes) values ('QFDate', '2024-04-30')");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice) values "
      "('S1', 'I', '101', 1, 100)");
  RefuseRows("sysinfo", "new.sysname = 'QFDate'");
  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.EveningAuditWhenDue();
  EXPECT_TRUE(log.Lines().join('\n').contains("傍晚稽审出错"));
  clock.Set(platform::DateTime(2024, 5, 1, 18, 1, 40));
  audits.EveningAuditWhenDue();
  EXPECT_EQ(LogCount("傍晚稽审开始"), 1);
  EXPECT_EQ(Rows("S1", "B003"), "100.00@");  // charged once
  // The charge carries its key: the evening audit, the day it records, the stay.
  EXPECT_EQ(Text("select PostedBy || ' ' || PostedFor || ' ' || PostedAcc from Cashier "
                 "where FeesNO = 'B003'"),
            "QF 2024-05-01 S1");
}

TEST_F(DayAuditsTest, HalfAndFullDayChargesFollowTheRunningRow) {
  Seed("insert into Gorder (GAccount, State) values ('G1', 'I'), ('G9', 'O')");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice) values "
      "('S99', 'O', '999', 1, 100)");
  struct Case {
    const char* account;
    int type;  // 0: none
    int audited;
    const char* price;
    const char* running;  // "amount" or "amount@desAcc"; empty: no running row
    const char* noonB002;
    const char* eveningB002;
    const char* eveningB003;
  } cases[] = {
      {"S01", 1, 1, "268", "0", "134.00@", "268.00@", ""},
      {"S02", 1, 1, "333.33", "0", "166.67@", "333.33@", ""},  // half rounded away from zero
      {"S03", 1, 0, "300", "0", "0.00@", "300.00@", ""},       // new today: no half day
      {"S04", 1, 1, "300", "100@G9", "100.00@G9", "100.00@G9", "200.00@"},  // group left
      {"S05", 1, 1, "300", "300@S99", "300.00@S99", "300.00@S99", ""},
      {"S06", 1, 1, "300", "100@G1", "150.00@G1", "300.00@G1", ""},  // group still here
      {"S07", 1, 1, "300", "", "", "", "300.00@"},                   // no running row
      {"S08", 2, 1, "300", "0", "0.00@", "0.00@", ""},               // hourly
      {"S09", 6, 1, "300", "0", "0.00@", "0.00@", ""},               // monthly
      {"S10", 0, 1, "300", "0", "150.00@", "300.00@", ""},
      {"S11", 1, 1, "null", "55", "55.00@", "55.00@", ""},  // no price: nothing wiped
  };
  for (const Case& c : cases) {
    Seed(std::string("insert into Sorder (SAccount, State, RoomNO, RZTypeID, ISYS, TPrice) "
                     "values ('") +
         c.account + "', 'I', 'R" + c.account + "', " + (c.type ? std::to_string(c.type) : "null") +
         ", " + std::to_string(c.audited) + ", " + c.price + ")");
    std::string running = c.running;
    if (running.empty()) continue;
    auto at = running.find('@');
    std::string desAcc = at == std::string::npos ? "null" : "'" + running.substr(at + 1) + "'";
    Seed("insert into Cashier (Account, FeesNO, amount, desAcc, starttime) values ('" +
         std::string(c.account) + "', 'B002', " + running.substr(0, at) + ", " + desAcc +
         ", '2024-05-01 04:10')");
  }
  audits.RunNoonAudit();
  for (const Case& c : cases) {
    EXPECT_EQ(Rows(c.account, "B002"), c.noonB002) << c.account;
    EXPECT_EQ(Rows(c.account, "B003"), "") << c.account;
  }
  EXPECT_EQ(Text("select starttime from Cashier where Account = 'S01'"), "2024-05-01 12:00:30");
  EXPECT_EQ(Text("select starttime from Cashier where Account = 'S04'"), "2024-05-01 04:10:00");

  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.RunEveningAudit();
  for (const Case& c : cases) {
    EXPECT_EQ(Rows(c.account, "B002"), c.eveningB002) << c.account;
    EXPECT_EQ(Rows(c.account, "B003"), c.eveningB003) << c.account;
  }
  EXPECT_EQ(Count("select count(*) from Cashier where FeesNO = 'B003' and starttime = "
                  "'2024-05-01' and operator = 'admin' and ISZDZ = 1"),
            2);
  const QString lines = log.Lines().join('\n');
  EXPECT_TRUE(lines.contains("中午稽审加白日租出错S11房间号:RS11"));
  EXPECT_TRUE(lines.contains("傍晚稽审加全日租出错S11房间号:RS11"));
}

// A server down over noon or over the evening catches the audits up at its next ticks, in
// whatever order they fall due; the night audit then rolls each stay's running charge. A stay
// in the house past the full-day time is charged the full day, never half of it. A stay without
// a running row (SX) is charged an extra full day by each evening audit, for the day it records:
// a catch-up and the same day's own evening audit charge a day each.
TEST_F(DayAuditsTest, TheRolledChargeIsTheFullDayWhateverOrderTheAuditsCatchUpIn) {
  using platform::DateTime;
  struct Stay {
    const char* account;
    int type;
    int audited;  // ISYS: the stay has been through a night audit
    int price;
    int rolled;  // its 'B001' of the day
  } stays[] = {
      {"S1", 1, 1, 300, 300}, {"S3", 3, 1, 240, 240},  // day stays, long stays by the day
      {"S4", 4, 1, 180, 180}, {"S5", 5, 1, 0, 0},      // in PingNum, free
      {"SN", 1, 0, 260, 260},                          // arrived today
      {"S2", 2, 1, 90, 77},   {"S6", 6, 1, 3000, 77},  // hourly and monthly: left alone
  };
  struct Order {
    const char* name;
    const char* lastDays;  // BFDate and QFDate before the day
    std::vector<DateTime> ticks;
    std::vector<const char*> s1AfterEach;  // S1's running charge after each tick
    const char* sxCharges;                 // SX's extra charges: "amount for day"
  } orders[] = {
      {"in their windows",
       "2024-04-30",
       {{2024, 5, 1, 12, 30}, {2024, 5, 1, 19, 0}},
       {"150.00", "300.00"},
       "200.00 for 2024-05-01"},
      {"evening, then noon caught up after midnight",
       "2024-04-30",
       {{2024, 5, 1, 19, 0}, {2024, 5, 2, 0, 1}},
       {"300.00", "300.00"},
       "200.00 for 2024-05-01"},
      {"both caught up in one tick",
       "2024-04-30",
       {{2024, 5, 2, 0, 1}},
       {"300.00"},
       "200.00 for 2024-05-01"},
      {"noon in its window, evening caught up",
       "2024-04-30",
       {{2024, 5, 1, 12, 30}, {2024, 5, 2, 3, 0}},
       {"150.00", "300.00"},
       "200.00 for 2024-05-01"},
      {"a day down: both caught up, the evening in its window, noon caught up again",
       "2024-04-29",
       {{2024, 5, 1, 19, 0}, {2024, 5, 1, 19, 1}, {2024, 5, 2, 0, 1}},
       {"300.00", "300.00", "300.00"},
       "200.00 for 2024-04-30, 200.00 for 2024-05-01"},
  };
  Seed("insert into sysinfo (sysname, sysdes) values ('BFDate', ''), ('QFDate', '')");
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    Seed({"delete from Cashier", "delete from Sorder",
          std::string("update sysinfo set sysdes = '") + order.lastDays +
              "' where sysname in ('BFDate', 'QFDate')"});
    for (const Stay& stay : stays) {
      Seed("insert into Sorder (SAccount, State, RoomNO, RZTypeID, ISYS, TPrice) values ('" +
           std::string(stay.account) + "', 'I', 'R" + stay.account + "', " +
           std::to_string(stay.type) + ", " + std::to_string(stay.audited) + ", " +
           std::to_string(stay.price) + ")");
      Seed("insert into Cashier (Account, FeesNO, amount, RoomNO) values ('" +
           std::string(stay.account) + "', 'B002', " +
           (stay.type == 2 || stay.type == 6 ? "77" : "0") + ", 'R" + stay.account + "')");
    }
    Seed(
        "insert into Sorder (SAccount, State, RoomNO, RZTypeID, ISYS, TPrice) values "
        "('SX', 'I', 'RSX', 1, 1, 200)");
    // A process that runs through the day: the ticks read the dates as the scheduler does.
    ServerState tickState = state;
    DayAudits dayAudits{ctx, tickState};
    for (std::size_t i = 0; i < order.ticks.size(); ++i) {
      clock.Set(order.ticks[i]);
      tickState.bfDate = ReadDateSetting(helpers, settings::kBFDate);
      tickState.qfDate = ReadDateSetting(helpers, settings::kQFDate);
      dayAudits.NoonAuditWhenDue();
      dayAudits.EveningAuditWhenDue();
      EXPECT_EQ(Rows("S1", "B002"), std::string(order.s1AfterEach[i]) + "@")
          << order.ticks[i].ToText();
    }
    EXPECT_EQ(
        Text("select string_agg(to_char(amount, 'FM999999990.00') || ' for ' || PostedFor, "
             "', ' order by PostedFor) from Cashier where Account = 'SX' and FeesNO = 'B003'"),
        order.sxCharges);
    clock.Set(DateTime(2024, 5, 2, 4, 10));
    RollRoomCharges(ctx);
    for (const Stay& stay : stays)
      EXPECT_EQ(Text("select coalesce(string_agg(to_char(amount, 'FM999999990.00'), ' '), '') from "
                     "Cashier where FeesNO = 'B001' and FFDate = '2024-05-01' and Account = '" +
                     std::string(stay.account) + "'"),
                std::to_string(stay.rolled) + ".00")
          << stay.account << " (stay type " << stay.type << ")";
  }
}

TEST_F(DayAuditsTest, AStayWhoseChargeFailsIsLoggedAndTheOthersAreCharged) {
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, ISYS, TPrice) values "
      "('S1', 'I', '101', 1, 1, 100), ('S2', 'I', '102', 1, 1, 200)");
  Seed(
      "insert into Cashier (Account, FeesNO, amount) values ('S1', 'B002', 0), "
      "('S2', 'B002', 0)");
  RefuseRows("cashier", "new.Account = 'S1'");
  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.RunEveningAudit();
  EXPECT_EQ(Rows("S1", "B002"), "0.00@");
  EXPECT_EQ(Rows("S2", "B002"), "200.00@");
  const QString lines = log.Lines().join('\n');
  EXPECT_TRUE(lines.contains("傍晚稽审加全日租出错S1房间号:101"));
  EXPECT_TRUE(lines.contains("傍晚稽审完成"));
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'QFDate'"), "2024-05-01");
}

TEST_F(DayAuditsTest, WithChargesOffTheAuditsStillMoveDeparturesAndRecordTheirDays) {
  Seed("insert into sysinfo (sysname, sysdes) values ('SDAddRoomFei', '1')");
  Seed(
      "insert into Gorder (GAccount, State, offDate) values "
      "('G1', 'I', '2024-05-01 09:00'), ('G2', 'O', '2024-05-01 09:00')");
  struct Case {
    const char* account;
    const char* state;
    const char* offDate;
    const char* afterNoon;
    const char* afterEvening;
  } cases[] = {
      {"S1", "I", "2024-05-01 11:00:00", "2024-05-01 18:00:00", "2024-05-02 12:00:00"},
      {"S2", "I", "2024-05-01 12:00:00", "2024-05-01 18:00:00", "2024-05-02 12:00:00"},
      {"S3", "I", "2024-05-01 12:01:00", "2024-05-01 12:01:00", "2024-05-02 12:00:00"},
      {"S4", "I", "2024-05-01 18:00:01", "2024-05-01 18:00:01", "2024-05-01 18:00:01"},
      {"S5", "I", "2024-04-28 12:00:00", "2024-05-01 18:00:00", "2024-05-02 12:00:00"},
      {"S6", "O", "2024-05-01 11:00:00", "2024-05-01 11:00:00", "2024-05-01 11:00:00"},
  };
  for (const Case& c : cases)
    Seed(std::string("insert into Sorder (SAccount, State, RoomNO, RZTypeID, ISYS, TPrice, "
                     "offDate) values ('") +
         c.account + "', '" + c.state + "', '1', 1, 1, 100, '" + c.offDate + "')");
  Seed("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B002', 0)");
  auto offDate = [&](const std::string& table, const std::string& key, const char* account) {
    return Text("select offDate from " + table + " where " + key + " = '" + account + "'");
  };
  audits.RunNoonAudit();
  for (const Case& c : cases) EXPECT_EQ(offDate("Sorder", "SAccount", c.account), c.afterNoon);
  EXPECT_EQ(offDate("Gorder", "GAccount", "G1"), "2024-05-01 18:00:00");
  EXPECT_EQ(offDate("Gorder", "GAccount", "G2"), "2024-05-01 09:00:00");
  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.RunEveningAudit();
  for (const Case& c : cases)
    EXPECT_EQ(offDate("Sorder", "SAccount", c.account), c.afterEvening) << c.account;
  EXPECT_EQ(offDate("Gorder", "GAccount", "G1"), "2024-05-02 12:00:00");
  EXPECT_EQ(Rows("S1", "B002"), "0.00@");
  EXPECT_EQ(Count("select count(*) from Cashier"), 1);
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'BFDate'"), "2024-05-01");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'QFDate'"), "2024-05-01");
}

TEST_F(DayAuditsTest, TheEveningAuditKeepsRoomBlocksCurrent) {
  Seed(
      "insert into roomhu (HAccount, State, RoomNO, endDate) values "
      "('U1', 'I', '201', '2024-05-01 10:00'), ('U2', 'I', '202', '2024-05-03 10:00'), "
      "('U3', 'O', '203', '2024-04-30 10:00')");
  Seed(
      "insert into roomoo (BAccount, State, RoomNO, ISYWX, endDate) values "
      "('B1', 'I', '301', 0, '2024-04-30 18:00'), ('B2', 'I', '302', 1, '2024-05-01 12:00'), "
      "('B3', 'I', '303', 1, '2024-05-02 12:00'), ('B4', 'O', '304', 0, '2024-04-30 12:00')");
  Seed(
      "insert into RoomChart (RoomNo, Type, Account, SDate, EDate) values "
      "('301', 'X', 'B1', '2024-04-28', '2024-05-01'), ('302', 'X', 'B2', '2024-04-28', "
      "'2024-05-01'), ('303', 'X', 'B3', '2024-04-28', '2024-05-02'), "
      "('304', 'X', 'B4', '2024-04-28', '2024-05-03'), ('203', 'U', 'U3', '2024-04-28', "
      "'2024-05-03'), ('201', 'U', 'U1', '2024-04-28', '2024-05-01'), "
      "('101', 'I', 'S1', '2024-04-28', '2024-04-30'), ('102', 'I', 'S2', '2024-04-28', "
      "'2024-05-02'), ('103', 'R', 'S3', '2024-04-28', '2024-05-01')");
  clock.Set(platform::DateTime(2024, 5, 1, 18, 0, 40));
  audits.RunEveningAudit();
  EXPECT_EQ(Text("select string_agg(HAccount || ':' || endDate, ' ' order by HAccount) "
                 "from roomhu"),
            "U1:2024-05-02 00:00:00 U2:2024-05-03 10:00:00 U3:2024-04-30 10:00:00");
  EXPECT_EQ(Text("select string_agg(BAccount || ':' || endDate, ' ' order by BAccount) "
                 "from roomoo"),
            "B1:2024-05-02 00:00:00 B2:2024-05-01 12:00:00 B3:2024-05-02 12:00:00 "
            "B4:2024-04-30 12:00:00");
  // B2's fixed end has come and B4 and U3 are closed: their blocks are gone; the open ones
  // and the stays' blocks run on into tomorrow; a reservation's block is left as it is.
  EXPECT_EQ(Text("select string_agg(Account || ':' || EDate, ' ' order by Account) "
                 "from RoomChart"),
            "B1:2024-05-02 B3:2024-05-02 S1:2024-05-02 S2:2024-05-02 S3:2024-05-01 "
            "U1:2024-05-02");
}

TEST_F(DayAuditsTest, EarlyMorningStaysBecomeDayStaysAtNoon) {
  Seed("insert into sysinfo (sysname, sysdes) values ('NCRoom', '1')");
  Seed("insert into roomtype (Roomtypeid, price, clocktoprice) values ('BZ', 288, 128)");
  std::string longMemo;
  for (int i = 0; i < 60; ++i) longMemo += "备注";  // 240 bytes in the clients' code page
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, ISYS, ISNCRoom, "
      "TPrice, SYSMemo) values "
      "('S1', 'I', '101', 'BZ', 1, 0, 1, 60, '[凌晨房]到店'), "
      "('S2', 'I', '102', 'BZ', 1, 1, 1, 60, '" +
      longMemo +
      "[凌晨房]'), "
      "('S3', 'I', '103', 'BZ', 2, 0, 1, 60, '[凌晨房]'), "
      "('S4', 'I', '104', 'BZ', 1, 0, 0, 60, '[凌晨房]')");
  Seed(
      "insert into Cashier (Account, FeesNO, amount, RoomNO) values ('S1', 'B002', 60, '101'), "
      "('S2', 'B002', 60, '102'), ('S3', 'B002', 60, '103'), ('S4', 'B002', 60, '104')");
  audits.RunNoonAudit();
  EXPECT_EQ(Text("select string_agg(SAccount || ':' || ISNCRoom || ':' || TPrice::numeric(9,2) "
                 "|| ':' || coalesce(EDRoomPrice::numeric(9,2)::text, '-'), ' ' order by "
                 "SAccount) from Sorder"),
            "S1:0:128.00:288.00 S2:0:128.00:288.00 S3:1:60.00:- S4:0:60.00:-");
  EXPECT_EQ(Text("select SYSMemo from Sorder where SAccount = 'S1'"), "[凌晨房->正常房]到店");
  // 240 bytes of remark, then the 16 of the new mark cut to the 9 that still fit in 249.
  EXPECT_EQ(Text("select SYSMemo from Sorder where SAccount = 'S2'"), longMemo + "[凌晨房->");
  // Only the stay no audit has seen moves its early-morning charge to an extra charge.
  EXPECT_EQ(Text("select string_agg(Account || ':' || amount::numeric(9,2) || ':' || RoomNO || "
                 "':' || disReason || ':' || starttime, ' ') from Cashier where FeesNO = 'B003'"),
            "S1:60.00:101:凌晨房房费:2024-05-01 12:00:00");
  // S2 is audited: its half-day charge follows in the same audit; S1 is not.
  EXPECT_EQ(Rows("S1", "B002"), "0.00@");
  EXPECT_EQ(Rows("S2", "B002"), "64.00@");
}

}  // namespace
