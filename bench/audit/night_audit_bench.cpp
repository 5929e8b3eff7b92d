// One night audit of a large hotel, timed with the specified waits switched off.
//
//   night_audit_bench <database>
//
// The database must be a fresh copy of the hotel schema (bench/audit/run makes one). The
// program fills it with 1,000 rooms, their stays and a month of postings, then runs the audit
// of the last day of that month at 04:05 and prints how long it took.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

#include "DbHelpers.h"
#include "JobContext.h"
#include "NightAudit.h"

namespace {

class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::DateTime now) : now_(now) {}
  platform::DateTime Now() override { return now_; }

 private:
  platform::DateTime now_;
};

class NoWaits : public platform::Sleeper {
 public:
  void SleepMs(int) override {}
};

class Host : public vosk::NightAuditHost {
 public:
  void StopAuditTimer() override {}
  void StartScheduler() override {}
  void SendControl(const vosk::ClientAddress&, const QByteArray&) override {}
};

// A month of a 1,000-room hotel at 80 % occupancy: closed postings of the past days in history
// and in Cashier, and the open postings of the day being closed.
void BuildHotel(platform::Database& db) {
  const char* statements[] = {
      "insert into roomtype (Roomtypeid, roomtype, price) values ('KS', '大床房', 300), "
      "('TS', '双床房', 260), ('SU', '套房', 680)",
      "insert into room (RoomNO, RoomState, Roomtypeid, floorid) select lpad(g::text, 4, '0'), "
      "case when g % 5 = 0 then 'vc' else 'oc' end, (array['KS','TS','SU'])[g % 3 + 1], "
      "(g / 50)::text from generate_series(1, 1000) g",
      "insert into Sorder (SAccount, RoomNO, State, arvDate, offDate, RZTypeID, TPrice, "
      "Roomtypeid, ISYS) "
      "select 'S' || g, lpad(g::text, 4, '0'), 'I', timestamp '2024-04-30 15:00' - (g % 20) * "
      "interval '1 day', "
      "timestamp '2024-05-01 12:00' + (g % 7) * interval '1 day', 1, 260, 'TS', 0 "
      "from generate_series(1, 1000) g where g % 5 <> 0",
      "insert into FeeCode (FeesNO, feetypeid) values ('B001', 'B'), ('B002', 'B'), ('A001', 'A'), "
      "('C001', 'C'), ('E001', 'E'), ('FA00', 'F')",
      "insert into Cashier (Account, FeesNO, amount, payType, RoomNO, operator, starttime, ysdate, "
      "ISYeSen) "
      "select 'S' || s, (array['B001','C001','E001','A001'])[k % 4 + 1], "
      "case when k % 4 = 3 then -300 else 100 + k end, '1', lpad(s::text, 4, '0'), '张三', "
      "date '2024-04-01' + d, case when d < 29 then date '2024-04-01' + d end, "
      "case when d < 29 then 1 else 0 end "
      "from generate_series(1, 1000) s, generate_series(0, 29) d, generate_series(0, 2) k where s "
      "% 5 <> 0",
      "insert into PhoneItem (SAccount, FJH, HZSJ, PhoneNO, RoomNO, THAmount) "
      "select 'S' || g, lpad(g::text, 4, '0'), timestamp '2024-04-30 08:00' + g * interval '1 "
      "minute', "
      "(array['0085222', '02188', '6233'])[g % 3 + 1] || g, lpad(g::text, 4, '0'), 1.5 "
      "from generate_series(1, 1000) g",
      "analyze",
  };
  for (const char* sql : statements) db.Exec(sql, {}, 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: night_audit_bench <database>\n");
    return 2;
  }
  try {
    vosk::ServerDatabase db(std::string("dbname=") + argv[1]);
    db.Connection().Open();
    BuildHotel(db.Connection());
    long long rows = db.Connection().Query("select count(*) from Cashier").Field(0, 0).Int();

    FixedClock clock(platform::DateTime(2024, 5, 1, 4, 5));
    NoWaits noWaits;
    QTemporaryDir dir;
    vosk::ServerLog log(clock, dir.path());
    vosk::DbHelpers helpers(db, log, [] {});
    vosk::JobContext ctx(helpers, log, clock, noWaits);
    vosk::ServerState state;
    Host host;
    vosk::NightAudit audit(ctx, state, host);

    auto start = std::chrono::steady_clock::now();
    audit.Run();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int failures = 0;
    for (const QString& line : log.Lines())
      failures += line.contains(QStringLiteral("内部错误代码")) ? 1 : 0;
    std::printf("night audit of 1000 rooms, %lld postings: %.2f s (%d failed steps logged)\n", rows,
                seconds, failures);
    for (const QString& line : log.Lines())
      if (line.contains(QStringLiteral("内部错误代码")))
        std::printf("  %s\n", line.toUtf8().constData());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
