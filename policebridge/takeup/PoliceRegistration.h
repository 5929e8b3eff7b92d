#pragma once

#include <QString>

namespace vosk::police {

// Which police database layout a registration came from; kinds 0 and 1 read two tables. The
// numbers are kept with the registrations held for a later pass.
enum class RegistrationKind {
  kDomestic01 = 0,
  kForeign01 = 1,
  kKind2 = 2,
  kKind3 = 3,
  kKind4 = 4,
  kKind5 = 5
};

// One guest registration of a police database, every field the source column's value as text
// (empty where the layout has no such column).
struct PoliceRegistration {
  QString name;
  QString idNumber;
  QString sexCode;  // "1" = male
  QString birthDate;
  QString regionCode;
  QString address;
  QString policeRoom;
  QString recordKey;
  QString idDocumentKind;
  // Foreign guests only.
  QString surname;
  QString givenName;
  QString chineseName;
  QString nationality;
  QString entryDate;
  QString stayUntil;
};

// Takes the registrations of one pass up into the hotel's guests.
class RegistrationSink {
 public:
  virtual ~RegistrationSink() = default;
  // Reads the pass's in-house stays and the police room map; called once per pass before the
  // first registration.
  virtual void OpenPass() = 0;
  // Takes one registration up; true when it counts for the status line.
  virtual bool TakeUp(RegistrationKind kind, const PoliceRegistration& registration) = 0;
};

}  // namespace vosk::police
