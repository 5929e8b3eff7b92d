#pragma once

#include <QString>
#include <vector>

#include "PoliceRegistration.h"
#include "db/Database.h"
#include "time/DateTime.h"

namespace vosk::police {

// A registration that the hotel database refused, as kept for a later pass.
struct HeldRegistration {
  RegistrationKind kind = RegistrationKind::kDomestic01;
  PoliceRegistration registration;
  QString reason;  // the hotel database's last refusal
  // False for a row whose kind or fields cannot be read (changed by hand): it is listed and
  // never taken up.
  bool readable = true;
};

// The registrations held in the hotel database's table PoliceHeld. The police database's key
// moves past a refused registration, so this table is where it lives until a later pass takes it
// up, across restarts of the bridge. Database errors reach the caller.
class HeldRegistrations {
 public:
  explicit HeldRegistrations(platform::Database& db) : db_(db) {}

  // Every held registration, the longest held first.
  std::vector<HeldRegistration> Load();
  // Holds a refused registration, or notes the new refusal of one held already; true when it
  // was not held before.
  bool Hold(RegistrationKind kind, const PoliceRegistration& registration, const QString& reason,
            const platform::DateTime& now);
  // A held registration taken up at last.
  void Release(RegistrationKind kind, const QString& recordKey);

 private:
  platform::Database& db_;
};

}  // namespace vosk::police
