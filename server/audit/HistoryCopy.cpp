#include "HistoryCopy.h"

#include <strings.h>

namespace vosk {

void HistoryTable::LoadColumns() {
  // The column list is read once per table object: one catalog query, not one per row.
  platform::ResultSet rows = ctx_.Query(
      "select a.attname, (a.attidentity <> '' or a.attgenerated <> '' "
      "       or coalesce(pg_get_expr(d.adbin, d.adrelid) like 'nextval(%', false)) as generated "
      "from pg_attribute a left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
      "where a.attrelid = $1::regclass and a.attnum > 0 and not a.attisdropped order by a.attnum",
      {table_});
  columns_.clear();
  for (int i = 0; i < rows.RowCount(); ++i)
    columns_.push_back({rows.Field(i, "attname").Text(), rows.Field(i, "generated").Text() == "t"});
  loaded_ = true;
}

const HistoryTable::Column* HistoryTable::Find(std::string_view name) {
  for (const Column& column : columns_)
    if (column.name.size() == name.size() &&
        strncasecmp(column.name.data(), name.data(), name.size()) == 0)
      return &column;
  return nullptr;
}

void HistoryTable::Append(const platform::ResultSet& source, int row, const FieldValues& set) {
  if (!loaded_) LoadColumns();
  platform::Database& db = ctx_.Db().Connection();
  std::string names;
  std::string values;
  platform::DbParams params;
  auto add = [&](const Column& column, platform::DbParam value) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += db.QuoteIdentifier(column.name);
    params.push_back(std::move(value));
    values += "$" + std::to_string(params.size());
  };
  auto isSet = [&](std::string_view name) {
    for (const auto& [setName, value] : set)
      if (setName.compare(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                          Qt::CaseInsensitive) == 0)
        return true;
    return false;
  };
  for (int c = 0; c < source.ColumnCount(); ++c) {
    std::string name = source.ColumnName(c);
    const Column* column = Find(name);
    if (!column || column->generated || isSet(name)) continue;
    platform::DbField field = source.Field(row, c);
    add(*column, field.IsNull() ? platform::DbParam(nullptr) : platform::DbParam(field.Text()));
  }
  for (const auto& [setName, value] : set) {
    const Column* column = Find(setName.toStdString());
    if (!column)
      throw platform::DbError("column " + setName.toStdString() + " of " + table_.toStdString() +
                              " not found");
    add(*column, value);
  }
  ctx_.ExecSql(QStringLiteral("insert into %1 (%2) values (%3)")
                   .arg(table_, QString::fromStdString(names), QString::fromStdString(values)),
               params);
}

}  // namespace vosk
