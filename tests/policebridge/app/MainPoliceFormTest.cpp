// The police bridge's window as it runs: connected to a hotel database, its pass on the
// window's timer, a police database written by the test, and a recording take-up.
#include "MainPoliceForm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeBeeper.h"
#include "FakeClock.h"
#include "JetWriter.h"
#include "RecordingSink.h"
#include "SharedLogin.h"
#include "StoreLayouts.h"
#include "TestDatabase.h"
#include "WaitFor.h"

using namespace vosk;
using vosk::police::testing::RecordingSink;

namespace {

const QString kCaption = QString::fromUtf8(TMainPoliceForm::kCaption);
const QString kBuild = QStringLiteral("--%1").arg(LoginNumber, 5, 10, QLatin1Char('0'));

class MainPoliceFormTest : public ::testing::Test {
 protected:
  ~MainPoliceFormTest() override {
    form.reset();
    if (!login.empty()) {
      try {
        tdb.Admin().Exec("DROP ROLE IF EXISTS " + login);
      } catch (...) {
      }
    }
  }

  void SetUp() override { QDir().mkpath(police); }

  void Settings(std::initializer_list<std::pair<const char*, const char*>> rows) {
    tdb.Admin().Exec("delete from sysinfo where sysname like 'Police%' or sysname = 'YSSTime'");
    for (auto [name, value] : rows)
      tdb.Admin().Exec("insert into sysinfo (sysname, sysdes) values ($1, $2)", {name, value});
  }
  std::string Setting(const char* name) {
    auto rows = tdb.Admin().Query("select sysdes from sysinfo where sysname = $1", {name});
    return rows.RowCount() ? rows.Field(0, 0).Text() : "<none>";
  }

  PoliceBridgeEnvironment Env(bool reachable = true) {
    PoliceBridgeEnvironment env;
    env.clock = &clock;
    env.localClock = &clock;
    env.beeper = &beeper;
    env.programDir = dir.path();
    env.connInfoFor = [this, reachable](const QString&) {
      return reachable ? tdb.ConnInfo() : std::string("dbname=no_such_hotel_database");
    };
    env.showMessage = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    env.confirmClose = [this](QWidget*) { return answerClose; };
    env.statusChanged = [this](const QString& text) { statusLines << text; };
    env.makeTakeUp = [this](platform::Database&) {
      auto made = std::make_unique<RecordingSink>();
      sink = made.get();
      return made;
    };
    return env;
  }
  TMainPoliceForm& Show(PoliceBridgeEnvironment env) {
    form = std::make_unique<TMainPoliceForm>(std::move(env));
    form->show();
    return *form;
  }
  TMainPoliceForm& Connect() {
    TMainPoliceForm& f = Show(Env());
    f.Button1Click();
    EXPECT_TRUE(f.Connected()) << messages.join('\n').toStdString();
    return f;
  }

  // binguan.mdb with the domestic registrations given as (key, name, room).
  void WriteBinguan(const std::vector<std::array<const char*, 3>>& rows, bool withDengji = true) {
    testing_support::JetWriter writer;
    for (const auto& layout : testing_support::AccessLayouts()) {
      if (layout.file != "binguan.mdb" || (!withDengji && layout.table == "dengji")) continue;
      const int table = writer.AddTable(layout.table, layout.columns);
      if (layout.table != "dengji") continue;
      for (const auto& [key, name, room] : rows) {
        std::vector<platform::store::Value> cells(layout.columns.size());
        cells[0] = platform::store::Value::Text(key);
        cells[1] = platform::store::Value::Text(name);
        cells[8] = platform::store::Value::Text(room);
        writer.AddRow(table, cells);
      }
    }
    writer.Save(police.toStdString() + "binguan.mdb");
  }

