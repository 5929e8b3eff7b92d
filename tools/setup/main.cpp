// Setup: installs the hotel system from its setup medium, the folder that holds this program.
#include <QApplication>

#include "ChineseLocale.h"
#include "QtTranslations.h"
#include "RuntimeFolder.h"
#include "SetupEnvironment.h"
#include "SetupMain.h"

int main(int argc, char** argv) {
  vosk::UseChineseLocaleWhenUnset();
  vosk::UseRuntimeFolderWhenUnset();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));
  vosk::LoadQtTranslations(app);
  setup::TForm1 form(setup::DefaultSetupEnvironment(QCoreApplication::applicationDirPath()));
  form.show();
  return app.exec();
}
