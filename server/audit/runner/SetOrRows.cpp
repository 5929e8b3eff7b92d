#include "SetOrRows.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace vosk {

void TextRows::Add(const std::vector<std::optional<QString>>& values) {
  QJsonObject row;
  for (int c = 0; c < columns_.size() && c < int(values.size()); ++c)
    row.insert(columns_[c].toLower(),
               values[c] ? QJsonValue(*values[c]) : QJsonValue(QJsonValue::Null));
  rows_.append(row);
}

std::int64_t TextRows::InsertInto(JobContext& ctx, const QString& table, const QString& then,
                                  const QString& thenChanged) const {
  if (rows_.isEmpty()) return 0;
  const QString columns = columns_.join(", ");
  const QString insert =
      QStringLiteral(
          "insert into %1 (%2) select %2 from json_populate_recordset(null::%1, $1::json)")
          .arg(table, columns);
  const platform::DbParams rows{
      QString::fromUtf8(QJsonDocument(rows_).toJson(QJsonDocument::Compact))};
  if (then.isEmpty()) return ctx.ExecSql(insert, rows);
  const platform::ResultSet counts = ctx.Query(
      QStringLiteral("with added as (%1 returning *), %2 select count(*) as added, %3 as changed "
                     "from added")
          .arg(insert, then, thenChanged.isEmpty() ? QStringLiteral("0") : thenChanged),
      rows);
  const std::int64_t added = counts.Field(0, "added").Int();
  ctx.CountChanged(added + counts.Field(0, "changed").Int());
  return added;
}

}  // namespace vosk
