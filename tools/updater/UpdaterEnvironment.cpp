/*
 * Builds the environment the real program runs in, with its own folder, Qt timers, desktop
 * messages, detached starts and a log on standard error. Trust keeps its default, the effective
 * user.
 */
#include "UpdaterEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace vosk {

UpdaterEnvironment DefaultUpdaterEnvironment() {
  UpdaterEnvironment env;
  env.programDir = QCoreApplication::applicationDirPath();
  env.makeTimer = QtTimers();
  env.showMessage = DesktopMessage();
  env.startDetached = [](const QString& program, const QString& workingDir) {
    // The empty argument list means each package is started without arguments.
    return QProcess::startDetached(program, {}, workingDir);
  };
  env.log = [](const QString& line) {
    std::fprintf(stderr, "Updater: %s\n", line.toUtf8().constData());
  };
  return env;
}

}  // namespace vosk
