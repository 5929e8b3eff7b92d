#include "UpdateIni.h"

#include "BridgeFrame.h"

namespace vosk {

namespace {
const QString kSection = QStringLiteral("login");
}  // namespace

UpdateIni::UpdateIni(const QString& programDir)
    : path_(FileInFolder(programDir, QString::fromLatin1(kFileName))) {}

QString UpdateIni::UpdatePath() const {
  return ReadIniValue(path_, kSection, QStringLiteral("updatepath"),
                      QString::fromLatin1(kDefaultUpdatePath));
}

QString UpdateIni::LastUpdate() const {
  return ReadIniValue(path_, kSection, QStringLiteral("lastupdate"),
                      QString::fromLatin1(kDefaultLastUpdate));
}

bool UpdateIni::SetLastUpdate(const QString& number) {
  return WriteIniValue(path_, kSection, QStringLiteral("lastupdate"), number);
}

QString FileInFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  QString path = folder;
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (path == QLatin1String("/")) return path + name;
  return path + QLatin1Char('/') + name;
}

}  // namespace vosk
