#include <gtest/gtest.h>

#include <stdexcept>

#include "AuditLogPage.h"
#include "NightAuditRun.h"

using namespace vosk;

namespace {

// What a process that dies takes with it: no handler of the program sees it, and PostgreSQL
// rolls back the transaction that was open.
struct ProcessDied {};

class AuditJournalTest : public testing_support::NightAuditRunTest {
 protected:
  void SetUp() override {
    NightAuditRunTest::SetUp();
    Seed("create table posted (step text, n int)");
  }
  // A step that posts one row, and may fail or die after it the first times it runs.
  AuditStep Posting(const char* code, int* diesFirst = nullptr, bool fails = false) {
    return {code, [this, code, diesFirst, fails](JobContext& c) {
              c.ExecSql("insert into posted values ($1, 1)", {std::string(code)});
              if (diesFirst && *diesFirst > 0) {
                --*diesFirst;
                throw ProcessDied{};
              }
              if (fails) throw std::runtime_error("disk full");
            }};
  }
  void Run(std::vector<AuditStep> steps, platform::DateTime at) {
    clock.Set(at);
    NightAudit(ctx, state, host, std::move(steps)).Run();
  }
  std::string Posted() {
    return Text("select coalesce(string_agg(step || 'x' || n, ' ' order by step), '') from posted");
  }
  std::string Journal() {
    return Text(
        "select string_agg(seq || ':' || code || ':' || state || ':' || attempt || ':' || "
        "coalesce(rowschanged::text, '-'), ' ' order by seq) from AuditJournal "
        "where ysdate = '2024-04-30'");
  }
};

// An audit cut off inside a step resumes at that step: the steps done before it do not run
// again, the cut-off step (whose work was never stored) runs again in full, and every posting
// is made exactly once, as in an audit that was never cut off.
TEST_F(AuditJournalTest, AnAuditCutOffResumesAtItsFirstUnfinishedStep) {
  int dies = 1;
  const auto steps = [&] {
    return std::vector<AuditStep>{Posting("A"), Posting("B", &dies), Posting("C")};
  };
  EXPECT_THROW(Run(steps(), platform::DateTime(2024, 5, 1, 4, 10)), ProcessDied);
  EXPECT_EQ(Posted(), "Ax1");
  EXPECT_EQ(Journal(), "0:start:done:1:- 1:A:done:1:1 2:B:running:1:-");

  // The server starts again: a new process state, the same database.
  state = ServerState{};
  Run(steps(), platform::DateTime(2024, 5, 1, 4, 20));
  EXPECT_EQ(Posted(), "Ax1 Bx1 Cx1");
  EXPECT_EQ(Journal(), "0:start:done:2:- 1:A:done:1:1 2:B:done:2:1 3:C:done:1:1 4:end:done:1:-");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
}

// An upgrade between the cut-off and the resume changed the steps: a row of the journal counts
// for the step at its place only when that step bears its code. Here B left the list, so C
// stands where B's done row is, and C still runs.
TEST_F(AuditJournalTest, AJournalRowCountsOnlyForTheStepThatBearsItsCode) {
  int dies = 1;
  EXPECT_THROW(
      Run({Posting("A"), Posting("B"), Posting("C", &dies)}, platform::DateTime(2024, 5, 1, 4, 10)),
      ProcessDied);
  ASSERT_EQ(Journal(), "0:start:done:1:- 1:A:done:1:1 2:B:done:1:1 3:C:running:1:-");

  state = ServerState{};
  Run({Posting("A"), Posting("C")}, platform::DateTime(2024, 5, 1, 4, 20));
  EXPECT_EQ(Posted(), "Ax1 Bx1 Cx1");
  EXPECT_EQ(Journal(), "0:start:done:2:- 1:A:done:1:1 2:C:done:2:1 3:end:done:2:-");
}

// A step whose error escapes it stores nothing, is journaled as failed with the error, and the
// audit goes on; a failure inside a step's own guard marks the step failed and keeps the rest
// of its work. A resumed audit runs neither again.
TEST_F(AuditJournalTest, FailedStepsAreJournaledAndNotRunAgain) {
  int dies = 1;
  const auto steps = [&] {
    return std::vector<AuditStep>{
        Posting("A", nullptr, true),
        {"B",
         [](JobContext& c) {
           c.ExecSql("insert into posted values ('B', 1)");
           c.Guard("B-1", [&] { c.ExecSql("insert into no_such_table values (1)"); });
           c.ExecSql("insert into posted values ('B', 2)");
         }},
        Posting("C", &dies)};
  };
  EXPECT_THROW(Run(steps(), platform::DateTime(2024, 5, 1, 4, 10)), ProcessDied);
  EXPECT_EQ(Posted(), "Bx1 Bx2");
  EXPECT_EQ(Text("select errortext from AuditJournal where code = 'A'"),
            "内部错误代码:A  disk full");
  EXPECT_TRUE(Text("select errortext from AuditJournal where code = 'B'")
                  .starts_with("内部错误代码:B-1  "));

  state = ServerState{};
  Run(steps(), platform::DateTime(2024, 5, 1, 4, 20));
  EXPECT_EQ(Posted(), "Bx1 Bx2 Cx1");
  EXPECT_EQ(Journal(),
            "0:start:done:2:- 1:A:failed:1:0 2:B:failed:1:2 3:C:done:2:1 4:end:done:1:-");
  EXPECT_EQ(Count("select count(*) from YSlogText where logname like '内部错误代码:A %'"), 1);
}

// A finished date with YSDate set back (a restored backup, a clock put back, a hand edit): the
// server posts nothing and rebuilds nothing, says why, and moves the audit date on again.
TEST_F(AuditJournalTest, AFinishedDateIsNeverAuditedAgain) {
  const auto steps = [&] { return std::vector<AuditStep>{Posting("A"), Posting("B")}; };
  Run(steps(), platform::DateTime(2024, 5, 1, 4, 10));
  ASSERT_EQ(Posted(), "Ax1 Bx1");
  Seed("update sysinfo set sysdes = '2024-04-30' where sysname = 'YSDate'");

  state = ServerState{};
  state.loginsAllowed = false;  // as the scheduler leaves them when it arms the audit
  Run(steps(), platform::DateTime(2024, 5, 1, 5, 0));
  EXPECT_EQ(Posted(), "Ax1 Bx1");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
  EXPECT_EQ(state.ysDate.DateText(), "2024-05-01");
  EXPECT_TRUE(state.loginsAllowed);
  EXPECT_EQ(host.starts, 2);
  EXPECT_NE(LogText().find("营业日期 2024-04-30 的夜审已于 2024-05-01 04:10:00 完成，不再重复夜审"),
            std::string::npos)
      << LogText();
  EXPECT_EQ(Count("select count(*) from YSlogText where logname = '夜审开始'"), 1);
}

// A journal that cannot be read holds the audit back until a later tick (it cannot tell what is
// done); a hotel database older than the journal audits as it did, saying it cannot resume.
TEST_F(AuditJournalTest, WithoutItsJournalTheAuditWaitsOrRunsAsItDid) {
  const auto steps = [&] { return std::vector<AuditStep>{Posting("A")}; };
  Seed("alter table AuditJournal rename column state to st");
  state.loginsAllowed = false;
  Run(steps(), platform::DateTime(2024, 5, 1, 4, 10));
  EXPECT_EQ(Posted(), "");
  EXPECT_TRUE(state.loginsAllowed);
  EXPECT_EQ(host.starts, 1);
  EXPECT_NE(LogText().find("内部错误代码:AuditJournal"), std::string::npos) << LogText();
  EXPECT_EQ(
      Count("select count(*) from sysinfo where sysname = 'YSDate' and sysdes = '2024-05-01'"), 0);

  Seed("drop table AuditJournal");
  Run(steps(), platform::DateTime(2024, 5, 1, 4, 20));
  EXPECT_EQ(Posted(), "Ax1");
  EXPECT_EQ(
      Count("select count(*) from YSlogText where logname like '夜审日志表 AuditJournal 不存在%'"),
      1);
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
}

}  // namespace

