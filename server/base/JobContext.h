#pragma once

#include <QString>
#include <exception>
#include <utility>

#include "DbHelpers.h"
#include "ServerLog.h"
#include "time/Clock.h"

namespace vosk {

// What the scheduler's jobs and the night-audit steps work with: the helpers, the datasets,
// the log, the clock and the specified waits, and the guard that keeps one failing step from
// stopping the next.
class JobContext {
 public:
  JobContext(DbHelpers& helpers, ServerLog& log, platform::Clock& clock, platform::Sleeper& sleeper)
      : helpers_(helpers), log_(log), clock_(clock), sleeper_(sleeper) {}

  DbHelpers& Helpers() { return helpers_; }
  ServerDatabase& Db() { return helpers_.Db(); }
  ServerLog& Log() { return log_; }
  platform::Clock& Clock() { return clock_; }
  // A specified wait. The database may end the session meanwhile (the production sleeper ends
  // the wait then): the loss fails the wait as it would the next statement, so that the step's
  // guard passes it on at once instead of waiting out the step's other pauses.
  void Wait(int ms) {
    sleeper_.SleepMs(ms);
    if (!Db().Connection().StillConnected())
      throw platform::DbError("the database connection was lost during a wait", "08006", true);
  }

  // Dates are taken afresh at each call: a job that crosses midnight sees the new day.
  platform::DateTime Now() { return clock_.Now(); }
  platform::DateTime Today() { return clock_.Now().Date(); }
  // The business day the night audit closes: yesterday.
  platform::DateTime YsDate() { return Today().AddDays(-1); }

  // The number of rows the statement touched.
  std::int64_t ExecSql(const QString& sql, const platform::DbParams& params = {}) {
    return helpers_.ExecSql(sql, params);
  }
  // Rows a statement of Query changed in its data-modifying WITH clauses, as it counted them:
  // the night audit's journal counts them with the rows of the step's other statements. Those
  // that move the orders' totals in place of the totals trigger are not counted, as the
  // trigger's own are not.
  void CountChanged(std::int64_t rows) { Db().Connection().AddRowsChanged(rows); }
  // Rows read whole into memory, with the work datasets' time-out: for routines that other
  // steps call from inside their own loops, and so must not reuse a shared dataset.
  platform::ResultSet Query(const QString& sql, const platform::DbParams& params = {}) {
    return Db().Connection().Query(sql.toStdString(), params, Db().Timeouts().queryMs);
  }

  // Runs work in one transaction: all of it is stored, or none of it. A call inside another
  // one joins the outer transaction.
  template <typename Work>
  void InTransaction(Work&& work) {
    helpers_.InTransaction(std::forward<Work>(work));
  }
  void WriteLog(const QString& text, LogLevel level = LogLevel::kInfo) {
    log_.WriteLog(text, level);
  }

  // The database ended the session (restarted, shut down, the session terminated): nothing
  // more can be read or stored, and the program must end.
  bool ConnectionGone() { return !Db().Connection().IsOpen(); }

  // Runs one guarded step: an error that escapes it is logged as "内部错误代码:" + code +
  // blanks + message, and the caller goes on. True when the step ran through. A lost
  // connection is no step's failure: it goes on to the caller, which ends the whole job at once
  // rather than trying every statement after it.
  template <typename Step>
  bool Guard(const QString& code, Step&& step, int blanks = 2) {
    try {
      step();
      return true;
    } catch (const std::exception& e) {
      if (ConnectionGone()) throw;
      log_.WriteFailure(code, QString::fromUtf8(e.what()), blanks);
      return false;
    }
  }

  // Runs a step whose errors are ignored without a log line.
  template <typename Step>
  bool Quietly(Step&& step) {
    try {
      step();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  DbHelpers& helpers_;
  ServerLog& log_;
  platform::Clock& clock_;
  platform::Sleeper& sleeper_;
};

}  // namespace vosk
