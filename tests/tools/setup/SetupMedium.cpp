/*
 * Builds a shared setup medium by running a bash script, at most once per test run. A lock file
 * beside the medium's folder keeps test processes from building it at the same time, and a
 * ".complete" stamp inside the folder marks a finished build. CopyDumps then copies the medium's
 * two dumps into a test's own medium as read-only files.
 */
#include "SetupMedium.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "FromProgramFolder.h"

namespace setup_testing {

namespace {

// These are the two dumps that CopyDumps copies from the shared medium.
constexpr const char* kDumps[] = {"ZiduVev.dump", "ZiduVevDemo.dump"};

QString DumpFolder(const QString& medium) {
  return medium + QStringLiteral("/1.数据库");
}

}  // namespace

// Standard output and standard error are merged into output, and the call waits with no time
// limit. The result is -1 when the script did not start or did not exit normally.
int RunMakeMedium(const QStringList& arguments, QString* output) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QStringLiteral("bash"), QStringList{QString::fromUtf8(SETUP_SOURCE_ROOT) +
                                                    QStringLiteral("/scripts/make-setup-medium")} +
                                            arguments);
  if (!process.waitForStarted(-1)) return -1;
  process.waitForFinished(-1);
  if (output) *output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

const QString& SharedMedium() {
  // The lambda runs once per process; a function-local static is initialised only once, even when
  // several threads call SharedMedium.
  static const QString medium = [] {
    // In the test run's cluster folder, which goes with the cluster; else this process's own.
    static QTemporaryDir ownFolder;
    const QString base = qEnvironmentVariableIsEmpty("PG_CLUSTER_DIR")
                             ? ownFolder.path()
                             : qEnvironmentVariable("PG_CLUSTER_DIR");
    const QString folder = base + QStringLiteral("/setup-medium");
    const QString complete = folder + QStringLiteral("/.complete");
    // The lock file sits beside the folder rather than inside it, so removeRecursively below
    // cannot delete it.
    QLockFile lock(folder + QStringLiteral(".lock"));
    lock.setStaleLockTime(
        0);  // held for as long as the build takes; stale only when its owner died
    // A failure is reported but the function still continues.
    if (!lock.lock()) ADD_FAILURE() << "cannot lock " << folder.toStdString();
    if (!QFileInfo::exists(complete)) {
      QDir(folder).removeRecursively();  // what a process that died while building left
      QString output;
      const int code = RunMakeMedium({folder}, &output);
      // Without a stamp, the next process that takes the lock removes the folder and builds it
      // again.
      if (code != 0) {
        ADD_FAILURE() << "make-setup-medium failed (" << code << "): " << output.toStdString();
      } else {
        QFile stamp(complete);
        if (!stamp.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write the medium's stamp";
      }
    }
    // The folder is returned even when the build failed; the failure is reported by the
    // ADD_FAILURE calls above.
    return folder;
  }();
  return medium;
}

void CopyDumps(const QString& mediumFolder) {
  const QString target = DumpFolder(mediumFolder);
  ASSERT_TRUE(QDir().mkpath(target));
  // QFile::copy fails if the target already exists, so calling CopyDumps twice on the same folder
  // fails its assertion.
  for (const char* name : kDumps) {
    const QString to = target + QLatin1Char('/') + QString::fromUtf8(name);
    ASSERT_TRUE(
        QFile::copy(DumpFolder(SharedMedium()) + QLatin1Char('/') + QString::fromUtf8(name), to));
    // Read-only, and for its owner only.
    ASSERT_TRUE(QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::ReadUser));
  }
}

}  // namespace setup_testing
