#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/ColumnInfo.h"
#include "store/Filter.h"
#include "store/Store.h"

namespace platform::store {

// What a reader must fetch for one scan: the requested columns, then those only the filter
// reads, each with its position among the table's columns.
struct ScanPlan {
  std::vector<std::string> names;  // as the table spells them
  std::vector<std::size_t> sources;
  std::size_t visible = 0;  // the first `visible` columns are handed out
  BoundFilter filter;
};

// Throws StoreError (MissingColumn) for a name the table lacks and (BadValue) for a requested
// column the readers cannot read.
ScanPlan MakeScanPlan(const std::vector<ColumnInfo>& columns, const ScanRequest& request);

// The index of a table by name: exact spelling first, then ignoring case; -1 when absent.
int FindName(const std::vector<std::string>& names, std::string_view name);

// Hands out rows through the filter, counting them; keeps the row buffer between calls.
class RowSink {
 public:
  RowSink(const ScanPlan& plan, const RowHandler& onRow) : plan_(plan), onRow_(onRow) {}
  // Returns false when the handler asked to stop.
  bool Offer(const std::vector<Value>& values);
  bool Keeps(const std::vector<Value>& values) const { return plan_.filter.Keeps(values); }
  // For rows that passed the filter already.
  bool Deliver(const std::vector<Value>& values);
  std::size_t Delivered() const { return delivered_; }

 private:
  const ScanPlan& plan_;
  const RowHandler& onRow_;
  std::size_t delivered_ = 0;
};

}  // namespace platform::store
