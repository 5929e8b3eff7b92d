#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::store {

// A currency amount held exactly in ten-thousandths, as Jet and SQL Server keep money.
struct Money {
  static constexpr std::int64_t kScale = 10000;
  std::int64_t units = 0;

  static Money FromUnits(std::int64_t units) { return Money{units}; }
  // Rounds half away from zero to four decimals; nullopt when out of range or not finite.
  static std::optional<Money> FromDouble(double value);
  // "-12.3456", "12", "0.5"; nullopt on anything else, more than four decimals or out of range.
  static std::optional<Money> Parse(std::string_view text);

  double ToDouble() const { return static_cast<double>(units) / kScale; }
  // Shortest text: no trailing zeros and no decimal point for whole amounts ("5", "5.5").
  std::string ToText() const;
  // Fixed number of decimals (0 to 4), rounded half away from zero: Fixed(2) gives "5.00".
  std::string Fixed(int decimals) const;

  auto operator<=>(const Money&) const = default;
};

}  // namespace platform::store
