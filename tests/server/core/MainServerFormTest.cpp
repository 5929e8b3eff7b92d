#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUdpSocket>
#include <QUrlQuery>
#include <memory>

#include "LoginValues.h"

#include "ServerLog.h"
#include "ServerWindowFixture.h"

using namespace vosk;

namespace {

using testing_support::ServerWindowTest;

TEST_F(ServerWindowTest, StartsFillsGridAndMemoAndReadsSettings) {
  Seed(
      "insert into LocalUser (LoginUser, UserIP, LoginTime, UserPort, UserPort1) values "
      "('前台1', '127.0.0.1', '2024-05-01 08:00:00', '4001', '4002'), "
      "('餐饮', '127.0.0.1', '2024-05-01 08:10:00', '4003', '4004')");
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('YSSTime', '3:15'), ('YSDate', '2024-04-30'),"
      " ('corpname', '测试酒店'), ('MaxLogDate', '120')");
  WriteLogFile(dir.filePath("log.txt"), {"2024-04-30 04:10:00 夜审完成"});

  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(terminal.isEmpty());
  EXPECT_EQ(loginSetups, 1);
  EXPECT_TRUE(form.State().loginsAllowed);
  EXPECT_TRUE(form.GetTimer.isActive());
  EXPECT_EQ(form.GetTimer.interval(), 58'000);
  EXPECT_FALSE(form.MainTimer.isActive());
  EXPECT_EQ(form.MainTimer.interval(), 50'000);
  EXPECT_DOUBLE_EQ(form.State().ysSTime, (3 + 15 / 60.0) / 24);
  EXPECT_DOUBLE_EQ(form.State().ysETime, 10.5 / 24);
  EXPECT_EQ(form.State().ysDate.DateText(), "2024-04-30");
  EXPECT_EQ(form.State().bfDate.DateText(), "2002-09-03");

  form.show();
  EXPECT_EQ(form.P1_Model->rowCount(), 2);
  EXPECT_EQ(form.P1_Model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "用户名");
  EXPECT_EQ(form.P1_Model->data(form.P1_Model->index(1, 0), Qt::DisplayRole).toString(), "餐饮");
  EXPECT_EQ(form.P3_MemoLog->toPlainText(), "2024-04-30 04:10:00 夜审完成");
  EXPECT_EQ(form.P2_EDCorp->text(), "测试酒店");
  EXPECT_EQ(form.P2_EdMaxLogDay->text(), "120");
  EXPECT_EQ(form.P2_EdYSETime->text(), "3:30");  // the page's own default
  EXPECT_EQ(form.P3_EdYSDate->text(), "2024-04-30");
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  EXPECT_EQ(form.PageControl->tabText(2), " 夜 审 ");
  EXPECT_FALSE(form.Button3->isVisible());
  EXPECT_FALSE(form.P1_BT2->isVisible());
  EXPECT_TRUE(form.P1_BT5->isVisible());
}

TEST_F(ServerWindowTest, UnreadableTimesAndDatesFallBackToDefaultsAndAreLogged) {
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('YSSTime', '25:00'), ('YSDate', 'gestern'),"
      " ('BFFTime', '')");
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  EXPECT_DOUBLE_EQ(form.State().ysSTime, 4.0 / 24);
  EXPECT_DOUBLE_EQ(form.State().bfFTime, 0.5);
  EXPECT_EQ(form.State().ysDate.DateText(), "2002-09-03");
  form.show();
  EXPECT_TRUE(form.P3_MemoLog->toPlainText().contains("YSSTime"));
  EXPECT_TRUE(form.P3_MemoLog->toPlainText().contains("gestern"));
}

TEST_F(ServerWindowTest, CloseAsksForTheCodeCancelKeepsRunningOkDeletesVersionAndSavesLog) {
  Seed("insert into sysinfo (sysname, sysdes) values ('ZiduVevVersionID', '42')");
  TMainServerForm form(Env());
  form.show();
  form.Log().WriteLog("一行");

  answerClose = false;
  EXPECT_FALSE(form.close());
  EXPECT_EQ(closeDialogs, 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'ZiduVevVersionID'"), 1);

  answerClose = true;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(closeDialogs, 2);
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'ZiduVevVersionID'"), 0);
  QStringList saved = ReadLogFile(dir.filePath("log.txt"));
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved[0].endsWith("一行"));
}

TEST_F(ServerWindowTest, CloseWithTheDatabaseGoneStillSavesAndCloses) {
  TMainServerForm form(Env());
  form.show();
  form.Log().WriteLog("before");
  form.Db().Connection().Close();
  answerClose = true;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(ReadLogFile(dir.filePath("log.txt")).size(), 1);
}

TEST_F(ServerWindowTest, NoDatabaseShowsTheMessageEndsAndClosesWithoutDialog) {
  auto env = Env();
  env.conninfo = "dbname=no_such_hotel";
  TMainServerForm form(env);
  EXPECT_FALSE(form.Started());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("无法连接到SQL Server;按 OK 按钮后退出!!!"));
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_EQ(form.ExitStatus(), TMainServerForm::kExitForced);
  EXPECT_EQ(loginSetups, 0);
  EXPECT_FALSE(form.GetTimer.isActive());
  EXPECT_TRUE(form.close());
  EXPECT_EQ(closeDialogs, 0);
}

