#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <QThread>

#include "DbHelpers.h"
#include "FakeClock.h"
#include "QtMessageLog.h"
#include "TestDatabase.h"

using namespace vosk;

class ServerLogTest : public ::testing::Test {
 protected:
  testing_support::TestDatabase tdb;
  testing_support::FakeClock clock;
  QTemporaryDir dir;
  ServerDatabase db{tdb.ConnInfo()};
  ServerLog log{clock, dir.path()};
  DbHelpers helpers{db, log, [] {}};

  void SetUp() override { db.Connection().Open(); }
};

TEST_F(ServerLogTest, LineGoesToMemoAndTableUnchanged) {
  QString text = "中午稽审开始 it's O'Brien's room";
  log.WriteLog(text);
  clock.Advance(1000);
  log.WriteFailure("11AA0", "boom");
  ASSERT_EQ(log.Lines().size(), 2);
  EXPECT_EQ(log.Lines()[0], "2024-05-01 12:00:07 " + text);
  EXPECT_EQ(log.Lines()[1], "2024-05-01 12:00:08 内部错误代码:11AA0  boom");
  auto rows = tdb.Admin().Query("select logname, logtime from YSlogText order by logtime, logname");
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(QString::fromStdString(rows.Field(0, "LogName").Text()), text);
  EXPECT_TRUE(rows.Field(0, "logtime").AsDateTime());  // filled by the database
}

TEST_F(ServerLogTest, FailedInsertKeepsTheMemoLine) {
  db.Connection().Close();
  log.WriteLog("still here");
  ASSERT_EQ(log.Lines().size(), 1);
  EXPECT_TRUE(log.Lines()[0].endsWith("still here"));
}

TEST_F(ServerLogTest, LoadCreatesMissingFileSaveWritesAllLinesClearEmptiesMemoOnly) {
  log.Load();
  EXPECT_TRUE(QFile::exists(log.FilePath()));
  EXPECT_TRUE(log.Lines().isEmpty());

  log.WriteLog("one");
  log.WriteLog("二");
  log.Save();
  QFile file(log.FilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(),
            QString("2024-05-01 12:00:07 one\r\n2024-05-01 12:00:07 二\r\n").toUtf8());
  file.close();

  // Lines written after the save live in the table, not in the file, until the next save.
  log.WriteLog("three");
  ServerLog reloaded(clock, dir.path());
  reloaded.Load();
  EXPECT_EQ(reloaded.Lines().size(), 2);

  log.Clear();
  log.Save();
  EXPECT_TRUE(ReadLogFile(log.FilePath()).isEmpty());
  EXPECT_EQ(tdb.Admin().Query("select count(*) from YSlogText").Field(0, 0).Int(), 3);
}

TEST_F(ServerLogTest, SaveToAnUnwritableFolderReportsTheError) {
  ServerLog nowhere(clock, dir.filePath("missing/folder"));
  nowhere.WriteLog("x");
  EXPECT_THROW(nowhere.Save(), std::runtime_error);
}

TEST_F(ServerLogTest, ASaveBeforeTheFileIsLoadedAddsToItInsteadOfWipingIt) {
  WriteLogFile(log.FilePath(), {"2024-05-01 04:00:00 夜审开始", "2024-05-01 04:01:00 夜审完成"});
  log.WriteLog("SQL Server 服务连接被异常关闭，程序强制退出");
  log.Save();
  QStringList saved = ReadLogFile(log.FilePath());
  ASSERT_EQ(saved.size(), 3);
  EXPECT_EQ(saved[0], "2024-05-01 04:00:00 夜审开始");
  EXPECT_TRUE(saved[2].endsWith("程序强制退出"));

  log.Load();
  log.Save();
  EXPECT_EQ(ReadLogFile(log.FilePath()), saved);
}

// Start-up writes lines before the window reads the file (a resumed audit, a refusal): the
// load puts the month's lines before them instead of dropping them, and the next save keeps
// both; a second load keeps what is not saved yet and doubles nothing.
TEST_F(ServerLogTest, LinesWrittenBeforeTheLoadStayAfterTheMonthsLines) {
  WriteLogFile(log.FilePath(), {"2024-05-01 04:00:00 夜审开始", "2024-05-01 04:01:00 夜审完成"});
  log.WriteLog("营业日期 2024-04-30 的夜审曾经中断，现在续审");
  log.Load();
  const QStringList expected{"2024-05-01 04:00:00 夜审开始", "2024-05-01 04:01:00 夜审完成",
                             "2024-05-01 12:00:07 营业日期 2024-04-30 的夜审曾经中断，现在续审"};
  EXPECT_EQ(log.Lines(), expected);
  log.Load();
  EXPECT_EQ(log.Lines(), expected);
  log.Save();
  EXPECT_EQ(ReadLogFile(log.FilePath()), expected);
  log.WriteLog("四");
  log.Load();
  EXPECT_EQ(log.Lines(), expected + QStringList{"2024-05-01 12:00:07 四"});
}

// Qt's own messages are lines of the log at the level of their kind while the route lives;
// debug output, and a message from another thread, go to the handler that was there before.
TEST_F(ServerLogTest, QtMessagesAreLogLinesAtTheirLevel) {
  QList<std::pair<QString, LogLevel>> told;
  QObject::connect(&log, &ServerLog::LineAdded, [&](const QString& line, LogLevel level) {
    told.append({line.mid(20), level});
  });
  static QStringList elsewhere;
  elsewhere.clear();
  const QtMessageHandler outer = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& message) { elsewhere << message; });
  {
    QtMessageLog route(log);
    qWarning("QSocketNotifier: Invalid socket 6 and type 'Read', disabling...");
    qCritical("critical one");
    qInfo("information");
    qDebug("debug output");
    QThread* other = QThread::create([] { qWarning("from another thread"); });
    other->start();
    other->wait();
    delete other;
  }
  qWarning("after the route");
  qInstallMessageHandler(outer);
  const QList<std::pair<QString, LogLevel>> expected{
      {"QSocketNotifier: Invalid socket 6 and type 'Read', disabling...", LogLevel::kWarning},
      {"critical one", LogLevel::kError},
      {"information", LogLevel::kInfo}};
  EXPECT_EQ(told, expected);
  EXPECT_EQ(elsewhere, (QStringList{"debug output", "from another thread", "after the route"}));
  EXPECT_EQ(tdb.Admin().Query("select count(*) from YSlogText").Field(0, 0).Int(), 3);
}
