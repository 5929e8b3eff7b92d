#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "BillDesignerServices.h"
#include "ReportComponent.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The open-file dialog of the window: its filter, and the desktop's picker behind it.
struct TOpenDialog {
  QString Filter;
  std::function<std::optional<QString>(QWidget* parent, const QString& filter)> picker;

  // The chosen file's full name; nullopt when the user cancelled.
  std::optional<QString> Execute(QWidget* parent) const { return picker(parent, Filter); }
};

// The bill designer's window: choose a template file and open it in the report designer.
class TForm1 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm1(billdesigner::BillDesignerServices services, QWidget* parent = nullptr);

  // Puts the chosen file's full name into the edit; a cancelled choice leaves it as it was.
  void Button1Click();
  // Loads the file named in the edit and opens the designer on the report; returns when the
  // designer is closed. A file the reader refuses is named in a message and not opened.
  void Button2Click();

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QPushButton* Button2;
  QLabel* Label2;
  TOpenDialog OpenDialog1;
  TfrReport* frReport1;
  TfrDesigner* frDesigner1;

 private:
  billdesigner::BillDesignerServices services_;
};
