// VoskServer and a bridge started as their service units start them: no display, the
// notification socket and the watchdog in the environment, ended by signals. What is checked is
// what a service manager sees: the messages on its socket and the exit status of the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "FromProgramFolder.h"
#include "GateSleeper.h"
#include "ServiceMode.h"
#include "TestDatabase.h"
#include "WaitFor.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TestDatabase;

// The datagram socket a service manager listens on ($NOTIFY_SOCKET).
class NotifySocket {
 public:
  explicit NotifySocket(const QString& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    std::memcpy(address.sun_path, bytes.constData(), bytes.size());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      ADD_FAILURE() << "cannot bind " << bytes.constData();
  }
  ~NotifySocket() { close(fd_); }
  const QString& Path() const { return path_; }

  // The next message, or an empty one after the time has passed.
  QString Next(std::chrono::milliseconds limit) {
    timeval wait{static_cast<time_t>(limit.count() / 1000),
                 static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[4096];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? QString::fromUtf8(buffer, static_cast<int>(n)) : QString();
  }
  // Messages until one holds the text (returned), or nothing within the limit.
  QString Until(const QString& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      QString message = Next(100ms);
      seen_ += message.isEmpty() ? QString() : message + QLatin1Char('\n');
      if (message.split(QLatin1Char('\n')).contains(text)) return message;
    }
    return {};
  }
  // Every message received within the time.
  QStringList During(std::chrono::milliseconds time) {
    QStringList lines;
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      const QString message = Next(50ms);
      if (!message.isEmpty()) lines += message.split(QLatin1Char('\n'));
    }
    seen_ += lines.join(QLatin1Char('\n'));
    return lines;
  }
  const QString& Seen() const { return seen_; }

 private:
  QString path_;
  int fd_ = -1;
  QString seen_;
};

bool GateAnswers() {
  QUdpSocket socket;
  socket.writeDatagram(QByteArray("VoskHandHotelxxx"), QHostAddress::LocalHost, 3139);
  if (!socket.waitForReadyRead(500)) return false;
  QByteArray reply(64, '\0');
  reply.resize(socket.readDatagram(reply.data(), reply.size()));
  return reply == "VoskHandHotelyyy";
}

// One program started as its unit starts it, in folders of its own.
class ServiceProcess {
 public:
  // errorFile: where its standard error goes (what the journal reads); the test's own else.
  ServiceProcess(const QString& program, const QString& database, const QString& folder,
                 const QString& notifySocket, int watchdogUs, const QString& errorFile = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VOSK_DATABASE"), database);
    env.insert(QStringLiteral("NOTIFY_SOCKET"), notifySocket);
    env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdogUs));
    env.insert(QStringLiteral("STATE_DIRECTORY"), folder);
    env.insert(QStringLiteral("CONFIGURATION_DIRECTORY"), folder);
    // As a service manager starts it: no login session's runtime folder.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), folder);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(errorFile.isEmpty() ? QProcess::ForwardedChannels
                                                       : QProcess::ForwardedOutputChannel);
    if (!errorFile.isEmpty()) process_.setStandardErrorFile(errorFile);
    process_.start(program, {QStringLiteral("--service")});
    EXPECT_TRUE(process_.waitForStarted());
  }
  ~ServiceProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  void Signal(int number) { kill(static_cast<pid_t>(process_.processId()), number); }
  // The exit status the service manager sees; -1 when the process did not end by itself in time.
  int ExitStatus(int waitMs = 60'000) {
    if (!process_.waitForFinished(waitMs)) return -1;
    if (process_.exitStatus() != QProcess::NormalExit) return 128 + SIGKILL;
    return process_.exitCode();
  }
  bool Running() {
    process_.waitForFinished(0);  // takes note of an end (no event loop runs here)
    return process_.state() == QProcess::Running;
  }

 private:
  QProcess process_;
};

// READY=1 from the process, or an empty text once it has ended or a minute has passed.
QString AwaitReady(NotifySocket& notify, ServiceProcess& process) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    const bool running = process.Running();
    QString ready = notify.Until(QStringLiteral("READY=1"), 500ms);
    if (!ready.isEmpty() || !running) return ready;
  }
  return {};
}

