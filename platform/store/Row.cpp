/*
 * Finds a value by column name, comparing case-insensitively over the first size_ names only, so a
 * name past that count is not found and operator[] throws MissingColumn.
 */
#include "store/Row.h"

#include "store/NameMatch.h"
#include "store/StoreError.h"

namespace platform::store {

int Row::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < size_; ++i)
    if (SameNameIgnoringCase((*names_)[i], name)) return static_cast<int>(i);
  return -1;
}

const Value& Row::operator[](std::string_view name) const {
  const int i = IndexOf(name);
  if (i < 0)
    throw StoreError(StoreErrorKind::MissingColumn,
                     "column " + std::string(name) + " was not read by this scan");
  return (*values_)[static_cast<std::size_t>(i)];
}

}  // namespace platform::store
