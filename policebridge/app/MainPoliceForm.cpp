#include "MainPoliceForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <cstdio>

#include "GuestTakeUp.h"
#include "LoginValues.h"

namespace vosk {

namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// ImageList1: the alarm glyph (a bell) and the tray icon (a blue shield).
QList<QIcon> Images() {
  QPixmap bell(16, 16);
  bell.fill(Qt::transparent);
  {
    QPainter painter(&bell);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 180, 0));
    painter.drawChord(2, 1, 12, 16, 0, 180 * 16);
    painter.drawRect(2, 8, 12, 4);
    painter.drawEllipse(6, 12, 4, 4);
  }
  QPixmap shield(16, 16);
  shield.fill(Qt::transparent);
  {
    QPainter painter(&shield);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 60, 170));
    painter.drawPolygon(
        QPolygon({QPoint(2, 2), QPoint(14, 2), QPoint(14, 9), QPoint(8, 15), QPoint(2, 9)}));
  }
  return {QIcon(bell), QIcon(shield)};
}

// The default PolicePath: the root folder, where a file name appended as it stands still forms
// a path.
const QString kDefaultPolicePath = QStringLiteral("/");

}  // namespace

TMainPoliceForm::TMainPoliceForm(PoliceBridgeEnvironment env, QWidget* parent)
    : QMainWindow(parent),
      env_(std::move(env)),
      ini_(QDir(env_.programDir).filePath(QString::fromLatin1(kIniFile))) {
  setObjectName("TMainPoliceForm");
  mainConnection_.emplace();
  BuildWindow();
  FormCreate();
}

TMainPoliceForm::~TMainPoliceForm() = default;

void TMainPoliceForm::BuildWindow() {
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  auto* central = new QWidget(this);
  auto* grid = new QGridLayout(central);
  Label1 = Named(new QLabel(QStringLiteral("Tevan酒店管理系统服务器IP: "), central), "Label1");
  Edit1 = Named(new QLineEdit(central), "Edit1");
  Button1 = Named(new QPushButton(QStringLiteral("连接"), central), "Button1");
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(Button1, 0, 2);

  Label2 = Named(new QLabel(QStringLiteral("公安户籍软件路径: "), central), "Label2");
  Edit2 = Named(new QLineEdit(central), "Edit2");
  Edit2->setEnabled(false);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit2, 1, 1, 1, 2);

  CheckBox1 = Named(new QCheckBox(QStringLiteral("程序启动后自动建立连接"), central), "CheckBox1");
  grid->addWidget(CheckBox1, 2, 0, 1, 3);

  auto* interval = new QHBoxLayout;
  Label3 = Named(new QLabel(QStringLiteral("每隔"), central), "Label3");
  SEdit1 = Named(new QSpinBox(central), "SEdit1");
  SEdit1->setRange(2, 20);
  SEdit1->setValue(2);
  Label4 = Named(new QLabel(QStringLiteral("分钟自动采集一次数据"), central), "Label4");
  SpeedButton1 = Named(new QToolButton(central), "SpeedButton1");
  SpeedButton1->setAutoRaise(true);
  // The hint's two lines: the original separates them with a carriage return.
  SpeedButton1->setToolTip(
      QStringLiteral("本程序在异常中断连接时会发生声音报警\n请查明中断连接原因后，重新打开本程序"));
  interval->addWidget(Label3);
  interval->addWidget(SEdit1);
  interval->addWidget(Label4);
  interval->addStretch();
  interval->addWidget(SpeedButton1);
  grid->addLayout(interval, 3, 0, 1, 3);

  Label6 =
      Named(new QLabel(QStringLiteral("该程序必须保证24小时运行，并且网络无中断情况"), central),
            "Label6");
  Label6->setStyleSheet(QStringLiteral("color: red"));
  Label8 = Named(new QLabel(central), "Label8");
  Label8->setStyleSheet(QStringLiteral("color: red"));
  grid->addWidget(Label6, 4, 0, 1, 2);
  grid->addWidget(Label8, 4, 2);
  setCentralWidget(central);

  SBar = Named(new QStatusBar(this), "SBar");
  SBar->setSizeGripEnabled(false);
  SBarPanel = Named(new QLabel(SBar), "SBarPanel0");
  SBarPanel->setMinimumWidth(50);
  SBar->addWidget(SBarPanel, 1);
  setStatusBar(SBar);

  ImageList1 = Images();
  RzTrayIcon1 = Named(new QSystemTrayIcon(this), "RzTrayIcon1");
  RzTrayIcon1->setToolTip(QString::fromUtf8(kCaption));
  RzTrayIcon1->setIcon(ImageList1[kImageTray]);
  connect(RzTrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::Trigger) return;
            showNormal();
            raise();
            activateWindow();
          });

  Timer1.setObjectName("Timer1");
  Timer1.setInterval(kPassIntervalMs);
  Timer2.setObjectName("Timer2");
  Timer2.setInterval(kAlarmIntervalMs);

  connect(Button1, &QPushButton::clicked, this, &TMainPoliceForm::Button1Click);
  connect(CheckBox1, &QCheckBox::clicked, this, &TMainPoliceForm::CheckBox1Click);
  connect(SEdit1, &QSpinBox::textChanged, this, &TMainPoliceForm::SEdit1Change);
  connect(SpeedButton1, &QToolButton::clicked, this, &TMainPoliceForm::SpeedButton1Click);
  connect(&Timer1, &QTimer::timeout, this, &TMainPoliceForm::Timer1Timer);
  connect(&Timer2, &QTimer::timeout, this, &TMainPoliceForm::Timer2Timer);

  adjustSize();
  setFixedSize(sizeHint());
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

