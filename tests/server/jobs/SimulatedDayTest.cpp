#include <gtest/gtest.h>

#include <unistd.h>
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>

#include "FromProgramFolder.h"
#include "ServerWindowFixture.h"

using namespace vosk;

namespace {

// Every draw of a tick, in order, as (n) of "draw n = k".
const std::vector<int> kTickDraws = {3, 10, 10, 20, 3, 5, 10, 10, 10, 20, 80, 80, 10};

// A whole day of scheduler ticks on the demo hotel, from 00:00 to 23:59, with the clients
// changing stays and records during the day. Every wait is the fake sleeper's, so the day
// runs in seconds.
class SimulatedDayTest : public testing_support::ServerWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the tests through scripts/test";
    name_ = "demo_day_" + std::to_string(getpid());
    const std::string command =
        std::string("'") + VOSK_SOURCE_DIR + "/db/load' " + name_ + " --demo";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    demo_.emplace("dbname=" + name_);
    demo_->Open();
    // The demo's day is the day it was loaded (YSDate), which the clock may have left already.
    today_ = *platform::DateTime::Parse(
        demo_->Query("select sysdes from sysinfo where sysname = 'YSDate'").Field(0, 0).Text());
  }
  void TearDown() override {
    demo_.reset();
    platform::Database maintenance("dbname=postgres");
    maintenance.Open();
    maintenance.Exec("drop database if exists " + name_ + " with (force)");
  }
  std::string DemoText(const std::string& sql) { return demo_->Query(sql).Field(0, 0).Text(); }
  // The statement with current_date as the demo's day, whatever day the computer has reached.
  std::string OnDemoDay(std::string sql) const {
    const std::string day = "date '" + today_.DateText() + "'";
    for (std::size_t at = sql.find("current_date"); at != std::string::npos;
         at = sql.find("current_date", at + day.size()))
      sql.replace(at, std::strlen("current_date"), day);
    return sql;
  }
  long long DemoCount(const std::string& sql) { return demo_->Query(sql).Field(0, 0).Int(); }
  platform::DateTime At(int hour, int minute) const {
    return today_.AddMilliseconds((hour * 60LL + minute) * 60'000);
  }
  // The times of the log lines that hold the text.
  std::vector<platform::DateTime> Logged(TMainServerForm& form, const QString& text) {
    std::vector<platform::DateTime> times;
    for (const QString& line : form.Log().Lines())
      if (line.mid(20) == text)
        times.push_back(*platform::DateTime::Parse(line.left(19).toStdString()));
    return times;
  }

  std::string name_;
  std::optional<platform::Database> demo_;
  platform::DateTime today_;
};

