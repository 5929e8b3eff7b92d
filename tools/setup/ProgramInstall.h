#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace setup {

struct InstallServices {
  QString mediumFolder;
  QString desktopFolder;
  QStringList registerCommand;
  std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
};
InstallServices DefaultInstallServices(const QString& mediumFolder);

}  // namespace setup
