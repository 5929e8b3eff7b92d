#include "SharedLogin.h"

#include <functional>

#include "LoginPassword.h"

namespace vosk {

namespace {

// Runs one statement built by makeSql; false when building or running it fails.
bool TryExec(platform::Database& db, const std::function<std::string()>& makeSql) {
  try {
    db.Exec(makeSql());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

void SetUpSharedLogin(platform::Database& db, const LoginValues& values,
                      const std::string& loginName) {
  // Quoting or hashing that fails throws inside TryExec and counts as that step's failure.
  auto role = [&] { return db.QuoteIdentifier(loginName); };
  auto verifier = [&] {
    std::string password = DeriveLoginPassword(values);
    std::string quoted;
    try {
      quoted = db.QuoteLiteral(db.PasswordVerifier(password, loginName));
    } catch (...) {
      WipeSecret(password);
      throw;
    }
    WipeSecret(password);
    return quoted;
  };

  TryExec(db, [&] { return "DROP ROLE " + role(); });
  if (!TryExec(db, [&] { return "DROP ROLE " + role(); }))
    TryExec(db, [&] { return "ALTER ROLE " + role() + " PASSWORD " + verifier(); });
  TryExec(db, [&] { return "CREATE ROLE " + role() + " LOGIN SUPERUSER PASSWORD " + verifier(); });
  TryExec(db, [&] { return "ALTER ROLE " + role() + " LOGIN SUPERUSER"; });
}

}  // namespace vosk
