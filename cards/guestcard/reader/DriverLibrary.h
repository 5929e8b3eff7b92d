#pragma once

#include <memory>
#include <string>

namespace guestcard {

// Where the reader drivers are looked for: the folder $GUESTCARD_DRIVER_DIR names, else the
// folder of the binary this code is linked into (the GuestCard library itself).
std::string DriverFolder();

// One loaded driver library, closed again when it goes. Loaded with RTLD_LOCAL and looked up
// through its own handle: some vendor names exist in more than one driver (and in IcLock32),
// so a lookup through the global scope could find another library's function.
class DriverLibrary {
 public:
  // Null when the file is missing or is not a loadable library.
  static std::unique_ptr<DriverLibrary> Open(const std::string& path);
  ~DriverLibrary();
  DriverLibrary(const DriverLibrary&) = delete;
  DriverLibrary& operator=(const DriverLibrary&) = delete;

  // Sets `function` to the library's export of that name; false (and null) when it has none.
  template <class F>
  bool Bind(const char* name, F*& function) const {
    function = reinterpret_cast<F*>(Symbol(name));
    return function != nullptr;
  }

 private:
  explicit DriverLibrary(void* handle) : handle_(handle) {}
  void* Symbol(const char* name) const;

  void* handle_;
};

}  // namespace guestcard
