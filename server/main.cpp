// VoskServer: the hotel's service manager.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <cstdio>

#include "DesktopMessage.h"
#include "MainCloseFrm.h"
#include "MainServerForm.h"
#include "QtTranslations.h"
#include "SharedLogin.h"
#include "random/Random.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ZidUVevServer"));
  vosk::LoadQtTranslations(app);

  platform::SystemClock clock;
  platform::SystemRandom random;
  const QString programDir = QCoreApplication::applicationDirPath();
  const vosk::LoginValues loginValues = vosk::ReadLoginValues(
      QDir(programDir)
          .filePath(QString::fromUtf8(vosk::kLoginValuesFile.data(), vosk::kLoginValuesFile.size()))
          .toStdString());

  vosk::ServerEnvironment env;
  env.clock = &clock;
  // No sleeper: the window waits itself and answers the login gate while it waits.
  env.random = &random;
  env.programDir = programDir;
  // Without a screen nobody can answer a message box: say it on the terminal instead.
  const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
  env.showMessage = vosk::DesktopMessage();
  env.askText = [](QWidget* parent, const QString& title, const QString& prompt,
                   bool password) -> std::optional<QString> {
    bool ok = false;
    QString text = QInputDialog::getText(
        parent, title, prompt, password ? QLineEdit::Password : QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return text;
  };
  env.notifyTerminal = [headless](const QString& text) {
    if (headless) std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  };
  env.builtInLoginValues = !loginValues.setByFile;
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
  if (!form.Started()) return form.ExitStatus();
  form.show();
  return app.exec();
}
