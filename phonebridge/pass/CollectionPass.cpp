#include "CollectionPass.h"

#include "BridgeFrame.h"
#include "PassHost.h"
#include "store/StoreError.h"

namespace vosk::phone {

namespace {

constexpr int kCommandTimeoutMs = 60'000;
// Passes pause from the start of the night audit for 0.0363 of a day (52.272 minutes).
constexpr std::int64_t kPauseMs = 3'136'320;

const char* const kDefaultLastTime = "2006-01-01";

std::int64_t MinuteOfDayMs(const platform::DateTime& t) {
  return (t.Hour() * 60 + t.Minute()) * 60'000LL;
}

}  // namespace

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

void PassContext::StoreUnreachable() {
  host.SetStoreAlarm(true);
  host.SetStatus("无法访问" + QString::fromStdString(settings.phonePath) +
                 "   请检查网络连接是否正常;或没有安装Microsoft.Jet40SP8系统补丁");
  host.RestoreWindow();
  host.Beep();
  storeFailed = true;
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
  CallPoster poster(db_, host_, view, settings_.programDir / "phonesql.txt");
  PassContext ctx{.db = db_, .host = host_, .poster = poster, .settings = settings_};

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
  ctx.phoneISsihua = vosk::ReadSysInfo(db_, QStringLiteral("PhoneISsihua"), "0");
  ctx.phonePWS = vosk::ReadSysInfo(db_, QStringLiteral("PhonePWS"), "");
  ctx.serverNow = serverClock_.Now();
  ctx.nowText = QString::fromStdString(ctx.serverNow.ToText());
  ctx.newLastTime = ctx.serverNow;

  const int kind = settings_.phoneType == 6 ? 16 : settings_.phoneType;
  if (const auto source = sources_.find(kind); source != sources_.end()) {
    try {
      source->second(ctx);
    } catch (const platform::store::StoreError& error) {
      // The store layer reports a store it cannot read yet before it hands out any row, so
      // nothing of it was posted; the pass keeps PhoneLastTime and tries again next time.
      if (!error.NotReachable()) throw;
      ctx.StoreUnreachable();
    }
  } else if (const FileLayout* layout = FileLayoutOf(kind))
    ReadFileSource(*layout, ctx, fileServices_);
  if (ctx.storeFailed) {
    Rearm();
    return;
  }

  if (ctx.newLastTime) {
    const std::string text = ctx.newLastTime->ToText();
    db_.Begin();
    try {
      db_.Exec("delete from sysinfo where sysname = 'PhoneLastTime'", {}, kCommandTimeoutMs);
      db_.Exec("insert into sysinfo (sysname, sysdes) values ('PhoneLastTime', $1)", {text},
               kCommandTimeoutMs);
      db_.Commit();
    } catch (...) {
      db_.Rollback();
      throw;
    }
  }
  host_.SetStatus(QString("上次数据采集时间:%1 上次数据采集%2条 共采集%3条")
                      .arg(ctx.nowText)
                      .arg(poster.PassCount())
                      .arg(host_.TotalCount()));
  Rearm();
}

}  // namespace vosk::phone
