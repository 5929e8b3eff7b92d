#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrlQuery>
#include <memory>

#include "AuditLogPage.h"
#include "LoginValues.h"
#include "NightAudit.h"

#include "ServerLog.h"
#include "ServerWindowFixture.h"
#include "WaitFor.h"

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
  EXPECT_EQ(form.PageAuditLog->P3_MemoLog->toPlainText(), "2024-04-30 04:10:00 夜审完成");
  EXPECT_EQ(form.PageSettings->P2_EDCorp->text(), "测试酒店");
  EXPECT_EQ(form.PageSettings->P2_EdMaxLogDay->text(), "120");
  EXPECT_EQ(form.PageSettings->P2_EdYSETime->text(), "3:30");  // the page's own default
  EXPECT_EQ(form.PageAuditLog->P3_EdYSDate->text(), "2024-04-30");
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  EXPECT_EQ(form.PageControl->tabText(2), " 夜 审 ");
  EXPECT_FALSE(form.PageAuditLog->Button3->isVisible());
  EXPECT_FALSE(form.P1_BT2->isVisible());
  EXPECT_TRUE(form.P1_BT5->isVisible());
}

// What the night audit's journal decides about yesterday when the server starts (resume a cut
// off audit, skip a date set back, skip a date closed without journal rows) is said once in
// each place a line goes, whether it is written before the log file is read or after.
TEST_F(ServerWindowTest, StartUpDecisionsOfTheJournalReachEveryPlaceOnce) {
  enum class Moment { kConstruction, kAuditBeforeShow, kAuditAfterShow };
  const struct {
    const char* name;
    const char* seed;
    Moment moment;
    QString text;
  } cases[] = {
      {"resume",
       "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'); "
       "insert into AuditJournal (ysdate, seq, code, state, started, ended) values "
       "('2024-04-30', 0, 'start', 'done', '2024-05-01 04:10', '2024-05-01 04:10')",
       Moment::kConstruction, "营业日期 2024-04-30 的夜审曾经中断，现在续审"},
      {"set back",
       "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-29'); "
       "insert into AuditJournal (ysdate, seq, code, state, started, ended) values "
       "('2024-04-30', 0, 'start', 'done', '2024-05-01 04:10', '2024-05-01 04:10'), "
       "('2024-04-30', 1, 'end', 'done', '2024-05-01 04:20', '2024-05-01 04:20')",
       Moment::kAuditBeforeShow, "营业日期 2024-04-30 的夜审已于 2024-05-01 04:20:00 完成"},
      {"closed date",
       "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-29'); "
       "insert into Cashier (FeesNO, Account, amount, ysdate) values "
       "('B001', 'S1', 100, '2024-04-30')",
       Moment::kAuditAfterShow, "营业日期 2024-04-30 没有夜审记录，但该日已日结"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"sysinfo", "AuditJournal", "Cashier", "YSlogText"})
      Seed(std::string("delete from ") + table);
    for (const QString& statement : QString(c.seed).split("; ")) Seed(statement.toStdString());
    WriteLogFile(dir.filePath("log.txt"), {"2024-04-30 04:00:00 上月的一行"});
    journal.clear();
    {
      TMainServerForm form(Env());
      ASSERT_TRUE(form.Started());
      if (c.moment == Moment::kAuditBeforeShow) form.MainTimerTimer();
      form.show();
      if (c.moment == Moment::kAuditAfterShow) form.MainTimerTimer();
      EXPECT_EQ(form.PageAuditLog->P3_MemoLog->toPlainText().count(c.text), 1)
          << form.PageAuditLog->P3_MemoLog->toPlainText().toStdString();
      answerClose = true;
      EXPECT_TRUE(form.close());
    }
    const QStringList file = ReadLogFile(dir.filePath("log.txt"));
    EXPECT_EQ(file.filter(c.text).size(), 1) << file.join('\n').toStdString();
    EXPECT_EQ(file.first(), "2024-04-30 04:00:00 上月的一行");
    EXPECT_EQ(tdb.Admin()
                  .Query("select count(*) from YSlogText where strpos(logname, $1) > 0",
                         {c.text.toStdString()})
                  .Field(0, 0)
                  .Int(),
              1);
    int told = 0;
    for (const auto& [line, level] : journal) {
      if (!line.contains(c.text)) continue;
      ++told;
      EXPECT_EQ(level, LogLevel::kWarning);
    }
    EXPECT_EQ(told, 1);
  }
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
  EXPECT_TRUE(form.PageAuditLog->P3_MemoLog->toPlainText().contains("YSSTime"));
  EXPECT_TRUE(form.PageAuditLog->P3_MemoLog->toPlainText().contains("gestern"));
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
  // libpq's own text follows the original's reasons, in the message and in the saved log.
  const QString libpq = QStringLiteral("\"no_such_hotel\"");
  EXPECT_TRUE(messages[0].contains("4.其他未知的原因 \n数据库的回答: "))
      << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(libpq)) << messages[0].toStdString();
  const QStringList saved = ReadLogFile(dir.filePath("log.txt"));
  ASSERT_EQ(saved.size(), 1);
  EXPECT_TRUE(saved[0].contains("无法连接到SQL Server: ")) << saved[0].toStdString();
  EXPECT_TRUE(saved[0].contains(libpq)) << saved[0].toStdString();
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

