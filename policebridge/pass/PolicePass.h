#pragma once

#include <QString>
#include <string>

#include <QSet>
#include <map>
#include <optional>

#include "HeldRegistrations.h"
#include "LogOnce.h"
#include "PolicePassHost.h"
#include "PoliceRegistration.h"
#include "PoliceSources.h"
#include "db/Database.h"
#include "store/Store.h"
#include "time/Clock.h"

namespace vosk::police {

// The bridge's settings that a pass reads: read once at connect.
struct PolicePassSettings {
  std::string policePath = "/";  // folder of the police database; the file name is appended
  int policeType = 0;            // PoliceType
  QString yssTime = "04:00";     // start of the night audit, "hh:mm"
  QString policeID;              // the hotel's police code
  bool policePathSet = true;     // false: sysinfo sets no PolicePath, policePath is the default
};

// The status line of a pass that read the police database: its time ("yyyy-mm-dd hh:mm"), the
// guests it took up, those taken up since the window was shown, and the registrations held.
QString CollectionStatus(const QString& time, int passCount, int totalCount, int heldCount);

// One import pass per tick of the pass timer: reads the registrations of the configured police
// database that were not taken yet, hands each to the take-up, and keeps the key of the last
// one in sysinfo so that the next pass starts after it.
class PolicePass {
 public:
  // Passes pause while the server's time of day lies within this part of a day around YSSTime.
  static constexpr double kPauseDays = 0.0063;
  static constexpr int kBeepMs = 1'000;
  // A police database that cannot be reached: passes from then on wait the minutes interval
  // and this much more.
  static constexpr int kRetryExtraMs = 1'000;
  // A damaged record holds the kept key back for this many days from when it was first read,
  // whatever day it carries; then it is given up, with a line in the operation log.
  static constexpr int kDamagedWaitDays = 7;

  // serverClock reads the database server's clock; localClock the computer's.
  PolicePass(platform::Database& db, platform::Clock& serverClock, platform::Clock& localClock,
             PolicePassHost& host, RegistrationSink& sink, PolicePassSettings settings);

  // One pass (the pass timer's tick). The pass timer is off while it runs and is switched on
  // again at its end. A registration the hotel database refuses, for whatever reason, is held for
  // the next pass (or, when even that is refused, keeps the kept key below it) and the pass goes
  // on; only a lost connection ends the take-up. An error of the hotel database ends the pass
  // with the status line saying so; any other error reaches the caller. A record whose key or
  // fields cannot be real is damage, not a registration: it is noted and listed, and the kept key
  // does not move past where its true key may lie, so that it is taken up once it reads whole, or
  // given up after kDamagedWaitDays.
  void Run();

  const PolicePassSettings& Settings() const { return settings_; }

 private:
  struct Key;
  struct Read;
  bool Paused();
  // Tests the hotel connection, opening it again when it was lost; false (and the failure said,
  // the pass timer on) when the server cannot be reached.
  bool ConnectionUp();
  void Import(const PoliceSource& source);
  // The key a part starts from on a day without a kept key.
  QString SeedKey(const SourcePart& part, const QString& serverDay);
  QString StartKey(const SourcePart& part, const QString& serverDay);
  std::vector<Read> ReadPart(platform::store::Store& store, const SourcePart& part,
                             const QString& startKey, const QString& serverDay);
  // Hands on a part's registrations and notes its damaged records; `held` as loaded at the
  // start of the pass.
  int TakeUp(const SourcePart& part, std::vector<Read>& reads,
             const std::vector<HeldRegistration>& held);
  // A damaged record read: noted, told and waited for, or given up; whether it holds the key.
  bool NoteDamaged(const SourcePart& part, const Read& read, const HeldRegistration* noted);
  // Damaged records noted earlier that this pass no longer read: no longer waited for.
  void ForgetUnread(const PoliceSource& source, const std::vector<std::vector<Read>>& reads,
                    const std::vector<HeldRegistration>& held);
  // A line for the operator in the hotel's operation log and on the bridge's output.
  void Tell(const QString& line);
  // The key to keep after a part's reads: the highest sound one below every record that holds
  // the key back.
  std::optional<Key> KeyToKeep(const std::vector<Read>& reads) const;
  enum class Outcome { kCounted, kNotCounted, kHeld, kNotHeld };
  Outcome TakeUpOrHold(RegistrationKind kind, const PoliceRegistration& registration, bool wasHeld);
  // Shows the held registrations; returns how many there are.
  int ShowHeld();
  void StoreKey(const char* setting, const QString& key);
  void StoreFailed(const QString& reason);
  QString ServerTimeText(int kind);

  platform::Database& db_;
  platform::Clock& serverClock_;
  platform::Clock& localClock_;
  PolicePassHost& host_;
  RegistrationSink& sink_;
  PolicePassSettings settings_;
  HeldRegistrations held_;
  // What this bridge has said about damaged records, refused registrations and a police
  // database it cannot read: each once, and again when it changes.
  LogOnce said_;
  // Per part: the keys above the kept key that were handed to the take-up already, while a
  // damaged record holds the kept key back; they are not handed on again.
  std::map<const SourcePart*, QSet<QString>> handed_;
};

}  // namespace vosk::police
