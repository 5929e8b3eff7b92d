#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "time/DateTime.h"

namespace platform {

// A calendar date bound as a typed date parameter.
struct DbDate {
  DateTime value;
};

// One statement parameter: a text (or null) and its type. Texts go untyped so the server
// takes the type from the column they meet; dates and date-times go typed, because an
// untyped text compared with an expression of unknown type would be compared as text.
class DbParam {
 public:
  DbParam(std::nullptr_t) {}
  DbParam(std::nullopt_t) {}
  DbParam(std::string text) : text_(std::move(text)) {}
  DbParam(std::string_view text) : text_(std::string(text)) {}
  DbParam(const char* text) : text_(std::string(text)) {}
  DbParam(int value) : text_(std::to_string(value)), type_(kInt8) {}
  DbParam(long value) : text_(std::to_string(value)), type_(kInt8) {}
  DbParam(long long value) : text_(std::to_string(value)), type_(kInt8) {}
  DbParam(double value);
  DbParam(const DateTime& value);
  DbParam(const DbDate& value) : text_(value.value.DateText()), type_(kDate) {}
  // Any string type with toStdString() (the Qt programs' QString) binds as UTF-8 text.
  template <typename T>
  requires requires(const T& t) {
    { t.toStdString() } -> std::convertible_to<std::string>;
  }
  DbParam(const T& value) : text_(value.toStdString()) {}
  template <typename T>
  DbParam(const std::optional<T>& value) {
    if (value) *this = DbParam(*value);
  }

  bool IsNull() const { return !text_.has_value(); }
  const std::string* Text() const { return text_ ? &*text_ : nullptr; }
  unsigned TypeOid() const { return type_; }

 private:
  static constexpr unsigned kInt8 = 20;
  static constexpr unsigned kFloat8 = 701;
  static constexpr unsigned kDate = 1082;
  static constexpr unsigned kTimestamp = 1114;

  std::optional<std::string> text_;
  unsigned type_ = 0;
};

}  // namespace platform
