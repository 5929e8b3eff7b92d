/*
 * Runs statements through the shared Database under this dataset's own time-out, clearing the
 * previous rows first. Open keeps the new rows for the cursor.
 */
#include "db/Dataset.h"

namespace platform {

void Dataset::Open(const std::string& sql, const DbParams& params) {
  // Closing before the query means a failed query leaves the dataset closed, not showing the old
  // rows.
  Close();
  rows_ = db_->Query(sql, params, timeoutMs_);
  active_ = true;
}

std::int64_t Dataset::Execute(const std::string& sql, const DbParams& params) {
  Close();
  return db_->Exec(sql, params, timeoutMs_);
}

void Dataset::Close() {
  rows_ = ResultSet();
  row_ = 0;
  active_ = false;
}

DbField Dataset::Field(std::string_view name) const {
  if (Eof()) throw DbError("dataset " + name_ + " has no current row");
  return rows_.Field(row_, name);
}

}  // namespace platform
