/*
 * Locates the reader drivers and owns one dlopen handle per library: Open loads a library or
 * yields null, Bind looks exports up on that handle, and the destructor closes it.
 */
#include "DriverLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

namespace guestcard {

std::string DriverFolder() {
  const char* folder = std::getenv("GUESTCARD_DRIVER_DIR");
  if (folder != nullptr && *folder != '\0') return folder;
  Dl_info info{};
  // dladdr on this function's own address names the shared object that contains it.
  if (dladdr(reinterpret_cast<void*>(&DriverFolder), &info) != 0 && info.dli_fname != nullptr) {
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // A path directly under the root gives "/" rather than an empty folder.
    if (slash != std::string::npos) return slash == 0 ? "/" : path.substr(0, slash);
  }
  return ".";
}

std::unique_ptr<DriverLibrary> DriverLibrary::Open(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<DriverLibrary>(new DriverLibrary(handle));
}

DriverLibrary::~DriverLibrary() {
  dlclose(handle_);
}

void* DriverLibrary::Symbol(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace guestcard
