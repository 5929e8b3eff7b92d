#include "MainPhoneForm.h"

#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "LoginValues.h"

namespace vosk {

namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// ImageList1: the alarm glyph (a bell), a green disc for normal work, a red disc with a cross
// while the store cannot be reached.
QList<QIcon> Images() {
  QList<QIcon> images;
  for (int index = 0; index < 3; ++index) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (index == TMainPhoneForm::kImageAlarmGlyph) {
      painter.setBrush(QColor(230, 180, 0));
      painter.drawChord(2, 1, 12, 16, 0, 180 * 16);
      painter.drawRect(2, 8, 12, 4);
      painter.drawEllipse(6, 12, 4, 4);
    } else {
      painter.setBrush(index == TMainPhoneForm::kImageNormal ? QColor(0, 160, 60)
                                                             : QColor(210, 30, 30));
      painter.drawEllipse(1, 1, 14, 14);
      if (index == TMainPhoneForm::kImageStoreUnreachable) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(5, 5, 11, 11);
        painter.drawLine(11, 5, 5, 11);
      }
    }
    images.append(QIcon(pixmap));
  }
  return images;
}

// The default PhonePath: the root folder, where a file name appended as it stands still forms a
// path.
const QString kDefaultPhonePath = QStringLiteral("/");

}  // namespace

TMainPhoneForm::TMainPhoneForm(PhoneBridgeEnvironment env, QWidget* parent)
    : QMainWindow(parent),
      env_(std::move(env)),
      ini_(QDir(env_.programDir).filePath(QString::fromLatin1(kIniFile))) {
  setObjectName("TMainPhoneForm");
  mainConnection_.emplace();
  BuildWindow();
  FormCreate();
}

TMainPhoneForm::~TMainPhoneForm() = default;

void TMainPhoneForm::BuildWindow() {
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

  Label2 = Named(new QLabel(QStringLiteral("计费软件接口路径: "), central), "Label2");
  Edit2 = Named(new QLineEdit(central), "Edit2");
  Edit2->setEnabled(false);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(Edit2, 1, 1, 1, 2);

  CheckBox1 = Named(new QCheckBox(QStringLiteral("程序启动后自动建立连接"), central), "CheckBox1");
  grid->addWidget(CheckBox1, 2, 0, 1, 3);

  auto* interval = new QHBoxLayout;
  Label3 = Named(new QLabel(QStringLiteral("每隔"), central), "Label3");
  SEdit1 = Named(new QSpinBox(central), "SEdit1");
  SEdit1->setRange(2, 10);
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

  Label6 = Named(new QLabel(QStringLiteral("该程序必须保证24小时运行，并且网络无中断情况，\n"
                                           "否则将可能造成话费漏计算"),
                            central),
                 "Label6");
  Label6->setStyleSheet(QStringLiteral("color: red"));
  grid->addWidget(Label6, 4, 0, 1, 3);

  Memo1 = Named(new QPlainTextEdit(central), "Memo1");
  Memo1->setVisible(false);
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
  SetTrayImage(kImageNormal);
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

  connect(Button1, &QPushButton::clicked, this, &TMainPhoneForm::Button1Click);
  connect(CheckBox1, &QCheckBox::clicked, this, &TMainPhoneForm::CheckBox1Click);
  connect(SEdit1, &QSpinBox::textChanged, this, &TMainPhoneForm::SEdit1Change);
  connect(SpeedButton1, &QToolButton::clicked, this, &TMainPhoneForm::SpeedButton1Click);
  connect(&Timer1, &QTimer::timeout, this, &TMainPhoneForm::Timer1Timer);
  connect(&Timer2, &QTimer::timeout, this, &TMainPhoneForm::Timer2Timer);

  adjustSize();
  setFixedSize(sizeHint());
  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
}

void TMainPhoneForm::FormCreate() {
  SpeedButton1->setIcon(ImageList1[kImageAlarmGlyph]);
  ini_.Minimize();  // read as always; it changes nothing
}

void TMainPhoneForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TMainPhoneForm::FormShow() {
  setWindowTitle(windowTitle() + QStringLiteral("--") +
                 QStringLiteral("%1").arg(LoginNumber, 5, 10, QLatin1Char('0')));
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
  } else {
    CheckBox1->setChecked(false);
  }
  totalCount_ = 0;
}

void TMainPhoneForm::Button1Click() {
  serverAddress_ = Edit1->text();
  // A settings file that cannot be written must not keep the bridge from connecting.
  ini_.SetRemoteHost(serverAddress_);
  // Reconstructed in place: whoever holds MainConnection() keeps a valid reference.
  mainConnection_.emplace(env_.connInfoFor ? env_.connInfoFor(serverAddress_)
                                           : SharedLoginConnInfo(serverAddress_, env_.programDir));
  QString phonePath;
  try {
    mainConnection_->Open();
    phonePath = ReadSysInfo(QStringLiteral("PhonePath"), kDefaultPhonePath);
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
  Edit2->setText(phonePath);
  try {
    const QString typeText = ReadSysInfo(QStringLiteral("PhoneType"), QStringLiteral("1"));
    bool whole = false;
    const int type = typeText.trimmed().toInt(&whole);
    if (!whole) {
      Message(QStringLiteral("'%1' is not a valid integer value").arg(typeText));
      return;
    }
    phoneType_ = type;
    ysStime_ = ReadSysInfo(QStringLiteral("YSSTime"), QStringLiteral("04:00"));
    setWindowTitle(windowTitle() + QStringLiteral("--接口类型:") + QString::number(phoneType_));
    if (env_.onConnected) env_.onConnected(*mainConnection_);
  } catch (const std::exception& e) {
    Message(QString::fromUtf8(e.what()));
    return;
  }
  Timer1.start();
}

void TMainPhoneForm::CheckBox1Click() {
  ini_.SetAutoLink(CheckBox1->isChecked());
}

void TMainPhoneForm::SEdit1Change(const QString& text) {
  ini_.WriteTimeIfWhole(text);
}

void TMainPhoneForm::Timer1Timer() {
  if (env_.pass) env_.pass();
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
  if (env_.beeper) env_.beeper->Beep(kAlarmFrequencyHz, kAlarmDurationMs);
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

platform::Clock& TMainPhoneForm::NowClock() {
  if (env_.clock) return *env_.clock;
  if (!serverClock_) serverClock_ = std::make_unique<ServerClock>(*mainConnection_);
  return *serverClock_;
}

QString TMainPhoneForm::ReadSysInfo(const QString& name, const QString& defaultValue) {
  return vosk::ReadSysInfo(*mainConnection_, name, defaultValue);
}

QString TMainPhoneForm::ServerTimeText(int kind) {
  std::optional<platform::DateTime> at;
  if (env_.clock) at = env_.clock->Now();
  return vosk::ServerTimeText(*mainConnection_, kind, at);
}

bool TMainPhoneForm::FormCloseQuery() {
  return env_.confirmClose && env_.confirmClose(this);
}

void TMainPhoneForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  Timer1.stop();
  Timer2.stop();
  RzTrayIcon1->hide();
  event->accept();
}

void TMainPhoneForm::Message(const QString& text) {
  if (env_.showMessage) env_.showMessage(this, QString::fromUtf8(kCaption), text);
}

}  // namespace vosk
