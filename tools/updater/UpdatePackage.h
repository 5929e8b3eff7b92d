#pragma once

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

struct PackageCopy {
  enum Outcome { kCopied, kRefused, kFailed };
  Outcome outcome = kFailed;
  QString localPath;  // when copied
  QString reason;     // when refused or failed
};

// Copies a package into `folder` under its own name, replacing a file of that name: written under
// a temporary name, made executable for its owner (rwx) and renamed, so the name never holds half
// a copy. A package that is a symbolic link, that is not a regular file, or that others than its
// owner may write is refused: whoever can write to it would run code on every client.
PackageCopy CopyPackage(const UpdatePackage& package, const QString& folder);

}  // namespace vosk
