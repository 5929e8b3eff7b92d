/*
 * Drives the phone bridge's window, TMainPhoneForm, with a PhoneBridgeEnvironment whose callbacks
 * record what the window asks of the desktop: messages shown, close dialogs, passes run and the
 * user it connected as. Each test builds the environment, optionally writes LoginPhone.ini into
 * the temporary program folder and sysinfo rows into the test database, then calls Show and acts
 * on the window's controls or calls its handlers directly. connInfoFor decides the connection text
 * for the address typed in the window; LocalEnv ignores the address and uses the test database.
 * The clock is fixed, so time texts are predictable.
 */
#include "MainPhoneForm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>

#include "FakeBeeper.h"
#include "FakeClock.h"
#include "SharedLogin.h"
#include "TestDatabase.h"

using namespace vosk;

namespace {

// The caption carries the build number as five digits.
const QString kCaption = QString::fromUtf8(TMainPhoneForm::kCaption) +
                         QStringLiteral("--%1").arg(LoginNumber, 5, 10, QLatin1Char('0'));
// Each failed connection is expected to show exactly this text once.
const QString kRefused = QStringLiteral("无法连接到服务器");

// Runs the phone bridge's window in a folder of its own against a test database, and records
// what it asks of the desktop.
class MainPhoneFormTest : public ::testing::Test {
 protected:
  ~MainPhoneFormTest() override {
    // The window is destroyed first so its connection closes before the role it logged in as is
    // dropped; errors are swallowed so the destructor never throws.
    form.reset();
    if (!login.empty()) {
      try {
        tdb.Admin().Exec("DROP ROLE IF EXISTS " + login);
      } catch (...) {
      }
    }
  }

  PhoneBridgeEnvironment Env() {
    PhoneBridgeEnvironment env;
    env.clock = &clock;
    env.beeper = &beeper;
    env.programDir = dir.path();
    // Only the message text is kept; the parent and the title are ignored.
    env.showMessage = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    env.confirmClose = [this](QWidget*) {
      ++closeDialogs;
      return answerClose;
    };
    env.onConnected = [this](platform::Database& db) {
      // Because this queries as the connected user, an empty connectedAs shows onConnected was
      // never reached.
      connectedAs = db.Query("select current_user as u").Field(0, "u").Text();
    };
    env.pass = [this] { ++passes; };
    return env;
  }

  // The window, connecting over the local socket as the test's own user.
  TMainPhoneForm& Show(PhoneBridgeEnvironment env) {
    form = std::make_unique<TMainPhoneForm>(std::move(env));
    form->show();
    return *form;
  }
  PhoneBridgeEnvironment LocalEnv() {
    PhoneBridgeEnvironment env = Env();
    // The address typed into the window makes no difference here.
    env.connInfoFor = [this](const QString&) { return tdb.ConnInfo(); };
    return env;
  }

