#include "BridgeService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>

#include "BridgeFrame.h"
#include "ServiceMode.h"

namespace vosk {

BridgeFolders PrepareBridgeFolders(const QString& programDir, const char* iniFile) {
  if (!service::Active()) return {programDir, programDir};
  BridgeFolders folders{service::StateFolder(programDir), service::ConfigurationFolder(programDir)};
  const QString ini = QDir(folders.files).filePath(QString::fromLatin1(iniFile));
  if (!QFile::exists(ini)) {
    BridgeIni settings(ini);
    if (!settings.SetRemoteHost(QStringLiteral("127.0.0.1")) || !settings.SetAutoLink(true))
      service::Say(service::Priority::kWarning, QStringLiteral("cannot write ") + ini);
  }
  return folders;
}

int RunBridge(QMainWindow& window, BridgeWindowControls& controls,
              const std::function<bool()>& connected) {
  service::TerminationSignals endSignals;
  QObject::connect(&endSignals, &service::TerminationSignals::Requested, &window, [&controls] {
    // Between passes (a pass runs whole inside one turn of the loop): nothing is cut off.
    controls.Timer1.stop();
    controls.Timer2.stop();
    controls.RzTrayIcon1->hide();
    QCoreApplication::exit(0);
  });
  window.show();
  std::unique_ptr<service::ServiceHeartbeat> heartbeat;
  if (service::Active()) {
    if (!connected()) {
      service::Say(service::Priority::kError,
                   window.windowTitle() + QStringLiteral(": not connected; ending to be started again"));
      return 1;
    }
    heartbeat = std::make_unique<service::ServiceHeartbeat>(
        [&controls] { return controls.SBarPanel->text(); });
    service::Notify(QStringLiteral("READY=1"));
    service::Say(service::Priority::kInfo, window.windowTitle() + QStringLiteral(": connected"));
    heartbeat->Refresh();
  }
  const int status = QCoreApplication::exec();
  if (service::Active()) service::Notify(QStringLiteral("STOPPING=1"));
  return status;
}

}  // namespace vosk
