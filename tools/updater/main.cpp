// Updater: brings the client programs up to date from the update share, then closes itself.
#include <QApplication>

#include "UpdaterMainForm.h"
#include "QtTranslations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Updater"));
  vosk::LoadQtTranslations(app);
  vosk::TUpdaterMainForm form(vosk::DefaultUpdaterEnvironment());
  form.show();
  return app.exec();
}