  testing_support::TestDatabase tdb;
  testing_support::FakeClock clock{platform::DateTime(2024, 5, 1, 12, 0, 7)};
  testing_support::FakeBeeper beeper;
  QTemporaryDir dir;
  QString police = dir.path() + "/police/";
  QStringList messages;
  QStringList statusLines;
  bool answerClose = false;
  RecordingSink* sink = nullptr;
  std::string login;
  std::unique_ptr<TMainPoliceForm> form;
};

TEST_F(MainPoliceFormTest, FirstStartWithoutIniFile) {
  TMainPoliceForm& f = Show(Env());
  EXPECT_EQ(f.windowTitle(), kCaption + kBuild);
  EXPECT_EQ(f.Edit1->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(f.SEdit1->value(), 2);
  EXPECT_EQ(f.SEdit1->minimum(), 2);
  EXPECT_EQ(f.SEdit1->maximum(), 20);
  EXPECT_FALSE(f.CheckBox1->isChecked());
  EXPECT_FALSE(f.Connected());
  EXPECT_FALSE(f.Timer1.isActive());
  EXPECT_EQ(f.Timer1.interval(), 10'000);
  EXPECT_EQ(f.Timer2.interval(), 8'000);
  EXPECT_EQ(f.Label8->text(), QString());
  f.SpeedButton1Click();
  EXPECT_EQ(beeper.beeps, (std::vector<std::pair<int, int>>{{300, 1000}}));

  // The INI file is the police bridge's own.
  f.CheckBox1->click();
  f.SEdit1->setValue(15);
  EXPECT_EQ(ReadIniValue(dir.filePath("LoginPolice.ini"), "Server", "ISAutoLink", "-"), "1");
  EXPECT_EQ(ReadIniValue(dir.filePath("LoginPolice.ini"), "Server", "Time", "-"), "15");
}

// What the connect reads: the region of the kind, the police code in the caption, the folder.
TEST_F(MainPoliceFormTest, ConnectShowsRegionFolderAndPoliceCode) {
  struct Case {
    const char* type;
    const char* policeID;
    const char* region;
    const char* suffix;
    bool armed;
  };
  const Case cases[] = {{"0", "310101", "上海市", "--310101", true},
                        {"1", "", "江苏省苏州市", "", true},
                        {"2", "", "浙江省", "", true},
                        {"3", "", "广东省", "", true},
                        {"4", "", "江苏省南京市", "", true},
                        {"5", "", "福建省", "", true},
                        {" 9", "", "", "", true},
                        {"x", "", "", "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Settings({{"PoliceType", c.type}, {"PoliceID", c.policeID}, {"PolicePath", "/srv/police/"}});
    messages.clear();
    TMainPoliceForm& f = Connect();
    EXPECT_EQ(f.Label8->text(), QString::fromUtf8(c.region));
    EXPECT_EQ(f.windowTitle(), kCaption + kBuild + QString::fromUtf8(c.suffix));
    EXPECT_EQ(f.Edit2->text(), QStringLiteral("/srv/police/"));
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_EQ(f.Timer1.isActive(), c.armed);
    EXPECT_EQ(messages.isEmpty(), c.armed) << messages.join('\n').toStdString();
  }
}

// A refused automatic connection: the message, and the rest of the showing does not run.
TEST_F(MainPoliceFormTest, RefusedAutomaticConnection) {
  WriteIniValue(dir.filePath("LoginPolice.ini"), "Server", "ISAutoLink", "1");
  WriteIniValue(dir.filePath("LoginPolice.ini"), "Server", "RemoteHost", "10.1.2.3");
  TMainPoliceForm& f = Show(Env(false));
  EXPECT_EQ(messages, QStringList{QStringLiteral("无法连接到服务器")});
  EXPECT_EQ(f.windowTitle(), kCaption);
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_FALSE(f.Timer1.isActive());
  f.Edit1->setText("10.9.9.9");
  f.Button1Click();
  EXPECT_EQ(ReadIniValue(dir.filePath("LoginPolice.ini"), "Server", "RemoteHost", "-"), "10.1.2.3");
}

// A PolicePath row that is missing or empty is no folder set: the pass says that the default is
// used when the police database cannot be read.
TEST_F(MainPoliceFormTest, APolicePathNobodySetIsKnownAsSuch) {
  const std::pair<std::optional<const char*>, bool> cases[] = {
      {"/srv/police/", true}, {"", false}, {std::nullopt, false}};
  for (const auto& [path, set] : cases) {
    SCOPED_TRACE(path.value_or("(none)"));
    if (path)
      Settings({{"PoliceType", "0"}, {"PolicePath", *path}});
    else
      Settings({{"PoliceType", "0"}});
    EXPECT_EQ(Connect().PolicePathSet(), set);
  }
}

// The bridge at work: registrations handed on, the key kept, the status line; the police
// database gone (alarm every 8 s at 300 Hz, the minutes interval + 1 s from then on, the
// bridge still running) and back again.
TEST_F(MainPoliceFormTest, PassesOnTheTimerWithTheAlarmFollowingThePoliceDatabase) {
  Settings({{"PoliceType", "0"},
            {"PoliceID", "310101"},
            {"PolicePath", police.toUtf8().constData()},
            {"PoliceLastMa", "00000"},
            {"PoliceLastWJMa", "0000"}});
  WriteBinguan({{"310101202405010002", "李四", "102"}, {"310101202405010001", "张三", "101"}});
  TMainPoliceForm& f = Connect();
  f.Timer1Timer();
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(sink->received,
            (std::vector<std::string>{"0:310101202405010001:张三", "0:310101202405010002:李四"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010002");
  EXPECT_EQ(f.StatusText(),
            QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集2条 共采集2条"));
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.Timer1.interval(), 10'000);
  EXPECT_FALSE(f.AlarmOn());

  QFile::remove(police + "binguan.mdb");
  f.Timer1Timer();
  EXPECT_EQ(f.StatusText(),
            QStringLiteral("无法访问") + police + QStringLiteral("   请检查网络连接是否正常"));
  EXPECT_TRUE(f.AlarmOn());
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_EQ(f.Timer1.interval(), 121'000);
  EXPECT_EQ(beeper.beeps, (std::vector<std::pair<int, int>>{{300, 1000}}));
  f.Timer2Timer();
  EXPECT_EQ(beeper.beeps.back(), (std::pair<int, int>{300, 300}));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010002");
  f.Timer1Timer();  // still gone: the same status line

  WriteBinguan({{"310101202405010002", "李四", "102"}, {"310101202405010003", "王五", "103"}});
  f.Timer1Timer();
  EXPECT_FALSE(f.AlarmOn());
  EXPECT_EQ(f.Timer1.interval(), 121'000);
  EXPECT_EQ(sink->received.back(), "0:310101202405010003:王五");
  EXPECT_EQ(f.StatusText(),
            QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集1条 共采集3条"));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010003");
  // Each new status line is told once (a bridge without a screen says it on the terminal).
  EXPECT_EQ(statusLines,
            (QStringList{
                QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集2条 共采集2条"),
                QStringLiteral("无法访问") + police + QStringLiteral("   请检查网络连接是否正常"),
                f.StatusText()}));
}

// A registration the hotel database refuses: the window lists it and the status line counts it
// until a pass takes it up.
TEST_F(MainPoliceFormTest, ListsTheRegistrationsHeldForTheNextPass) {
  Settings({{"PoliceType", "0"},
            {"PolicePath", police.toUtf8().constData()},
            {"PoliceLastMa", "00000"}});
  WriteBinguan({{"310101202405010001", "张三", "101"}});
  TMainPoliceForm& f = Connect();
  EXPECT_TRUE(f.HeldLines().isEmpty());
  sink->refuse = [](const police::PoliceRegistration&) {
    throw platform::DbError("refused by the hotel", "23514");
  };
  f.Timer1Timer();
  EXPECT_EQ(f.HeldLines(),
            QStringList{QStringLiteral("310101202405010001 张三: refused by the hotel")});
  EXPECT_EQ(
      f.StatusText(),
      QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集0条 共采集0条 未能载入1条"));
  sink->refuse = nullptr;
  f.Timer1Timer();
  EXPECT_TRUE(f.HeldLines().isEmpty());
  EXPECT_EQ(f.StatusText(),
            QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集1条 共采集1条"));
}

// The status line is shown whole at the window's own size, held count included, also with counts
// of several digits: the part of the panel inside the window holds the whole text.
TEST_F(MainPoliceFormTest, TheStatusLineFitsTheWindow) {
  Settings({{"PoliceType", "0"},
            {"PolicePath", police.toUtf8().constData()},
            {"PoliceLastMa", "00000"}});
  WriteBinguan({{"202405010001", "张三", "101"}, {"202405010002", "李四", "102"}});
  TMainPoliceForm& f = Connect();
  sink->refuse = [](const police::PoliceRegistration& r) {
    if (r.name == QStringLiteral("李四")) throw platform::DbError("refused by the hotel", "23514");
  };
  f.Timer1Timer();
  const QSize size = f.size();
  const QStringList lines = {
      f.StatusText(),
      QStringLiteral(
          "上次数据采集时间:2024-12-31 23:59 上次数据采集888条 共采集88888条 未能载入888条")};
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("共采集1条 未能载入1条"))) << lines[0].toStdString();
  for (const QString& line : lines) {
    f.SBarPanel->setText(line);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(f.size(), size);
    // What the window shows of the panel, as an offscreen screenshot has it.
    const QRect panel = f.SBarPanel->contentsRect();
    const QRect shown =
        QRect(f.SBarPanel->mapTo(&f, panel.topLeft()), panel.size()).intersected(f.rect());
    EXPECT_GE(shown.width(), f.SBarPanel->fontMetrics().horizontalAdvance(line))
        << line.toStdString();
  }
}

// Near the night audit the pass does nothing but re-arm.
TEST_F(MainPoliceFormTest, PausedNearTheNightAudit) {
  Settings({{"PoliceType", "0"}, {"YSSTime", "12:05"}, {"PolicePath", "/nowhere/"}});
  TMainPoliceForm& f = Connect();
  f.Timer1Timer();
  EXPECT_EQ(sink->passesOpened, 0);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_FALSE(f.AlarmOn());
}

// A police database that lacks its table is one that cannot be read: the alarm, and the passes
// go on. A fault of the bridge itself (an error that no step of the pass expects) is told to
// the operator, and passes stay off until the program is restarted.
TEST_F(MainPoliceFormTest, OnlyAFaultOfTheBridgeStopsThePasses) {
  Settings({{"PoliceType", "0"}, {"PolicePath", police.toUtf8().constData()}});
  WriteBinguan({}, false);
  TMainPoliceForm& f = Connect();
  f.Timer1Timer();
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_TRUE(f.AlarmOn());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  WriteBinguan({{"310101202405010001", "张三", "101"}});
  sink->refuse = [](const police::PoliceRegistration&) { throw std::logic_error("bridge fault"); };
  f.Timer1Timer();
  EXPECT_FALSE(f.Timer1.isActive());
  EXPECT_EQ(messages, QStringList{QStringLiteral("数据采集停止: bridge fault")});
}

// What fails after the connection, before the first pass, is told with what was being done.
TEST_F(MainPoliceFormTest, AFailedReadAfterConnectingIsToldAfterAChineseSentence) {
  Settings({{"PoliceType", "0"}});
  PoliceBridgeEnvironment env = Env();
  env.makeTakeUp = [](platform::Database&) -> std::unique_ptr<police::RegistrationSink> {
    throw std::runtime_error("relation \"client\" does not exist");
  };
  TMainPoliceForm& f = Show(env);
  f.Button1Click();
  EXPECT_EQ(messages, QStringList{"无法读取系统设置: relation \"client\" does not exist"});
  EXPECT_FALSE(f.Timer1.isActive());
}

TEST_F(MainPoliceFormTest, ClosesOnlyWhenConfirmed) {
  TMainPoliceForm& f = Show(Env());
  answerClose = false;
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  answerClose = true;
  EXPECT_TRUE(f.close());
}

// The bridge across restarts of VoskServer, as it runs: connected over TCP as the shared login,
// on the server's clock, with the real take-up. A restart while the bridge is connected keeps its
// session; a connection lost under the bridge (and the login made anew meanwhile) is opened again
// at the next pass, which takes up what was registered in between.
TEST_F(MainPoliceFormTest, KeepsWorkingAcrossRestartsOfTheServer) {
  login = "vosk_po" + std::to_string(getpid());
  platform::Database server(tdb.ConnInfo());
  server.Open();
  SetUpSharedLogin(server, {}, login);
  // The server's day keys the registrations; the night audit's pause is half a day away.
  const auto now = server.Query(
      "select to_char(localtimestamp, 'YYYYMMDD') as day, "
      "extract(hour from localtimestamp)::int as hour");
  // The day's keys: PoliceID, the day and a serial of four digits.
  const std::string key = "310101" + now.Field(0, "day").Text() + "000";
  const std::string auditTime = QStringLiteral("%1:00")
                                    .arg((now.Field(0, "hour").Int() + 12) % 24, 2, 10, QChar('0'))
                                    .toStdString();
  Settings({{"PoliceType", "0"},
            {"PoliceID", "310101"},
            {"PolicePath", police.toUtf8().constData()},
            {"YSSTime", auditTime.c_str()},
            {"PoliceLastMa", "00000"},
            {"PoliceLastWJMa", "0000"}});
  tdb.Admin().Exec("insert into Police (PoliceRoomNO, RoomNO) values ('101', '101')");
  tdb.Admin().Exec("insert into Sorder (SAccount, State, RoomNO) values ('S101', 'I', '101')");

  PoliceBridgeEnvironment env = Env();
  env.clock = nullptr;
  env.makeTakeUp = nullptr;
  env.connInfoFor = [this](const QString& address) {
    return SharedLoginConnInfo(address, LoginValues{}, tdb.Name(), login);
  };
  TMainPoliceForm& f = Show(env);
  const char* tcpHost = std::getenv("PG_TCP_HOST");
  f.Edit1->setText(tcpHost ? tcpHost : "127.0.0.1");
  f.Button1Click();
  ASSERT_TRUE(f.Connected()) << messages.join('\n').toStdString();

  std::vector<std::array<std::string, 3>> registered;
  const auto registerAndPass = [&](const char* name) {
    registered.push_back({key + std::to_string(registered.size() + 1), name, "101"});
    std::vector<std::array<const char*, 3>> rows;
    for (const auto& [k, n, room] : registered)
      rows.push_back({k.c_str(), n.c_str(), room.c_str()});
    WriteBinguan(rows);
    f.Timer1Timer();
  };
  const auto guests = [this] {
    return tdb.Admin()
        .Query(
            "select string_agg(ClName, ' ' order by clientID) from client where SAccount = "
            "'S101'")
        .Field(0, 0)
        .Text();
  };
  registerAndPass("林晓");
  EXPECT_EQ(guests(), "林晓");

  SetUpSharedLogin(server, {}, login);  // the server restarts while the bridge works
  registerAndPass("孙浩");
  EXPECT_EQ(guests(), "林晓 孙浩");

  // The connection is lost, and the server, started again meanwhile, makes the login anew.
  platform::Database& db = f.MainConnection();
  const long long pid = db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int();
  tdb.Admin().Exec("select pg_terminate_backend($1::int)", {pid});
  ASSERT_TRUE(testing_support::WaitFor([&] {
    return tdb.Admin()
               .Query("select 1 from pg_stat_activity where pid = $1::int", {pid})
               .RowCount() == 0;
  }));
  SetUpSharedLogin(server, {}, login);
  registerAndPass("马丽");
  EXPECT_EQ(guests(), "林晓 孙浩 马丽");
  EXPECT_EQ(db.Query("select current_user as u").Field(0, "u").Text(), login);
  EXPECT_TRUE(f.Timer1.isActive());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_TRUE(f.StatusText().endsWith(QStringLiteral("上次数据采集1条 共采集3条")))
      << f.StatusText().toStdString();
  EXPECT_EQ(Setting("PoliceLastMa"), key + "3");
}

}  // namespace
