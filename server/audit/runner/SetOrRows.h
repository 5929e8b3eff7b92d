#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

#include "JobContext.h"
#include "db/DbError.h"

namespace vosk {

// The set form of a step found that it did not do what it was meant to (fewer rows changed
// than it picked): all of it is taken back and the rows go one by one.
class SetMismatch : public std::runtime_error {
 public:
  SetMismatch() : std::runtime_error("the set statement did not touch the rows it picked") {}
};

// Runs a step's work over the whole set in a few statements, all of it or none of it (a
// savepoint inside the step's transaction). False when the database refused it or it threw
// SetMismatch: nothing of it is stored, and the caller then does the rows one by one under
// their own guards, so that the one row that fails is found, logged and skipped as before.
// A lost connection is no refusal: it reaches the caller.
template <typename Work>
bool DoneAsOneSet(JobContext& ctx, Work&& work) {
  try {
    ctx.InTransaction(std::forward<Work>(work));
    return true;
  } catch (const platform::DbError& e) {
    if (e.ConnectionLost()) throw;
    return false;
  } catch (const SetMismatch&) {
    return false;
  }
}

// The same for work over a list of rows (all), with the row-by-row form (each, called for every
// row in order) for when the set is refused: run one at a time, the rows that can be written
// are, and the one refused fails as it always did, with its own error.
template <typename Rows, typename All, typename Each>
void SetOrEach(JobContext& ctx, const Rows& rows, All&& all, Each&& each) {
  if (rows.isEmpty()) return;
  if (DoneAsOneSet(ctx, std::forward<All>(all))) return;
  for (const auto& row : rows) each(row);
}

// A list of texts as one statement parameter: a JSON array, read on the server side by
// "jsonb_array_elements_text($n::jsonb)". Any text goes through whole, separators included.
inline QString JsonTexts(const QStringList& texts) {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Rows for one insert of many: each row a value for each of the columns (null for a null), in
// the columns' order. Each value reaches its column as the text of a statement parameter
// would, converted by the server by the column's type; the columns left out keep their
// defaults.
class TextRows {
 public:
  explicit TextRows(QStringList columns) : columns_(std::move(columns)) {}
  void Add(const std::vector<std::optional<QString>>& values);
  int Count() const { return int(rows_.size()); }
  // All the rows into table (a name of this program's own) in one statement; the number of
  // rows it inserted. `then`, when given, is common table expressions of the same statement
  // that read the rows inserted, whole, as `added`; `thenChanged`, an expression over them that
  // counts the rows they changed, which count as the statement's changes too.
  std::int64_t InsertInto(JobContext& ctx, const QString& table, const QString& then = {},
                          const QString& thenChanged = {}) const;

 private:
  QStringList columns_;
  QJsonArray rows_;
};

}  // namespace vosk
