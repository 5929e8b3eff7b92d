#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A local calendar date and time of day, to the millisecond, with no time zone: what the
// hotel's rows hold ("yyyy-mm-dd hh:nn:ss"). Ordering and arithmetic are exact.
class DateTime {
 public:
  DateTime() = default;
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           int millisecond = 0);

  static DateTime FromDays(std::chrono::sys_days day, std::chrono::milliseconds timeOfDay = {});

  // Accepts "yyyy-mm-dd", "yyyy-mm-dd hh:nn", "yyyy-mm-dd hh:nn:ss" and a fraction of seconds;
  // a "T" may stand for the blank. Anything else, or an impossible date or time, gives nullopt.
  static std::optional<DateTime> Parse(std::string_view text);

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Millisecond() const;

  std::chrono::sys_days Days() const { return day_; }
  std::chrono::milliseconds TimeOfDay() const { return timeOfDay_; }
  DateTime Date() const { return FromDays(day_); }
  // The time of day as a fraction of a day, as the hotel's settings compare times.
  double DayFraction() const;

  DateTime AddDays(int days) const;
  DateTime AddMilliseconds(std::int64_t ms) const;
  DateTime AddMonths(int months) const;  // clamps the day to the target month's length

  std::string DateText() const;       // yyyy-mm-dd
  std::string TimeText() const;       // hh:nn:ss
  std::string ShortTimeText() const;  // hh:nn
  std::string ToText() const;         // yyyy-mm-dd hh:nn:ss

  auto operator<=>(const DateTime&) const = default;

 private:
  std::chrono::sys_days day_{};
  std::chrono::milliseconds timeOfDay_{};
};

// "hh:nn" or "h:nn" (optionally ":ss") as a fraction of a day; nullopt when it does not parse
// or names an impossible time.
std::optional<double> ParseTimeOfDay(std::string_view text);

}  // namespace platform
