#include "BridgeProgram.h"

#include "ChineseLocale.h"
#include "DesktopMessage.h"
#include "MainCloseFrm.h"
#include "QtTranslations.h"
#include "RuntimeFolder.h"
#include "ServiceMode.h"

namespace vosk {

namespace {

// What must happen before the application object exists: the service's options taken off the
// command line, and the language and runtime folder a program started without them gets.
bool PrepareProcess(int& argc, char** argv) {
  const bool asService = service::Prepare(argc, argv);
  UseChineseLocaleWhenUnset();
  UseRuntimeFolderWhenUnset();
  return asService;
}

}  // namespace

BridgeProgram::BridgeProgram(int& argc, char** argv, const char* caption, const char* iniFile)
    : asService_(PrepareProcess(argc, argv)), app_(argc, argv) {
  QApplication::setApplicationName(QString::fromUtf8(caption));
  LoadQtTranslations(app_);
  folders_ = PrepareBridgeFolders(QCoreApplication::applicationDirPath(), iniFile);
}

void BridgeProgram::Prepare(BridgeEnvironment& env) {
  env.beeper = &beeper_;
  env.programDir = folders_.files;
  env.connInfoFor = [configDir = folders_.config](const QString& address) {
    return SharedLoginConnInfo(address, configDir);
  };
  env.showMessage = DesktopMessage();
  env.confirmClose = [this](QWidget* parent) {
    TMainCloseForm dialog(parent, random_);
    return dialog.exec() == QDialog::Accepted;
  };
}

int BridgeProgram::Run(BridgeForm& window) {
  return RunBridge(window, window, [&window] { return window.Connected(); });
}

}  // namespace vosk
