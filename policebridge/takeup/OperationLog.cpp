#include "OperationLog.h"

#include "GbkText.h"

namespace vosk::police {

bool WriteOperationLog(platform::Database& db, const QString& message,
                       const QString& account) noexcept {
  try {
    return db.Exec(
               "insert into logText (operator, operator2, logname, SAccountA, SAccountB, LRoomA, "
               "LRoomB) "
               "values ($1, $2, $3, $4, $5, $6, $7)",
               {"admin", "", CutGbk(message, kOperationLogBytes), account, "", "", ""}) == 1;
  } catch (...) {
    // The operation log is a courtesy to the front desk; the guest is taken up all the same.
    return false;
  }
}

}  // namespace vosk::police
