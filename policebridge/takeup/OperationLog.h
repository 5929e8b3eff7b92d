#pragma once

#include <QString>

#include "db/Database.h"

namespace vosk::police {

// logname's size in GBK bytes.
inline constexpr qsizetype kOperationLogBytes = 250;

// One line of the hotel's operation log (logText) in the bridge's name: the message cut to its
// first 250 GBK bytes (a character is never cut in half) and the stay's account. The database
// stamps the time. A refused insert is ignored: the log never stops a take-up. False when the
// line was not written (inside a transaction, the caller takes the failed insert back).
bool WriteOperationLog(platform::Database& db, const QString& message,
                       const QString& account) noexcept;

}  // namespace vosk::police
