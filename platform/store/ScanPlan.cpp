/*
 * Turns a scan request into the table columns a reader must fetch, and passes fetched rows through
 * the filter to the caller. MakeScanPlan places requested names first and filter-only names after
 * them, then binds the filter to that combined list. RowSink holds the plan by reference, so the
 * plan must outlive it.
 */
#include "store/ScanPlan.h"

#include "store/NameMatch.h"

namespace platform::store {

int FindName(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  // Case-blind matching runs only after no exact spelling matched, so when two columns differ just
  // in case, the exactly spelled one wins.
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameNameIgnoringCase(names[i], name)) return static_cast<int>(i);
  return -1;
}

ScanPlan MakeScanPlan(const std::vector<ColumnInfo>& columns, const ScanRequest& request) {
  std::vector<std::string> tableNames;
  for (const ColumnInfo& c : columns) tableNames.push_back(c.name);

  ScanPlan plan;
  auto add = [&](std::string_view name, bool requested) {
    const int index = FindName(tableNames, name);
    if (index < 0)
      throw StoreError(StoreErrorKind::MissingColumn,
                       "table " + request.table + " has no column " + std::string(name));
    const ColumnInfo& column = columns[static_cast<std::size_t>(index)];
    if (column.type == ColumnType::Other)
      throw StoreError(
          StoreErrorKind::BadValue,
          "column " + column.name + " of table " + request.table + " has a type that is not read");
    // A filter column already in the plan is shared, not added again. Requested names are never
    // skipped, so a name repeated in the request is handed out twice.
    if (!requested && FindName(plan.names, name) >= 0) return;
    plan.names.push_back(column.name);
    plan.sources.push_back(static_cast<std::size_t>(index));
  };
  if (request.columns.empty()) {
    for (const ColumnInfo& c : columns)
      if (c.type != ColumnType::Other) add(c.name, true);
  } else {
    for (const std::string& name : request.columns) add(name, true);
  }
  // Set before the filter columns are appended, so Row never shows them to the handler.
  plan.visible = plan.names.size();
  for (const std::string& name : request.filter.Columns()) add(name, false);
  plan.filter = request.filter.Bind(plan.names);
  return plan;
}

bool RowSink::Offer(const std::vector<Value>& values) {
  if (!plan_.filter.Keeps(values)) return true;
  return Deliver(values);
}

bool RowSink::Deliver(const std::vector<Value>& values) {
  ++delivered_;
  Row row(&plan_.names, &values, plan_.visible);
  return onRow_(row);
}

}  // namespace platform::store
