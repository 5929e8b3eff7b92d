#include "PolicePass.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "BridgeFrame.h"
#include "OperationLog.h"

namespace vosk::police {

namespace {

constexpr int kCommandTimeoutMs = 60'000;

namespace store = platform::store;

// The day's minute of a time of day in "hh:nn" as a part of a day, as the pause compares it.
double DayPart(const platform::DateTime& t) {
  return (t.Hour() * 60 + t.Minute()) / 1440.0;
}

// A NUL inside a police text would end it in the hotel database: it is dropped, the rest kept.
QString Text(const store::Value& value) {
  return QString::fromStdString(value.ToText()).remove(QChar(0));
}

// What a refusal of a registration is remembered by.
QString RefusalKey(RegistrationKind kind, const QString& recordKey) {
  return QStringLiteral("refused\n%1\n%2").arg(static_cast<int>(kind)).arg(recordKey);
}

// Null sorts first, as in Jet's ORDER BY.
bool Before(const store::Value& a, const store::Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && !b.IsNull();
  return store::CompareValues(a, b) < 0;
}

}  // namespace

// A record key as the pass orders it: a part with a serial last keeps the key's columns before
// the serial and the serial apart; any other key is its head alone.
struct PolicePass::Key {
  QString head;
  QString serial;

  QString Text() const { return head + serial; }
  friend int Compare(const Key& a, const Key& b) {
    return CompareSerialKeys(a.head, a.serial, b.head, b.serial);
  }
};

// One registration as read, with what the pass orders and keys it by.
struct PolicePass::Read {
  PoliceRegistration registration;
  Key key;
  store::Value order;
  bool taken = true;
  // Why the record cannot be a registration; empty for a sound one.
  QString damage;
  // A record whose key is damaged: the sound start of its key, with which its true key begins.
  std::optional<QString> soundStart;
  // The kept key stays below this record: it is damaged and waited for, or the hotel database
  // could not even hold it.
  bool holdsKey = false;
};

QString CollectionStatus(const QString& time, int passCount, int totalCount, int heldCount) {
  return PassStatusText(time, passCount, totalCount, QStringLiteral("未能载入"), heldCount);
}

PolicePass::PolicePass(platform::Database& db, platform::Clock& serverClock,
                       platform::Clock& localClock, PolicePassHost& host, RegistrationSink& sink,
                       PolicePassSettings settings)
    : db_(db),
      serverClock_(serverClock),
      localClock_(localClock),
      host_(host),
      sink_(sink),
      settings_(std::move(settings)),
      held_(db) {}

// The comparison of the times of day does not wrap at midnight.
bool PolicePass::Paused() {
  const std::optional<double> audit = platform::ParseTimeOfDay(settings_.yssTime.toStdString());
  if (!audit) return false;
  const double now = DayPart(serverClock_.Now());
  return *audit - kPauseDays < now && now < *audit + kPauseDays;
}

bool PolicePass::ConnectionUp() {
  if (HotelConnectionAlive(db_)) return true;
  host_.SetStatus(QStringLiteral("无法建立与Tevan酒店管理系统服务器的连接，请关闭重新打开本程序"));
  host_.RestoreWindow();
  host_.Beep(kBeepMs);
  // Tried again at the next tick, so that the bridge outlives a restart of the server.
  host_.SetPassTimerOn(true);
  return false;
}

QString PolicePass::ServerTimeText(int kind) {
  return vosk::ServerTimeText(db_, kind, serverClock_.Now());
}

void PolicePass::Run() {
  host_.SetPassTimerOn(false);
  if (!StartBridgePass([this] { return Paused(); }, [this] { return ConnectionUp(); },
                       [this] { host_.SetPassTimerOn(true); }))
    return;
  try {
    sink_.OpenPass();
    if (const PoliceSource* source = PoliceSourceOf(settings_.policeType)) Import(*source);
  } catch (const platform::DbError& error) {
    // No key moved past what was not taken up: the next pass reads it again.
    const QString text = QStringLiteral("数据采集中断: ") + QString::fromUtf8(error.what());
    host_.Log(text);
    host_.SetStatus(text);
  }
  host_.SetPassTimerOn(true);
}

QString PolicePass::SeedKey(const SourcePart& part, const QString& serverDay) {
  if (part.seed == KeySeed::YesterdayLocal)
    return QString::fromStdString(localClock_.Now().AddDays(-1).DateText()) +
           QStringLiteral("0000");
  return settings_.policeID + serverDay + QStringLiteral("0000");
}

QString PolicePass::StartKey(const SourcePart& part, const QString& serverDay) {
  const QString stored = vosk::ReadSysInfo(db_, QString::fromLatin1(part.keySetting),
                                           QString::fromLatin1(part.keyNone));
  const bool renew = part.reseedWhenNew &&
                     vosk::ReadSysInfo(db_, QStringLiteral("PoliceISNew"), QStringLiteral("0")) ==
                         QLatin1String("1");
  if (stored != QLatin1String(part.keyNone) && !renew) return stored;
  return SeedKey(part, serverDay);
}

std::vector<PolicePass::Read> PolicePass::ReadPart(store::Store& source, const SourcePart& part,
                                                   const QString& startKey,
                                                   const QString& serverDay) {
  std::vector<std::string> keyColumns(part.keyColumns.begin(), part.keyColumns.end());
  const store::Operand key = keyColumns.size() == 1 ? store::Operand::Column(keyColumns[0])
                                                    : store::Operand::Concat(keyColumns);
  // The key reaches the police database's filter as a value, whatever it holds. A key with a
  // serial last is compared here, as the filter cannot compare its serial as a number.
  store::Filter filter =
      part.serialLast ? store::Filter()
      : part.keySetting
          ? store::Filter::Compare(key, store::CompareOp::Greater,
                                   store::Value::Text(startKey.toStdString()))
          : store::Filter::Compare(key, store::CompareOp::StartsWith,
                                   store::Value::Text(part.dayPrefix + serverDay.toStdString()));
  for (const char* column : part.notEmpty)
    filter = filter &&
             store::Filter::Compare(column, store::CompareOp::NotEqual, store::Value::Text(""));

  // A day after tomorrow, by the clock that dates the part's seed, cannot be real.
  const platform::DateTime tomorrow =
      (part.seed == KeySeed::YesterdayLocal ? localClock_ : serverClock_).Now().Date().AddDays(1);
  std::vector<Read> reads;
  source.Scan({.table = part.table, .columns = {}, .filter = filter}, [&](const store::Row& row) {
    Read read;
    QString keyText;
    for (const char* column : part.keyColumns) keyText += Text(row[column]);
    if (part.serialLast) {
      read.key.serial = Text(row[part.keyColumns.back()]);
      read.key.head = keyText.chopped(read.key.serial.size());
      if (CompareSerialKeys(read.key.head, read.key.serial, startKey.left(read.key.head.size()),
                            startKey.mid(read.key.head.size())) <= 0)
        return true;
    } else {
      read.key.head = keyText;
    }
    read.order =
        part.orderColumn ? row[part.orderColumn] : store::Value::Text(keyText.toStdString());
    read.registration.recordKey = keyText;
    for (const FieldSource& field : part.fields) {
      if (field.optional && row.IndexOf(field.column) < 0) continue;
      read.registration.*field.field = ReadField(Text(row[field.column]), field.read);
    }
    if (part.takenOnlyColumn)
      read.taken = Text(row[part.takenOnlyColumn]) == QLatin1String(part.takenOnlyValue);
    const KeyCheck key = CheckKey(part.keyDay, keyText, settings_.policeID, tomorrow);
    if (!key.fault.isEmpty()) {
      read.damage = key.fault;
      // A serial damaged anywhere says nothing of where the true one lies among the day's.
      read.soundStart = keyText.left(std::min(key.sound, read.key.head.size()));
    } else {
      read.damage = CheckFields(read.registration, tomorrow);
    }
    reads.push_back(std::move(read));
    return true;
  });
  // A part without a kept key (kind 3) takes its day in the database's own order.
  if (part.keySetting || part.orderColumn)
    std::stable_sort(reads.begin(), reads.end(),
                     [](const Read& a, const Read& b) { return Before(a.order, b.order); });
  return reads;
}

int PolicePass::TakeUp(const SourcePart& part, std::vector<Read>& reads,
                       const std::vector<HeldRegistration>& held) {
  const auto notedOf = [&](const QString& key) -> const HeldRegistration* {
    for (const HeldRegistration& h : held)
      if (h.damaged && h.readable && h.kind == part.kind && h.registration.recordKey == key)
        return &h;
    return nullptr;
  };
  const QSet<QString>& handed = handed_[&part];
  int counted = 0;
  for (Read& read : reads) {
    const HeldRegistration* noted = notedOf(read.key.Text());
    if (!read.damage.isEmpty()) {
      read.holdsKey = NoteDamaged(part, read, noted);
      continue;
    }
    // Repaired: it is taken up as any other, and its take-up says so in the operation log.
    if (noted) held_.Release(part.kind, noted->registration.recordKey);
    if (!read.taken || handed.contains(read.key.Text())) continue;
    switch (TakeUpOrHold(part.kind, read.registration, false)) {
      case Outcome::kCounted:
        ++counted;
        break;
      case Outcome::kNotHeld:
        read.holdsKey = true;
        break;
      case Outcome::kNotCounted:
      case Outcome::kHeld:
        break;
    }
  }
  return counted;
}

bool PolicePass::NoteDamaged(const SourcePart& part, const Read& read,
                             const HeldRegistration* noted) {
  const QString key = Printable(read.key.Text());
  if (noted && noted->givenUp) return false;
  const platform::DateTime now = serverClock_.Now();
  if (noted && noted->firstTime.AddDays(kDamagedWaitDays) <= now) {
    held_.GiveUp(part.kind, read.key.Text());
    Tell(QStringLiteral("公安登记%1损坏%2天仍未修复, 已放弃: %3")
             .arg(key)
             .arg(kDamagedWaitDays)
             .arg(read.damage));
    return false;
  }
  PoliceRegistration registration = read.registration;
  registration.recordKey = read.key.Text();
  const HoldChange change = held_.Hold(part.kind, registration, read.damage, now, true);
  const QString line = QStringLiteral("公安登记%1 (%2) 未能载入, 记录已损坏: %3")
                           .arg(key, QString::fromLatin1(part.table), read.damage);
  const bool newLine =
      said_.IsNew(QStringLiteral("damaged\n%1\n%2").arg(part.table, read.key.Text()), line);
  // The operation log says it once for good, also across restarts; the output once per run.
  if (change != HoldChange::kSame) WriteOperationLog(db_, line, QString());
  if (newLine || change != HoldChange::kSame) host_.Log(line);
  return true;
}

void PolicePass::ForgetUnread(const PoliceSource& source,
                              const std::vector<std::vector<Read>>& reads,
                              const std::vector<HeldRegistration>& held) {
  for (const HeldRegistration& h : held) {
    if (!h.damaged || !h.readable) continue;
    for (std::size_t i = 0; i < source.parts.size(); ++i) {
      if (source.parts[i].kind != h.kind) continue;
      const QString& key = h.registration.recordKey;
      if (std::any_of(reads[i].begin(), reads[i].end(),
                      [&](const Read& read) { return read.key.Text() == key; }))
        continue;
      // Repaired under another key (taken up under that one), removed, or no longer among those
      // a pass reads.
      held_.Release(h.kind, key);
      if (!h.givenUp)
        Tell(QStringLiteral("公安登记%1 (%2) 已不再读到, 不再等待其修复")
                 .arg(Printable(key), QString::fromLatin1(source.parts[i].table)));
    }
  }
}

void PolicePass::Tell(const QString& line) {
  WriteOperationLog(db_, line, QString());
  host_.Log(line);
}

std::optional<PolicePass::Key> PolicePass::KeyToKeep(const std::vector<Read>& reads) const {
  // The lowest key a record that holds the key back may truly have: its own, or for a damaged
  // key the sound start of it, below every key that begins with it.
  std::optional<Key> limit;
  for (const Read& read : reads) {
    if (!read.holdsKey) continue;
    const Key lowest = read.soundStart ? Key{*read.soundStart, {}} : read.key;
    if (!limit || Compare(lowest, *limit) < 0) limit = lowest;
  }
  std::optional<Key> keep;
  for (const Read& read : reads) {
    if (!read.damage.isEmpty() || (limit && Compare(read.key, *limit) >= 0)) continue;
    if (!keep || Compare(*keep, read.key) < 0) keep = read.key;
  }
  return keep;
}

PolicePass::Outcome PolicePass::TakeUpOrHold(RegistrationKind kind,
                                             const PoliceRegistration& registration, bool wasHeld) {
  try {
    const bool counts = sink_.TakeUp(kind, registration);
    if (wasHeld) held_.Release(kind, registration.recordKey);
    said_.Forget(RefusalKey(kind, registration.recordKey));
    return counts ? Outcome::kCounted : Outcome::kNotCounted;
  } catch (const platform::DbError& error) {
    if (error.ConnectionLost()) throw;
    // Whatever the hotel database's reason (a constraint, a trigger, a bad value, a repeat), one
    // registration it refuses must not hold up the ones after it, nor be lost when the key moves
    // past it: it is held, and the next pass tries it again.
    const QString reason = QString::fromUtf8(error.what()).section('\n', 0, 0);
    const QString line =
        QStringLiteral("公安登记%1未能载入: %2").arg(Printable(registration.recordKey), reason);
    try {
      if (held_.Hold(kind, registration, reason, serverClock_.Now()) != HoldChange::kSame)
        WriteOperationLog(db_, line, QString());
    } catch (const platform::DbError& holdError) {
      if (holdError.ConnectionLost()) throw;
      // Not even held: the key stays below it, and the next pass reads it again.
      const QString notHeld = line + QStringLiteral(" (无法保留: ") +
                              QString::fromUtf8(holdError.what()).section('\n', 0, 0) + ')';
      if (said_.IsNew(RefusalKey(kind, registration.recordKey), notHeld)) host_.Log(notHeld);
      return Outcome::kNotHeld;
    }
    if (said_.IsNew(RefusalKey(kind, registration.recordKey), line)) host_.Log(line);
    return Outcome::kHeld;
  }
}

int PolicePass::ShowHeld() {
  QStringList lines;
  for (const HeldRegistration& h : held_.Load()) {
    if (h.givenUp) continue;
    const PoliceRegistration& r = h.registration;
    const QString name = r.name.isEmpty() ? (r.givenName + ' ' + r.surname).trimmed() : r.name;
    QStringList known{r.recordKey, name, r.idNumber};
    known.removeAll(QString());
    lines << known.join(' ') + QStringLiteral(": ") + h.reason.section('\n', 0, 0);
  }
  host_.ShowHeld(lines);
  return int(lines.size());
}

void PolicePass::StoreKey(const char* setting, const QString& key) {
  // An update only: without the row the key is not kept, and every pass starts from its seed.
  db_.Exec("update sysinfo set sysdes = $1 where sysname = $2", {key, setting}, kCommandTimeoutMs);
}

void PolicePass::StoreFailed(const QString& reason) {
  // The reason once, not at every pass of a long outage. A folder nobody set is said to be the
  // default, lest the operator look for a setting that is not there.
  QString line = QStringLiteral("公安数据库无法读取: ") + reason;
  if (!settings_.policePathSet)
    line += QStringLiteral("（系统设置中没有 PolicePath，用的是默认文件夹 %1）")
                .arg(QString::fromStdString(settings_.policePath));
  if (said_.IsNew(QStringLiteral("store"), line)) host_.Log(line);
  host_.SetStatus(QStringLiteral("无法访问") + QString::fromStdString(settings_.policePath) +
                  QStringLiteral("   请检查网络连接是否正常"));
  host_.RestoreWindow();
  host_.Beep(kBeepMs);
  host_.SetPassIntervalMs(host_.IntervalMinutes() * 60'000 + kRetryExtraMs);
  host_.SetStoreAlarm(true);
}

void PolicePass::Import(const PoliceSource& source) {
  const QString serverDay = ServerTimeText(5);
  std::vector<QString> startKeys;
  for (const SourcePart& part : source.parts)
    startKeys.push_back(part.keySetting ? StartKey(part, serverDay) : QString());

  // Everything is read before anything is taken up: a database that fails part-way changes
  // nothing, and its alarm sounds.
  std::vector<std::vector<Read>> reads;
  try {
    std::optional<std::string> password;
    if (source.passwordDefault)
      password = vosk::ReadSysInfo(db_, QStringLiteral("PolicePWS"),
                                   QString::fromLatin1(source.passwordDefault))
                     .toStdString();
    const std::filesystem::path file = settings_.policePath + source.file;
    std::unique_ptr<store::Store> opened = store::OpenAccessStore(file, password);
    for (std::size_t i = 0; i < source.parts.size(); ++i)
      reads.push_back(ReadPart(*opened, source.parts[i], startKeys[i], serverDay));
  } catch (const store::StoreError& error) {
    // Missing, locked, half-written or damaged: the store cannot be read, which is no fault of
    // the bridge. The alarm sounds and the next pass tries again.
    StoreFailed(QString::fromUtf8(error.what()));
    return;
  }
  said_.Forget(QStringLiteral("store"));
  host_.SetStoreAlarm(false);

  // Those held by an earlier pass first: they were registered before.
  const std::vector<HeldRegistration> held = held_.Load();
  int passCount = 0;
  for (const HeldRegistration& h : held)
    if (h.readable && !h.damaged && TakeUpOrHold(h.kind, h.registration, true) == Outcome::kCounted)
      ++passCount;

  bool anyRead = false;
  for (std::size_t i = 0; i < source.parts.size(); ++i) {
    const SourcePart& part = source.parts[i];
    passCount += TakeUp(part, reads[i], held);
    anyRead = anyRead || !reads[i].empty();
    if (!part.keySetting) continue;
    // The highest key read, whatever order the registrations were taken in, unless a record
    // holds it back.
    const std::optional<Key> keep = KeyToKeep(reads[i]);
    if (keep) StoreKey(part.keySetting, keep->Text());
    // Those above the kept key are read again at the next pass: they were handed on already.
    QSet<QString> above;
    for (const Read& read : reads[i])
      if (read.damage.isEmpty() && !read.holdsKey && (!keep || Compare(read.key, *keep) > 0))
        above.insert(read.key.Text());
    handed_[&part] = std::move(above);
  }
  ForgetUnread(source, reads, held);
  const int stillHeld = ShowHeld();
  if (source.status == StatusRule::WhenRead && !anyRead && held.empty()) return;
  host_.AddToTotal(passCount);
  host_.SetStatus(CollectionStatus(ServerTimeText(3), passCount, host_.TotalCount(), stillHeld));
}

}  // namespace vosk::police