// A settings read refused with the connection still up (here a lock the read cannot wait out)
// leaves the server without its working settings: it says so and ends as a failure.
TEST_F(ServerWindowTest, SettingsThatCannotBeReadAtStartEndTheProgramAsAFailure) {
  auto env = Env();
  env.timeouts.queryMs = 300;
  tdb.Admin().Begin();
  tdb.Admin().Exec("lock table sysinfo in access exclusive mode");
  TMainServerForm form(env);
  tdb.Admin().Rollback();
  EXPECT_FALSE(form.Started());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].startsWith("无法读取系统设置，本程序退出")) << messages[0].toStdString();
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_FALSE(form.GetTimer.isActive());
}

TEST_F(ServerWindowTest, OnlineUsersThatCannotBeReadEndTheProgramAsAFailure) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  Seed("drop table LocalUser");
  form.show();
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_FALSE(form.GetTimer.isActive());
}

TEST_F(ServerWindowTest, ASecondServerOnTheDatabaseEndsBeforeThePortAndTheTimers) {
  auto env = Env();
  auto first = std::make_unique<TMainServerForm>(env);
  ASSERT_TRUE(first->Started());

  // Another machine, or the same user's copy the per-user lock cannot see.
  env.instanceKey += "-elsewhere";
  {
    TMainServerForm second(env);
    EXPECT_FALSE(second.Started());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("另一个服务管理器已在使用本酒店数据库"));
    EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
    EXPECT_EQ(second.ExitStatus(), TMainServerForm::kExitForced);
    EXPECT_EQ(second.NMUDP.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(second.GetTimer.isActive());
    EXPECT_EQ(loginSetups, 1);
    EXPECT_TRUE(second.close());
    EXPECT_EQ(closeDialogs, 0);
  }
  EXPECT_TRUE(first->GetTimer.isActive());

  // The lock goes with the server that held it: the next start right after it succeeds.
  first.reset();
  TMainServerForm next(env);
  EXPECT_TRUE(next.Started());
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(ServerWindowTest, AControlPortHeldByAnotherProgramEndsTheStartAsAFailure) {
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
  auto env = Env();
  env.udpPort = holder.localPort();
  TMainServerForm form(env);
  EXPECT_FALSE(form.Started());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QString::number(env.udpPort)));
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_FALSE(form.GetTimer.isActive());
  EXPECT_EQ(loginSetups, 0);
}

TEST_F(ServerWindowTest, SecondCopyRaisesTheFirstAndNeverTouchesTheDatabase) {
  auto env = Env();
  TMainServerForm first(env);
  ASSERT_TRUE(first.Started());
  first.show();
  first.showMinimized();

  env.conninfo = "dbname=must_not_be_opened";
  TMainServerForm second(env);
  EXPECT_FALSE(second.Started());
  EXPECT_EQ(loginSetups, 1);
  EXPECT_TRUE(messages.isEmpty());         // no connection attempt, so no connection message
  EXPECT_EQ(exitStatuses, QList<int>{0});  // the running copy shows itself: nothing failed
  for (int i = 0; i < 50 && first.isMinimized(); ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(first.isMinimized());
}

TEST_F(ServerWindowTest, DifferingRegionalFormatsAreLoggedAndNeverHoldTheStart) {
  auto env = Env();
  env.locale = QLocale(QLocale::English, QLocale::UnitedStates);
  TMainServerForm form(env);
  EXPECT_TRUE(form.Started());
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_EQ(terminal.size(), 1);
  EXPECT_TRUE(terminal[0].contains("yyyy-mm-dd hh:nn:ss"));
  EXPECT_FALSE(terminal[0].contains("更正"));  // nothing on the desktop was changed
  form.show();
  EXPECT_EQ(form.P3_MemoLog->toPlainText().count(terminal[0]), 1);
}

TEST_F(ServerWindowTest, BuiltInLoginValuesAreLoggedOnceAndNeverTheValues) {
  for (bool builtIn : {true, false}) {
    auto env = Env();
    env.builtInLoginValues = builtIn;
    TMainServerForm form(env);
    form.show();
    const QString memo = form.P3_MemoLog->toPlainText();
    EXPECT_EQ(memo.count("[login]"), builtIn ? 1 : 0) << memo.toStdString();
    if (builtIn) {
      for (const char* how : {"VoskLogin.ini", "Seed=", "Number="}) EXPECT_TRUE(memo.contains(how));
    }
    EXPECT_FALSE(memo.contains(QString::fromUtf8(LoginSeed.data(), LoginSeed.size())));
    EXPECT_FALSE(memo.contains(QString::number(LoginNumber)));
  }
}

TEST_F(ServerWindowTest, ALogThatCannotBeSavedAtCloseIsToldAndTheWindowStillCloses) {
  TMainServerForm form(Env());
  form.show();
  form.Log().WriteLog("一行");
  ASSERT_TRUE(QFile::remove(dir.filePath("log.txt")));
  ASSERT_TRUE(QDir(dir.path()).mkdir("log.txt"));  // unwritable even for root
  answerClose = true;
  EXPECT_TRUE(form.close());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("log.txt"));
}

}  // namespace

