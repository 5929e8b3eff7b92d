#pragma once

#include <string>

#include "db/Database.h"

namespace platform {

// A named, reusable statement object over the one connection, with its own command time-out:
// close it, give it a statement, open (rows) or execute it. Rows are walked with a cursor.
class Dataset {
 public:
  Dataset(Database& db, std::string name, int timeoutMs)
      : db_(&db), name_(std::move(name)), timeoutMs_(timeoutMs) {}

  const std::string& Name() const { return name_; }
  int TimeoutMs() const { return timeoutMs_; }
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }

  // Runs a query; the cursor stands on the first row. Closed on failure.
  void Open(const std::string& sql, const DbParams& params = {});
  // Runs a statement without rows; returns the number of rows touched.
  std::int64_t Execute(const std::string& sql, const DbParams& params = {});
  void Close();

  bool Active() const { return active_; }
  bool Eof() const { return !active_ || row_ >= rows_.RowCount(); }
  int RecordCount() const { return active_ ? rows_.RowCount() : 0; }
  void First() { row_ = 0; }
  void Next() { ++row_; }
  int RecNo() const { return row_; }
  // A field of the current row by name (ignoring case); throws DbError when there is none.
  DbField Field(std::string_view name) const;
  bool HasField(std::string_view name) const { return rows_.HasColumn(name); }
  const ResultSet& Rows() const { return rows_; }

 private:
  Database* db_;
  std::string name_;
  int timeoutMs_;
  ResultSet rows_;
  int row_ = 0;
  bool active_ = false;
};

}  // namespace platform
