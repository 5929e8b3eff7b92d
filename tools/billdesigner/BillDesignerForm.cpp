/*
 * Builds the fixed-size bill designer window by hand: a label, an edit for the template's file
 * name, an Open button, a Design button and a note, each placed at fixed pixel positions. The
 * services passed in are kept and shared. Their open picker backs OpenDialog1, the designer
 * component gets them too, and error messages go through them. Open fills the edit; Design loads
 * the named file into the report component and hands that report to the designer.
 */
#include "BillDesignerForm.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm1::TForm1(billdesigner::BillDesignerServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      services_(std::move(services)) {
  setObjectName("Form1");
  setWindowTitle(QStringLiteral("帐单设计工具"));
  setFixedSize(439, 137);

  Label1 = new QLabel(QStringLiteral("选择帐单文件:"), this);
  Label1->setGeometry(16, 16, 200, 16);

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(16, 40, 320, 23);

  Button1 = new QPushButton(QStringLiteral("打开"), this);
  Button1->setGeometry(348, 39, 75, 25);

  Button2 = new QPushButton(QStringLiteral("设计该帐单"), this);
  Button2->setGeometry(328, 88, 95, 25);

  Label2 = new QLabel(QStringLiteral("注意:帐单文件为frf类型的文件"), this);
  Label2->setGeometry(16, 92, 300, 16);

  // Names are set after the widgets are made so that each widget can be found by name with
  // findChild.
  for (auto [widget, name] : {std::pair<QWidget*, const char*>{Label1, "Label1"},
                              {Edit1, "Edit1"},
                              {Button1, "Button1"},
                              {Button2, "Button2"},
                              {Label2, "Label2"}})
    widget->setObjectName(name);

  OpenDialog1.Filter = QStringLiteral("*.frf");
  // Execute calls this picker with the filter above, so the open dialog behaves as the services'
  // picker does.
  OpenDialog1.picker = services_.openFileName;
  frReport1 = new TfrReport(this);
  frReport1->setObjectName("frReport1");
  frDesigner1 = new TfrDesigner(services_, this);
  frDesigner1->setObjectName("frDesigner1");

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
}

void TForm1::Button1Click() {
  if (std::optional<QString> chosen = OpenDialog1.Execute(this)) Edit1->setText(*chosen);
}

void TForm1::Button2Click() {
  // Only a failed load that also reports an error text stops here; a failed load with an empty
  // error still goes on to open the designer.
  if (!frReport1->LoadFromFile(Edit1->text()) && !frReport1->Error().isEmpty()) {
    services_.showMessage(this, windowTitle(), frReport1->Error());
    return;
  }
  frDesigner1->ShowDesigner(*frReport1, this);
}
