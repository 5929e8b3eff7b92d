#include "MainPhoneForm.h"

#include <QPainter>
#include <algorithm>

#include "CollectionPass.h"

namespace vosk {

namespace {

// ImageList1: the alarm glyph (a bell), a green disc for normal work, a red disc with a cross
// while the store cannot be reached.
QList<QIcon> Images() {
  auto disc = [](QColor colour, bool crossed) {
    return PaintedImage([colour, crossed](QPainter& painter) {
      painter.setBrush(colour);
      painter.drawEllipse(1, 1, 14, 14);
      if (!crossed) return;
      painter.setPen(QPen(Qt::white, 2));
      painter.drawLine(5, 5, 11, 11);
      painter.drawLine(11, 5, 5, 11);
    });
  };
  return {AlarmGlyph(), disc(QColor(0, 160, 60), false), disc(QColor(210, 30, 30), true)};
}

// The default PhonePath: the root folder, where a file name appended as it stands still forms a
// path.
const QString kDefaultPhonePath = QStringLiteral("/");

}  // namespace

TMainPhoneForm::TMainPhoneForm(PhoneBridgeEnvironment env, QWidget* parent)
    : BridgeForm(env, kCaption, kIniFile, parent),
      onConnected_(std::move(env.onConnected)),
      pass_(std::move(env.pass)) {
  setObjectName("TMainPhoneForm");
  BuildWindow();
  FormCreate();
}

TMainPhoneForm::~TMainPhoneForm() = default;

void TMainPhoneForm::BuildWindow() {
  BuildBridgeWindow(*this,
                    {.caption = kCaption,
                     .pathLabel = QStringLiteral("计费软件接口路径: "),
                     .intervalMaximum = 10,
                     .warning = QStringLiteral("该程序必须保证24小时运行，并且网络无中断情况，\n"
                                               "否则将可能造成话费漏计算"),
                     .withMemo1 = true,
                     .images = Images(),
                     .trayImage = kImageNormal,
                     .passIntervalMs = kPassIntervalMs,
                     .alarmIntervalMs = kAlarmIntervalMs});
  // The status line of a pass is shown whole, with counts of several digits and the refused
  // ones: the window is made as wide as that needs.
  const QString widest =
      phone::CollectionStatus(QStringLiteral("0000-00-00 00:00:00"), 8888, 888888, 888);
  SBarPanel->setMinimumWidth(
      std::max(SBarPanel->minimumWidth(), SBarPanel->fontMetrics().horizontalAdvance(widest)));
  FixAndCentreBridgeWindow(*this);
}

void TMainPhoneForm::FormShow() {
  AppendLoginNumber();
  ShowStoredSettings();
  if (Ini().AutoLink()) {
    CheckBox1->setChecked(true);
    Button1Click();
  } else {
    CheckBox1->setChecked(false);
  }
  totalCount_ = 0;
}

void TMainPhoneForm::Button1Click() {
  serverAddress_ = Edit1->text();
  // A settings file that cannot be written must not keep the bridge from connecting.
  Ini().SetRemoteHost(serverAddress_);
  if (!ConnectHotel(serverAddress_, QStringLiteral("PhonePath"), kDefaultPhonePath)) return;
  try {
    const std::optional<int> type =
        ReadWholeSetting(QStringLiteral("PhoneType"), QStringLiteral("1"));
    if (!type) return;
    phoneType_ = *type;
    ysStime_ = ReadSysInfo(QStringLiteral("YSSTime"), QStringLiteral("04:00"));
    setWindowTitle(windowTitle() + QStringLiteral("--接口类型:") + QString::number(phoneType_));
    if (onConnected_) onConnected_(MainConnection());
  } catch (const std::exception& e) {
    Message(QStringLiteral("无法读取系统设置: ") + QString::fromUtf8(e.what()));
    return;
  }
  Timer1.start();
}

void TMainPhoneForm::Timer1Timer() {
  if (pass_) pass_();
}

void TMainPhoneForm::Timer2Timer() {
  Timer2.stop();
  AlarmBeep();
  Timer2.start();
}

void TMainPhoneForm::SpeedButton1Click() {
  AlarmBeep();
}

void TMainPhoneForm::AlarmBeep() {
  SoundBeep(kAlarmFrequencyHz, kAlarmDurationMs);
}

void TMainPhoneForm::SetAlarm(bool on) {
  if (on) {
    if (!Timer2.isActive()) Timer2.start();
  } else {
    Timer2.stop();
  }
  SetTrayImage(on ? kImageStoreUnreachable : kImageNormal);
}

void TMainPhoneForm::SetTrayImage(int index) {
  trayImage_ = index;
  RzTrayIcon1->setIcon(ImageList1[index]);
}

}  // namespace vosk
