#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "JobContext.h"

namespace vosk {

// Values a copy gets in place of the source's: column name (any case) and value.
using FieldValues = std::vector<std::pair<QString, platform::DbParam>>;

// A table that rows of another table are copied into, column by column (CopyRecordFields):
// the history tables HisCashier, HisSorder, HisGOrder, YDSorder, YDGorder, HisCOrder.
class HistoryTable {
 public:
  HistoryTable(JobContext& ctx, QString table) : ctx_(ctx), table_(std::move(table)) {}

  // Appends a copy of one source row. A source column goes into the target column of the same
  // name (ignoring case); source columns the target lacks, and target columns the target
  // generates itself (identity, generated, sequence default), are skipped; target columns
  // without a source keep their defaults. Values travel as the server's text, so a column of
  // another type takes the value as text and nulls stay null. The columns of `set` take the
  // given values instead; each must exist in the target. Raises on a database failure.
  void Append(const platform::ResultSet& source, int row, const FieldValues& set = {});

  const QString& Name() const { return table_; }

 private:
  struct Column {
    std::string name;  // as the catalog holds it
    bool generated;
  };
  const Column* Find(std::string_view name);
  void LoadColumns();

  JobContext& ctx_;
  QString table_;
  std::vector<Column> columns_;
  bool loaded_ = false;
};

// Moves one order (and what hangs on it) to history in one transaction: all of it is stored or
// none. A failure is logged with the step's code and the order's account, and the caller goes
// on with the next order. True when the move was stored.
template <typename Work>
bool MoveOrderToHistory(JobContext& ctx, const QString& code, const QString& account, Work&& work,
                        int blanks = 2) {
  try {
    ctx.InTransaction(work);
    return true;
  } catch (const std::exception& e) {
    ctx.Log().WriteFailure(code, account + " " + QString::fromUtf8(e.what()), blanks);
    return false;
  }
}

}  // namespace vosk
