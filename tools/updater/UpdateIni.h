#pragma once

#include <QString>

namespace vosk {

// "Update.ini" beside the program, section "login": where the update share is and the number of
// the last package applied. The updater only reads updatepath; it writes lastupdate.
class UpdateIni {
 public:
  static constexpr const char* kFileName = "Update.ini";
  // The share when the file names none: the mount point of the server's share folder.
  static constexpr const char* kDefaultUpdatePath = "/mnt/vosk-update/";
  static constexpr const char* kDefaultLastUpdate = "20050921";

  explicit UpdateIni(const QString& programDir);
  const QString& Path() const { return path_; }

  QString UpdatePath() const;
  QString LastUpdate() const;
  // Keeps every other line of the file; creates the file and the section when missing. False
  // when the file cannot be written.
  bool SetLastUpdate(const QString& number);

 private:
  QString path_;
};

// A file of a folder. updatepath is always a folder, with or without a "/" at its end, so the
// name is joined with exactly one "/"; an empty folder is the current one.
QString FileInFolder(const QString& folder, const QString& name);

}  // namespace vosk
