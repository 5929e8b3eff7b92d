#include "NightAudit.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "AuditJournal.h"
#include "DayClose.h"
#include "FinishedAudit.h"
#include "SettingValues.h"

namespace vosk {

QString AuditStepTitle(const std::vector<AuditStep>& steps, int seq, const QString& code) {
  if (code == QLatin1String("start")) return QStringLiteral("夜审开始");
  if (code == QLatin1String("end")) return QStringLiteral("夜审完成");
  if (seq >= 1 && seq <= static_cast<int>(steps.size()) && steps[seq - 1].name == code)
    return steps[seq - 1].title;
  for (const AuditStep& step : steps)
    if (step.name == code) return step.title;
  return code;
}

NightAudit::Outcome NightAudit::Run() {
  if (!steps_.empty()) place_ = {1, steps_.front().name, steps_.front().title};
  try {
    return RunAudit();
  } catch (const std::exception& e) {
    // The guards let only a lost connection through: nothing after it can be stored, so no
    // later step is tried and nothing is called done.
    if (!ctx_.ConnectionGone()) throw;
    Interrupted(QString::fromUtf8(e.what()));
    return Outcome::kInterrupted;
  }
}

NightAudit::Outcome NightAudit::RunAudit() {
  std::optional<AuditJournal> read;
  // Without journal rows, the data itself may show the date closed (rows lost or restored
  // from an older copy, the audit date set back): the journal is the first guard, this the
  // second.
  bool closedInData = false;
  if (!ctx_.Guard(QStringLiteral("AuditJournal"), [&] {
        read.emplace(ctx_, ctx_.YsDate());
        closedInData = read->Empty() && DayCloseStands(ctx_, ctx_.YsDate());
      })) {
    // Without its journal the audit cannot tell what of the date is done: nothing runs now,
    // and a later tick arms it again.
    host_.StopAuditTimer();
    state_.loginsAllowed = true;
    host_.StartScheduler();
    return Outcome::kPutOff;
  }
  AuditJournal& journal = *read;
  if (std::optional<QString> finished = journal.FinishedAt()) {
    SkipFinishedDate(*finished);
    return Outcome::kAlreadyFinished;
  }
  if (closedInData) {
    SkipAuditedDate(QStringLiteral("营业日期 %1 没有夜审记录，但该日已日结（收银记录已记入该日），"
                                   "不再重复夜审")
                        .arg(QString::fromStdString(ctx_.YsDate().DateText())));
    return Outcome::kAlreadyFinished;
  }
  Start();
  changesAtStart_ = TableChanges();
  ctx_.Guard(QStringLiteral("AuditJournal"), [&] { journal.Start(); });
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    const AuditStep& step = steps_[i];
    const int seq = static_cast<int>(i) + 1;
    // Done (or failed) on an earlier attempt at this date: its work is stored, or was taken
    // back as a whole and journaled; it never runs twice.
    if (journal.Closed(seq, step.name)) continue;
    place_ = {seq, step.name, step.title};
    if (!host_.StepStarting(step.name)) {
      Stopped();
      return Outcome::kStopped;
    }
    // The steps guard their own statements; this only catches what a step let escape.
    ctx_.Guard(step.name, [&] { journal.RunStep(seq, step.name, [&] { step.run(ctx_); }); });
  }
  place_ = {static_cast<int>(steps_.size()) + 1, QStringLiteral("20002"),
            QStringLiteral("写入新的夜审日期")};
  Finish(&journal, place_.seq);
  return Outcome::kFinished;
}

void NightAudit::Interrupted(const QString& error) {
  ctx_.WriteLog(
      QStringLiteral("夜审中断：第 %1 步 %2 %3 进行时与数据库的连接中断，该步骤的工作未保存；"
                     "程序重新启动后从此步续审。数据库的回答: %4")
          .arg(place_.seq)
          .arg(place_.code, place_.title, error),
      LogLevel::kError);
  // On disk before the program ends, should the read that noticed the loss have saved already.
  ctx_.Quietly([&] { ctx_.Log().Save(); });
  ctx_.Helpers().ConnectionLost();
}

void NightAudit::Stopped() {
  ctx_.WriteLog(QStringLiteral("夜审中断：程序按请求退出，第 %1 步 %2 %3 尚未开始；"
                               "已完成的步骤已保存，程序重新启动后从此步续审")
                    .arg(place_.seq)
                    .arg(place_.code, place_.title),
                // Asked for (a service manager's stop): nothing the operator must act on.
                LogLevel::kNotice);
}

void NightAudit::SkipFinishedDate(const QString& finishedAt) {
  SkipAuditedDate(NotAuditedAgainText(ctx_.YsDate(), finishedAt));
}

void NightAudit::SkipAuditedDate(const QString& why) {
  // The date is closed already (YSDate set back by a restored backup, a clock put back, a hand
  // edit): nothing is posted or rebuilt again; the audit date moves on as the audit's did.
  host_.StopAuditTimer();
  ctx_.WriteLog(why, LogLevel::kWarning);
  Reopen(ctx_.Today(), WriteAuditDate(ctx_.Today(), nullptr, 0));
}

void NightAudit::Start() {
  state_.tcpConnections = 0;
  state_.tcpErrors = 0;
  host_.StopAuditTimer();
  ctx_.WriteLog(QStringLiteral("夜审开始"));
  ctx_.Guard(QStringLiteral("ZiduVevVersionID"), [&] {
    ctx_.Db().ADOQ.Execute("delete from sysinfo where sysname = $1", {settings::kZiduVevVersionID});
  });
  NotifyClients();
}

