// VoskServer: the hotel's service manager.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <memory>

#include "ChineseLocale.h"
#include "DesktopMessage.h"
#include "MainCloseFrm.h"
#include "MainServerForm.h"
#include "QtMessageLog.h"
#include "QtTranslations.h"
#include "RuntimeFolder.h"
#include "ServiceMode.h"
#include "SharedLogin.h"
#include "random/Random.h"

int main(int argc, char** argv) {
  namespace service = vosk::service;
  const bool asService = service::Prepare(argc, argv);
  // From the first message on, the platform plug-in's included.
  if (asService) service::SayQtMessages();
  vosk::UseChineseLocaleWhenUnset();
  vosk::UseRuntimeFolderWhenUnset();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZidUVevServer"));
  vosk::LoadQtTranslations(app);
  // Before anything that may take long: a signal from now on ends the program cleanly.
  service::TerminationSignals endSignals;

  platform::SystemClock clock;
  platform::SystemRandom random;
  // A service keeps log.txt in its state folder and reads VoskLogin.ini from its configuration
  // folder; a program started by hand keeps both beside itself.
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString filesDir = asService ? service::StateFolder(programDir) : programDir;
  const QString configDir = asService ? service::ConfigurationFolder(programDir) : programDir;
  const QString loginValuesFile = QDir(configDir).filePath(
      QString::fromUtf8(vosk::kLoginValuesFile.data(), vosk::kLoginValuesFile.size()));
  const vosk::LoginValues loginValues = vosk::ReadLoginValues(loginValuesFile.toStdString());

  vosk::ServerEnvironment env;
  env.clock = &clock;
  // No sleeper: the window waits itself and answers the login gate while it waits.
  env.random = &random;
  env.programDir = filesDir;
  env.showMessage = vosk::DesktopMessage();
  env.askText = [](QWidget* parent, const QString& title, const QString& prompt,
                   bool password) -> std::optional<QString> {
    bool ok = false;
    QString text = QInputDialog::getText(
        parent, title, prompt, password ? QLineEdit::Password : QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  // Every log line on standard error too, from the first one on: the journal's in service mode
  // (with its priority), the terminal's otherwise. The regional-format note is such a line.
  env.logLine = [](const QString& line, vosk::LogLevel level) {
    service::SayLogLine(level == vosk::LogLevel::kError     ? service::Priority::kError
                        : level == vosk::LogLevel::kWarning ? service::Priority::kWarning
                        : level == vosk::LogLevel::kNotice  ? service::Priority::kNotice
                                                            : service::Priority::kInfo,
                        line);
  };
  if (asService)
    env.statusChanged = [](const QString& text) {
      service::Notify(QStringLiteral("STATUS=") + text);
    };
  env.endRequested = [] { return service::TerminationSignals::Pending(); };
  env.builtInLoginValues = !loginValues.setByFile;
  env.loginValuesFile = loginValuesFile;
  env.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  env.confirmClose = [&random](QWidget* parent) {
    TMainCloseForm dialog(parent, random);
    return dialog.exec() == QDialog::Accepted;
  };
  env.setUpSharedLogin = [&loginValues](platform::Database& db) {
    vosk::SetUpSharedLogin(db, loginValues);
  };
  // exit, not quit: quit would first ask the window to close, and closing asks for the code.
  env.quit = [](int status) {
    QMetaObject::invokeMethod(
        qApp, [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
  };

  vosk::TMainServerForm form(env);
  vosk::QtMessageLog qtMessages(form.Log());
  QObject::connect(&endSignals, &service::TerminationSignals::Requested, &form,
                   [&form] { form.EndOnRequest(); });
  if (!form.Started()) return form.ExitStatus();
  std::unique_ptr<service::ServiceHeartbeat> heartbeat;
  if (asService) heartbeat = std::make_unique<service::ServiceHeartbeat>(nullptr);
  form.show();
  if (asService) {
    // Connected, the hotel database's lock held, the login gate bound: clients may come.
    service::Notify(QStringLiteral("READY=1\nSTATUS=UDP %1").arg(env.udpPort));
    service::Say(service::Priority::kInfo, QStringLiteral("VoskServer ready: UDP %1, log %2")
                                               .arg(env.udpPort)
                                               .arg(form.Log().FilePath()));
  }
  const int status = app.exec();
  if (asService) service::Notify(QStringLiteral("STOPPING=1"));
  return status;
}
