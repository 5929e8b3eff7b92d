// BillDesigner: chooses a bill template file and opens it in the report designer.
#include <QApplication>

#include "BillDesignerForm.h"
#include "ChineseLocale.h"
#include "QtTranslations.h"
#include "RuntimeFolder.h"

int main(int argc, char** argv) {
  vosk::UseChineseLocaleWhenUnset();
  vosk::UseRuntimeFolderWhenUnset();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("BillDesigner"));
  vosk::LoadQtTranslations(app);
  TForm1 form(billdesigner::DesktopServices());
  form.show();
  return app.exec();
}
