#pragma once

#include <QString>
#include <functional>

#include "DesktopMessage.h"
#include "TimerSource.h"
#include "UpdatePackage.h"

namespace vosk {

// Everything the updater's window takes from around it, so that tests can run it against a
// folder, a share, virtual time and a process starter of their choice.
struct UpdaterEnvironment {
  // The program's own folder: "Update.ini" and the local copies of the packages.
  QString programDir;
  TimerFactory makeTimer;
  // A message box with an OK button; on the terminal when there is no display.
  MessageFunction showMessage;
  // Starts a program without a shell, without arguments and without waiting for it, in the
  // given working folder; false when it could not be started.
  std::function<bool(const QString& program, const QString& workingDir)> startDetached;
  // One line of the updater's log: what it passed over, refused or could not do.
  std::function<void(const QString& line)> log;
  // Whose packages are run: root's and the user's the updater runs as.
  PackageTrust trust;
};

// The program's own: its folder, Qt timers, message boxes, QProcess::startDetached, and the log on
// standard error.
UpdaterEnvironment DefaultUpdaterEnvironment();

}  // namespace vosk
