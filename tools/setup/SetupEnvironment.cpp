#include "SetupEnvironment.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace setup {

SetupEnvironment DefaultSetupEnvironment(const QString& mediumFolder) {
  SetupEnvironment env;
  env.mediumFolder = mediumFolder;
  env.computerName = QSysInfo::machineHostName();
  env.install = DefaultInstallServices(mediumFolder);
  env.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  env.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  env.startDetached = [](const QString& program, const QStringList& arguments) {
    // In the program's own folder, as a setup program expects to find its files.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
  };
  env.pickFolder = [](QWidget* parent, const QString& title,
                      const QString& start) -> std::optional<QString> {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
  };
  return env;
}

}  // namespace setup
