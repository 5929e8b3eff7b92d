/*
 * Reads values out of a libpq result that copies of a ResultSet share; PQclear frees it once the
 * last copy goes. A DbField keeps only a raw pointer into that result, so it is readable only
 * while some ResultSet holding it lives. Fields are found by name ignoring case, checked against
 * row and column bounds, and read from the server's text, with null giving empty text, 0 or
 * nullopt.
 */
#include "db/ResultSet.h"

#include <libpq-fe.h>

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "db/DbError.h"

namespace platform {

bool DbField::IsNull() const {
  return PQgetisnull(result_, row_, column_) != 0;
}

std::string DbField::Text() const {
  if (IsNull()) return {};
  return std::string(PQgetvalue(result_, row_, column_),
                     static_cast<std::size_t>(PQgetlength(result_, row_, column_)));
}

std::int64_t DbField::Int() const {
  if (IsNull()) return 0;
  const char* text = PQgetvalue(result_, row_, column_);
  char* end = nullptr;
  // strtoll stops at a decimal point; the whole text is then read as a double and truncated, so
  // "12.5000" gives 12.
  long long whole = std::strtoll(text, &end, 10);
  if (end && *end == '.') return static_cast<std::int64_t>(std::strtod(text, nullptr));
  return whole;
}

double DbField::Number() const {
  if (IsNull()) return 0;
  return std::strtod(PQgetvalue(result_, row_, column_), nullptr);
}

std::optional<DateTime> DbField::AsDateTime() const {
  if (IsNull()) return std::nullopt;
  return DateTime::Parse(PQgetvalue(result_, row_, column_));
}

ResultSet::ResultSet(pg_result* result) : result_(result, PQclear) {}

// A default-made set has no result and reads as no rows and no columns.
int ResultSet::RowCount() const {
  return result_ ? PQntuples(result_.get()) : 0;
}
int ResultSet::ColumnCount() const {
  return result_ ? PQnfields(result_.get()) : 0;
}

std::string ResultSet::ColumnName(int column) const {
  return PQfname(result_.get(), column);
}

int ResultSet::ColumnIndex(std::string_view name) const {
  int count = ColumnCount();
  for (int i = 0; i < count; ++i) {
    const char* field = PQfname(result_.get(), i);
    // The length check comes first so that a name which is only a prefix of the column's name does
    // not match.
    if (std::strlen(field) == name.size() && strncasecmp(field, name.data(), name.size()) == 0)
      return i;
  }
  return -1;
}

DbField ResultSet::Field(int row, std::string_view name) const {
  int column = ColumnIndex(name);
  if (column < 0) throw DbError("field not found: " + std::string(name));
  return Field(row, column);
}

DbField ResultSet::Field(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
    throw DbError("row or field out of range");
  return DbField(result_.get(), row, column);
}

std::int64_t ResultSet::AffectedRows() const {
  if (!result_) return 0;
  const char* text = PQcmdTuples(result_.get());
  // An empty count text, from a command without a row count, reads as 0.
  return text && *text ? std::strtoll(text, nullptr, 10) : 0;
}

std::string ResultSet::CommandStatus() const {
  if (!result_) return {};
  const char* text = PQcmdStatus(result_.get());
  return text ? text : "";
}

}  // namespace platform
