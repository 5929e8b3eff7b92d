#include "MainPoliceForm.h"

#include <QPainter>
#include <QVBoxLayout>

#include "BridgeService.h"
#include "GuestTakeUp.h"

namespace vosk {

namespace {

// ImageList1: the alarm glyph (a bell) and the tray icon (a blue shield).
QList<QIcon> Images() {
  return {AlarmGlyph(), PaintedImage([](QPainter& painter) {
            painter.setBrush(QColor(20, 60, 170));
            painter.drawPolygon(QPolygon(
                {QPoint(2, 2), QPoint(14, 2), QPoint(14, 9), QPoint(8, 15), QPoint(2, 9)}));
          })};
}

// The default PolicePath: the root folder, where a file name appended as it stands still forms
// a path.
const QString kDefaultPolicePath = QStringLiteral("/");

}  // namespace

TMainPoliceForm::TMainPoliceForm(PoliceBridgeEnvironment env, QWidget* parent)
    : BridgeForm(env, kCaption, kIniFile, parent),
      localClock_(env.localClock),
      statusChanged_(std::move(env.statusChanged)),
      makeTakeUp_(std::move(env.makeTakeUp)) {
  setObjectName("TMainPoliceForm");
  BuildWindow();
  FormCreate();
}

TMainPoliceForm::~TMainPoliceForm() = default;

void TMainPoliceForm::BuildWindow() {
  // Under the warning: the registrations held for the next pass, so the operator sees them.
  auto* held = new QWidget;
  auto* column = new QVBoxLayout(held);
  column->setContentsMargins(0, 0, 0, 0);
  Label9 = new QLabel(QStringLiteral("未能载入的公安登记（每次采集时重试）:"), held);
  Label9->setObjectName("Label9");
  HeldList = new QListWidget(held);
  HeldList->setObjectName("HeldList");
  HeldList->setFixedHeight(HeldList->fontMetrics().height() * 5);
  column->addWidget(Label9);
  column->addWidget(HeldList);
  BuildBridgeWindow(*this,
                    {.caption = kCaption,
                     .pathLabel = QStringLiteral("公安户籍软件路径: "),
                     .intervalMaximum = 20,
                     .warning = QStringLiteral("该程序必须保证24小时运行，并且网络无中断情况"),
                     .withLabel8 = true,
                     .images = Images(),
                     .trayImage = kImageTray,
                     .passIntervalMs = kPassIntervalMs,
                     .alarmIntervalMs = kAlarmIntervalMs,
                     .extra = held});
  // The status line of a pass is shown whole, with counts of several digits and the held ones:
  // the window is made as wide as that needs.
  const QString widest =
      police::CollectionStatus(QStringLiteral("0000-00-00 00:00"), 888, 88888, 888);
  SBarPanel->setMinimumWidth(
      std::max(SBarPanel->minimumWidth(), SBarPanel->fontMetrics().horizontalAdvance(widest)));
  FixAndCentreBridgeWindow(*this);
}

void TMainPoliceForm::FormShow() {
  ShowStoredSettings();
  if (Ini().AutoLink()) {
    CheckBox1->setChecked(true);
    Button1Click();
    // A refused automatic connection ends the showing there, before the count and the caption.
    if (!Connected()) return;
  } else {
    CheckBox1->setChecked(false);
  }
  totalCount_ = 0;
  AppendLoginNumber();
}

void TMainPoliceForm::Button1Click() {
  const QString address = Edit1->text();
  const std::optional<QString> policePath =
      ConnectHotel(address, QStringLiteral("PolicePath"), kDefaultPolicePath);
  if (!policePath) return;
  // A settings file that cannot be written must not keep the bridge from working.
  Ini().SetRemoteHost(address);
  try {
    const std::optional<int> type = ReadWholeSetting(QStringLiteral("PoliceType"), "0");
    if (!type) return;
    settings_.policePath = policePath->toStdString();
    settings_.policePathSet = !ReadSysInfo(QStringLiteral("PolicePath"), QString()).isEmpty();
    settings_.policeType = *type;
    Label8->setText(police::RegionOf(*type));
    settings_.yssTime = ReadSysInfo(QStringLiteral("YSSTime"), "04:00");
    settings_.policeID = ReadSysInfo(QStringLiteral("PoliceID"), QString());
    if (!settings_.policeID.isEmpty())
      setWindowTitle(windowTitle() + QStringLiteral("--") + settings_.policeID);
    takeUp_ = makeTakeUp_ ? makeTakeUp_(MainConnection())
                          : std::make_unique<police::GuestTakeUp>(MainConnection());
    pass_ = std::make_unique<police::PolicePass>(
        MainConnection(), NowClock(), localClock_ ? *localClock_ : systemClock_,
        static_cast<police::PolicePassHost&>(*this), *takeUp_, settings_);
  } catch (const std::exception& e) {
    Message(QStringLiteral("无法读取系统设置: ") + QString::fromUtf8(e.what()));
    return;
  }
  Timer1.start();
}

void TMainPoliceForm::Timer1Timer() {
  if (!pass_) return;
  try {
    pass_->Run();
  } catch (const std::exception& e) {
    // The pass stopped where no step of it expected an error: passes stay off until the program
    // is restarted, and the operator is told why.
    Timer1.stop();
    const QString stopped = QStringLiteral("数据采集停止: ") + QString::fromUtf8(e.what());
    Log(stopped);
    Message(stopped);
  }
}

void TMainPoliceForm::Timer2Timer() {
  Beep(kAlarmBeepMs);
}

void TMainPoliceForm::SpeedButton1Click() {
  Beep(kTestBeepMs);
}

void TMainPoliceForm::Beep(int durationMs) {
  SoundBeep(kAlarmFrequencyHz, durationMs);
}

void TMainPoliceForm::SetStatus(const QString& text) {
  if (text == SBarPanel->text()) return;
  SBarPanel->setText(text);
  if (statusChanged_) statusChanged_(text);
}

void TMainPoliceForm::SetStoreAlarm(bool on) {
  if (!on)
    Timer2.stop();
  else if (!Timer2.isActive())
    Timer2.start();
}

void TMainPoliceForm::SetPassTimerOn(bool on) {
  if (on)
    Timer1.start();
  else
    Timer1.stop();
}

void TMainPoliceForm::Log(const QString& line) {
  // The bridge keeps no log of its own: its lines go where the program's output goes (the
  // terminal, or the journal of the service that runs it).
  const platform::DateTime now = localClock_ ? localClock_->Now() : systemClock_.Now();
  const QString stamped =
      QString::fromStdString(now.DateText() + " " + now.TimeText()) + " " + line;
  SayBridgeLine(stamped, line);
}

void TMainPoliceForm::ShowHeld(const QStringList& lines) {
  HeldList->clear();
  HeldList->addItems(lines);
}

QStringList TMainPoliceForm::HeldLines() const {
  QStringList lines;
  for (int i = 0; i < HeldList->count(); ++i) lines << HeldList->item(i)->text();
  return lines;
}

}  // namespace vosk
