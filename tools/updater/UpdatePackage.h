#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace vosk {

// An update package in the share: a program named "<number>.exe", by convention the date of the
// package (yyyymmdd). Running it, without arguments, performs the update.
struct UpdatePackage {
  QString fileName;    // "20240101.exe"
  QString numberText;  // "20240101", as the name spells it
  qint64 number = 0;
  QString path;  // in the share
};

// A whole number as the updater takes one: decimal digits after an optional sign, within 64 bits.
std::optional<qint64> WholeNumber(const QString& text);

// The packages of the share numbered above `last`, the lowest number first: a folder lists its
// files in no particular order, and packages must be applied one after the other. A ".exe" whose
// name is no whole number is passed over with a log line. A missing or unreadable share has none.
std::vector<UpdatePackage> NewerPackages(const QString& share, qint64 last,
                                         const std::function<void(const QString& line)>& log);

// Why a package or a share is not trusted.
enum class Distrust {
  kSymbolicLink,
  kNotRegular,
  kWritableByOthers,  // a package others than its owner may write
  kForeignOwner,      // a package owned by neither root nor the updater's own user
  kOpenShare,         // a share folder everyone may write, without the sticky bit
};
// The reason in the log (English) and in the window (Chinese).
QString DistrustLogText(Distrust why);
QString DistrustWindowText(Distrust why);

// Whom the updater trusts and a look between its two checks of a package.
struct PackageTrust {
  // A package must belong to root or to this user: the user the updater runs as.
  uid_t userId = ::geteuid();
  // Called after the package's path was checked and before it is opened and checked again
  // through the open file; tests replace the package here.
  std::function<void(const QString& path)> betweenChecks;
};

// Whoever may write into a share folder without the sticky bit can put a package of theirs
// there, or replace one: such a share is not searched. nullopt when it may be (a share that
// does not exist has no package anyway).
std::optional<Distrust> ShareDistrust(const QString& share);

struct PackageCopy {
  enum Outcome { kCopied, kRefused, kFailed };
  Outcome outcome = kFailed;
  QString localPath;                         // when copied
  QString reason;                            // when failed
  Distrust refusal = Distrust::kNotRegular;  // when refused
};

// Copies a package into `folder` under its own name, replacing a file of that name: written under
// a temporary name, made executable for its owner (rwx) and renamed, so the name never holds half
// a copy. A package that is a symbolic link, that is not a regular file, that others than its
// owner may write, or that belongs to another user than root or the trusted one is refused:
// whoever can write to it would run code on every client. The package is checked by its path,
// then again through the file opened, since the share may change in between.
PackageCopy CopyPackage(const UpdatePackage& package, const QString& folder,
                        const PackageTrust& trust = {});

}  // namespace vosk
