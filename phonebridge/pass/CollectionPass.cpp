#include "CollectionPass.h"

#include <algorithm>

#include "BridgeFrame.h"
#include "CallChecks.h"
#include "PassHost.h"
#include "store/StoreError.h"

namespace vosk::phone {

namespace {

constexpr int kCommandTimeoutMs = 60'000;
// Passes pause from the start of the night audit for 0.0363 of a day (52.272 minutes).
constexpr std::int64_t kPauseMs = 3'136'320;

const char* const kDefaultLastTime = "2006-01-01";
// A store writes a call, with its start, when the call ends: a pass reads back this far before
// the last collection, as no store records a call longer than a day. What is read again the
// key of PhoneItem refuses.
constexpr std::int64_t kReachBackMs = 24 * 3600 * 1000LL;
// The PhoneLastTime this bridge stored last, and the earliest call start the passes take: a
// PhoneLastTime that the bridge finds but did not store was set by hand (or by another
// program), and no pass reaches back before it.
const char* const kLastPassKey = "PhoneLastPass";
const char* const kReadFromKey = "PhoneReadFrom";
// What the log says about the store that cannot be read: one thing, said again when the
// reason changes.
const char* const kStoreKey = "store";
const char* const kClockKey = "clock";

std::int64_t MinuteOfDayMs(const platform::DateTime& t) {
  return (t.Hour() * 60 + t.Minute()) * 60'000LL;
}

}  // namespace

QString CollectionStatus(const QString& nowText, int passCount, int totalCount, int refused) {
  // The calls of the pass that were not posted for what they hold; the log names each.
  return PassStatusText(nowText, passCount, totalCount, QStringLiteral("未能入账"), refused);
}

bool PassContext::OpenStore(const std::function<void()>& open) {
  try {
    open();
  } catch (const std::exception&) {
    StoreUnreachable();
    return false;
  }
  host.SetStoreAlarm(false);
  return true;
}

void PassContext::LogOnce(const QString& key, const QString& line) {
  if (said.IsNew(key, line)) host.Log(line);
}

void PassContext::Refused(const QString& key, const QString& line) {
  LogOnce(key, line);
  poster.CountRefused();
}

bool PassContext::Real(const CallRecord& call, const QString& where) {
  const QString why = WhyNotReal(call, std::max(serverNow, localNow));
  if (why.isEmpty()) return true;
  const QString start = QString::fromStdString(call.start.ToText());
  Refused(QStringList{"unreal", where, call.extension, start, call.number, call.duration,
                      QString::fromStdString(call.charge.ToText())}
              .join(QChar(0)),
          QString("%1: 分机 %2 %3 %4 的话单已跳过: %5")
              .arg(where, call.extension, start, call.number, why));
  return false;
}

bool PassContext::Take(const CallRecord& call, PostingKind posting, const QString& where,
                       bool zeroSkipped, bool traced) {
  if (!Real(call, where)) return false;
  if (!floor || call.start >= *floor) poster.Take(call, posting, zeroSkipped, traced);
  return true;
}

void WriteSysInfoRows(platform::Database& db,
                      const std::vector<std::pair<QString, QString>>& rows) {
  db.Begin();
  try {
    for (const auto& [name, value] : rows) {
      db.Exec("delete from sysinfo where sysname = $1", {name}, kCommandTimeoutMs);
      db.Exec("insert into sysinfo (sysname, sysdes) values ($1, $2)", {name, value},
              kCommandTimeoutMs);
    }
    db.Commit();
  } catch (...) {
    db.Rollback();
    throw;
  }
}

void PassContext::StoreUnreachable() {
  host.SetStoreAlarm(true);
  host.SetStatus("无法访问" + QString::fromStdString(settings.phonePath) +
                 "   请检查网络连接是否正常;或没有安装Microsoft.Jet40SP8系统补丁");
  host.RestoreWindow();
  host.Beep();
  storeFailed = true;
}

void PassContext::StoreUnreadable(const QString& line) {
  LogOnce(kStoreKey, line);
  StoreUnreachable();
}

void PassContext::StoreRead() {
  said.Forget(kStoreKey);
}

CollectionPass::CollectionPass(platform::Database& db, platform::Clock& serverClock,
                               platform::Clock& localClock, PassHost& host, PassSettings settings,
                               FileSourceServices fileServices)
    : db_(db),
      serverClock_(serverClock),
      localClock_(localClock),
      host_(host),
      settings_(std::move(settings)),
      fileServices_(std::move(fileServices)) {}

// The comparison of the times of day does not wrap at midnight, as the audit's own does not.
bool CollectionPass::Paused() {
  const std::optional<double> audit = platform::ParseTimeOfDay(settings_.yssTime.toStdString());
  if (!audit) return false;
  const std::int64_t start = std::llround(*audit * 1440) * 60'000LL;
  if (start >= MinuteOfDayMs(serverClock_.Now())) return false;
  return start + kPauseMs > MinuteOfDayMs(serverClock_.Now());
}

bool CollectionPass::ConnectionAlive() {
  return HotelConnectionAlive(db_);
}

void CollectionPass::Rearm() {
  host_.SetPassIntervalMs(host_.IntervalMinutes() * 60'000);
  host_.SetPassTimerOn(true);
}

bool CollectionPass::ConnectionUp() {
  if (ConnectionAlive()) return true;
  host_.SetStatus("无法建立与Tevan酒店管理系统服务器的连接，请关闭重新打开本程序");
  host_.RestoreWindow();
  host_.Beep();
  // Tried again at the next tick: what the store holds meanwhile is read then.
  Rearm();
  return false;
}

void CollectionPass::Run() {
  host_.SetPassTimerOn(false);
  if (!StartBridgePass([this] { return Paused(); }, [this] { return ConnectionUp(); },
                       [this] { host_.SetPassTimerOn(true); }))
    return;
  try {
    RunPass();
  } catch (const platform::DbError& error) {
    // PhoneLastTime is untouched, so the next pass reads the same span again.
    host_.Log(QString("数据采集中断: %1").arg(QString::fromStdString(error.what())));
    host_.SetStatus(QString("数据采集中断: %1").arg(QString::fromStdString(error.what())));
    Rearm();
  }
}

void CollectionPass::RunPass() {
  PassView view;
  view.Load(db_);
  CallPoster poster(db_, host_, view, settings_.programDir / "phonesql.txt", said_);
  PassContext ctx{.db = db_, .host = host_, .poster = poster, .settings = settings_, .said = said_};

  const QString stored = vosk::ReadSysInfo(db_, QStringLiteral("PhoneLastTime"), kDefaultLastTime);
  ctx.localNow = localClock_.Now();
  if (stored.isEmpty()) {
    ctx.lastTime = ctx.localNow.Date();
  } else if (auto parsed = platform::DateTime::Parse(stored.trimmed().toStdString())) {
    ctx.lastTime = *parsed;
  } else {
    host_.Log(QString("PhoneLastTime \"%1\" 无法识别, 从 %2 起采集").arg(stored, kDefaultLastTime));
    ctx.lastTime = *platform::DateTime::Parse(kDefaultLastTime);
  }
  std::optional<platform::DateTime> floor;
  const QString lastPass = vosk::ReadSysInfo(db_, kLastPassKey, "");
  if (!stored.isEmpty() && lastPass == stored) {
    floor = platform::DateTime::Parse(vosk::ReadSysInfo(db_, kReadFromKey, "").toStdString());
    ctx.readFrom = ctx.lastTime.AddMilliseconds(-kReachBackMs);
    if (floor && *floor > ctx.readFrom) ctx.readFrom = *floor;
  } else {
    floor = ctx.lastTime;
    ctx.readFrom = ctx.lastTime;
  }
  ctx.floor = floor;
  ctx.phoneISsihua = vosk::ReadSysInfo(db_, QStringLiteral("PhoneISsihua"), "0");
  ctx.phonePWS = vosk::ReadSysInfo(db_, QStringLiteral("PhonePWS"), "");
  ctx.serverNow = serverClock_.Now();
  ctx.nowText = QString::fromStdString(ctx.serverNow.ToText());
  ctx.newLastTime = ctx.serverNow;

  const int kind = settings_.phoneType == 6 ? 16 : settings_.phoneType;
  try {
    if (const auto source = sources_.find(kind); source != sources_.end()) {
      try {
        source->second(ctx);
      } catch (const platform::store::StoreError& error) {
        // A store that cannot be read, whatever is wrong with it (cut short, damaged, a table or
        // column missing), is the store's fault: the alarm sounds and the next pass tries again
        // from the same PhoneLastTime.
        ctx.StoreUnreadable(QString("无法读取话单库: %1").arg(QString::fromUtf8(error.what())));
      }
    } else if (const FileLayout* layout = FileLayoutOf(kind))
      ReadFileSource(*layout, ctx, fileServices_);
  } catch (...) {
    // A pass that ends on an error of the bridge (or of the hotel database) still posts the
    // calls it read from a store that read well before it; the error that ended it is the one
    // reported.
    try {
      if (!ctx.storeFailed) poster.Flush();
    } catch (const platform::DbError&) {
    }
    throw;
  }
  // A store that failed anywhere in the pass gives nothing of it: what it gave before the
  // failure may be as damaged as what it could not give, and the next pass reads it all again.
  if (ctx.storeFailed) {
    poster.Discard();
    Rearm();
    return;
  }
  ctx.StoreRead();
  // Before PhoneLastTime moves: it never passes a call that is not in PhoneItem.
  poster.Flush();

  // A clock that is days ahead (the computer's, for the kinds that read it) would stop the
  // collection until the clock catches up: PhoneLastTime moves only to a plausible time. Said
  // once while the clock stays ahead.
  if (ctx.newLastTime && !PlausibleTime(*ctx.newLastTime, ctx.serverNow)) {
    ctx.LogOnce(kClockKey, "本机时钟超前服务器时钟一天以上: PhoneLastTime 未改");
    ctx.newLastTime.reset();
  } else if (ctx.newLastTime) {
    said_.Forget(kClockKey);
  }
  if (ctx.newLastTime) {
    // A PhoneLastTime later than the clock (set by hand ahead) stays as it is.
    const platform::DateTime kept = std::max(ctx.lastTime, *ctx.newLastTime);
    const QString text = QString::fromStdString(kept.ToText());
    std::vector<std::pair<QString, QString>> rows = {{"PhoneLastTime", text}, {kLastPassKey, text}};
    if (floor) rows.emplace_back(kReadFromKey, QString::fromStdString(floor->ToText()));
    WriteSysInfoRows(db_, rows);
  }
  host_.SetStatus(
      CollectionStatus(ctx.nowText, poster.PassCount(), host_.TotalCount(), poster.RefusedCount()));
  Rearm();
}

}  // namespace vosk::phone