  void Ini(const QByteArray& text) {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString IniPath() const { return dir.filePath("LoginPhone.ini"); }
  QString IniValue(const char* key) { return ReadIniValue(IniPath(), "Server", key, "<none>"); }

  void Settings(std::initializer_list<std::pair<const char*, const char*>> rows) {
    // The three names are deleted first so a test sees only the rows it gives; values go in as
    // parameters.
    tdb.Admin().Exec("delete from sysinfo where sysname in ('PhonePath', 'PhoneType', 'YSSTime')");
    for (auto [name, value] : rows)
      tdb.Admin().Exec("insert into sysinfo (sysname, sysdes) values ($1, $2)", {name, value});
  }

  testing_support::TestDatabase tdb;
  // These fixed values show up in the time texts at 563 and 564.
  testing_support::FakeClock clock{platform::DateTime(2024, 5, 1, 7, 5, 59)};
  testing_support::FakeBeeper beeper;
  QTemporaryDir dir;
  QStringList messages;
  bool answerClose = false;
  int closeDialogs = 0;
  int passes = 0;
  std::string connectedAs;
  std::string login;
  std::unique_ptr<TMainPhoneForm> form;
};

}  // namespace

TEST_F(MainPhoneFormTest, AFirstStartWithoutTheIniShowsTheDefaultsAndDoesNotConnect) {
  bool asked = false;
  PhoneBridgeEnvironment env = Env();
  env.connInfoFor = [&](const QString&) {
    asked = true;
    return tdb.ConnInfo();
  };
  TMainPhoneForm& w = Show(env);
  EXPECT_EQ(w.windowTitle(), kCaption);
  EXPECT_EQ(w.Edit1->text(), "127.0.0.1");
  EXPECT_EQ(w.SEdit1->value(), 2);
  // The spin box's range is 2 to 10.
  EXPECT_EQ(w.SEdit1->minimum(), 2);
  EXPECT_EQ(w.SEdit1->maximum(), 10);
  EXPECT_FALSE(w.CheckBox1->isChecked());
  EXPECT_FALSE(asked);
  EXPECT_FALSE(w.Connected());
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_FALSE(w.Edit2->isEnabled());
  EXPECT_FALSE(w.Timer1.isActive());
  EXPECT_FALSE(w.Timer2.isActive());
  EXPECT_FALSE(w.Memo1->isVisible());
  EXPECT_EQ(w.TrayImage(), TMainPhoneForm::kImageNormal);
  EXPECT_TRUE(messages.isEmpty());
  // Showing the stored values writes nothing.
  EXPECT_FALSE(QFile::exists(IniPath()));
}

TEST_F(MainPhoneFormTest, AutoLinkAgainstARefusingServerSaysSoAtStartAndStaysUnconnected) {
  // The shared login's own connection text, to an address where no server listens.
  Ini("[Server]\nRemoteHost=127.0.0.2\nTime=7\nISAutoLink=1\n");
  PhoneBridgeEnvironment env = Env();
  TMainPhoneForm& w = Show(env);
  EXPECT_EQ(messages, QStringList{kRefused});
  EXPECT_TRUE(w.CheckBox1->isChecked());
  EXPECT_EQ(w.SEdit1->value(), 7);
  EXPECT_FALSE(w.Connected());
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_TRUE(w.Edit1->isEnabled());
  EXPECT_FALSE(w.Timer1.isActive());
  EXPECT_EQ(w.windowTitle(), kCaption);
  EXPECT_TRUE(connectedAs.empty());
}

TEST_F(MainPhoneFormTest, ConnectsAsTheSharedLoginAfterAWrongAddressWasTriedAndStored) {
  static std::atomic<int> counter{0};
  // The process id and counter keep role names apart across parallel test processes and tests
  // within one run.
  login = "vosk_pb" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  platform::Database server(tdb.ConnInfo());
  server.Open();
  SetUpSharedLogin(server, {}, login);
  Settings({{"PhonePath", "/srv/calls/"}, {"PhoneType", "7"}, {"YSSTime", "03:30"}});

  // The real connection text of the shared login, for this test's database and login name.
  PhoneBridgeEnvironment env = Env();
  env.connInfoFor = [this](const QString& address) {
    return SharedLoginConnInfo(address, LoginValues{}, tdb.Name(), login);
  };
  TMainPhoneForm& w = Show(env);

  w.Edit1->setText("127.0.0.2");
  w.Button1->click();
  EXPECT_EQ(messages, QStringList{kRefused});
  // The address is written to the ini before connecting, so a failed attempt still stores it.
  EXPECT_EQ(IniValue("RemoteHost"), "127.0.0.2");  // stored although the connect failed
  EXPECT_TRUE(w.Button1->isEnabled());
  EXPECT_FALSE(w.Connected());

  const char* tcpHost = std::getenv("PG_TCP_HOST");
  const QString address = tcpHost ? tcpHost : "127.0.0.1";
  w.Edit1->setText(address);
  w.Button1->click();
  // Still only the first refusal: the second click added no message.
  EXPECT_EQ(messages, QStringList{kRefused});
  EXPECT_EQ(IniValue("RemoteHost"), address);
  ASSERT_TRUE(w.Connected());
  EXPECT_EQ(connectedAs, login);
  EXPECT_FALSE(w.Button1->isEnabled());
  EXPECT_FALSE(w.Edit1->isEnabled());
  EXPECT_EQ(w.Edit2->text(), "/srv/calls/");
  EXPECT_EQ(w.PhonePath(), "/srv/calls/");
  EXPECT_EQ(w.PhoneType(), 7);
  EXPECT_EQ(w.YSSTime(), "03:30");
  // Once PhoneType is read, the window's title also shows it.
  EXPECT_EQ(w.windowTitle(), kCaption + QStringLiteral("--接口类型:7"));
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_EQ(w.Timer1.interval(), 10'000);

  // Calling the handler runs env.pass once without waiting the 10 s.
  w.Timer1Timer();
  EXPECT_EQ(passes, 1);

  // A connection lost under the bridge is opened again with the same login.
  platform::Database& db = w.MainConnection();
  // Ending the server session makes the next query throw; Reconnect must reopen the same Database
  // object, as the address check at 448 shows.
  const long long pid = db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int();
  tdb.Admin().Exec("select pg_terminate_backend($1::int)", {pid});
  EXPECT_THROW(db.Query("select 1"), platform::DbError);
  w.Reconnect();
  EXPECT_EQ(db.Query("select current_user as u").Field(0, "u").Text(), login);
  EXPECT_EQ(&w.MainConnection(), &db);
}

TEST_F(MainPhoneFormTest, MissingSettingsTakeTheirDefaults) {
  Settings({});
  TMainPhoneForm& w = Show(LocalEnv());
  w.Button1Click();
  ASSERT_TRUE(w.Connected());
  EXPECT_EQ(w.Edit2->text(), "/");
  EXPECT_EQ(w.PhoneType(), 1);
  // Without rows the window uses "/", type 1 and "04:00".
  EXPECT_EQ(w.YSSTime(), "04:00");
  EXPECT_TRUE(w.Timer1.isActive());
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainPhoneFormTest, APhoneTypeThatIsNoNumberEndsTheConnectWithoutArmingAPass) {
  Settings({{"PhoneType", "x1"}});
  TMainPhoneForm& w = Show(LocalEnv());
  w.Button1Click();
  // The message is the integer conversion's own text, quoting the stored value.
  EXPECT_EQ(messages, QStringList{"'x1' is not a valid integer value"});
  EXPECT_TRUE(w.Connected());
  EXPECT_FALSE(w.Button1->isEnabled());
  EXPECT_FALSE(w.Timer1.isActive());
  EXPECT_EQ(w.windowTitle(), kCaption);
  EXPECT_TRUE(connectedAs.empty());  // the rate tables are not read either
}

// A read after the connection that fails is told with what was being read, and no pass is armed.
TEST_F(MainPhoneFormTest, AFailedReadAfterConnectingIsToldAfterAChineseSentence) {
  Settings({});
  PhoneBridgeEnvironment env = LocalEnv();
  env.onConnected = [](platform::Database&) {
    throw std::runtime_error("relation \"phonefl\" does not exist");
  };
  TMainPhoneForm& w = Show(env);
  w.Button1Click();
  // The read's error text follows the window's own sentence and a colon.
  EXPECT_EQ(messages, QStringList{"无法读取系统设置: relation \"phonefl\" does not exist"});
  EXPECT_FALSE(w.Timer1.isActive());
}

// The status line is shown whole at the window's own size, the refused calls included, also
// with counts of several digits.
TEST_F(MainPhoneFormTest, TheStatusLineFitsTheWindow) {
  TMainPhoneForm& f = Show(Env());
  const QSize size = f.size();
  const QString line = QStringLiteral(
      "上次数据采集时间:2024-12-31 23:59:59 上次数据采集8888条 共采集888888条 未能入账888条");
  f.SBarPanel->setText(line);
  // Posted layout events run here, so the sizes below are those after the text change.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(f.size(), size);
  EXPECT_GE(f.SBarPanel->contentsRect().width(),
            f.SBarPanel->fontMetrics().horizontalAdvance(line));
}

TEST_F(MainPhoneFormTest, TheCheckBoxAndTheSpinEditWriteTheirKeys) {
  // Spaces around the key and value are accepted, and the value 4 is shown without rewriting the
  // file.
  Ini("[Server]\nTime = 4\n");
  TMainPhoneForm& w = Show(Env());
  {
    // Showing the stored value leaves the file as it was.
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Server]\nTime = 4\n");
  }
  w.CheckBox1->click();
  EXPECT_EQ(IniValue("ISAutoLink"), "1");
  w.CheckBox1->click();
  EXPECT_EQ(IniValue("ISAutoLink"), "0");

  EXPECT_EQ(w.SEdit1->value(), 4);
  w.SEdit1->setValue(6);
  EXPECT_EQ(IniValue("Time"), "6");
  // Text that is not a whole number leaves the stored Time at 6.
  for (const char* text : {"", "abc", "6.5"}) {
    w.SEdit1Change(QString::fromLatin1(text));
    EXPECT_EQ(IniValue("Time"), "6") << text;
  }
}

TEST_F(MainPhoneFormTest, TheAlarmBeepsEveryFiveSecondsWithImageTwoUntilSwitchedOff) {
  TMainPhoneForm& w = Show(Env());
  w.SpeedButton1->click();
  // The speed button beeps once at 100 and 1000, the pair the alarm also uses.
  EXPECT_EQ(beeper.beeps, (std::vector<std::pair<int, int>>{{100, 1000}}));

  w.SetAlarm(true);
  EXPECT_TRUE(w.Timer2.isActive());
  EXPECT_EQ(w.Timer2.interval(), 5'000);
  EXPECT_EQ(w.TrayImage(), TMainPhoneForm::kImageStoreUnreachable);
  w.Timer2Timer();
  w.Timer2Timer();
  // One beep from the button plus one from each of the two timer calls gives 3.
  EXPECT_EQ(beeper.beeps.size(), 3u);
  EXPECT_EQ(beeper.beeps.back(), std::make_pair(100, 1000));
  EXPECT_TRUE(w.Timer2.isActive());

  w.SetAlarm(false);
  EXPECT_FALSE(w.Timer2.isActive());
  EXPECT_EQ(w.TrayImage(), TMainPhoneForm::kImageNormal);
}

TEST_F(MainPhoneFormTest, TheWindowClosesOnlyWhenTheCloseDialogEndsWithOk) {
  TMainPhoneForm& w = Show(LocalEnv());
  w.Button1Click();
  ASSERT_TRUE(w.Timer1.isActive());
  // close() returns false when the dialog's answer is false; the window stays visible and the pass
  // timer keeps running.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(closeDialogs, 1);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(w.Timer1.isActive());

  answerClose = true;
  EXPECT_TRUE(w.close());
  EXPECT_EQ(closeDialogs, 2);
  // Closing for real stops the pass timer.
  EXPECT_FALSE(w.Timer1.isActive());
}

TEST_F(MainPhoneFormTest, TheServersClockTextFollowsTheInjectedClock) {
  TMainPhoneForm& w = Show(LocalEnv());
  w.Button1Click();
  EXPECT_EQ(w.ServerTimeText(1), "07:05");
  EXPECT_EQ(w.ServerTimeText(4), "2024-05-01 07:05:59");
  EXPECT_EQ(&w.NowClock(), &clock);
  // A missing key gives the default passed, here empty.
  EXPECT_EQ(w.ReadSysInfo("NoSuchKey", ""), "");
}
