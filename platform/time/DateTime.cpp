/*
 * Implements the calendar and clock arithmetic of DateTime, which stores a day count and
 * milliseconds since midnight. Parsing walks a string_view forward with ReadInt and Expect, each
 * of which consumes input only on success. ParseClock supplies the time grammar to both Parse and
 * ParseTimeOfDay, and formatting reads the fields back through the accessors.
 */
#include "time/DateTime.h"

#include <cstdio>

namespace platform {

namespace {

using namespace std::chrono;

constexpr std::int64_t kMsPerDay = 24LL * 3600 * 1000;

// Reads up to digitsMax digits and fails if fewer than digitsMin were found. For example, allowing
// one or two digits, "123" yields 12 and leaves "3".
bool ReadInt(std::string_view& s, int digitsMin, int digitsMax, int& out) {
  int n = 0;
  int value = 0;
  while (n < digitsMax && n < static_cast<int>(s.size()) && s[n] >= '0' && s[n] <= '9') {
    value = value * 10 + (s[n] - '0');
    ++n;
  }
  if (n < digitsMin) return false;
  s.remove_prefix(n);
  out = value;
  return true;
}

bool Expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// Parses "h:nn[:ss[.fff]]" into milliseconds since midnight.
std::optional<std::int64_t> ParseClock(std::string_view& s) {
  int h = 0, mi = 0, sec = 0, ms = 0;
  // Hours take one or two digits but minutes exactly two, so "7:5" fails.
  if (!ReadInt(s, 1, 2, h) || !Expect(s, ':') || !ReadInt(s, 2, 2, mi)) return std::nullopt;
  if (!s.empty() && s.front() == ':') {
    s.remove_prefix(1);
    if (!ReadInt(s, 2, 2, sec)) return std::nullopt;
    if (!s.empty() && s.front() == '.') {
      s.remove_prefix(1);
      int digits = 0;
      while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
        // Only the first three fraction digits count, and shorter fractions are padded: ".5"
        // becomes 500 ms and ".1239" becomes 123 ms.
        if (digits < 3) ms = ms * 10 + (s.front() - '0');
        ++digits;
        s.remove_prefix(1);
      }
      if (digits == 0) return std::nullopt;
      for (int d = digits; d < 3; ++d) ms *= 10;
    }
  }
  // Ranges are checked only after reading, so "24:00" and "12:60" give nullopt.
  if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
  return ((h * 60LL + mi) * 60 + sec) * 1000 + ms;
}

}  // namespace

// The fields are summed into one millisecond count; for example, 1:02:03 gives 3723000.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
    : day_(sys_days(std::chrono::year(year) / month / day)),
      timeOfDay_(milliseconds(((hour * 60LL + minute) * 60 + second) * 1000 + millisecond)) {}

DateTime DateTime::FromDays(sys_days day, milliseconds timeOfDay) {
  DateTime dt;
  dt.day_ = day;
  dt.timeOfDay_ = timeOfDay;
  return dt;
}

std::optional<DateTime> DateTime::Parse(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int y = 0, mo = 0, d = 0;
  // The year needs exactly four digits, and the month and day one or two each, so "2024-3-5"
  // parses.
  if (!ReadInt(s, 4, 4, y) || !Expect(s, '-') || !ReadInt(s, 1, 2, mo) || !Expect(s, '-') ||
      !ReadInt(s, 1, 2, d))
    return std::nullopt;
  year_month_day ymd{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // Rejects impossible dates such as 2023-02-29, which the digit checks let through.
  if (!ymd.ok()) return std::nullopt;
  std::int64_t ms = 0;
  if (!s.empty()) {
    // After the date, only a blank or "T" may follow, then a complete clock with nothing after it.
    if (s.front() != ' ' && s.front() != 'T') return std::nullopt;
    s.remove_prefix(1);
    auto clock = ParseClock(s);
    if (!clock || !s.empty()) return std::nullopt;
    ms = *clock;
  }
  return FromDays(sys_days(ymd), milliseconds(ms));
}

int DateTime::Year() const {
  return static_cast<int>(year_month_day(day_).year());
}
int DateTime::Month() const {
  return static_cast<int>(unsigned(year_month_day(day_).month()));
}
int DateTime::Day() const {
  return static_cast<int>(unsigned(year_month_day(day_).day()));
}
int DateTime::Hour() const {
  return static_cast<int>(timeOfDay_.count() / 3600000);
}
int DateTime::Minute() const {
  return static_cast<int>(timeOfDay_.count() / 60000 % 60);
}
int DateTime::Second() const {
  return static_cast<int>(timeOfDay_.count() / 1000 % 60);
}
int DateTime::Millisecond() const {
  return static_cast<int>(timeOfDay_.count() % 1000);
}

double DateTime::DayFraction() const {
  return static_cast<double>(timeOfDay_.count()) / static_cast<double>(kMsPerDay);
}

DateTime DateTime::AddDays(int days) const {
  return FromDays(day_ + std::chrono::days(days), timeOfDay_);
}

DateTime DateTime::AddMilliseconds(std::int64_t ms) const {
  std::int64_t total = timeOfDay_.count() + ms;
  // Division truncates toward zero, so a negative remainder is folded back. For example, 00:00:01
  // minus 2000 ms gives a total of -1000, then 86399000 with dayShift -1, which is 23:59:59 the
  // day before.
  std::int64_t dayShift = total / kMsPerDay;
  total %= kMsPerDay;
  if (total < 0) {
    total += kMsPerDay;
    --dayShift;
  }
  return FromDays(day_ + std::chrono::days(dayShift), milliseconds(total));
}

DateTime DateTime::AddMonths(int months) const {
  year_month_day ymd(day_);
  // Month arithmetic carries into the year, and the day is clamped to the month's length: January
  // 31 plus one month gives February 28, or 29 in a leap year.
  year_month ym = year_month(ymd.year(), ymd.month()) + std::chrono::months(months);
  auto last = year_month_day_last(ym.year(), month_day_last(ym.month())).day();
  auto d = ymd.day() > last ? last : ymd.day();
  return FromDays(sys_days(ym / d), timeOfDay_);
}

std::string DateTime::DateText() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", Year(), Month(), Day());
  return buf;
}

std::string DateTime::TimeText() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", Hour(), Minute(), Second());
  return buf;
}

std::string DateTime::ShortTimeText() const {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", Hour(), Minute());
  return buf;
}

std::string DateTime::ToText() const {
  return DateText() + " " + TimeText();
}

std::optional<double> ParseTimeOfDay(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  auto ms = ParseClock(s);
  if (!ms || !s.empty()) return std::nullopt;
  // Returns a fraction of a day: "6:00" gives 21600000 / 86400000 = 0.25.
  return static_cast<double>(*ms) / static_cast<double>(kMsPerDay);
}

}  // namespace platform