void NightAudit::NotifyClients() {
  ctx_.Guard(QStringLiteral("LocalUser"), [&] {
    auto& users = ctx_.Db().ADOS;
    users.Open("select UserIP, UserPort from LocalUser");
    for (; !users.Eof(); users.Next()) {
      auto to = ClientAddressOf(QString::fromStdString(users.Field("UserIP").Text()),
                                QString::fromStdString(users.Field("UserPort").Text()));
      if (!to) continue;
      host_.SendControl(*to, control::kExitAuditStarted);
      ctx_.Wait(kNoticePacingMs);
    }
    users.Close();
  });
}

bool NightAudit::WriteAuditDate(const platform::DateTime& today, AuditJournal* journal,
                                int endSeq) {
  // The journal's end row and the new date are stored together: a date the journal calls
  // finished has its audit date written.
  const bool stored = ctx_.Guard(QStringLiteral("20002"), [&] {
    ctx_.InTransaction([&] {
      if (journal) journal->End(endSeq);
      StoreAuditDate(ctx_.Db(), today);
    });
  });
  if (stored && journal) journal->Ended();
  return stored;
}

void NightAudit::Finish(AuditJournal* journal, int endSeq) {
  platform::DateTime today = ctx_.Today();
  bool dateWritten = WriteAuditDate(today, journal, endSeq);
  ctx_.WriteLog(QStringLiteral("夜审完成"));
  for (auto* ds : {&ctx_.Db().ADOS, &ctx_.Db().ADOS1, &ctx_.Db().ADOS2, &ctx_.Db().ADOS3,
                   &ctx_.Db().ADOS4, &ctx_.Db().ADOSS, &ctx_.Db().ADOSS1})
    ds->Close();
  SaveAndRotateLog(today);
  state_.tcpConnections = 0;
  Reopen(today, dateWritten);
  TrimDatabaseLog();
}

void NightAudit::Reopen(const platform::DateTime& today, bool dateWritten) {
  if (dateWritten) {
    try {
      state_.ysDate = ReadDateSetting(ctx_.Helpers(), settings::kYSDateAfterAudit);
    } catch (const std::exception&) {
      state_.ysDate = today;  // the connection is gone and the program is ending
    }
  } else {
    // The database did not take the date: this process still audits each day only once, and
    // the scheduler writes the date again at each tick, so other programs read it soon.
    state_.ysDate = today;
  }
  state_.unstoredAuditDate = dateWritten ? std::nullopt : std::optional(today);
  state_.lastAuditRun = today;
  state_.loginsAllowed = true;
  host_.StartScheduler();
}

void NightAudit::SaveAndRotateLog(const platform::DateTime& today) {
  ServerLog& log = ctx_.Log();
  try {
    log.Save();
    platform::DateTime lastMonth = today.AddMonths(-1);
    QString name = QStringLiteral("log%1%2.txt")
                       .arg(lastMonth.Year(), 4, 10, QChar('0'))
                       .arg(lastMonth.Month(), 2, 10, QChar('0'));
    QString monthly = QDir(log.ProgramDir()).filePath(name);
    if (QFile::exists(monthly)) return;
    WriteLogFile(monthly, log.Lines());
    log.Clear();
    log.Save();
  } catch (const std::exception& e) {
    // Logins and the scheduler must come back whatever the file system says.
    ctx_.WriteLog(QString::fromUtf8(e.what()));
  }
}

QHash<QString, qint64> NightAudit::TableChanges() {
  QHash<QString, qint64> changes;
  ctx_.Quietly([&] {
    // This session's own counts reach the statistics when it is next idle: at once, not within
    // the second they may otherwise wait.
    ctx_.Query("select pg_stat_force_next_flush()");
    const platform::ResultSet rows = ctx_.Query(
        "select format('%I.%I', schemaname, relname) as name, "
        "n_tup_ins + n_tup_upd + n_tup_del as changed from pg_stat_user_tables "
        "where schemaname not like 'pg\\_temp%'");
    for (int i = 0; i < rows.RowCount(); ++i)
      changes.insert(QString::fromStdString(rows.Field(i, "name").Text()),
                     rows.Field(i, "changed").Int());
  });
  return changes;
}

void NightAudit::TrimDatabaseLog() {
  // Hand the space of the day's changes back: a checkpoint, then a vacuum with fresh statistics
  // of the tables the audit changed, the rest of the database as it was (neither may run inside
  // a transaction; the session is in autocommit). Each on its own: a login without the right to
  // a checkpoint may still vacuum what it owns. Without the counts from the audit's start, the
  // whole database is vacuumed.
  ctx_.Quietly([&] { ctx_.Db().ADOQ.Execute("checkpoint"); });
  QString vacuum = QStringLiteral("vacuum");
  if (!changesAtStart_.isEmpty()) {
    QStringList changed;
    const QHash<QString, qint64> now = TableChanges();
    for (auto table = now.constBegin(); table != now.constEnd(); ++table)
      if (table.value() > changesAtStart_.value(table.key(), 0)) changed << table.key();
    if (changed.isEmpty()) return;
    changed.sort();
    // The names are the catalog's own, quoted by the server.
    vacuum = QStringLiteral("vacuum (analyze) ") + changed.join(QStringLiteral(", "));
  }
  ctx_.Quietly([&] { ctx_.Db().ADOQ.Execute(vacuum.toStdString()); });
}

}  // namespace vosk