void TMainPoliceForm::FormCreate() {
  SpeedButton1->setIcon(ImageList1[kImageAlarmGlyph]);
  ini_.Minimize();  // read as always; it changes nothing
}

void TMainPoliceForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TMainPoliceForm::FormShow() {
  Edit1->setText(ini_.RemoteHost());
  {
    // Showing the stored value is no change of it.
    const QSignalBlocker quiet(SEdit1);
    bool whole = false;
    const int minutes = ini_.Time().toInt(&whole);
    if (whole) SEdit1->setValue(minutes);
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) RzTrayIcon1->show();
  if (ini_.AutoLink()) {
    CheckBox1->setChecked(true);
    Button1Click();
    // A refused automatic connection ends the showing there, before the count and the caption.
    if (!connected_) return;
  } else {
    CheckBox1->setChecked(false);
  }
  totalCount_ = 0;
  setWindowTitle(windowTitle() + QStringLiteral("--") +
                 QStringLiteral("%1").arg(LoginNumber, 5, 10, QLatin1Char('0')));
}

void TMainPoliceForm::Button1Click() {
  const QString address = Edit1->text();
  // Reconstructed in place: whoever holds MainConnection() keeps a valid reference.
  mainConnection_.emplace(env_.connInfoFor ? env_.connInfoFor(address)
                                           : SharedLoginConnInfo(address, env_.programDir));
  QString policePath;
  try {
    mainConnection_->Open();
    policePath = ReadSysInfo(*mainConnection_, QStringLiteral("PolicePath"), kDefaultPolicePath);
  } catch (const std::exception&) {
    // The operator learns only that the server could not be reached; the reasons stay out of
    // messages that sit beside the connection text.
    mainConnection_->Close();
    Message(QStringLiteral("无法连接到服务器"));
    return;
  }
  connected_ = true;
  Button1->setEnabled(false);
  Edit1->setEnabled(false);
  Edit2->setText(policePath);
  // A settings file that cannot be written must not keep the bridge from working.
  ini_.SetRemoteHost(address);
  try {
    const QString typeText = ReadSysInfo(*mainConnection_, QStringLiteral("PoliceType"), "0");
    bool whole = false;
    const int type = typeText.trimmed().toInt(&whole);
    if (!whole) {
      Message(QStringLiteral("'%1' is not a valid integer value").arg(typeText));
      return;
    }
    settings_.policePath = policePath.toStdString();
    settings_.policeType = type;
    Label8->setText(police::RegionOf(type));
    settings_.yssTime = ReadSysInfo(*mainConnection_, QStringLiteral("YSSTime"), "04:00");
    settings_.policeID = ReadSysInfo(*mainConnection_, QStringLiteral("PoliceID"), QString());
    if (!settings_.policeID.isEmpty())
      setWindowTitle(windowTitle() + QStringLiteral("--") + settings_.policeID);
    takeUp_ = env_.makeTakeUp ? env_.makeTakeUp(*mainConnection_)
                              : std::make_unique<police::GuestTakeUp>(*mainConnection_);
    pass_ = std::make_unique<police::PolicePass>(
        *mainConnection_, ServerNowClock(), env_.localClock ? *env_.localClock : systemClock_,
        static_cast<police::PolicePassHost&>(*this), *takeUp_, settings_);
  } catch (const std::exception& e) {
    Message(QString::fromUtf8(e.what()));
    return;
  }
  Timer1.start();
}

void TMainPoliceForm::CheckBox1Click() {
  ini_.SetAutoLink(CheckBox1->isChecked());
}

void TMainPoliceForm::SEdit1Change(const QString& text) {
  ini_.WriteTimeIfWhole(text);
}

void TMainPoliceForm::Timer1Timer() {
  if (!pass_) return;
  try {
    pass_->Run();
  } catch (const std::exception& e) {
    // The pass stopped where no step of it expected an error: passes stay off until the program
    // is restarted, and the operator is told why.
    Timer1.stop();
    Log(QStringLiteral("数据采集停止: ") + QString::fromUtf8(e.what()));
    Message(QString::fromUtf8(e.what()));
  }
}

void TMainPoliceForm::Timer2Timer() {
  Beep(kAlarmBeepMs);
}

void TMainPoliceForm::SpeedButton1Click() {
  Beep(kTestBeepMs);
}

void TMainPoliceForm::Beep(int durationMs) {
  if (env_.beeper) env_.beeper->Beep(kAlarmFrequencyHz, durationMs);
}

void TMainPoliceForm::SetStatus(const QString& text) {
  if (text == SBarPanel->text()) return;
  SBarPanel->setText(text);
  if (env_.statusChanged) env_.statusChanged(text);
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
  const platform::DateTime now = env_.localClock ? env_.localClock->Now() : systemClock_.Now();
  const QString stamped =
      QString::fromStdString(now.DateText() + " " + now.TimeText()) + " " + line;
  std::fprintf(stderr, "%s\n", stamped.toUtf8().constData());
}

platform::Clock& TMainPoliceForm::ServerNowClock() {
  if (env_.clock) return *env_.clock;
  serverClock_ = std::make_unique<ServerClock>(*mainConnection_);
  return *serverClock_;
}

bool TMainPoliceForm::FormCloseQuery() {
  return env_.confirmClose && env_.confirmClose(this);
}

void TMainPoliceForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  Timer1.stop();
  Timer2.stop();
  RzTrayIcon1->hide();
  event->accept();
}

void TMainPoliceForm::Message(const QString& text) {
  if (env_.showMessage) env_.showMessage(this, QString::fromUtf8(kCaption), text);
}

}  // namespace vosk
