// Setup: installs the hotel system from its setup medium, the folder that holds this program.
#include <QApplication>

#include "SetupEnvironment.h"
#include "SetupMain.h"
#include "QtTranslations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Setup"));
  vosk::LoadQtTranslations(app);
  setup::TForm1 form(setup::DefaultSetupEnvironment(QCoreApplication::applicationDirPath()));
  form.show();
  return app.exec();
}
