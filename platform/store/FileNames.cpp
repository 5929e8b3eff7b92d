/*
 * Looks up store files on file systems that tell letter case apart, matching names the way Windows
 * would. Both functions report a missing or unreadable folder through an empty result, never an
 * exception.
 */
#include "store/FileNames.h"

#include <system_error>

#include "store/NameMatch.h"

namespace platform::store {

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& folder,
                                                          std::string_view name) {
  std::error_code ec;
  const std::filesystem::path exact = folder / std::filesystem::path(std::string(name));
  // The exact spelling is tried first, so the directory is scanned only when the case differs.
  if (std::filesystem::is_regular_file(exact, ec)) return exact;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    const std::string entry = it->path().filename().string();
    // When several entries differ only in case, the first in directory order is returned.
    if (SameNameIgnoringCase(entry, name) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

std::vector<std::string> TableNamesWithExtension(const std::filesystem::path& folder,
                                                 std::string_view extension) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path p = it->path();
    // The stem keeps the case found on disk, so "BILL.DBF" is listed as "BILL".
    if (SameNameIgnoringCase(p.extension().string(), extension)) names.push_back(p.stem().string());
  }
  return names;
}

}  // namespace platform::store
