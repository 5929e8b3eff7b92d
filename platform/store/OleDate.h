#pragma once

#include <optional>

#include "time/DateTime.h"

namespace platform::store {

// Jet and Paradox-era Windows programs keep a date-time as a double: whole days since
// 1899-12-30, and the time of day as the fraction. Before 1899-12-30 the whole part counts
// backwards while the fraction still counts forwards (-1.25 is 1899-12-29 06:00).

// nullopt for values outside the years 100 to 9999 that Jet accepts, and for NaN or infinity.
std::optional<DateTime> DateTimeFromOleDays(double days);
double OleDaysFromDateTime(const DateTime& value);

}  // namespace platform::store
