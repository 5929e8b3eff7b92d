#include "MainCloseFrm.h"

#include <QFont>
#include <QFrame>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace {

constexpr int kCodeLength = 6;

QLabel* RedLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::red);
  label->setPalette(palette);
  return label;
}

}  // namespace

TMainCloseForm::TMainCloseForm(QWidget* owner, platform::Random& random)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      random_(random) {
  setObjectName("MainCloseForm");
  setWindowTitle(QStringLiteral("关闭确认"));
  setFixedSize(351, 172);
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")});
  font.setPixelSize(12);
  setFont(font);

  Label2 = RedLabel(this, QStringLiteral("该程序应保持24小时运行状态\n\n"
                                         "如果因为特殊原因需要关闭，请注意及时打开该程序"));
  Label2->setGeometry(16, 8, 320, 44);

  Label1 = new QLabel(QStringLiteral("请输入下面的6位数字验证码："), this);
  Label1->setGeometry(16, 58, 320, 14);

  RzLEDDisplay1 = new QLCDNumber(kCodeLength, this);
  RzLEDDisplay1->setGeometry(16, 78, 154, 33);
  RzLEDDisplay1->setMode(QLCDNumber::Dec);
  RzLEDDisplay1->setSegmentStyle(QLCDNumber::Flat);

  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(184, 84, 150, 21);

  Label3 = RedLabel(this, QString());
  Label3->setGeometry(184, 112, 150, 14);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 130, 335, 2);

  Button1 = new QPushButton(QStringLiteral("确定(&O)"), this);
  Button1->setGeometry(176, 140, 75, 25);
  Button2 = new QPushButton(QStringLiteral("取消(&C)"), this);
  Button2->setGeometry(264, 140, 75, 25);

  Label2->setObjectName("Label2");
  Label1->setObjectName("Label1");
  Edit1->setObjectName("Edit1");
  RzLEDDisplay1->setObjectName("RzLEDDisplay1");
  Label3->setObjectName("Label3");
  Button1->setObjectName("Button1");
  Button2->setObjectName("Button2");
  Bevel1->setObjectName("Bevel1");

  connect(Button1, &QPushButton::clicked, this, &TMainCloseForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMainCloseForm::Button2Click);
}

void TMainCloseForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window system re-showing the dialog (after minimising) is not a new showing.
  if (event->spontaneous()) return;
  if (QScreen* desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
  FormShow();
}

void TMainCloseForm::FormShow() {
  QString code;
  for (int i = 0; i < kCodeLength; ++i) code += QChar(u'0' + random_.NextInt(10));
  code_ = code;
  // Shown as text, so the leading zeros stay.
  RzLEDDisplay1->display(code_);
  Edit1->setFocus();
}

void TMainCloseForm::Button1Click() {
  if (Edit1->text() == code_) {
    accept();
    return;
  }
  Label3->setText(QStringLiteral("验证码输入不正确"));
}

void TMainCloseForm::Button2Click() {
  reject();
}