class ServiceProcessTest : public testing::Test {
 protected:
  // The session of a test that holds a table the server waits on.
  static constexpr const char* kLockHolder = "service_test_lock_holder";

  ServiceProcess* StartServer(const std::string& database, int watchdogUs = 400'000) {
    server_ = std::make_unique<ServiceProcess>(QString::fromUtf8(VOSK_SERVER_PROGRAM),
                                               QString::fromStdString(database), folder_.path(),
                                               notify_.Path(), watchdogUs, ErrorFile());
    return server_.get();
  }
  QString ErrorFile() const { return folder_.filePath(QStringLiteral("stderr")); }
  // The lines the server wrote to standard error with the journal's priority prefix "<p>"; a
  // line without one has none.
  QStringList ErrorOutput() const {
    QFile file(ErrorFile());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  // The priority the journal gives the first line holding the text; -1 when none does.
  int PriorityOf(const QString& text) const {
    for (const QString& line : ErrorOutput()) {
      if (!line.contains(text)) continue;
      if (line.size() < 3 || line[0] != QLatin1Char('<') || line[2] != QLatin1Char('>'))
        return 6;  // the journal's default for a line without a prefix
      return line[1].digitValue();
    }
    return -1;
  }
  // The session of the server on the test database ended, as a restart of PostgreSQL ends it.
  int TerminateServerSession() {
    // (In the select list, so that it runs only for the rows the filter keeps.)
    return db_.Admin()
        .Query(
            "select pg_terminate_backend(pid) from pg_stat_activity"
            " where datname = current_database() and pid <> pg_backend_pid()"
            " and application_name <> $1",
            {std::string(kLockHolder)})
        .RowCount();
  }

  // Yesterday's audit begun and not ended: the start arms it (it runs 50 s later).
  void SeedCutOffAudit() {
    db_.Admin().Exec(
        "insert into sysinfo (sysname, sysdes) values ('YSDate', to_char(current_date - 1, "
        "'YYYY-MM-DD'))");
    db_.Admin().Exec(
        "insert into AuditJournal (ysdate, seq, code, state, started, ended) values "
        "(current_date - 1, 0, 'start', 'done', localtimestamp, localtimestamp)");
  }
  // True once the audit's step of that code runs (its journal row says so), within two minutes
  // and while the server runs.
  bool AwaitStepRunning(ServiceProcess& server, const std::string& code) {
    const auto runs = [&] {
      return db_.Admin()
                 .Query("select count(*) from AuditJournal where code = $1 and state = 'running'",
                        {code})
                 .Field(0, 0)
                 .Int() == 1;
    };
    const auto end = std::chrono::steady_clock::now() + 120s;
    // The server tells each step's start on the socket: read, as a service manager does, so
    // that a full socket never holds it.
    while (!runs() && std::chrono::steady_clock::now() < end && server.Running())
      notify_.During(200ms);
    return runs();
  }
  // Every line on standard error carries the journal's priority prefix.
  void ExpectEveryLinePrefixed() const {
    for (const QString& line : ErrorOutput())
      EXPECT_TRUE(line.size() > 3 && line[0] == QLatin1Char('<') && line[2] == QLatin1Char('>'))
          << line.toStdString();
  }

  QTemporaryDir folder_;
  NotifySocket notify_{folder_.filePath(QStringLiteral("notify"))};
  TestDatabase db_;
  std::unique_ptr<ServiceProcess> server_;
};

TEST_F(ServiceProcessTest, ServerIsReadyOnceItServesAndEndsCleanlyOnSigterm) {
  ServiceProcess* server = StartServer(db_.Name());
  const QString ready = AwaitReady(notify_, *server);
  ASSERT_FALSE(ready.isEmpty()) << notify_.Seen().toStdString();
  // Ready means serving: the gate answers and the hotel database's lock is held at once.
  EXPECT_TRUE(GateAnswers());
  EXPECT_EQ(
      db_.Admin()
          .Query("select count(*) as n from pg_locks l join pg_database d on d.oid = l.database"
                 " where l.locktype = 'advisory' and l.granted"
                 " and d.datname = current_database()")
          .Field(0, "n")
          .Text(),
      "1");
  EXPECT_TRUE(ready.contains(QStringLiteral("STATUS="))) << ready.toStdString();

  // The watchdog is fed from the event loop at least twice per interval.
  const QStringList lines = notify_.During(2s);
  EXPECT_GE(lines.count(QStringLiteral("WATCHDOG=1")), 5) << lines.join(' ').toStdString();

  server->Signal(SIGTERM);
  EXPECT_EQ(server->ExitStatus(), 0);
  // The day's lines are on disk: the start-up's note on the built-in login values among them.
  QFile log(folder_.filePath(QStringLiteral("log.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QDate::currentDate().toString(Qt::ISODate))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("VoskLogin.ini"))) << text.toStdString();
  // Qt found a runtime folder ready: nothing about it in the journal.
  EXPECT_TRUE(ErrorOutput().filter(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty())
      << ErrorOutput().join('\n').toStdString();
}

TEST_F(ServiceProcessTest, InterruptAndHangUpEndCleanlyToo) {
  for (int signal : {SIGINT, SIGHUP}) {
    ServiceProcess* server = StartServer(db_.Name(), 0);
    ASSERT_FALSE(AwaitReady(notify_, *server).isEmpty()) << signal;
    server->Signal(signal);
    EXPECT_EQ(server->ExitStatus(), 0) << signal;
    server_.reset();
  }
}

TEST_F(ServiceProcessTest, ServerWithoutItsDatabaseFailsAndIsNeverReady) {
  ServiceProcess* server = StartServer(db_.Name() + "_missing");
  // A failure for the service manager, which then starts it again.
  EXPECT_NE(server->ExitStatus(), 0);
  EXPECT_TRUE(notify_.During(100ms).filter(QStringLiteral("READY=1")).isEmpty());
  // A failed start is an error in the journal.
  EXPECT_EQ(PriorityOf(QStringLiteral("无法连接到SQL Server")), 3)
      << ErrorOutput().join('\n').toStdString();
}

TEST_F(ServiceProcessTest, ServerWhoseDatabaseGoesAwayFailsAtOnce) {
  ServiceProcess* server = StartServer(db_.Name(), 0);
  ASSERT_FALSE(AwaitReady(notify_, *server).isEmpty()) << notify_.Seen().toStdString();
  // What a restart of PostgreSQL does to the server's session.
  EXPECT_EQ(TerminateServerSession(), 1);
  // A failure the service manager restarts, well before the next minute's tick would read.
  const int status = server->ExitStatus(15'000);
  EXPECT_NE(status, -1) << "still running";
  EXPECT_NE(status, 0);
  QFile log(folder_.filePath(QStringLiteral("log.txt")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(log.readAll())
                  .contains(QStringLiteral("SQL Server 服务连接被异常关闭，程序强制退出")));
  // The journal's priorities by meaning: the forced exit an error, the start information.
  EXPECT_EQ(PriorityOf(QStringLiteral("SQL Server 服务连接被异常关闭，程序强制退出")), 3)
      << ErrorOutput().join('\n').toStdString();
  EXPECT_EQ(PriorityOf(QStringLiteral("VoskServer ready")), 6);
  // The start-up's note on the built-in login values is a warning.
  EXPECT_EQ(PriorityOf(QStringLiteral("VoskLogin.ini")), 4);
}

// An audit cut off by a lost connection ends the server at once as a failure, the journal
// getting at error priority where it stopped and that the program ends; nothing says the audit
// is done. Cut while its first step waits on a table another session holds, and, started again,
// while the room chart step pauses before the blocks of thirty stays (a second each).
TEST_F(ServiceProcessTest, AnAuditCutOffByALostConnectionEndsTheServerAtOnce) {
  SeedCutOffAudit();
  db_.Admin().Exec(
      "insert into Sorder (SAccount, State, RoomNO, RZTypeID, TPrice, arvDate, offDate) "
      "select 'S' || n, 'I', '1' || n, 1, 100, current_date - 2, current_date + 2 "
      "from generate_series(1, 30) n");
  const struct {
    const char* code;
    const char* cutOff;
    const char* journal;
    bool locked;  // the step waits on a table another session holds
  } cases[] = {
      {"PhoneItem", "夜审中断：第 1 步 PhoneItem 电话话单分类", "start:done PhoneItem:running",
       true},
      {"11003Y", "夜审中断：第 12 步 11003Y", "11003Y:running", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    platform::Database holder(db_.ConnInfo() + " application_name=" + kLockHolder);
    holder.Open();
    holder.Begin();
    if (c.locked) holder.Exec("lock table PhoneItem in access exclusive mode");
    ServiceProcess* server = StartServer(db_.Name(), 0);
    ASSERT_FALSE(AwaitReady(notify_, *server).isEmpty()) << notify_.Seen().toStdString();
    ASSERT_TRUE(AwaitStepRunning(*server, c.code))
        << ErrorOutput().join('\n').toStdString() << "\n"
        << db_.Admin()
               .Query("select string_agg(code || ':' || state, ' ' order by seq) from AuditJournal")
               .Field(0, 0)
               .Text()
        << "\n"
        << db_.Admin()
               .Query(
                   "select string_agg(state || ' ' || coalesce(wait_event, '') || ' ' || query, "
                   "'\n') from pg_stat_activity where datname = current_database() "
                   "and pid <> pg_backend_pid()")
               .Field(0, 0)
               .Text();

    EXPECT_EQ(TerminateServerSession(), 1);
    const int status = server->ExitStatus(5'000);
    EXPECT_NE(status, -1) << "still running";
    EXPECT_NE(status, 0);
    holder.Rollback();
    EXPECT_EQ(PriorityOf(QString::fromUtf8(c.cutOff)), 3) << ErrorOutput().join('\n').toStdString();
    EXPECT_EQ(PriorityOf(QStringLiteral("SQL Server 服务连接被异常关闭，程序强制退出")), 3);
    EXPECT_EQ(PriorityOf(QStringLiteral("夜审完成")), -1);
    EXPECT_EQ(PriorityOf(QStringLiteral("内部错误代码")), -1);
    EXPECT_TRUE(db_.Admin()
                    .Query("select string_agg(code || ':' || state, ' ' order by seq) from "
                           "AuditJournal")
                    .Field(0, 0)
                    .Text()
                    .ends_with(c.journal));
    // Qt's own messages among them.
    ExpectEveryLinePrefixed();
    server_.reset();
  }
}

// A stop asked for in the middle of an audit (systemctl stop) ends it after its step, at notice
// priority, with nothing for "journalctl -p err"; each start note is said once.
TEST_F(ServiceProcessTest, AStopDuringAnAuditIsANoticeAndNoError) {
  SeedCutOffAudit();
  platform::Database holder(db_.ConnInfo() + " application_name=" + kLockHolder);
  holder.Open();
  holder.Begin();
  holder.Exec("lock table PhoneItem in access exclusive mode");
  ServiceProcess* server = StartServer(db_.Name(), 0);
  ASSERT_FALSE(AwaitReady(notify_, *server).isEmpty()) << notify_.Seen().toStdString();
  ASSERT_TRUE(AwaitStepRunning(*server, "PhoneItem")) << ErrorOutput().join('\n').toStdString();
  server->Signal(SIGTERM);
  std::this_thread::sleep_for(200ms);
  holder.Rollback();
  EXPECT_EQ(server->ExitStatus(), 0);
  const QStringList lines = ErrorOutput();
  const std::string all = lines.join('\n').toStdString();
  EXPECT_EQ(PriorityOf(QStringLiteral("夜审中断：程序按请求退出，第 2 步")), 5) << all;
  EXPECT_EQ(PriorityOf(QStringLiteral("的夜审曾经中断，现在续审")), 4) << all;
  ExpectEveryLinePrefixed();
  for (const QString& line : lines) EXPECT_GT(line.mid(1, 1).toInt(), 3) << line.toStdString();
  // Each start note once: the built-in login values, and the desktop's formats where they differ.
  EXPECT_EQ(lines.filter(QStringLiteral("VoskLogin.ini")).size(), 1) << all;
  EXPECT_LE(lines.filter(QStringLiteral("操作系统中日期和时间格式")).size(), 1) << all;
  EXPECT_EQ(lines.filter(QStringLiteral("的夜审曾经中断，现在续审")).size(), 1) << all;
}

TEST_F(ServiceProcessTest, BridgeIsReadyOnceConnectedAndEndsCleanly) {
  // The server sets up the shared login the bridge connects as.
  ASSERT_FALSE(AwaitReady(notify_, *StartServer(db_.Name())).isEmpty());

  QTemporaryDir bridgeFolder;
  NotifySocket bridgeNotify(bridgeFolder.filePath(QStringLiteral("notify")));
  ServiceProcess bridge(QString::fromUtf8(POLICE_BRIDGE_PROGRAM),
                        QString::fromStdString(db_.Name()), bridgeFolder.path(),
                        bridgeNotify.Path(), 400'000);
  ASSERT_FALSE(AwaitReady(bridgeNotify, bridge).isEmpty()) << bridgeNotify.Seen().toStdString();
  EXPECT_GE(bridgeNotify.During(2s).count(QStringLiteral("WATCHDOG=1")), 5);
  // Its settings file was written for the local server, connecting by itself.
  EXPECT_TRUE(QFile::exists(bridgeFolder.filePath(QStringLiteral("LoginPolice.ini"))));
  bridge.Signal(SIGTERM);
  EXPECT_EQ(bridge.ExitStatus(), 0);
}

TEST_F(ServiceProcessTest, BridgeThatCannotConnectFails) {
  // No server has set up the shared login in this cluster's database.
  QTemporaryDir bridgeFolder;
  NotifySocket bridgeNotify(bridgeFolder.filePath(QStringLiteral("notify")));
  ServiceProcess bridge(QString::fromUtf8(POLICE_BRIDGE_PROGRAM),
                        QString::fromStdString(db_.Name() + "_missing"), bridgeFolder.path(),
                        bridgeNotify.Path(), 0);
  EXPECT_NE(bridge.ExitStatus(), 0);
  EXPECT_TRUE(bridgeNotify.During(100ms).filter(QStringLiteral("READY=1")).isEmpty());
}

// The night audit runs inside one turn of the event loop: its waits and its statements feed the
// watchdog themselves.
class WatchdogInLongWorkTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("NOTIFY_SOCKET", notify_.Path().toUtf8().constData(), 1);
    setenv("WATCHDOG_USEC", "400000", 1);
    char name[] = "test";
    char flag[] = "--service";
    char* argv[] = {name, flag, nullptr};
    vosk::service::Prepare(2, argv);
  }
  void TearDown() override { platform::Database::SetStatementObserver(nullptr); }

  // WATCHDOG=1 messages that arrived while work ran on a thread of its own; this one reads
  // them as they come, as a service manager does (a full socket would hold the sender).
  int KeepAlivesDuring(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    int count = 0;
    while (!done) count += notify_.During(50ms).count(QStringLiteral("WATCHDOG=1"));
    worker.join();
    return count + notify_.During(50ms).count(QStringLiteral("WATCHDOG=1"));
  }

  QTemporaryDir folder_;
  NotifySocket notify_{folder_.filePath(QStringLiteral("notify"))};
};

TEST_F(WatchdogInLongWorkTest, WaitsAndStatementsFeedTheWatchdog) {
  QUdpSocket gate;  // not bound: the wait is a plain wait
  bool loginsAllowed = false;
  vosk::GateSleeper sleeper(gate, loginsAllowed);
  // 2 s in waits of the audit's kind: the watchdog (0.4 s) hears of it at least every interval.
  EXPECT_GE(KeepAlivesDuring([&] { sleeper.SleepMs(2'000); }), 5);

  TestDatabase db;
  platform::Database connection(db.ConnInfo());
  connection.Open();
  EXPECT_GE(KeepAlivesDuring([&] {
              for (int i = 0; i < 20; ++i) connection.Exec("select pg_sleep(0.1)");
            }),
            5);
}

}  // namespace
