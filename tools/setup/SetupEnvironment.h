#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "ProgramInstall.h"

class QWidget;

namespace setup {

// Everything the Setup window takes from around it, so that tests can run it on a medium of
// their choice and record what it opens, starts and asks.
struct SetupEnvironment {
  // The setup medium's root: the folder that holds the Setup program.
  QString mediumFolder;
  // The database install's second connection try reaches the server under this name.
  QString computerName;
  QString restoreProgram = QStringLiteral("pg_restore");
  // What the server and client panels need.
  InstallServices install;

  // Opens a web address in the browser.
  std::function<void(const QUrl& url)> openUrl;
  // Opens a document with its associated program.
  std::function<void(const QString& path)> openFile;
  // Starts a program without waiting for it; false when it could not be started.
  std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
  // A folder picker starting at start; nullopt when the technician cancels.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& start)>
      pickFolder;
};

// The desktop's services, the computer's name, and the medium at mediumFolder.
SetupEnvironment DefaultSetupEnvironment(const QString& mediumFolder);

}  // namespace setup
