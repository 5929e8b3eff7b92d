#pragma once

#include <stdexcept>
#include <string>

namespace platform::store {

// Why a store could not be read. The bridges treat CannotOpen and WrongPassword as "store not
// reachable" and everything else as an error of the pass.
enum class StoreErrorKind {
  // Missing file or folder, unreadable, another format, or cut short (a copy still under way):
  // in every format a file cut short is reported so, before a scan hands out any row.
  CannotOpen,
  WrongPassword,  // the database password given does not match the file's
  MissingTable,
  MissingColumn,
  Damaged,   // the file opened but its contents are inconsistent
  BadValue,  // a value that cannot be read or compared as asked
};

class StoreError : public std::runtime_error {
 public:
  StoreError(StoreErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  StoreErrorKind Kind() const { return kind_; }
  // The store cannot be reached (yet): missing, still being written, or refusing the password.
  bool NotReachable() const {
    return kind_ == StoreErrorKind::CannotOpen || kind_ == StoreErrorKind::WrongPassword;
  }

 private:
  StoreErrorKind kind_;
};

}  // namespace platform::store
