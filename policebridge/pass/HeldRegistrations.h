#pragma once

#include <QString>
#include <vector>

#include "PoliceRegistration.h"
#include "db/Database.h"
#include "time/DateTime.h"

namespace vosk::police {

// A registration that the hotel database refused, or a record of the police database that cannot
// be real, as kept between passes.
struct HeldRegistration {
  RegistrationKind kind = RegistrationKind::kDomestic01;
  PoliceRegistration registration;
  QString reason;  // the last refusal, or what is wrong with the record
  // False for a row whose kind or fields cannot be read (changed by hand): it is listed and
  // never taken up.
  bool readable = true;
  // A damaged record: it is taken from the police database once it reads whole, never from here;
  // kept to say since when it waits.
  bool damaged = false;
  // A damaged record waited for too long: no longer waited for, listed or counted.
  bool givenUp = false;
  platform::DateTime firstTime;
};

// What holding a registration changed.
enum class HoldChange {
  kNew,        // it was not held before
  kNewReason,  // held before, for another reason
  kSame,       // held before, for this reason
};

// The registrations held in the hotel database's table PoliceHeld, across restarts of the bridge.
// The police database's key moves past a refused registration, so this table is where it lives
// until a later pass takes it up. A damaged record is noted here for as long as the bridge waits
// for its repair. Database errors reach the caller.
class HeldRegistrations {
 public:
  explicit HeldRegistrations(platform::Database& db) : db_(db) {}

  // Every held registration, the longest held first.
  std::vector<HeldRegistration> Load();
  // Holds a refused registration (or notes a damaged record), or notes the new refusal of one
  // held already.
  HoldChange Hold(RegistrationKind kind, const PoliceRegistration& registration,
                  const QString& reason, const platform::DateTime& now, bool damaged = false);
  // A damaged record no longer waited for.
  void GiveUp(RegistrationKind kind, const QString& recordKey);
  // A held registration taken up at last.
  void Release(RegistrationKind kind, const QString& recordKey);

 private:
  platform::Database& db_;
};

}  // namespace vosk::police
