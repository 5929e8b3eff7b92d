#include "RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

namespace vosk {

namespace {

// A folder only this user may enter, as Qt demands of the runtime folder: a folder (not a link
// to one) of this user's, mode 0700 (set so when it is the user's own).
bool PrivateFolder(const QByteArray& path) {
  struct stat info {};
  if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
    return false;
  return (info.st_mode & 07777) == 0700 || chmod(path.constData(), 0700) == 0;
}

}  // namespace

QString UseRuntimeFolderWhenUnset() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QByteArray base =
      QFile::encodeName(QDir::tempPath()) + "/runtime-" + QByteArray::number(getuid());
  QByteArray folder = base;
  if ((mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) || !PrivateFolder(folder)) {
    // The name is taken by another user or by something else: a new folder of our own.
    folder = base + "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return {};
  }
  qputenv("XDG_RUNTIME_DIR", folder);
  return QFile::decodeName(folder);
}

}  // namespace vosk