// The audit page shows the journal: while the audit runs each step as it starts and ends, with
// its title, and afterwards any earlier date read back; a failed step in red with its error.
TEST_F(AuditJournalTest, TheAuditPageShowsTheJournalAsTheAuditRunsAndAfterwards) {
  Seed(
      "insert into AuditJournal (ysdate, seq, code, state, attempt, started, ended, rowschanged) "
      "values ('2024-04-29', 0, 'start', 'done', 1, '2024-04-30 04:10', '2024-04-30 04:10', null), "
      "('2024-04-29', 1, 'A', 'done', 1, '2024-04-30 04:10', '2024-04-30 04:10:02.5', 7)");
  AuditLogPage page(helpers, log, {}, {}, {});
  std::vector<AuditStep> steps;
  page.SetStepTitles(
      [&](int seq, const QString& code) { return AuditStepTitle(steps, seq, code); });
  page.Fill();
  const auto row = [&](int i) {
    QStringList cells;
    for (int column = 0; column < page.P3_Journal->columnCount(); ++column)
      cells << page.P3_Journal->item(i, column)->text();
    return cells.join('|').toStdString();
  };
  ASSERT_EQ(page.P3_Journal->rowCount(), 2);
  EXPECT_EQ(page.P3_JournalDate->date(), QDate(2024, 4, 29));
  EXPECT_EQ(row(0), "start|夜审开始|完成|04:10:00|0.0||1|");
  EXPECT_EQ(row(1), "A|A|完成|04:10:00|2.5|7|1|");

  std::vector<std::string> seen;  // what the page showed of the step while it ran
  steps = {{"A", "入账",
            [&](JobContext& c) {
              seen.push_back(row(page.P3_Journal->rowCount() - 1));
              c.ExecSql("insert into posted values ('A', 1)");
            }},
           Posting("B", nullptr, true)};
  clock.Set(platform::DateTime(2024, 5, 1, 4, 10));
  NightAudit(ctx, state, host, steps).Run();
  EXPECT_EQ(seen, std::vector<std::string>{"A|入账|进行中|04:10:00|||1|"});
  EXPECT_EQ(page.P3_JournalDate->date(), QDate(2024, 4, 30));
  ASSERT_EQ(page.P3_Journal->rowCount(), 4);
  EXPECT_EQ(row(1), "A|入账|完成|04:10:00|0.0|1|1|");
  // The database's own words stay, after a sentence the operator reads.
  EXPECT_EQ(row(2),
            "B|B|失败|04:10:00|0.0|0|1|本步骤出错，夜审继续进行下一步：内部错误代码:B  disk full");
  EXPECT_EQ(page.P3_Journal->item(2, AuditLogPage::kTitle)->foreground().color(), QColor(Qt::red));
  EXPECT_NE(page.P3_Journal->item(1, AuditLogPage::kTitle)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(row(3), "end|夜审完成|完成|04:10:00|0.0||1|");

  page.P3_JournalDate->setDate(QDate(2024, 4, 29));
  ASSERT_EQ(page.P3_Journal->rowCount(), 2);
  EXPECT_EQ(row(1), "A|入账|完成|04:10:00|2.5|7|1|");
}
