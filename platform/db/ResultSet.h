#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "time/DateTime.h"

struct pg_result;

namespace platform {

// One value of a result row, read as the caller needs it.
class DbField {
 public:
  DbField(const pg_result* result, int row, int column)
      : result_(result), row_(row), column_(column) {}

  bool IsNull() const;
  // The value as the server's text; null reads as the empty text.
  std::string Text() const;
  // Whole and decimal numbers; null and non-numeric text read as 0 (as the original datasets'
  // AsInteger/AsFloat did for null). Decimals such as "12.5000" read as their value.
  std::int64_t Int() const;
  double Number() const;
  // Date or date-time columns; null or an unreadable value gives nullopt.
  std::optional<DateTime> AsDateTime() const;

 private:
  const pg_result* result_;
  int row_;
  int column_;
};

// The rows of one query. Field names are found ignoring case, as the hotel's code expects.
class ResultSet {
 public:
  ResultSet() = default;
  explicit ResultSet(pg_result* result);

  int RowCount() const;
  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // -1 when the result has no such column.
  int ColumnIndex(std::string_view name) const;
  bool HasColumn(std::string_view name) const { return ColumnIndex(name) >= 0; }
  // Throws DbError when there is no such column.
  DbField Field(int row, std::string_view name) const;
  DbField Field(int row, int column) const;
  std::int64_t AffectedRows() const;
  // The server's command tag: "INSERT 0 1", "COMMIT", "ROLLBACK", ...
  std::string CommandStatus() const;

 private:
  std::shared_ptr<pg_result> result_;
};

}  // namespace platform
