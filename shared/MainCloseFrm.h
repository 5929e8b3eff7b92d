#pragma once

#include <QDialog>
#include <QString>

#include "random/Random.h"

class QFrame;
class QLCDNumber;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// Asks the operator to type back a six-digit code before a program that must run day and
// night is closed. The caller shows it modally: Accepted means close, anything else (Cancel,
// the close box) means keep running.
class TMainCloseForm : public QDialog {
  Q_OBJECT

 public:
  TMainCloseForm(QWidget* owner, platform::Random& random);

  // The code of this showing, as the display shows it.
  const QString& Code() const { return code_; }

  // Draws a new code and puts the focus on the edit.
  void FormShow();
  // Accepts when the edit holds exactly the code; otherwise shows the error and stays open.
  void Button1Click();
  void Button2Click();

  QLabel* Label2;
  QLabel* Label1;
  QLineEdit* Edit1;
  QLCDNumber* RzLEDDisplay1;
  QLabel* Label3;
  QPushButton* Button1;
  QPushButton* Button2;
  QFrame* Bevel1;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  platform::Random& random_;
  QString code_;
};
