#pragma once

#include <memory>

#include "PoliceRegistration.h"
#include "db/Database.h"

namespace vosk::police {

// The guest take-up the bridge's passes hand their registrations to.
std::unique_ptr<RegistrationSink> MakeTakeUp(platform::Database& db);

}  // namespace vosk::police
