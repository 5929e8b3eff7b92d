#pragma once

#include <QString>
#include <optional>

#include "time/DateTime.h"

namespace vosk::police {

// A date text of a police database as the hotel database takes it into a date column: year
// first, with "-", "/" or "." between the parts ("1980-1-1", "1980/01/01", "1980.1.1") and an
// optional time after a blank, or the eight digits "yyyymmdd". Years before 1753 lie outside the
// hotel database's dates. Anything else, or an impossible date, is no date.
std::optional<platform::DateTime> ReadDateText(const QString& text);
// Whether the text has one of those forms, its date real or not; zeros throughout ("0000-00-00")
// are no date's form.
bool HasDateForm(const QString& text);

}  // namespace vosk::police
