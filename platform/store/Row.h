#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/Value.h"

namespace platform::store {

// One row handed out by a scan: the requested columns in the requested order. A row is only
// valid during the call that receives it.
class Row {
 public:
  Row(const std::vector<std::string>* names, const std::vector<Value>* values, std::size_t size)
      : names_(names), values_(values), size_(size) {}

  std::size_t Size() const { return size_; }
  const std::string& Name(std::size_t i) const { return (*names_)[i]; }
  const Value& operator[](std::size_t i) const { return (*values_)[i]; }
  // By column name, ignoring case; throws StoreError (MissingColumn) for a name not requested.
  const Value& operator[](std::string_view name) const;
  // Index of a requested column, or -1.
  int IndexOf(std::string_view name) const;

 private:
  const std::vector<std::string>* names_;
  const std::vector<Value>* values_;
  std::size_t size_;
};

}  // namespace platform::store
