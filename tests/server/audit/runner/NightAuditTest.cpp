#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <memory>

#include "AuditLogPage.h"
#include "CashierDayClose.h"
#include "ClosingSteps.h"
#include "NightAudit.h"
#include "RoomChartSync.h"
#include "ServerLog.h"
#include "ServerWindowFixture.h"
#include "WaitFor.h"

using namespace vosk;

namespace {

class NightAuditTest : public testing_support::ServerWindowTest {
 protected:
  std::string Text(const std::string& sql) { return tdb.Admin().Query(sql).Field(0, 0).Text(); }
  QString LogText(TMainServerForm& form) { return form.Log().Lines().join('\n'); }
  std::string Journal() {
    return Text(
        "select string_agg(code || ':' || state || ':' || attempt, ' ' order by seq) "
        "from AuditJournal where ysdate = '2024-04-30'");
  }
  // The lines the form's log sends to the system journal at error priority, from now on.
  std::shared_ptr<QStringList> ErrorLines(TMainServerForm& form) {
    auto errors = std::make_shared<QStringList>();
    QObject::connect(&form.Log(), &ServerLog::LineAdded,
                     [errors](const QString& line, LogLevel level) {
                       if (level == LogLevel::kError) *errors << line.mid(20);
                     });
    return errors;
  }
  // Steps A, B and C, each posting a row in one guarded statement; B posts a second one, and
  // `atB` runs between them.
  std::vector<AuditStep> PostingSteps(std::vector<std::string>& tried,
                                      std::function<void(JobContext&)> atB = {}) {
    const auto posting = [&tried](const char* code, const char* title,
                                  std::function<void(JobContext&)> between) {
      return AuditStep{code, title, [&tried, code, between](JobContext& c) {
                         tried.push_back(code);
                         c.Guard(QString(code) + "-1", [&] {
                           c.ExecSql("insert into posted values ($1)", {std::string(code)});
                         });
                         if (!between) return;
                         between(c);
                         c.Guard(QString(code) + "-2", [&] {
                           c.ExecSql("insert into posted values ($1)", {std::string(code) + "2"});
                         });
                       }};
    };
    return {posting("A", "电话分类", {}), posting("B", "全天房费", atB),
            posting("C", "滚房费", {})};
  }
  // The cells of the audit page's journal row of that code, joined by "|".
  static std::string PageRow(AuditLogPage& page, const QString& code) {
    for (int row = 0; row < page.P3_Journal->rowCount(); ++row) {
      if (page.P3_Journal->item(row, AuditLogPage::kCode)->text() != code) continue;
      QStringList cells;
      for (int column = 0; column < page.P3_Journal->columnCount(); ++column)
        cells << page.P3_Journal->item(row, column)->text();
      return cells.join('|').toStdString();
    }
    return "no row " + code.toStdString();
  }
  std::string Posted() {
    return Text("select coalesce(string_agg(step, ' ' order by step), '') from posted");
  }
};

TEST_F(NightAuditTest, NoticesArePacedAndAnEmptyListWaitsNothing) {
  QUdpSocket a, b;
  ASSERT_TRUE(a.bind(QHostAddress::LocalHost, 0));
  ASSERT_TRUE(b.bind(QHostAddress::LocalHost, 0));
  Seed("insert into LocalUser (LoginUser, UserIP, UserPort) values ('a', '127.0.0.1', '" +
       std::to_string(a.localPort()) + "'), ('x', '127.0.0.1', 'abc'), ('b', '127.0.0.1', '" +
       std::to_string(b.localPort()) + "')");
  TMainServerForm form(Env());
  form.SetAuditSteps({});
  form.MainTimerTimer();
  EXPECT_EQ(sleeper.waits, (std::vector<int>{200, 200}));
  for (QUdpSocket* s : {&a, &b}) {
    QElapsedTimer t;
    t.start();
    while (!s->hasPendingDatagrams() && t.elapsed() < 1000) s->waitForReadyRead(20);
    ASSERT_TRUE(s->hasPendingDatagrams());
    EXPECT_EQ(s->receiveDatagram().data(), QByteArray("VosKYSEXITXXXXXX"));
  }

  sleeper.waits.clear();
  Seed("delete from LocalUser");
  Seed("delete from AuditJournal");  // the same date again, as if never audited
  form.MainTimerTimer();
  EXPECT_TRUE(sleeper.waits.empty());
  EXPECT_EQ(Count("select count(*) from YSlogText where logname = '夜审开始'"), 2);
}

// A server started after its audit was cut off (the journal has the start, not the end) arms
// the audit at once, past the audit's hours too, and the audit then finishes the date.
TEST_F(NightAuditTest, AnAuditCutOffIsResumedWhenTheServerStarts) {
  Seed("insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30')");
  Seed(
      "insert into AuditJournal (ysdate, seq, code, state, started, ended) values "
      "('2024-04-30', 0, 'start', 'done', '2024-05-01 04:10', '2024-05-01 04:10'), "
      "('2024-04-30', 1, 'A', 'done', '2024-05-01 04:10', '2024-05-01 04:11'), "
      "('2024-04-30', 2, 'B', 'running', '2024-05-01 04:11', null)");
  clock.Set(platform::DateTime(2024, 5, 1, 11, 0));
  auto form = std::make_unique<TMainServerForm>(Env());
  ASSERT_TRUE(form->Started());
  EXPECT_TRUE(form->MainTimer.isActive());
  EXPECT_FALSE(form->GetTimer.isActive());
  EXPECT_FALSE(form->State().loginsAllowed);
  EXPECT_TRUE(LogText(*form).contains("营业日期 2024-04-30 的夜审曾经中断，现在续审"));

  std::vector<std::string> ran;
  auto step = [&](const char* code) {
    return AuditStep{code, [&ran, code](JobContext&) { ran.push_back(code); }};
  };
  form->SetAuditSteps({step("A"), step("B"), step("C")});
  form->MainTimerTimer();
  EXPECT_EQ(ran, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Text("select string_agg(code || ':' || state || ':' || attempt, ' ' order by seq) "
                 "from AuditJournal"),
            "start:done:2 A:done:1 B:done:2 C:done:1 end:done:1");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
  EXPECT_TRUE(form->GetTimer.isActive());

  // Started again the same day: nothing to resume.
  form.reset();
  TMainServerForm again(Env());
  ASSERT_TRUE(again.Started());
  EXPECT_FALSE(again.MainTimer.isActive());
}

// PostgreSQL ends the server's session in the middle of a step (restarted, shut down): no
// further statement or step is tried, nothing is called done, the log says where the audit
// stopped (as an error for the system journal) and the program ends as a failure, so that its
// service manager starts it again; that start resumes at the step that was cut off.
TEST_F(NightAuditTest, ALostConnectionEndsTheAuditAtOnceAndTheNextStartResumesThere) {
  Seed("create table posted (step text)");
  Seed("insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30')");
  clock.Set(platform::DateTime(2024, 5, 1, 4, 10));
  std::vector<std::string> tried;
  std::string shownWhileRunning;
  {
    TMainServerForm form(Env());
    const auto errors = ErrorLines(form);
    form.SetAuditSteps(PostingSteps(tried, [&](JobContext& c) {
      shownWhileRunning = PageRow(*form.PageAuditLog, "B");
      const long long pid = c.Query("select pg_backend_pid()").Field(0, 0).Int();
      tdb.Admin().Exec("select pg_terminate_backend($1::int, 5000)", {pid});
    }));
    form.MainTimerTimer();

    EXPECT_EQ(tried, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
    EXPECT_FALSE(form.GetTimer.isActive());
    const QString log = LogText(form);
    EXPECT_FALSE(log.contains("夜审完成")) << log.toStdString();
    EXPECT_FALSE(log.contains("内部错误代码")) << log.toStdString();
    ASSERT_EQ(errors->size(), 2) << errors->join('\n').toStdString();
    EXPECT_TRUE(errors->at(0).startsWith("夜审中断：第 2 步 B 全天房费 进行时与数据库的连接中断"))
        << errors->at(0).toStdString();
    EXPECT_TRUE(errors->at(0).contains("数据库的回答: terminating connection"))
        << errors->at(0).toStdString();
    EXPECT_EQ(errors->at(1), "SQL Server 服务连接被异常关闭，程序强制退出");
    EXPECT_EQ(ReadLogFile(dir.filePath("log.txt")), form.Log().Lines());
  }
  EXPECT_EQ(shownWhileRunning, "B|全天房费|进行中|04:10:00|||1|");
  EXPECT_EQ(Posted(), "A");
  EXPECT_EQ(Journal(), "start:done:1 A:done:1 B:running:1");

  // Started again: until the audit resumes, the page says that B was cut off; the start arms
  // the audit, which runs B again in full, then C.
  tried.clear();
  clock.Set(platform::DateTime(2024, 5, 1, 4, 13));
  TMainServerForm again(Env());
  ASSERT_TRUE(again.MainTimer.isActive());
  again.SetAuditSteps(PostingSteps(tried, [](JobContext&) {}));
  again.PageAuditLog->ShowJournal(QDate(2024, 4, 30));
  EXPECT_EQ(PageRow(*again.PageAuditLog, "B"),
            "B|全天房费|中断|04:10:00|||1|夜审在本步骤进行时中断（与数据库的连接中断或程序退出），"
            "本步骤的工作未保存；程序重新启动后从此步续审");
  again.MainTimerTimer();
  EXPECT_EQ(tried, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Posted(), "A B B2 C");
  EXPECT_EQ(Journal(), "start:done:2 A:done:1 B:done:2 C:done:1 end:done:1");
  EXPECT_EQ(Count("select count(*) from YSlogText where logname = '夜审完成'"), 1);
  // Afterwards the page shows the run as interrupted and resumed, from its first start.
  EXPECT_EQ(
      PageRow(*again.PageAuditLog, "start"),
      "start|夜审开始|中断后续审|04:10:00|||2|夜审曾经中断：共开始 2 次，最近一次于 04:13:00 续审");
  EXPECT_EQ(PageRow(*again.PageAuditLog, "B"),
            "B|全天房费|中断后续审|04:13:00|0.0|2|2|"
            "夜审曾在本步骤进行时中断，续审时本步骤已完整重新执行");
  EXPECT_EQ(PageRow(*again.PageAuditLog, "C"), "C|滚房费|完成|04:13:00|0.0|1|1|");
}

// A stop asked for during the audit (the service manager's SIGTERM) ends it before its next
// step, with one line that says where the next start resumes.
TEST_F(NightAuditTest, AStopDuringTheAuditSaysWhereTheNextStartResumes) {
  Seed("create table posted (step text)");
  Seed("insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30')");
  clock.Set(platform::DateTime(2024, 5, 1, 4, 10));
  bool stopAsked = false;
  ServerEnvironment env = Env();
  env.endRequested = [&] { return stopAsked; };
  TMainServerForm form(env);
  const auto errors = ErrorLines(form);
  std::vector<std::string> tried;
  form.SetAuditSteps(PostingSteps(tried, [&](JobContext&) { stopAsked = true; }));
  form.MainTimerTimer();
  EXPECT_EQ(tried, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Posted(), "A B B2");
  EXPECT_EQ(Journal(), "start:done:1 A:done:1 B:done:1");
  // Asked for, so no error: a notice for the system journal.
  EXPECT_TRUE(errors->isEmpty()) << errors->join('\n').toStdString();
  ASSERT_FALSE(journal.isEmpty());
  EXPECT_EQ(journal.last().first.mid(20),
            "夜审中断：程序按请求退出，第 3 步 C 滚房费 尚未开始；"
            "已完成的步骤已保存，程序重新启动后从此步续审");
  EXPECT_EQ(journal.last().second, LogLevel::kNotice);
  EXPECT_FALSE(LogText(form).contains("夜审完成"));
}

// PostgreSQL ends the session while the room chart step pauses before its blocks (a second
// for each stay without one): the pause ends there, the step passes the loss on as a statement
// would, and the program ends at once instead of waiting out the other pauses. The same with
// the stand-in sleeper (the loss seen after its wait) and the program's own, which watches the
// connection during the wait (each second here made ten).
TEST_F(NightAuditTest, ALostConnectionEndsTheRoomChartPausesAtOnce) {
  Seed("insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30')");
  Seed(
      "insert into Sorder (SAccount, State, RoomNO, arvDate, offDate) "
      "select 'S' || n, 'I', '1' || n, '2024-04-29', '2024-05-03' from generate_series(1, 30) n");
  clock.Set(platform::DateTime(2024, 5, 1, 4, 10));
  for (const bool ownSleeper : {false, true}) {
    SCOPED_TRACE(ownSleeper ? "the program's sleeper" : "the stand-in");
    Seed("delete from AuditJournal");
    exitStatuses.clear();
    sleeper.waits.clear();
    std::vector<int> pauses;
    ServerEnvironment env = Env();
    TMainServerForm* running = nullptr;
    const auto cut = [&] {
      if (pauses.size() != 1) return;
      const long long pid =
          running->Db().Connection().Query("select pg_backend_pid()").Field(0, 0).Int();
      tdb.Admin().Exec("select pg_terminate_backend($1::int, 5000)", {pid});
    };
    if (ownSleeper) {
      env.sleeper = nullptr;
      env.realWaitMs = [&](int ms) {
        pauses.push_back(ms);
        cut();
        return ms * 10;
      };
    } else {
      sleeper.duringWait = [&](int ms) {
        pauses.push_back(ms);
        cut();
      };
    }
    TMainServerForm form(env);
    running = &form;
    const auto errors = ErrorLines(form);
    form.SetAuditSteps({{"11003Y", "房态图同步", SyncRoomChart}});
    QElapsedTimer took;
    took.start();
    form.MainTimerTimer();
    EXPECT_LT(took.elapsed(), 5'000);
    EXPECT_EQ(pauses, std::vector<int>{1'000});
    EXPECT_EQ(exitStatuses, QList<int>{TMainServerForm::kExitForced});
    ASSERT_EQ(errors->size(), 2) << errors->join('\n').toStdString();
    EXPECT_TRUE(
        errors->at(0).startsWith("夜审中断：第 1 步 11003Y 房态图同步 进行时与数据库的连接中断"))
        << errors->at(0).toStdString();
    EXPECT_EQ(errors->at(1), "SQL Server 服务连接被异常关闭，程序强制退出");
    EXPECT_FALSE(LogText(form).contains("内部错误代码")) << LogText(form).toStdString();
    EXPECT_EQ(Journal(), "start:done:1 11003Y:running:1");
    EXPECT_EQ(Count("select count(*) from RoomChart"), 0);
    sleeper.duringWait = nullptr;
  }
}

TEST_F(NightAuditTest, ARunWhoseEveryStepFailsStillEndsTheDay) {
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), ('ZiduVevVersionID', "
      "'1')");
  Seed("drop table HotelYSReport");  // a broken database object under every report step
  clock.Set(platform::DateTime(2024, 5, 1, 4, 5));
  TMainServerForm form(Env());
  form.State().loginsAllowed = false;
  form.GetTimer.stop();
  form.MainTimer.start();
  auto failing = [](JobContext& ctx) {
    ctx.Guard("900", [&] { ctx.ExecSql("update no_such_table set x = 1"); });
    throw std::runtime_error("escaped");
  };
  std::vector<AuditStep> steps = NightAuditSteps(form.State());
  steps.push_back({"901", failing});
  form.SetAuditSteps(steps);
  form.MainTimerTimer();

  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'ZiduVevVersionID'"), 0);
  EXPECT_EQ(form.State().ysDate.DateText(), "2024-05-01");
  EXPECT_TRUE(form.State().loginsAllowed);
  EXPECT_TRUE(form.GetTimer.isActive());
  EXPECT_FALSE(form.MainTimer.isActive());
  // The first run of May kept April's lines as April's log and started an empty one.
  EXPECT_TRUE(LogText(form).isEmpty());
  EXPECT_TRUE(ReadLogFile(dir.filePath("log.txt")).isEmpty());
  QString log = ReadLogFile(dir.filePath("log202404.txt")).join('\n');
  EXPECT_TRUE(log.contains("内部错误代码:900  ")) << log.toStdString();
  EXPECT_TRUE(log.contains("内部错误代码:901  escaped"));
  EXPECT_TRUE(log.contains("内部错误代码:10206A  "));
  EXPECT_TRUE(log.contains("夜审完成"));
}

TEST_F(NightAuditTest, MonthlyRotationHappensOncePerMonth) {
  clock.Set(platform::DateTime(2024, 5, 1, 4, 5));
  TMainServerForm form(Env());
  form.SetAuditSteps({});
  form.MainTimerTimer();
  QStringList april = ReadLogFile(dir.filePath("log202404.txt"));
  ASSERT_FALSE(april.isEmpty());

  clock.Set(platform::DateTime(2024, 5, 2, 4, 5));
  form.MainTimerTimer();
  EXPECT_EQ(ReadLogFile(dir.filePath("log202404.txt")), april);
  QStringList current = ReadLogFile(dir.filePath("log.txt"));
  EXPECT_TRUE(current.join('\n').contains("2024-05-02 04:05:00 夜审开始"));
  EXPECT_TRUE(current.join('\n').contains("夜审完成"));
  EXPECT_FALSE(QFile::exists(dir.filePath("log202405.txt")));
}

TEST_F(NightAuditTest, AMissingAuditDateRowIsCreatedAndAnUnwritableOneStillEndsTheDayOnce) {
  clock.Set(platform::DateTime(2024, 5, 1, 4, 5));
  {
    TMainServerForm form(Env());
    form.SetAuditSteps({});
    form.MainTimerTimer();
    EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
    EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'YSDate'"), 1);
    EXPECT_EQ(form.State().ysDate.DateText(), "2024-05-01");
  }
  // The same date again, as a hotel database without its audit's journal would have it.
  Seed("delete from AuditJournal");
  Seed("delete from sysinfo where sysname = 'YSDate'");
  Seed(
      "create function refuse_ysdate() returns trigger language plpgsql as $$ begin "
      "if new.sysname = 'YSDate' then raise exception 'sysinfo is read-only'; end if; return new; "
      "end $$");
  Seed(
      "create trigger refuse_ysdate before insert or update on sysinfo for each row "
      "execute function refuse_ysdate()");
  TMainServerForm form(Env());
  form.SetAuditSteps({});
  form.MainTimerTimer();
  EXPECT_TRUE(LogText(form).contains("内部错误代码:20002  sysinfo is read-only"));
  // Nor does the journal call the date finished: the next start finishes it, not skips it.
  EXPECT_EQ(Count("select count(*) from AuditJournal where code = 'end'"), 0);
  // The scheduler must not arm the same audit again today.
  EXPECT_EQ(form.State().ysDate.DateText(), "2024-05-01");
  EXPECT_TRUE(form.State().loginsAllowed);
  random.Queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  form.GetTimerTimer();
  EXPECT_FALSE(form.MainTimer.isActive());
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'YSDate'"), 0);

  // Once the database takes it again, the next tick stores the date, and says so once; the
  // audit itself does not run again.
  Seed("drop trigger refuse_ysdate on sysinfo");
  for (int tick = 0; tick < 2; ++tick) {
    random.Queue({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    form.GetTimerTimer();
  }
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
  EXPECT_EQ(form.Log().Lines().filter("夜审日期 2024-05-01 已补写").size(), 1);
  EXPECT_EQ(form.Log().Lines().filter("夜审开始").size(), 1);
  EXPECT_FALSE(form.MainTimer.isActive());
}

TEST_F(NightAuditTest, ARefusedCheckpointDoesNotKeepTheVacuumFromRunning) {
  // A login without the right to a checkpoint, owning the tables it may vacuum: one the audit
  // changes and one it leaves alone. Only the changed one is vacuumed, and analyzed.
  const std::string role = "vosk_nocp_" + tdb.Name();
  Seed("create role " + role);
  for (const char* table : {"trimmed", "untouched"}) {
    Seed(std::string("create table ") + table + " (a int)");
    Seed(std::string("alter table ") + table + " owner to " + role);
  }
  auto trims = [&](const std::string& table) {
    return Text(
        "select vacuum_count || '/' || analyze_count from pg_stat_user_tables "
        "where relname = '" +
        table + "'");
  };
  {
    TMainServerForm form(Env());
    form.SetAuditSteps({{"as the login", [&](JobContext& ctx) {
                           ctx.ExecSql("set role " + QString::fromStdString(role));
                           ctx.ExecSql("insert into trimmed values (1)");
                         }}});
    form.MainTimerTimer();
    EXPECT_EQ(trims("trimmed"), "1/1");
    EXPECT_EQ(trims("untouched"), "0/0");
  }
  Seed("drop table trimmed, untouched");
  Seed("drop role " + role);
}

TEST_F(NightAuditTest, EachStepTakesTheBusinessDateAfresh) {
  Seed("insert into PhoneItem (FJH, PhoneNO, THDate) values ('101', '8001', null)");
  Seed("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B001', 300)");
  clock.Set(platform::DateTime(2024, 5, 1, 23, 59, 59));
  TMainServerForm form(Env());
  std::vector<std::string> dates;
  auto record = [&](JobContext& ctx) { dates.push_back(ctx.YsDate().DateText()); };
  // Real steps on either side of midnight write the business date each one saw.
  form.SetAuditSteps({{"a", record},
                      {"calls", StampBilledPhoneCalls},
                      {"wait", [](JobContext& ctx) { ctx.Wait(2000); }},
                      {"b", record},
                      {"cashier", CloseCashierDay}});
  form.MainTimerTimer();
  EXPECT_EQ(dates, (std::vector<std::string>{"2024-04-30", "2024-05-01"}));
  EXPECT_EQ(Text("select THDate from PhoneItem"), "2024-04-30");
  EXPECT_EQ(Text("select ysdate from Cashier"), "2024-05-01");
  EXPECT_EQ(Text("select ysdate from HisCashier"), "2024-05-01");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-02");
}

TEST_F(NightAuditTest, ALoginRequestWaitingThroughTheAuditIsAnsweredByTheStateAfterIt) {
  TMainServerForm form(Env());
  form.State().loginsAllowed = false;  // the trigger closed logins
  QUdpSocket client;
  ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
  client.writeDatagram("VoskCanLoginxxxx", QHostAddress::LocalHost, form.NMUDP.localPort());
  client.waitForBytesWritten(100);
  // Answered while the audit is armed: refused.
  ASSERT_TRUE(testing_support::WaitForEvents([&] { return client.hasPendingDatagrams(); }));
  EXPECT_EQ(client.receiveDatagram().data(), QByteArray("VoskNotLoginxxxx"));

  // Sent during the run: it waits in the socket and meets the reopened gate afterwards.
  form.SetAuditSteps({{"client asks", [&](JobContext&) {
                         client.writeDatagram("VoskCanLoginxxxx", QHostAddress::LocalHost,
                                              form.NMUDP.localPort());
                         client.waitForBytesWritten(100);
                       }}});
  form.MainTimerTimer();
  EXPECT_FALSE(client.hasPendingDatagrams());
  ASSERT_TRUE(testing_support::WaitForEvents([&] { return client.hasPendingDatagrams(); }));
  EXPECT_EQ(client.receiveDatagram().data(), QByteArray("VoskYesLoginxxxx"));
}

}  // namespace
