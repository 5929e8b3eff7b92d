/*
 * Holds a currency amount as a signed count of ten-thousandths and converts it from doubles and
 * decimal text and back to text. Both input paths return nullopt for out-of-range input instead of
 * wrapping. Fixed rounds the magnitude to the requested number of decimals, and ToText trims
 * Fixed(4) down to its shortest form.
 */
#include "store/Money.h"

#include <cmath>
#include <cstdlib>

namespace platform::store {

std::optional<Money> Money::FromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Scales and then rounds, so 1.23456 becomes 12345.6 and then 12346 units; std::round takes
  // halves away from zero.
  const double scaled = std::round(value * kScale);
  // The bound stays just under the int64 limit of about 9.22e18, so the cast below cannot
  // overflow.
  if (std::fabs(scaled) >= 9.2e18) return std::nullopt;
  return Money{static_cast<std::int64_t>(scaled)};
}

std::optional<Money> Money::Parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t whole = 0;
  std::size_t i = 0;
  int wholeDigits = 0;
  // Each digit goes through a checked multiply and add, so a whole part too large for int64 gives
  // nullopt instead of wrapping.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++wholeDigits) {
    if (__builtin_mul_overflow(whole, 10, &whole) ||
        __builtin_add_overflow(whole, text[i] - '0', &whole))
      return std::nullopt;
  }
  std::int64_t fraction = 0;
  int fractionDigits = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (++fractionDigits > 4) return std::nullopt;
      fraction = fraction * 10 + (text[i] - '0');
    }
  }
  // Rejects leftover characters and text with no digits at all, such as "."; both ".5" and "5."
  // are accepted.
  if (i != text.size() || wholeDigits + fractionDigits == 0) return std::nullopt;
  // Pads the fraction to four digits, so "0.5" reads 5 and becomes 5000 units.
  for (int d = fractionDigits; d < 4; ++d) fraction *= 10;
  // Amounts beyond the range of ten-thousandths are refused, not wrapped.
  std::int64_t units = 0;
  if (__builtin_mul_overflow(whole, kScale, &units) ||
      __builtin_add_overflow(units, fraction, &units))
    return std::nullopt;
  // units is never negative here, so negating it cannot overflow; "-0" gives zero.
  return Money{negative ? -units : units};
}

std::string Money::Fixed(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  std::int64_t divisor = 1;
  // divisor is 10 to the power of (4 - decimals), so Fixed(2) divides by 100.
  for (int d = decimals; d < 4; ++d) divisor *= 10;
  const bool negative = units < 0;
  // Work on the magnitude in unsigned arithmetic so that the smallest value does not overflow.
  std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-(units + 1)) + 1 : static_cast<std::uint64_t>(units);
  // Adding half the divisor rounds the magnitude half away from zero: -12.3456 at two decimals
  // gives (123456 + 50) / 100 = 1235, printed as "-12.35".
  magnitude = (magnitude + static_cast<std::uint64_t>(divisor / 2)) / divisor;
  std::uint64_t scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  std::string text = std::to_string(magnitude / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    // Left-pads the remainder with zeros, so 5.05 at two decimals has remainder 5 and is written
    // ".05".
    text += '.' + std::string(decimals - fraction.size(), '0') + fraction;
  }
  // An amount that rounds to zero, such as -0.0004 at two decimals, prints as "0" with no sign.
  if (negative && magnitude != 0) text.insert(text.begin(), '-');
  return text;
}

std::string Money::ToText() const {
  std::string text = Fixed(4);
  while (text.back() == '0' && text.find('.') != std::string::npos) text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

}  // namespace platform::store
