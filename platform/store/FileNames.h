#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::store {

// The stores were written on Windows, where "bill.mdb" also names "Bill.mdb" or "BILL.MDB".
// Returns the entry of `folder` whose name matches `name` ignoring the case of Latin letters
// (an exact match first), or nullopt when there is none or the folder cannot be read.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name);

}  // namespace platform::store