namespace {

using testing_support::ServerWindowTest;

TEST_F(ServerWindowTest, SettingsPageUnlocksWithThePasswordAndSavesOnlyValidValues) {
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('corpname', '旧名'), ('MaxTZPrice', '10'), "
      "('BFFTime', '12:00'), ('QFFTime', '18:00'), ('YSSTime', '3:00'), ('YSETime', '3:30'), "
      "('MaxLogDate', '90'), ('PhonePath', '')");
  TMainServerForm form(Env());
  form.show();

  typed = "wrong";
  form.P2_BT1Click();
  EXPECT_EQ(messages.value(0), "密码不正确!");
  EXPECT_TRUE(form.P2_EDCorp->isReadOnly());

  typed = "kyto5186";
  form.P2_BT1Click();
  EXPECT_FALSE(form.P2_EDCorp->isReadOnly());
  EXPECT_TRUE(form.P2_BT2->isEnabled());

  form.P2_EDCorp->setText("新名");
  form.P2_EdMaxTPrcie->setText("10.5");
  form.P2_BT2Click();
  EXPECT_EQ(messages.value(1), "房价最大调节金额设置有误！");
  form.P2_EdMaxTPrcie->setText("20");
  form.P2_EdBFFTime->setText("25:00");
  form.P2_BT2Click();
  EXPECT_EQ(messages.value(2), "时间设置有误!");
  EXPECT_EQ(
      tdb.Admin().Query("select sysdes from sysinfo where sysname = 'corpname'").Field(0, 0).Text(),
      "旧名");

  form.P2_EdBFFTime->setText("12:30");
  form.P2_EdPhone->setText("/srv/phone/");
  form.P2_BT2Click();
  EXPECT_EQ(
      tdb.Admin().Query("select sysdes from sysinfo where sysname = 'corpname'").Field(0, 0).Text(),
      "新名");
  EXPECT_EQ(
      tdb.Admin().Query("select sysdes from sysinfo where sysname = 'BFFTime'").Field(0, 0).Text(),
      "12:30");
  EXPECT_EQ(form.State().phonePath, "/srv/phone/");
  EXPECT_TRUE(form.P2_EDCorp->isReadOnly());
  EXPECT_FALSE(form.P2_BT2->isEnabled());

  // A hotel's own password is kept as its SHA-256 only.
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('SettingsPassword', "
      "encode(sha256('酒店'::bytea), 'hex'))");
  typed = "kyto5186";
  form.P2_BT1Click();
  EXPECT_EQ(messages.value(3), "密码不正确!");
  typed = "酒店";
  form.P2_BT1Click();
  EXPECT_FALSE(form.P2_EDCorp->isReadOnly());
}

TEST_F(ServerWindowTest, UpdatePageSavesOneRowPerKeyAndFeedbackAndClearWork) {
  TMainServerForm form(Env());
  form.show();
  form.Edit2->setText("\\\\server\\update\\");
  form.Edit1->setText("20240501");
  form.CBISAutoUP->setChecked(true);
  form.Button6Click();
  form.Button6Click();
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname in ('updatepath', 'updateDate', "
                  "'updateISauto')"),
            3);
  EXPECT_EQ(tdb.Admin()
                .Query("select sysdes from sysinfo where sysname = 'updateISauto'")
                .Field(0, 0)
                .Text(),
            "1");

  form.P2_EDCorp->setText("");
  form.Button5Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].scheme(), "mailto");
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject", QUrl::FullyDecoded), "夜审错误反馈");

  form.Log().WriteLog("一");
  form.Log().Save();
  form.Button1Click();
  EXPECT_TRUE(form.P3_MemoLog->toPlainText().isEmpty());
  EXPECT_TRUE(ReadLogFile(dir.filePath("log.txt")).isEmpty());
  EXPECT_EQ(Count("select count(*) from YSlogText"), 1);

  Seed("insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30')");
  form.Button2Click();
  EXPECT_EQ(form.P3_EdYSDate->text(), "2024-04-30");
}

}  // namespace

namespace {

using testing_support::ServerWindowTest;

TEST_F(ServerWindowTest, ALostConnectionEndsTheProgramWithoutAskingForTheCode) {
  TMainServerForm form(Env());
  form.show();
  auto pid = form.Db().Connection().Query("select pg_backend_pid()").Field(0, 0).Int();
  tdb.Admin().Exec("select pg_terminate_backend($1::int)", {static_cast<long long>(pid)});
  form.Button2Click();  // any settings read notices it
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_FALSE(form.GetTimer.isActive());
  EXPECT_TRUE(form.close());
  EXPECT_EQ(closeDialogs, 0);
  EXPECT_TRUE(ReadLogFile(dir.filePath("log.txt"))
                  .join('\n')
                  .contains("SQL Server 服务连接被异常关闭，程序强制退出"));
}

}  // namespace
