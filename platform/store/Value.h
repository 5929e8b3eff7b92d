#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "store/Money.h"
#include "time/DateTime.h"

namespace platform::store {

enum class ValueType { Null, Text, Long, Double, Money, DateTime, Boolean };

// One field of a store's row. Null is kept apart from the empty text and from zero.
class Value {
 public:
  Value() = default;
  static Value Text(std::string utf8) {
    return Value(Storage(std::in_place_index<1>, std::move(utf8)));
  }
  static Value Long(std::int64_t v) { return Value(Storage(std::in_place_index<2>, v)); }
  static Value Double(double v) { return Value(Storage(std::in_place_index<3>, v)); }
  static Value Currency(Money v) { return Value(Storage(std::in_place_index<4>, v)); }
  static Value Date(const DateTime& v) { return Value(Storage(std::in_place_index<5>, v)); }
  static Value Boolean(bool v) { return Value(Storage(std::in_place_index<6>, v)); }

  ValueType Type() const { return static_cast<ValueType>(value_.index()); }
  bool IsNull() const { return value_.index() == 0; }

  // Typed access; each throws StoreError (BadValue) when the value holds another type.
  const std::string& AsText() const;
  std::int64_t AsLong() const;
  double AsDouble() const;  // Long, Double and Money alike
  Money AsMoney() const;    // Money, and Long
  const DateTime& AsDateTime() const;
  bool AsBoolean() const;

  // The value written as text, the way the Windows data-access layer wrote a field for a
  // program using "yyyy-mm-dd" and "hh:nn:ss": a date-time at midnight gives the date alone, one
  // on 1899-12-30 (a pure time) gives the time alone; money and doubles in their shortest form;
  // booleans as "True"/"False"; null as the empty text.
  std::string ToText() const;

  bool operator==(const Value&) const = default;

 private:
  using Storage =
      std::variant<std::monostate, std::string, std::int64_t, double, Money, DateTime, bool>;
  explicit Value(Storage v) : value_(std::move(v)) {}
  Storage value_;
};

// Shortest text of a double that reads back to the same value ("12.5", "3", "1E-5" aside).
std::string DoubleToText(double v);

}  // namespace platform::store
