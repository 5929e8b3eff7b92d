#pragma once

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "store/Store.h"

namespace platform::store {
// Readable failure messages for gtest.
inline void PrintTo(const Value& v, std::ostream* os) {
  static const char* const kTypes[] = {"null", "text", "long", "double", "money", "date", "bool"};
  *os << kTypes[static_cast<int>(v.Type())] << ":" << v.ToText();
}
}  // namespace platform::store

namespace store_tests {

// A fresh folder under the test temporary directory, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const char* base = getenv("TMPDIR");
    std::mt19937_64 random(std::random_device{}());
    path_ = std::filesystem::path(base && *base ? base : "/tmp") /
            ("vosk-store-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Every row of a scan, values only.
inline std::vector<std::vector<platform::store::Value>> ReadAll(
    platform::store::Store& store, const platform::store::ScanRequest& request) {
  std::vector<std::vector<platform::store::Value>> rows;
  store.Scan(request, [&](const platform::store::Row& row) {
    std::vector<platform::store::Value> values;
    for (std::size_t i = 0; i < row.Size(); ++i) values.push_back(row[i]);
    rows.push_back(std::move(values));
    return true;
  });
  return rows;
}

// The kind of store error the call raises; a call that raises none fails the test.
inline platform::store::StoreErrorKind KindOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::store::StoreError& e) {
    return e.Kind();
  }
  ADD_FAILURE() << "no error";
  return platform::store::StoreErrorKind::BadValue;
}

// The kind of store error a scan of `table` raises (a scan that raises none fails the test),
// and how many rows it handed out before.
struct ScanFailure {
  platform::store::StoreErrorKind kind;
  std::size_t rowsBefore = 0;
};
inline ScanFailure ScanFails(platform::store::Store& store, const std::string& table) {
  ScanFailure failure{};
  failure.kind = KindOf([&] {
    store.Scan({table, {}, {}}, [&](const platform::store::Row&) {
      ++failure.rowsBefore;
      return true;
    });
  });
  return failure;
}

// Whether this process has any file of `folder` open.
inline bool HoldsFileIn(const std::filesystem::path& folder) {
  const std::string prefix = std::filesystem::canonical(folder).string();
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target.string().rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace store_tests
