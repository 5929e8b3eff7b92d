#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/ColumnInfo.h"
#include "store/Filter.h"
#include "store/Row.h"
#include "store/StoreError.h"

namespace platform::store {

struct ScanRequest {
  std::string table;
  // Columns handed out, in this order; empty means every readable column in table order.
  // Names match ignoring case. Asking for a column of type Other is an error.
  std::vector<std::string> columns;
  Filter filter;
};

// Receives each row that passes the filter; returning false ends the scan early.
using RowHandler = std::function<bool(const Row&)>;

// An outside store read through the one interface the bridges use: an Access file, or a folder
// of dBase or Paradox tables. A store is only read, never changed, and no file of it stays open
// between calls. Every failure is a StoreError.
class Store {
 public:
  virtual ~Store() = default;

  // The user tables, in the store's order.
  virtual std::vector<std::string> TableNames() = 0;
  // The table's columns in table order; StoreError (MissingTable) when there is no such table.
  virtual std::vector<ColumnInfo> Columns(std::string_view table) = 0;
  // Reads the rows in the store's order; returns how many were handed out. Memory use does not
  // grow with the number of rows.
  virtual std::size_t Scan(const ScanRequest& request, const RowHandler& onRow) = 0;
};

// An Access file (Jet 3 or Jet 4). The file name is matched ignoring case in its folder. When the
// file has a database password, `password` must equal it (case matters); a password given for
// a file that has none is accepted, as Jet does. The file is checked here: missing, unreadable,
// of another format, with a wrong password, or incomplete (shorter than its tables' pages say),
// it throws.
std::unique_ptr<Store> OpenAccessStore(const std::filesystem::path& file,
                                       const std::optional<std::string>& password = {});
// A folder of dBase 5 tables: table T is the file T.dbf, matched ignoring case. A table file is
// checked when it is read, before its first row.
std::unique_ptr<Store> OpenDbaseStore(const std::filesystem::path& folder);
// A folder of Paradox 7 tables: table T is the file T.db, matched ignoring case. A table file is
// checked when it is read, before its first row.
std::unique_ptr<Store> OpenParadoxStore(const std::filesystem::path& folder);

}  // namespace platform::store
