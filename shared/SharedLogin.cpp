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

// PostgreSQL drops a role whose sessions are still connected, and those sessions then fail every
// statement: a role in use counts as one that cannot be dropped, so running bridges keep their
// sessions and the role only gets its password. A check that cannot run counts the same.
bool DropUnusedRole(platform::Database& db, const std::string& loginName,
                    const std::function<std::string()>& role) {
  try {
    if (db.Query("select 1 from pg_stat_activity where usename = $1 and pid <> pg_backend_pid()",
                 {loginName})
            .RowCount() > 0)
      return false;
  } catch (...) {
    return false;
  }
  return TryExec(db, [&] { return "DROP ROLE " + role(); });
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

  DropUnusedRole(db, loginName, role);
  if (!DropUnusedRole(db, loginName, role))
    TryExec(db, [&] { return "ALTER ROLE " + role() + " PASSWORD " + verifier(); });
  TryExec(db, [&] { return "CREATE ROLE " + role() + " LOGIN SUPERUSER PASSWORD " + verifier(); });
  TryExec(db, [&] { return "ALTER ROLE " + role() + " LOGIN SUPERUSER"; });
}

}  // namespace vosk
