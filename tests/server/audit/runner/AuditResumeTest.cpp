#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "DbHelpers.h"
#include "FakeClock.h"
#include "FromProgramFolder.h"
#include "JobContext.h"
#include "NightAudit.h"
#include "NightAuditRun.h"
#include "ServerDatabase.h"
#include "TestDatabase.h"

using namespace vosk;
using testing_support::FakeClock;
using testing_support::FakeSleeper;

namespace {

// What a process that dies takes with it: it never returns to anything that could catch it.
struct ProcessDied {};

// Where an audit is cut off: as step `step` (0-based; the number of steps means "after the
// last one") begins, after its running row is stored; at the statement `fraction` of the way
// through its own work; or at the COMMIT that would store its work.
struct CutPoint {
  std::size_t step;
  enum Kind { kAtStart, kInside, kAtCommit } kind;
  double fraction = 0;
  std::string name;
};

// The point's name stands for it in test names and messages.
void PrintTo(const CutPoint& point, std::ostream* out) {
  *out << point.name;
}

const std::vector<AuditStep>& Steps() {
  static const ServerState state;
  static const std::vector<AuditStep> steps = NightAuditSteps(state);
  return steps;
}

std::string NameOf(const std::string& text) {
  std::string name;
  for (char c : text) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Every step boundary, and points inside the steps that post or move money.
std::vector<CutPoint> CutPoints() {
  std::vector<CutPoint> points;
  const auto& steps = Steps();
  char number[8];
  for (std::size_t i = 0; i <= steps.size(); ++i) {
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    points.push_back({i, CutPoint::kAtStart, 0,
                      i < steps.size() ? "AtStartOf" + std::string(number) + "_" +
                                             NameOf(steps[i].name.toStdString())
                                       : std::string("BeforeTheEnd")});
  }
  // The money steps: room charges, the company accounts, extra items and service charge,
  // commissions, the roll, the cashier day close with its history copies, the purge.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const QString& code = steps[i].name;
    const bool money = code == "100" || code == "10401" || code == "11150" || code == "11130" ||
                       code == "11900-A" || (code == "11401" && i > 40) || code == "11501" ||
                       code == "19300";
    if (!money) continue;
    std::snprintf(number, sizeof number, "%02zu", i + 1);
    const std::string step = std::string(number) + "_" + NameOf(code.toStdString());
    for (double fraction : {0.34, 0.67})
      points.push_back({i, CutPoint::kInside, fraction,
                        "Inside" + step + "_At" + std::to_string(int(fraction * 100))});
    points.push_back({i, CutPoint::kAtCommit, 0, "AtCommitOf" + step});
  }
  return points;
}

// The rows only one side has, one per line.
std::string Difference(const std::string& expected, const std::string& actual) {
  const auto lines = [](const std::string& text) {
    std::multiset<std::string> set;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      set.insert(text.substr(from, end - from));
      from = end + 1;
    }
    return set;
  };
  const auto want = lines(expected), got = lines(actual);
  std::string out;
  for (const auto& line : want)
    if (want.count(line) > got.count(line)) out += "\n  only uninterrupted: " + line;
  for (const auto& line : got)
    if (got.count(line) > want.count(line)) out += "\n  only resumed:       " + line;
  return out;
}