// The user's copies: one per hotel database. A second copy for the same database is refused by
// the database's lock, says so, ends as a failure and brings the running window forward; a copy
// for another hotel database runs beside the first.
TEST_F(ServerWindowTest, TheUsersSecondCopyRunsOnlyForAnotherDatabase) {
  auto env = Env();
  TMainServerForm first(env);
  ASSERT_TRUE(first.Started());
  first.show();
  first.showMinimized();

  {
    TMainServerForm second(env);
    EXPECT_FALSE(second.Started());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("另一个服务管理器已在使用本酒店数据库"));
    EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
    EXPECT_EQ(second.NMUDP.state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(loginSetups, 1);
  }
  EXPECT_TRUE(testing_support::WaitForEvents([&] { return !first.isMinimized(); }));

  testing_support::TestDatabase otherHotel;
  env.conninfo = otherHotel.ConnInfo();
  TMainServerForm other(env);
  EXPECT_TRUE(other.Started());
  EXPECT_TRUE(other.GetTimer.isActive());
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_EQ(loginSetups, 2);
  EXPECT_TRUE(first.GetTimer.isActive());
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
  EXPECT_EQ(form.PageAuditLog->P3_MemoLog->toPlainText().count(terminal[0]), 1);
}

TEST_F(ServerWindowTest, BuiltInLoginValuesAreLoggedOnceAndNeverTheValues) {
  for (bool builtIn : {true, false}) {
    auto env = Env();
    env.builtInLoginValues = builtIn;
    env.loginValuesFile = "/etc/vosk/VoskLogin.ini";  // a service's, not beside the program
    TMainServerForm form(env);
    form.show();
    const QString memo = form.PageAuditLog->P3_MemoLog->toPlainText();
    EXPECT_EQ(memo.count("[login]"), builtIn ? 1 : 0) << memo.toStdString();
    if (builtIn) {
      for (const char* how : {"/etc/vosk/VoskLogin.ini", "Seed=", "Number="})
        EXPECT_TRUE(memo.contains(how)) << how;
      EXPECT_FALSE(memo.contains("程序所在目录"));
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

// The pages reach the window: the phone path saved on the settings page becomes the window's,
// and the error report takes the hotel name from the settings page.
TEST_F(ServerWindowTest, OperatorPagesWorkWithTheWindowState) {
  Seed("insert into sysinfo (sysname, sysdes) values ('corpname', '测试酒店'), ('PhonePath', '')");
  TMainServerForm form(Env());
  form.show();
  typed = "kyto5186";
  form.PageSettings->P2_BT1Click();
  form.PageSettings->P2_EdPhone->setText("/srv/phone/");
  form.PageSettings->P2_BT2Click();
  EXPECT_EQ(form.State().phonePath, "/srv/phone/");

  form.PageAuditLog->Button5Click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject", QUrl::FullyDecoded),
            "测试酒店夜审错误反馈");
}

// The window opens at a size whose audit page shows a whole night's journal readably: every
// column inside the grid's width (the error sentence with room to read), at least fifteen rows
// without scrolling, and each step's title whole, the longest included.
TEST_F(ServerWindowTest, TheAuditPageOpensOnTheJournalsColumnsAndAtLeastFifteenRows) {
  const std::vector<AuditStep> steps = NightAuditSteps(ServerState{});
  std::string rows =
      "insert into AuditJournal (ysdate, seq, code, state, attempt, started, ended, rowschanged, "
      "errortext) values ('2024-04-30', 0, 'start', 'done', 1, '2024-05-01 04:10', "
      "'2024-05-01 04:10', null, null)";
  for (std::size_t i = 0; i < steps.size(); ++i)
    rows += ", ('2024-04-30', " + std::to_string(i + 1) + ", '" + steps[i].name.toStdString() +
            "', '" + (i == 3 ? "failed" : "done") +
            "', 1, '2024-05-01 04:10', '2024-05-01 04:11:30.5', 1234, " +
            (i == 3 ? "'内部错误代码:102  relation \"x\" does not exist'" : "null") + ")";
  Seed(rows);
  TMainServerForm form(Env());
  form.show();
  form.PageControl->setCurrentWidget(form.PageAuditLog);
  QCoreApplication::processEvents();

  QTableWidget& grid = *form.PageAuditLog->P3_Journal;
  ASSERT_EQ(grid.rowCount(), static_cast<int>(steps.size()) + 1);
  EXPECT_GE(grid.viewport()->height(), AuditLogPage::kJournalRowsShown * grid.rowHeight(0))
      << "window " << form.width() << "x" << form.height() << ", grid viewport "
      << grid.viewport()->height() << ", row " << grid.rowHeight(0);
  const QHeaderView& header = *grid.horizontalHeader();
  EXPECT_LE(header.sectionViewportPosition(AuditLogPage::kError),
            grid.viewport()->width() - 10 * grid.fontMetrics().averageCharWidth())
      << "the error column starts at " << header.sectionViewportPosition(AuditLogPage::kError)
      << " of " << grid.viewport()->width();
  // A cell's text is cut where it is wider than the cell less the grid line and the item's
  // text margin on either side.
  const int margins =
      2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) +
      (grid.showGrid() ? 1 : 0);
  EXPECT_LE(
      header.sectionViewportPosition(AuditLogPage::kTitle) + grid.columnWidth(AuditLogPage::kTitle),
      grid.viewport()->width());
  for (int row = 0; row < grid.rowCount(); ++row) {
    const QString title = grid.item(row, AuditLogPage::kTitle)->text();
    EXPECT_LE(grid.fontMetrics().horizontalAdvance(title) + margins,
              grid.columnWidth(AuditLogPage::kTitle))
        << title.toStdString();
  }
  // The database's words after the sentence, in the column and in the tool tip.
  EXPECT_TRUE(grid.item(4, AuditLogPage::kError)->text().endsWith("relation \"x\" does not exist"));
  EXPECT_TRUE(
      grid.item(4, AuditLogPage::kCode)->toolTip().endsWith("relation \"x\" does not exist"));
}

// The TCP server socket never listens; its events only count, never below 0.
TEST_F(ServerWindowTest, ServerSocketEventsCountConnectionsAndErrors) {
  enum Event { kConnect, kDisconnect, kError };
  const struct {
    std::vector<Event> events;
    int connections;
    int errors;
  } cases[] = {
      {{kConnect, kConnect}, 2, 0},
      {{kConnect, kDisconnect, kDisconnect}, 0, 0},
      {{kDisconnect}, 0, 0},
      {{kError}, 0, 1},
      {{kConnect, kConnect, kError}, 1, 1},
      {{kConnect, kError, kError, kConnect}, 1, 2},
  };
  TMainServerForm form(Env());
  EXPECT_FALSE(form.ServerSocket1.isListening());
  EXPECT_EQ(TMainServerForm::kServerSocketPort, 3888);
  for (const auto& c : cases) {
    form.State().tcpConnections = 0;
    form.State().tcpErrors = 0;
    for (Event e : c.events) {
      if (e == kConnect) form.ServerSocket1ClientConnect();
      if (e == kDisconnect) form.ServerSocket1ClientDisconnect();
      if (e == kError) form.ServerSocket1ClientError();
    }
    EXPECT_EQ(form.State().tcpConnections, c.connections) << &c - cases;
    EXPECT_EQ(form.State().tcpErrors, c.errors) << &c - cases;
  }
}

// Should the socket ever listen, a client's arrival and departure and a refused accept reach
// the handlers.
TEST_F(ServerWindowTest, ServerSocketSignalsReachTheHandlers) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.ServerSocket1.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, form.ServerSocket1.serverPort());
  auto waitFor = [](const std::function<bool()>& done) {
    return testing_support::WaitForEvents(done);
  };
  EXPECT_TRUE(waitFor([&] { return form.State().tcpConnections == 1; }));
  client.disconnectFromHost();
  EXPECT_TRUE(waitFor([&] { return form.State().tcpConnections == 0; }));
  emit form.ServerSocket1.acceptError(QAbstractSocket::SocketResourceError);
  EXPECT_EQ(form.State().tcpErrors, 1);
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace

namespace {

using testing_support::ServerWindowTest;

TEST_F(ServerWindowTest, ALostConnectionEndsTheProgramWithoutAskingForTheCode) {
  TMainServerForm form(Env());
  form.show();
  auto pid = form.Db().Connection().Query("select pg_backend_pid()").Field(0, 0).Int();
  tdb.Admin().Exec("select pg_terminate_backend($1::int)", {static_cast<long long>(pid)});
  form.PageAuditLog->Button2Click();  // any settings read notices it
  EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
  EXPECT_FALSE(form.GetTimer.isActive());
  EXPECT_TRUE(form.close());
  EXPECT_EQ(closeDialogs, 0);
  EXPECT_TRUE(ReadLogFile(dir.filePath("log.txt"))
                  .join('\n')
                  .contains("SQL Server 服务连接被异常关闭，程序强制退出"));
}

}  // namespace
