// Updater: brings the client programs up to date from the update share, then closes itself.
#include <QApplication>

#include "ChineseLocale.h"
#include "QtTranslations.h"
#include "RuntimeFolder.h"
#include "UpdaterMainForm.h"

int main(int argc, char** argv) {
  vosk::UseChineseLocaleWhenUnset();
  vosk::UseRuntimeFolderWhenUnset();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Updater"));
  vosk::LoadQtTranslations(app);
  vosk::TUpdaterMainForm form(vosk::DefaultUpdaterEnvironment());
  form.show();
  return app.exec();
}