// One process of the server: its own connection, log and state.
struct ServerProcess {
  ServerProcess(const std::string& conninfo, FakeClock& clock, FakeSleeper& sleeper,
                const QString& dir)
      : db(conninfo, DatasetTimeouts{10'000, 10'000, 10'000}),
        log(clock, dir),
        helpers(db, log, [] {}),
        ctx(helpers, log, clock, sleeper) {
    db.Connection().Open();
  }
  ServerDatabase db;
  ServerLog log;
  DbHelpers helpers;
  JobContext ctx;
  ServerState state;
  testing_support::NightAuditHostStub host;
};

// The demo hotel audited once straight through and once cut off and resumed: the two databases
// agree row for row.
class AuditResumeTest : public ::testing::TestWithParam<CutPoint> {
 protected:
  FakeClock clock;
  FakeSleeper sleeper{&clock};
  QTemporaryDir dir;
  testing_support::TestDatabase straight, resumed;
  platform::DateTime auditAt, resumeAt;

  void SetUp() override {
    for (auto* tdb : {&straight, &resumed}) {
      std::string command = "psql -X -q -v ON_ERROR_STOP=1 -d " + tdb->Name() + " -1";
      for (const char* file : {"10-codes", "20-settings", "30-rooms", "40-orders", "50-postings"})
        command += std::string(" -f '") + VOSK_SOURCE_DIR + "/db/demo/" + file + ".sql'";
      command += " >/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The demo hotel's day is the day it was loaded; its audit runs the next morning.
    const auto day =
        platform::DateTime::Parse(straight.Admin()
                                      .Query("select sysdes from sysinfo where sysname = 'YSDate'")
                                      .Field(0, 0)
                                      .Text());
    ASSERT_TRUE(day);
    auditAt = day->AddDays(1).AddMilliseconds((4 * 60 + 10) * 60'000LL);
    resumeAt = auditAt.AddMilliseconds(15 * 60'000LL);
  }

  // Runs the audit in a fresh process; a cut point makes that process die there.
  // Returns the statements each step's own work sent.
  std::vector<long> Audit(testing_support::TestDatabase& tdb, platform::DateTime at,
                          const CutPoint* cut = nullptr) {
    clock.Set(at);
    ServerProcess server(tdb.ConnInfo(), clock, sleeper, dir.path());
    std::vector<long> counts(Steps().size() + 1, 0);
    std::optional<std::size_t> inside;      // the step whose own work is running
    std::optional<std::size_t> committing;  // the step whose work waits for its COMMIT
    std::vector<AuditStep> steps;
    for (std::size_t i = 0; i < Steps().size(); ++i)
      steps.emplace_back(Steps()[i].name, Steps()[i].title, [&, i](JobContext& ctx) {
        if (cut && cut->kind == CutPoint::kAtStart && cut->step == i) throw ProcessDied{};
        inside = i;
        Steps()[i].run(ctx);
        inside.reset();
        committing = i;
      });
    long target = 0;
    if (cut && cut->kind == CutPoint::kInside)
      target = std::max(1L, std::lround(cut->fraction * cutCounts_[cut->step]));
    bool pastTheLastStep = false;
    server.db.Connection().SetBeforeStatement([&](const std::string& sql) {
      // After the last step: the end row and the new audit date are next.
      if (pastTheLastStep && cut && cut->kind == CutPoint::kAtStart && cut->step == Steps().size())
        throw ProcessDied{};
      if (inside) {
        ++counts[*inside];
        if (cut && cut->kind == CutPoint::kInside && cut->step == *inside &&
            counts[*inside] == target)
          throw ProcessDied{};
      }
      if (committing && sql == "COMMIT") {
        const std::size_t step = *committing;
        committing.reset();
        if (cut && cut->kind == CutPoint::kAtCommit && cut->step == step) throw ProcessDied{};
        pastTheLastStep = step + 1 == Steps().size();
      }
    });
    NightAudit(server.ctx, server.state, server.host, std::move(steps)).Run();
    return counts;
  }

  // Every row of every table but the log's and the journal's, without the columns that a
  // later run stamps differently (times) or numbers differently (sequence values: a step taken
  // back has used some).
  // `without`: further columns left out, as "table.column" in lower case.
  std::map<std::string, std::string> Rows(testing_support::TestDatabase& tdb,
                                          const std::set<std::string>& without = {}) {
    platform::Database& db = tdb.Admin();
    const platform::ResultSet tables = db.Query(
        "select c.table_name, string_agg(quote_ident(c.column_name), ', ' order by "
        "c.ordinal_position) from information_schema.columns c "
        "join information_schema.tables t using (table_schema, table_name) "
        "where c.table_schema = 'public' and t.table_type = 'BASE TABLE' "
        "and c.table_name not in ('yslogtext', 'logtext', 'auditjournal') "
        "and c.data_type not like 'timestamp%' and c.data_type not like 'time %' "
        "and coalesce(c.column_default, '') not like 'nextval%' and c.is_identity = 'NO' "
        // A posting's number, also where the history copies it.
        "and c.column_name <> 'autoid' "
        "and not c.table_name || '.' || c.column_name = any($1::text[]) "
        "group by c.table_name order by 1",
        {"{" +
         [&] {
           std::string list;
           for (const std::string& column : without) list += (list.empty() ? "" : ",") + column;
           return list;
         }() +
         "}"});
    std::map<std::string, std::string> rows;
    for (int i = 0; i < tables.RowCount(); ++i) {
      const std::string table = tables.Field(i, 0).Text();
      rows[table] = db.Query(
                          "select coalesce(string_agg(r, E'\\n' order by r), '') from (select "
                          "row(" +
                          tables.Field(i, 1).Text() + ")::text as r from " + table + ") x")
                        .Field(0, 0)
                        .Text();
    }
    return rows;
  }

  // Each account's money: its live postings, and the history of those no longer live.
  std::string Money(testing_support::TestDatabase& tdb) {
    return tdb.Admin()
        .Query(
            "select coalesce(string_agg(account || '=' || total, ' ' order by account), '') "
            "from (select account, sum(amount) as total from (select account, amount from Cashier "
            "union all select account, amount from HisCashier h "
            "where not exists (select from Cashier c where c.autoid = h.autoid)) p "
            "group by account) a")
        .Field(0, 0)
        .Text();
  }

  // The audited date set back as the audit date and the audit run again in a new process: no
  // row of any table changes. The process, for its log and state.
  std::unique_ptr<ServerProcess> AuditSetBackDateAgain() {
    const auto audited = Rows(straight);
    straight.Admin().Exec("update sysinfo set sysdes = $1 where sysname = 'YSDate'",
                          {auditAt.AddDays(-1).DateText()});
    clock.Set(resumeAt);
    auto server = std::make_unique<ServerProcess>(straight.ConnInfo(), clock, sleeper, dir.path());
    NightAudit(server->ctx, server->state, server->host).Run();
    const auto after = Rows(straight);
    for (const auto& [table, rows] : audited)
      EXPECT_EQ(after.at(table), rows) << "table " << table << Difference(rows, after.at(table));
    return server;
  }

  static inline std::vector<long> cutCounts_;
};

TEST_P(AuditResumeTest, AnAuditCutOffThereAndResumedLeavesTheSameDatabase) {
  const CutPoint& cut = GetParam();
  cutCounts_ = Audit(straight, auditAt);
  if (cut.kind == CutPoint::kInside && cutCounts_[cut.step] < 2)
    GTEST_SKIP() << "the step sends fewer than two statements on the demo hotel";

  EXPECT_THROW(Audit(resumed, auditAt, &cut), ProcessDied);
  Audit(resumed, resumeAt);

  const auto expected = Rows(straight);
  const auto actual = Rows(resumed);
  for (const auto& [table, rows] : expected)
    EXPECT_EQ(actual.at(table), rows) << "table " << table << Difference(rows, actual.at(table));
  EXPECT_EQ(Money(resumed), Money(straight));
  EXPECT_EQ(resumed.Admin()
                .Query("select count(*) from AuditJournal where code = 'end'")
                .Field(0, 0)
                .Int(),
            1);
}

// A finished date whose YSDate is set back (a restored backup, a clock put back, a hand edit)
// and a server started again: nothing is posted, no report row changes, the log says why.
TEST_F(AuditResumeTest, AFinishedDateSetBackIsNotAuditedAgain) {
  Audit(straight, auditAt);
  const auto server = AuditSetBackDateAgain();
  EXPECT_TRUE(server->log.Lines().join('\n').contains(
      QStringLiteral("营业日期 %1 的夜审已于 ")
          .arg(QString::fromStdString(auditAt.AddDays(-1).DateText()))))
      << server->log.Lines().join('\n').toStdString();
  EXPECT_EQ(straight.Admin()
                .Query("select count(*) from YSlogText where logname = '夜审开始'")
                .Field(0, 0)
                .Int(),
            1);
}

// The same with the date's journal rows gone too (deleted, or the table restored from an older
// copy): the day close standing in the data keeps the date from being audited again, and the
// log says why; also once the date's postings have all left the live table, their closed copies
// in history standing for them.
TEST_F(AuditResumeTest, AClosedDateWithoutItsJournalIsNotAuditedAgain) {
  straight.Admin().Exec("update sysinfo set sysdes = '0' where sysname = 'WMAddRoomFei'");
  Audit(straight, auditAt);
  const std::string today = auditAt.DateText();
  const std::string closed = auditAt.AddDays(-1).DateText();
  straight.Admin().Exec("delete from AuditJournal");
  for (const char* postings : {"live", "in history only"}) {
    SCOPED_TRACE(postings);
    if (postings != std::string("live"))
      straight.Admin().Exec("delete from Cashier where ysdate = $1", {closed});
    const auto server = AuditSetBackDateAgain();
    EXPECT_EQ(server->log.Lines().join('\n').toStdString(),
              resumeAt.DateText() + " " + resumeAt.TimeText() + " 营业日期 " + closed +
                  " 没有夜审记录，但该日已日结（收银记录已记入该日），不再重复夜审");
    EXPECT_EQ(straight.Admin()
                  .Query("select sysdes from sysinfo where sysname = 'YSDate'")
                  .Field(0, 0)
                  .Text(),
              today);
    EXPECT_EQ(server->state.ysDate, auditAt.Date());
    EXPECT_EQ(server->host.starts, 1);
  }
}

// Each step run a second time for the same date straight after itself, with neither the journal
// nor the check of a closed date to stop it, changes nothing: what it posts is keyed by the
// date, and the day's report rows are written once. The hotel posts the full day's charge at
// the audit, so that the audit posts it too. Left aside: the counters that add the night to
// themselves (the stays' nights, the guests' stays, nights and spending, the hotel's revenue
// as the outlets add to it) and the reservation counts, which count what is left to settle.
TEST_F(AuditResumeTest, EachStepRunTwiceForTheDateLeavesTheDatabaseAsOnce) {
  const std::set<std::string> counters = {"sorder.sjrzday",
                                          "client.addupnum",
                                          "client.addupday",
                                          "client.addupamount",
                                          "hotelysreport.hotelfei",
                                          "hotelysreport.sk_noshow_num",
                                          "hotelysreport.sk_cancel_num",
                                          "hotelysreport.tt_noshow_roomnum",
                                          "hotelysreport.tt_cancel_roomnum"};
  straight.Admin().Exec("update sysinfo set sysdes = '0' where sysname = 'WMAddRoomFei'");
  clock.Set(auditAt);
  ServerProcess server(straight.ConnInfo(), clock, sleeper, dir.path());
  for (const AuditStep& step : Steps()) {
    step.run(server.ctx);
    const auto once = Rows(straight, counters);
    step.run(server.ctx);
    const auto twice = Rows(straight, counters);
    for (const auto& [table, rows] : once)
      EXPECT_EQ(twice.at(table), rows) << "step " << step.name.toStdString() << ", table " << table
                                       << Difference(rows, twice.at(table));
  }
}

INSTANTIATE_TEST_SUITE_P(CutPoints, AuditResumeTest, ::testing::ValuesIn(CutPoints()),
                         [](const ::testing::TestParamInfo<CutPoint>& info) {
                           return info.param.name;
                         });

}  // namespace
