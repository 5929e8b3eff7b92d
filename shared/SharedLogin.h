#pragma once

#include <string>

#include "LoginValues.h"
#include "db/Database.h"

namespace vosk {

// (Re)creates the shared login on the server's own connection at every start: a LOGIN
// SUPERUSER role with the derived password. Drops it twice; sets the password only when the
// second drop fails (the role exists but cannot be dropped: it owns objects, or a bridge is
// connected as it and a drop would break that session); adds it; grants
// it LOGIN SUPERUSER. Every step runs on its own and its error is ignored; nothing is logged.
// The password leaves the program only as its SCRAM verifier in a quoted literal: role
// statements cannot take $n parameters.
void SetUpSharedLogin(platform::Database& db, const LoginValues& values = {},
                      const std::string& loginName = std::string(kSharedLoginName));

}  // namespace vosk
