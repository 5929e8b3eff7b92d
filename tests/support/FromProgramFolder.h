#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace vosk::test {

// A file of the build or of the source tree named by its path from the folder of the running
// program (vosk_paths_from_program in CMake writes such definitions): the compile commands then
// hold no absolute folder, and another checkout's build shares their cached objects. The
// absolute path, alive as long as the program.
inline const char* FromProgramFolder(const char* relative) {
  static std::mutex mutex;
  static std::map<std::string, std::string> resolved;
  const std::lock_guard lock(mutex);
  auto [entry, added] = resolved.try_emplace(relative);
  if (added)
    entry->second = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / relative)
                        .lexically_normal()
                        .string();
  return entry->second.c_str();
}

}  // namespace vosk::test
