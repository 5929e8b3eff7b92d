#include "store/OleDate.h"

#include <chrono>
#include <cmath>

namespace platform::store {

namespace {

using namespace std::chrono;

constexpr double kMsPerDay = 86400000.0;
constexpr double kFirstDay = -657434.0;  // 0100-01-01
constexpr double kLastDay = 2958466.0;   // the day after 9999-12-31

sys_days Epoch() {
  return sys_days(year(1899) / 12 / 30);
}

}  // namespace

std::optional<DateTime> DateTimeFromOleDays(double days) {
  if (!std::isfinite(days) || days <= kFirstDay - 1 || days >= kLastDay) return std::nullopt;
  double whole = std::trunc(days);
  long long ms = std::llround(std::fabs(days - whole) * kMsPerDay);
  if (ms >= static_cast<long long>(kMsPerDay)) {
    // A fraction that rounds up to a whole day moves to the next day. Below zero as well: the
    // fraction counts forwards from the whole day there too, so the carry goes forwards.
    whole += 1;
    ms = 0;
  }
  if (whole < kFirstDay || whole >= kLastDay) return std::nullopt;
  return DateTime::FromDays(Epoch() + std::chrono::days(static_cast<long long>(whole)),
                            milliseconds(ms));
}

double OleDaysFromDateTime(const DateTime& value) {
  const double whole = static_cast<double>((value.Days() - Epoch()).count());
  const double fraction = static_cast<double>(value.TimeOfDay().count()) / kMsPerDay;
  return whole >= 0 ? whole + fraction : whole - fraction;
}

}  // namespace platform::store
