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

  // serverClock reads the database server's clock; localClock the computer's.
  PolicePass(platform::Database& db, platform::Clock& serverClock, platform::Clock& localClock,
             PolicePassHost& host, RegistrationSink& sink, PolicePassSettings settings);

  // One pass (the pass timer's tick). The pass timer is off while it runs and is switched on
  // again at its end. A registration the hotel database refuses is held for the next pass;
  // other errors of the hotel database end the pass with the status line saying so; any other
  // error reaches the caller. A record whose key or fields cannot be real is damage, not a
  // registration: it is skipped, and the kept key does not move past where its true key may
  // lie, so that it is read once the police database is repaired.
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
  int TakeUp(const SourcePart& part, const std::vector<Read>& reads);
  // The key to keep after a part's reads: the highest sound one below every damaged record
  // that may be of the seed's day or later.
  std::optional<Key> KeyToKeep(const SourcePart& part, const std::vector<Read>& reads,
                               const QString& seed) const;
  bool TakeUpOrHold(RegistrationKind kind, const PoliceRegistration& registration, bool wasHeld);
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