TEST_F(SimulatedDayTest, ADayOfTicksRunsEachJobAtItsTime) {
  vosk::ServerEnvironment env = Env();
  env.conninfo = "dbname=" + name_;
  clock.Set(today_);
  TMainServerForm form(env);
  ASSERT_TRUE(form.Started());

  // What the front desk does during the day, none of it drawn on the room chart.
  struct Client {
    platform::DateTime at;
    std::vector<std::string> statements;
    bool done = false;
  } clients[] = {
      {At(9, 0),
       {"update room set RoomState = 'oc' where RoomNO = '202'",
        "insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, TPrice, arvDate, "
        "offDate, ISYS) values ('S0040', 'I', '202', 'BZ', 1, 268, current_date + time '09:00', "
        "current_date + 1 + time '12:00', 0)",
        "insert into Cashier (Account, FeesNO, amount, RoomNO, CashierID) values "
        "('S0040', 'B002', 0, '202', '2')"}},
      {At(10, 0),
       {"update Sorder set State = 'O' where SAccount = 'S0002'",
        "update room set RoomState = 'vd', ifgo = 0 where RoomNO = '102'"}},
      {At(15, 0),
       {"insert into Sorder (SAccount, State, RoomNO, RoomTypeID, RZTypeID, TPrice, arvDate, "
        "offDate) values ('S0041', 'R', '210', 'TF', 1, 688, current_date + 1 + time '14:00', "
        "current_date + 3 + time '12:00')"}},
      {At(16, 0),
       {"update roomhu set State = 'O', shdate = localtimestamp where HAccount = 'U0001'",
        "update room set RoomState = 'vd' where RoomNO = '204'"}},
      // The hotel moves room 301 to another room type.
      {At(17, 0), {"update room set Roomtypeid = 'DC' where RoomNO = '301'"}},
  };
  const platform::DateTime syncAt = At(20, 0);
  const platform::DateTime snapshotAt = At(13, 0);
  bool synced = false;
  std::string halfDayCharge;
  int ticks = 0;
  int drawMismatches = 0;
  while (clock.Now() < At(23, 59)) {
    for (Client& c : clients) {
      if (c.done || clock.Now() < c.at) continue;
      for (const std::string& sql : c.statements) demo_->Exec(OnDemoDay(sql));
      c.done = true;
    }
    // Every draw misses, except the room chart sync's once in the evening.
    std::vector<int> draws(kTickDraws.size(), 0);
    if (!synced && clock.Now() >= syncAt) {
      draws[10] = 8;
      synced = true;
    }
    for (int d : draws) random.Queue({d});
    random.ranges.clear();
    form.GetTimerTimer();
    if (random.ranges != kTickDraws) ++drawMismatches;
    if (halfDayCharge.empty() && clock.Now() >= snapshotAt)
      halfDayCharge = DemoText(
          "select amount from Cashier where Account = 'S0001' and "
          "FeesNO = 'B002'");
    ASSERT_TRUE(form.GetTimer.isActive());
    ++ticks;
    clock.Advance(58'000);
  }
  EXPECT_GT(ticks, 1480);
  EXPECT_EQ(drawMismatches, 0);
  EXPECT_EQ(random.Remaining(), 0u);

  // The noon audit at the first tick after the half-day time, the evening audit at the first
  // after the full-day time, each once.
  auto noon = Logged(form, QStringLiteral("中午稽审开始"));
  ASSERT_EQ(noon.size(), 1u);
  EXPECT_GT(noon[0], At(12, 0));
  EXPECT_LT(noon[0], At(12, 0).AddMilliseconds(58'000));
  auto evening = Logged(form, QStringLiteral("傍晚稽审开始"));
  ASSERT_EQ(evening.size(), 1u);
  EXPECT_GT(evening[0], At(18, 0));
  EXPECT_LT(evening[0], At(18, 0).AddMilliseconds(58'000));
  EXPECT_EQ(Logged(form, QStringLiteral("中午稽审完成")).size(), 1u);
  EXPECT_EQ(Logged(form, QStringLiteral("傍晚稽审完成")).size(), 1u);
  EXPECT_EQ(DemoText("select sysdes from sysinfo where sysname = 'BFDate'"), today_.DateText());
  EXPECT_EQ(DemoText("select sysdes from sysinfo where sysname = 'QFDate'"), today_.DateText());

  // Half the price at noon, the whole price in the evening; the walk-in of the morning (no
  // audit has seen it) only in the evening.
  EXPECT_EQ(halfDayCharge, "134.0000");
  EXPECT_EQ(DemoText("select string_agg(Account || ':' || amount, ' ' order by Account) from "
                     "Cashier where FeesNO = 'B002' and Account in ('S0001', 'S0040', 'S0009')"),
            "S0001:268.0000 S0009:0.0000 S0040:268.0000");

  // The room chart is in line with the orders at the end of the day.
  const std::pair<const char*, const char*> violations[] = {
      {"live order without a block",
       "select count(*) from Sorder s where (State = 'I' or (State in ('R', 'C') and "
       "arvDate >= current_date)) and not exists (select 1 from RoomChart c "
       "where c.Account = s.SAccount)"},
      {"block of an order that is gone",
       "select count(*) from RoomChart c where Account like 'S%' and not exists (select 1 from "
       "Sorder s where s.SAccount = c.Account and s.State in ('R', 'C', 'I'))"},
      {"block of a closed house-use record",
       "select count(*) from RoomChart c where Account like 'U%' and not exists (select 1 from "
       "roomhu h where h.HAccount = c.Account and h.State = 'I')"},
      {"block of a closed out-of-order record",
       "select count(*) from RoomChart c where Account like 'B%' and not exists (select 1 from "
       "roomoo o where o.BAccount = c.Account and o.State = 'I')"},
      {"block of another room type than its room",
       "select count(*) from RoomChart c join room r on r.RoomNO = c.RoomNo "
       "where c.RoomType is distinct from r.Roomtypeid"},
      {"stay or house-use block that ends before tomorrow",
       "select count(*) from RoomChart where Type in ('I', 'U') and EDate <= current_date"},
  };
  for (const auto& [what, sql] : violations) EXPECT_EQ(DemoCount(OnDemoDay(sql)), 0) << what;
  EXPECT_EQ(DemoText("select string_agg(Type || RoomNo, ' ' order by Account) from RoomChart "
                     "where Account in ('S0040', 'S0041')"),
            "I202 R210");
}

}  // namespace
