#pragma once

#include <functional>
#include <string>
#include <vector>

#include "PoliceRegistration.h"

namespace vosk::police::testing {

// Records the registrations handed to the take-up, as "kind:key:name" (the surname for foreign
// guests). Each counts, unless the test says otherwise.
class RecordingSink : public RegistrationSink {
 public:
  void OpenPass() override { ++passesOpened; }
  bool TakeUp(RegistrationKind kind, const PoliceRegistration& r) override {
    if (refuse) refuse(r);
    taken.push_back(r);
    received.push_back(std::to_string(static_cast<int>(kind)) + ":" + r.recordKey.toStdString() +
                       ":" +
                       (kind == RegistrationKind::kForeign01 ? r.surname : r.name).toStdString());
    return counts;
  }
  int passesOpened = 0;
  bool counts = true;
  std::function<void(const PoliceRegistration&)> refuse;
  std::vector<std::string> received;
  std::vector<PoliceRegistration> taken;
};

}  // namespace vosk::police::testing
