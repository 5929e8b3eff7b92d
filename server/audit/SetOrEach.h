#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include "JobContext.h"

namespace vosk {

// A list of texts as one statement parameter: a JSON array, read on the server side by
// "jsonb_array_elements_text($n::jsonb)". Any text goes through whole, separators included.
inline QString JsonTexts(const QStringList& texts) {
  return QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Work over many rows in one statement (all), with the row-by-row form (each, called for every
// row in order) kept for when the server refuses the statement: run one at a time, the rows
// that can be written are, and the one refused fails as it always did, with its own error.
// A lost connection is no refusal: it reaches the caller.
template <typename Rows, typename All, typename Each>
void SetOrEach(const Rows& rows, All&& all, Each&& each) {
  if (rows.isEmpty()) return;
  try {
    all();
    return;
  } catch (const platform::DbError& e) {
    if (e.ConnectionLost()) throw;
  }
  for (const auto& row : rows) each(row);
}

}  // namespace vosk
