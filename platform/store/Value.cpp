/*
 * Implements the typed accessors and text rendering of a store field. Each accessor reads the
 * variant alternative it names and throws BadValue otherwise; AsDouble also widens whole numbers
 * and money, and AsMoney widens whole numbers. ToText renders every alternative.
 */
#include "store/Value.h"

#include <charconv>
#include <chrono>

#include "store/StoreError.h"

namespace platform::store {

namespace {

// Marked noreturn, so the accessors may end on this call without a return statement.
[[noreturn]] void WrongType(const char* wanted) {
  throw StoreError(StoreErrorKind::BadValue, std::string("value is not ") + wanted);
}

const std::chrono::sys_days kTimeOnlyDay{std::chrono::year(1899) / 12 / 30};

}  // namespace

std::string DoubleToText(double v) {
  char buffer[64];
  // to_chars with no format gives the shortest text that reads back to the same double; for
  // example, 0.1 gives "0.1".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, result.ptr);
}

const std::string& Value::AsText() const {
  if (auto* p = std::get_if<std::string>(&value_)) return *p;
  WrongType("text");
}

std::int64_t Value::AsLong() const {
  if (auto* p = std::get_if<std::int64_t>(&value_)) return *p;
  WrongType("a whole number");
}

double Value::AsDouble() const {
  if (auto* p = std::get_if<double>(&value_)) return *p;
  if (auto* p = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*p);
  if (auto* p = std::get_if<Money>(&value_)) return p->ToDouble();
  WrongType("a number");
}

Money Value::AsMoney() const {
  if (auto* p = std::get_if<Money>(&value_)) return *p;
  // A whole number is multiplied by Money::kScale before being wrapped.
  if (auto* p = std::get_if<std::int64_t>(&value_)) return Money{*p * Money::kScale};
  WrongType("money");
}

const DateTime& Value::AsDateTime() const {
  if (auto* p = std::get_if<DateTime>(&value_)) return *p;
  WrongType("a date-time");
}

bool Value::AsBoolean() const {
  if (auto* p = std::get_if<bool>(&value_)) return *p;
  WrongType("a boolean");
}

std::string Value::ToText() const {
  switch (Type()) {
    case ValueType::Null:
      return {};
    case ValueType::Text:
      return std::get<std::string>(value_);
    case ValueType::Long:
      return std::to_string(std::get<std::int64_t>(value_));
    case ValueType::Double:
      return DoubleToText(std::get<double>(value_));
    case ValueType::Money:
      return std::get<Money>(value_).ToText();
    case ValueType::Boolean:
      return std::get<bool>(value_) ? "True" : "False";
    case ValueType::DateTime: {
      const DateTime& d = std::get<DateTime>(value_);
      // A midnight time on 1899-12-30 is not treated as time-only: it falls to the date branch and
      // prints "1899-12-30".
      const bool midnight = d.TimeOfDay().count() == 0;
      if (d.Days() == kTimeOnlyDay && !midnight) return d.TimeText();
      if (midnight) return d.DateText();
      return d.ToText();
    }
  }
  // Reached only if Type() matched no case, which the seven variant alternatives rule out.
  return {};
}

}  // namespace platform::store
