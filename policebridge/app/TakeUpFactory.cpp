#include "TakeUpFactory.h"

namespace vosk::police {

namespace {

// Takes nothing up and counts nothing: stands in until the guest take-up is part of the bridge.
class NoTakeUp : public RegistrationSink {
 public:
  void OpenPass() override {}
  bool TakeUp(RegistrationKind, const PoliceRegistration&) override { return false; }
};

}  // namespace

std::unique_ptr<RegistrationSink> MakeTakeUp(platform::Database&) {
  return std::make_unique<NoTakeUp>();
}

}  // namespace vosk::police
