#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::store {

// The stores were written on Windows, where "bill.mdb" also names "Bill.mdb" or "BILL.MDB".
// Returns the entry of `folder` whose name matches `name` ignoring the case of Latin letters
// (an exact match first), or nullopt when there is none or the folder cannot be read.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

// The tables of a folder store: the stems of the files with the given extension (".dbf",
// ".db"), the extension matched ignoring case. An unreadable folder has no tables.
std::vector<std::string> TableNamesWithExtension(const std::filesystem::path& folder,
                                                 std::string_view extension);

}  // namespace platform::store
