// BillDesigner: chooses a bill template file and opens it in the report designer.
#include <QApplication>

#include "BillDesignerForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TForm1 form(billdesigner::DesktopServices());
  form.show();
  return app.exec();
}
