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

service::Priority PriorityOfBridgeLine(const QString& text) {
  using service::Priority;
  // The bridges' own fixed texts, by how they begin or what they hold.
  static const struct {
    const char* text;
    bool anywhere;
    Priority priority;
  } kMeanings[] = {
      {"无法建立与Tevan酒店管理系统服务器的连接", false, Priority::kError},
      {"无法访问", false, Priority::kError},
      {"数据采集停止", false, Priority::kError},
      {"公安数据库无法读取", false, Priority::kError},
      {"无法读取话单库", false, Priority::kError},
      {"数据采集中断", false, Priority::kWarning},
      {"无法读取 ", false, Priority::kWarning},
      {"无法改名", false, Priority::kWarning},
      {"PhoneLastTime", false, Priority::kWarning},
      {"话单计费失败", true, Priority::kWarning},
      {"未能入账", true, Priority::kWarning},
      {"未能载入", true, Priority::kWarning},
  };
  for (const auto& meaning : kMeanings) {
    const QString fixed = QString::fromUtf8(meaning.text);
    if (meaning.anywhere ? text.contains(fixed) : text.startsWith(fixed)) return meaning.priority;
  }
  return Priority::kInfo;
}

void SayBridgeLine(const QString& stampedLine, const QString& text) {
  service::SayLogLine(PriorityOfBridgeLine(text), stampedLine);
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
      service::Say(
          service::Priority::kError,
          window.windowTitle() + QStringLiteral(": not connected; ending to be started again"));
      return 1;
    }
    heartbeat = std::make_unique<service::ServiceHeartbeat>(
        [&controls] { return controls.SBarPanel->text(); }, PriorityOfBridgeLine);
    service::Notify(QStringLiteral("READY=1"));
    service::Say(service::Priority::kInfo, window.windowTitle() + QStringLiteral(": connected"));
    heartbeat->Refresh();
  }
  const int status = QCoreApplication::exec();
  if (service::Active()) service::Notify(QStringLiteral("STOPPING=1"));
  return status;
}

}  // namespace vosk
