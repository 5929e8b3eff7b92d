#include "MainServerForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "DatabaseLock.h"
#include "HourlyStayJobs.h"
#include "RegionalFormats.h"
#include "ReservationTimeouts.h"
#include "RestaurantTableJobs.h"
#include "RoomChartSync.h"
#include "SettingValues.h"
#include "SettingsKeys.h"

namespace vosk {

namespace {

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setEnabled(false);
  return e;
}

QLabel* Label(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The tray icon's animation frames: a disc that brightens and dims.
QList<QIcon> TrayFrames() {
  QList<QIcon> frames;
  for (int level : {90, 140, 200, 140}) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, level, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 14, 14);
    frames.append(QIcon(pixmap));
  }
  return frames;
}

}  // namespace

TMainServerForm::TMainServerForm(ServerEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)) {
  setObjectName("TMainServerForm");
  BuildWindow();
  FormCreate();
}

TMainServerForm::~TMainServerForm() {
  if (holdsDatabaseLock_) UnlockHotelDatabase(db_->Connection());
}

void TMainServerForm::BuildWindow() {
  setWindowTitle(QStringLiteral("Tevan国际酒店管理系统--服务管理器"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl1");
  PageControl->addTab(BuildOnlineUsersPage(), QStringLiteral(" 当前在线用户 "));
  PageControl->addTab(BuildSettingsPage(), QStringLiteral(" 系统信息 "));
  PageControl->addTab(BuildAuditLogPage(), QStringLiteral(" 夜 审 "));
  PageControl->addTab(BuildUpdatePage(), QStringLiteral("自动更新"));
  PageControl->addTab(BuildAboutPage(), QStringLiteral(" 关于"));
  setCentralWidget(PageControl);
  setFixedSize(509, 332);

  const std::pair<QTimer*, const char*> timers[] = {
      {&GetTimer, "GetTimer"},   {&GetTimer4, "GetTimer4"},   {&GetTimer5, "GetTimer5"},
      {&MainTimer, "MainTimer"}, {&MainTimer4, "MainTimer4"}, {&MainTimer5, "MainTimer5"}};
  for (auto [timer, name] : timers) {
    timer->setObjectName(name);
    timer->setInterval(QString(name).startsWith("Get") ? 58'000 : 50'000);
    timer->stop();
  }
  NMUDP.setObjectName("NMUDP");
  NMUDP1.setObjectName("NMUDP1");
  ServerSocket1.setObjectName("ServerSocket1");
  BuildTrayIcon();
}

QWidget* TMainServerForm::BuildOnlineUsersPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  P1_DBGrid = new QTableView(page);
  P1_DBGrid->setObjectName("P1_DBGrid");
  P1_Model = new ResultTableModel({{"LoginUser", QStringLiteral("用户名")},
                                   {"UserIP", QStringLiteral("用户IP")},
                                   {"LoginTime", QStringLiteral("登陆时间")}},
                                  this);
  P1_DBGrid->setModel(P1_Model);
  P1_DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  P1_DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  P1_DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  P1_DBGrid->verticalHeader()->hide();
  P1_DBGrid->setColumnWidth(2, 30 * 7);
  layout->addWidget(P1_DBGrid);

  auto* panel = new QWidget(page);
  auto* bottom = new QVBoxLayout(panel);
  Label34 =
      Label("Label34", QStringLiteral("严禁更改操作系统日期及时间,否则将会引起系统错误"), panel);
  Label34->setStyleSheet("color: red");
  bottom->addWidget(Label34);
  auto* buttons = new QHBoxLayout;
  Label1 = Label("Label1", QStringLiteral("通知:"), panel);
  P1_ED1 = new QLineEdit(panel);
  P1_ED1->setObjectName("P1_ED1");
  P1_BT2 = Button("P1_BT2", QStringLiteral("发送通知"), panel);
  P1_BT3 = Button("P1_BT3", QStringLiteral("通知所有用户"), panel);
  for (QWidget* hidden : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(P1_ED1),
                          static_cast<QWidget*>(P1_BT2), static_cast<QWidget*>(P1_BT3)}) {
    hidden->setVisible(false);
    buttons->addWidget(hidden);
  }
  buttons->addStretch();
  P1_BT1 = Button("P1_BT1", QStringLiteral("刷新用户"), panel);
  P1_BT4 = Button("P1_BT4", QStringLiteral("断开此用户"), panel);
  P1_BT5 = Button("P1_BT5", QStringLiteral("断开所用用户"), panel);
  buttons->addWidget(P1_BT1);
  buttons->addWidget(P1_BT4);
  buttons->addWidget(P1_BT5);
  bottom->addLayout(buttons);
  layout->addWidget(panel);
  connect(P1_BT1, &QPushButton::clicked, this, &TMainServerForm::P1_BT1Click);
  connect(P1_BT4, &QPushButton::clicked, this, &TMainServerForm::P1_BT4Click);
  connect(P1_BT5, &QPushButton::clicked, this, &TMainServerForm::P1_BT5Click);
  return page;
}

QWidget* TMainServerForm::BuildSettingsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  auto add = [&](const QString& label, QLineEdit*& edit, const char* name,
                 const QString& unit = {}) {
    edit = ReadOnlyEdit(name, page);
    if (unit.isEmpty()) {
      form->addRow(label, edit);
    } else {
      auto* row = new QHBoxLayout;
      row->addWidget(edit);
      row->addWidget(new QLabel(unit, page));
      form->addRow(label, row);
    }
  };
  add(QStringLiteral("单位名称:"), P2_EDCorp, "P2_EDCorp");
  add(QStringLiteral("房价最大调节金额:"), P2_EdMaxTPrcie, "P2_EdMaxTPrcie", QStringLiteral("元"));
  add(QStringLiteral("最大log保存的天数:"), P2_EdMaxLogDay, "P2_EdMaxLogDay");
  add(QStringLiteral("电话卡接口路径:"), P2_EdPhone, "P2_EdPhone");
  add(QStringLiteral("半日房费计算时间:"), P2_EdBFFTime, "P2_EdBFFTime");
  add(QStringLiteral("全日房费计算时间:"), P2_EdQFFTime, "P2_EdQFFTime");
  add(QStringLiteral("夜审开始时间:"), P2_EdYSSTime, "P2_EdYSSTime");
  P2_EdYSETime = ReadOnlyEdit("P2_EdYSETime", page);
  P2_LbYSETime = Label("P2_LbYSETime", QStringLiteral("夜审结束时间:"), page);
  P2_EdYSETime->setVisible(false);
  P2_LbYSETime->setVisible(false);
  layout->addLayout(form);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  P2_BT1 = Button("P2_BT1", QStringLiteral("修改"), page);
  P2_BT2 = Button("P2_BT2", QStringLiteral("保存"), page);
  P2_BT2->setEnabled(false);
  P2_BT1->setVisible(false);
  P2_BT2->setVisible(false);
  buttons->addStretch();
  buttons->addWidget(P2_BT1);
  buttons->addWidget(P2_BT2);
  layout->addLayout(buttons);
  return page;
}

QWidget* TMainServerForm::BuildAuditLogPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  Label12 = Label("Label12", QStringLiteral("当前夜审日:"), page);
  P3_EdYSDate = ReadOnlyEdit("P3_EdYSDate", page);
  Button2 = Button("Button2", QStringLiteral("刷 新"), page);
  top->addWidget(Label12);
  top->addWidget(P3_EdYSDate);
  top->addWidget(Button2);
  top->addStretch();
  layout->addLayout(top);
  P3_MemoLog = new QPlainTextEdit(page);
  P3_MemoLog->setObjectName("P3_MemoLog");
  P3_MemoLog->setReadOnly(true);
  P3_MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  P3_MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  P3_MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(P3_MemoLog);
  auto* buttons = new QHBoxLayout;
  Button1 = Button("Button1", QStringLiteral("清理记录"), page);
  Button5 = Button("Button5", QStringLiteral("错误反馈(Email)"), page);
  Button3 = Button("Button3", QStringLiteral("补救夜审"), page);
  Button3->setVisible(false);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button5);
  buttons->addWidget(Button3);
  layout->addLayout(buttons);
  return page;
}

QWidget* TMainServerForm::BuildUpdatePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  Edit2 = new QLineEdit(page);
  Edit2->setObjectName("Edit2");
  Edit1 = new QLineEdit(page);
  Edit1->setObjectName("Edit1");
  form->addRow(QStringLiteral("更新路径:"), Edit2);
  form->addRow(QStringLiteral("最后更新日期: "), Edit1);
  layout->addLayout(form);
  CBISAutoUP = new QCheckBox(QStringLiteral("是否使用局域网自动更新"), page);
  CBISAutoUP->setObjectName("CBISAutoUP");
  layout->addWidget(CBISAutoUP);
  for (const QString& note :
       {QStringLiteral("1.更新路径必须为服务器的共享文件目录,以 '\\'结尾"),
        QStringLiteral("2.共享目录应该设置为只读共享,必须保证所有客户端都能访问该目录"),
        QStringLiteral("3.最后更新日期必须和exe文件的文件名保存一致")})
    layout->addWidget(new QLabel(note, page));
  layout->addStretch();
  Button6 = Button("Button6", QStringLiteral("保存修改"), page);
  layout->addWidget(Button6, 0, Qt::AlignRight);
  return page;
}

QWidget* TMainServerForm::BuildAboutPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  Label14 = Label("Label14", QString(), page);
  QFont title(QStringLiteral("楷体_GB2312"));
  title.setPixelSize(24);
  Label14->setFont(title);
  layout->addWidget(Label14, 0, Qt::AlignCenter);
  auto* version = new QHBoxLayout;
  version->addStretch();
  version->addWidget(new QLabel(QStringLiteral("版本:"), page));
  Label27 = Label("Label27", QString(), page);
  version->addWidget(Label27);
  version->addWidget(new QLabel(QStringLiteral("(服务器管理器)"), page));
  version->addStretch();
  layout->addLayout(version);
  Label23 = Label("Label23", QString(), page);
  Label23->setTextFormat(Qt::RichText);
  Label23->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(Label23, &QLabel::linkActivated, this, [this] { Label23Click(); });
  layout->addWidget(Label23, 0, Qt::AlignCenter);
  auto* logo = new QLabel(page);
  logo->setObjectName("Image1");
  logo->setPixmap(TrayFrames().value(2).pixmap(48, 48));
  layout->addWidget(logo, 0, Qt::AlignCenter);
  layout->addStretch();
  return page;
}

void TMainServerForm::Message(const QString& text) {
  if (env_.showMessage) env_.showMessage(this, QCoreApplication::applicationName(), text);
}

QList<QLineEdit*> TMainServerForm::SettingsEdits() const {
  return {P2_EDCorp,    P2_EdMaxTPrcie, P2_EdMaxLogDay, P2_EdPhone,
          P2_EdBFFTime, P2_EdQFFTime,   P2_EdYSSTime,   P2_EdYSETime};
}

void TMainServerForm::SetSettingsEditable(bool editable) {
  for (QLineEdit* edit : SettingsEdits()) {
    edit->setReadOnly(!editable);
    edit->setEnabled(editable);
  }
  P2_BT1->setEnabled(!editable);
  P2_BT2->setEnabled(editable);
}

void TMainServerForm::P2_BT1Click() {
  // A lost connection has been logged by the settings read and the program is ending.
  try {
    if (!env_.askText) return;
    auto typed =
        env_.askText(this, QStringLiteral("请输入修改权限密码!"), QStringLiteral("请输入:"), true);
    if (!typed) return;
    QString stored = helpers_->ReadSysInfo(settings::kSettingsPassword).trimmed().toLower();
    QByteArray expected = stored.isEmpty()
                              ? QCryptographicHash::hash(settings::kDefaultSettingsPassword,
                                                         QCryptographicHash::Sha256)
                              : QByteArray::fromHex(stored.toLatin1());
    QByteArray given = QCryptographicHash::hash(typed->toUtf8(), QCryptographicHash::Sha256);
    if (given != expected) {
      Message(QStringLiteral("密码不正确!"));
      return;
    }
    SetSettingsEditable(true);
  } catch (const std::exception&) {
  }
}

void TMainServerForm::P2_BT2Click() {
  bool whole = false;
  P2_EdMaxTPrcie->text().trimmed().toInt(&whole);
  if (!whole) {
    Message(QStringLiteral("房价最大调节金额设置有误！"));
    return;
  }
  for (QLineEdit* time : {P2_EdBFFTime, P2_EdQFFTime, P2_EdYSSTime, P2_EdYSETime}) {
    if (!platform::ParseTimeOfDay(time->text().toStdString())) {
      Message(QStringLiteral("时间设置有误!"));
      return;
    }
  }
  const std::pair<const char*, QLineEdit*> saved[] = {
      {"corpname", P2_EDCorp},   {"MaxTZPrice", P2_EdMaxTPrcie}, {"MaxLogDate", P2_EdMaxLogDay},
      {"PhonePath", P2_EdPhone}, {"BFFTime", P2_EdBFFTime},      {"QFFTime", P2_EdQFFTime},
      {"YSSTime", P2_EdYSSTime}, {"YSETime", P2_EdYSETime}};
  for (auto [key, edit] : saved) helpers_->WriteSysInfo(key, edit->text());
  state_.phonePath = P2_EdPhone->text();
  SetSettingsEditable(false);
}

void TMainServerForm::Button1Click() {
  log_->Clear();
  try {
    log_->Save();
  } catch (const std::exception& e) {
    Message(QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::Button2Click() {
  try {
    P3_EdYSDate->setText(helpers_->ReadSysInfo(settings::kYSDatePage));
  } catch (const std::exception&) {
    // The connection is gone; the program is ending.
  }
}

void TMainServerForm::Button5Click() {
  // A lost connection has been logged by the settings read and the program is ending.
  try {
    if (!env_.openUrl) return;
    QUrl mail(QStringLiteral("mailto:") + helpers_->ReadSysInfo(settings::kSupportMail));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cc"), helpers_->ReadSysInfo(settings::kSupportMailCopy));
    query.addQueryItem(QStringLiteral("subject"),
                       P2_EDCorp->text() + QStringLiteral("夜审错误反馈"));
    query.addQueryItem(QStringLiteral("body"), QStringLiteral("请将错误信息粘贴到这里，谢谢"));
    mail.setQuery(query);
    env_.openUrl(mail);
  } catch (const std::exception&) {
  }
}

void TMainServerForm::Button6Click() {
  const std::pair<const char*, QString> values[] = {
      {"updatepath", Edit2->text()},
      {"updateDate", Edit1->text()},
      {"updateISauto", CBISAutoUP->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}};
  try {
    for (const auto& [key, value] : values) {
      helpers_->ExecSql(QStringLiteral("delete from sysinfo where sysname = $1"), {key});
      helpers_->ExecSql(QStringLiteral("insert into sysinfo (sysname, sysdes) values ($1, $2)"),
                        {key, value});
    }
  } catch (const std::exception& e) {
    Message(QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::Label23Click() {
  // A lost connection has been logged by the settings read and the program is ending.
  try {
    if (env_.openUrl) env_.openUrl(QUrl(helpers_->ReadSysInfo(settings::kMakerWebSite)));
  } catch (const std::exception&) {
  }
}

void TMainServerForm::BuildTrayIcon() {
  RzTrayIcon1 = new QSystemTrayIcon(this);
  RzTrayIcon1->setObjectName("RzTrayIcon1");
  RzTrayIcon1->setToolTip(QStringLiteral("Tevan服务管理器"));
  RzTrayIcon1->setIcon(TrayFrames().first());
  trayAnimation_.setInterval(400);
  connect(&trayAnimation_, &QTimer::timeout, this, [this] {
    static const QList<QIcon> frames = TrayFrames();
    trayFrame_ = (trayFrame_ + 1) % static_cast<int>(frames.size());
    RzTrayIcon1->setIcon(frames[trayFrame_]);
  });
  connect(RzTrayIcon1, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger) RestoreWindow();
          });
}

void TMainServerForm::RestoreWindow() {
  showNormal();
  raise();
  activateWindow();
}

void TMainServerForm::EndApplication(int status) {
  // The program ends because it must (no database, another server on it, the control port
  // taken, the connection lost): nobody is asked to confirm that.
  ending_ = true;
  exitStatus_ = status;
  GetTimer.stop();
  MainTimer.stop();
  if (env_.quit) env_.quit(status);
}

void TMainServerForm::FormCreate() {
  Label14->setText(QStringLiteral("Tevan国际酒店管理系统"));
  Label27->setText(kVersion);

  CheckDateFormats();
  state_.tcpConnections = 0;
  if (!CheckSingleInstance()) return;
  // A second server on the database or a taken control port ends the start-up before the
  // port is bound or any timer is armed.
  if (!Connect()) return;
  if (!LockHotelDatabase()) return;
  if (!BindControlPort()) return;
  if (int granted = EnlargeReceiveBuffer(NMUDP); granted > 0 && granted < kReceiveBufferNeeded)
    startupNotes_.append(
        QStringLiteral("UDP端口 %1 的接收缓冲区只有 %2 字节, 突发的登录请求可能丢失; "
                       "请调大 net.core.rmem_max")
            .arg(NMUDP.localPort())
            .arg(granted));
  connect(&NMUDP, &QUdpSocket::readyRead, this, &TMainServerForm::NMUDPDataReceived);

  if (env_.builtInLoginValues)
    startupNotes_.append(QStringLiteral(
        "共享登录 vosk 的密码由程序内置的值导出（VoskLogin.ini 未设置 Seed 和 Number）。"
        "如需使用本酒店自己的值，请在程序所在目录的 VoskLogin.ini 中 [login] 节写入 Seed= 和 "
        "Number=（服务器和两个接口程序须相同）"));
  if (env_.setUpSharedLogin) env_.setUpSharedLogin(db_->Connection());

  if (!env_.sleeper)
    gateSleeper_ = std::make_unique<GateSleeper>(NMUDP, state_.loginsAllowed, env_.realWaitMs);
  jobs_ = std::make_unique<JobContext>(*helpers_, *log_, *env_.clock,
                                       env_.sleeper ? *env_.sleeper : *gateSleeper_);
  scheduler_ = std::make_unique<Scheduler>(*jobs_, state_, *env_.random, *this);
  Scheduler::Jobs& extra = scheduler_->Extra();
  extra.restaurantTables = [this] { restaurant::RunRestaurantTableJobs(*jobs_, db_->ADSsibie); };
  extra.hourlyStayCharges = [this] { hourly::ChargeHourlyStays(*jobs_); };
  extra.longHourlyStays = [this] { hourly::ConvertLongHourlyStays(*jobs_); };
  extra.hourlyStaysAfterTime = [this] { hourly::ConvertHourlyStaysAfterTime(*jobs_); };
  extra.reservationMarks = [this] { reservations::ReleaseReservationMarks(*jobs_); };
  extra.inHouseMarks = [this] { reservations::ReleaseInHouseMarks(*jobs_); };
  extra.noShowReservations = [this] { reservations::MarkNoShows(*jobs_); };
  dayAudits_ = std::make_unique<DayAudits>(*jobs_, state_);
  extra.roomChartSync = [this] { SyncRoomChart(*jobs_); };
  extra.noonAudit = [this] { dayAudits_->NoonAuditWhenDue(); };
  extra.eveningAudit = [this] { dayAudits_->EveningAuditWhenDue(); };
  connect(&GetTimer, &QTimer::timeout, this, &TMainServerForm::GetTimerTimer);
  connect(&MainTimer, &QTimer::timeout, this, &TMainServerForm::MainTimerTimer);
  connect(Button3, &QPushButton::clicked, this, &TMainServerForm::MainTimerTimer);
  connect(P2_BT1, &QPushButton::clicked, this, &TMainServerForm::P2_BT1Click);
  connect(P2_BT2, &QPushButton::clicked, this, &TMainServerForm::P2_BT2Click);
  connect(Button1, &QPushButton::clicked, this, &TMainServerForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMainServerForm::Button2Click);
  connect(Button5, &QPushButton::clicked, this, &TMainServerForm::Button5Click);
  connect(Button6, &QPushButton::clicked, this, &TMainServerForm::Button6Click);

  state_.loginsAllowed = true;
  GetTimer.start();

  try {
    ReadWorkingSettings();
  } catch (const std::exception& e) {
    // A lost connection has been logged by ReadSysInfo, which asked the program to end. Any
    // other refusal (a time-out, a lock wait) still leaves the server without its settings.
    if (!ending_) {
      Message(QStringLiteral("无法读取系统设置，本程序退出: ") + QString::fromUtf8(e.what()));
      EndApplication(kExitForced);
    }
    return;
  }
  state_.startupComplete = true;
  started_ = true;
}

void TMainServerForm::CheckDateFormats() {
  // The program writes and reads its own formats whatever the locale says and changes nothing
  // on the desktop; the notice tells the operator that texts typed in other programs of this
  // desktop may differ. A message box here would hold an unattended start until clicked.
  if (RegionalFormatsMatch(env_.locale, env_.clock->Now())) return;
  const QString notice = QStringLiteral(
      "操作系统中日期和时间格式与 yyyy-mm-dd hh:nn:ss 不同；服务器始终使用自己的格式");
  startupNotes_.append(notice);
  if (env_.notifyTerminal) env_.notifyTerminal(notice);
}

bool TMainServerForm::CheckSingleInstance() {
  instance_ = std::make_unique<SingleInstance>(env_.instanceKey);
  connect(instance_.get(), &SingleInstance::RaiseRequested, this, &TMainServerForm::RestoreWindow);
  switch (instance_->Acquire()) {
    case SingleInstance::Outcome::kAcquired:
      return true;
    case SingleInstance::Outcome::kUnavailable:
      // The database lock still keeps a second server off the hotel's database.
      startupNotes_.append(QStringLiteral("单实例锁无法使用: ") + instance_->ErrorText());
      return true;
    case SingleInstance::Outcome::kAnotherRuns:
      break;
  }
  instance_.reset();
  // The running copy shows its window: this copy did what it was started for.
  EndApplication(0);
  return false;
}

bool TMainServerForm::LockHotelDatabase() {
  QString refusal;
  try {
    holdsDatabaseLock_ = TryLockHotelDatabase(db_->Connection());
    if (!holdsDatabaseLock_)
      refusal =
          QStringLiteral("另一个服务管理器已在使用本酒店数据库（本机或其他计算机），本程序退出。");
  } catch (const platform::DbError& e) {
    refusal = QStringLiteral("无法确认本酒店数据库上没有其他服务管理器，本程序退出: ") +
              QString::fromUtf8(e.what());
  }
  if (holdsDatabaseLock_) return true;
  Message(refusal);
  EndApplication(kExitForced);
  return false;
}

bool TMainServerForm::BindControlPort() {
  if (NMUDP.bind(QHostAddress::AnyIPv4, env_.udpPort)) return true;
  Message(QStringLiteral("UDP端口 %1 无法打开（%2），客户端无法登录，本程序退出。")
              .arg(env_.udpPort)
              .arg(NMUDP.errorString()));
  EndApplication(kExitForced);
  return false;
}

bool TMainServerForm::Connect() {
  db_ = std::make_unique<ServerDatabase>(env_.conninfo, env_.timeouts);
  log_ = std::make_unique<ServerLog>(*env_.clock, env_.programDir);
  helpers_ = std::make_unique<DbHelpers>(*db_, *log_, [this] { EndApplication(kExitForced); });
  connect(log_.get(), &ServerLog::LineAdded, P3_MemoLog, &QPlainTextEdit::appendPlainText);
  connect(log_.get(), &ServerLog::LinesReplaced, this,
          [this] { P3_MemoLog->setPlainText(log_->Lines().join('\n')); });
  try {
    db_->Connection().Open();
    return true;
  } catch (const platform::DbError&) {
    if (env_.showMessage)
      env_.showMessage(this, QCoreApplication::applicationName(),
                       QStringLiteral("无法连接到SQL Server;按 OK 按钮后退出!!! 可能的原因有:\n"
                                      "1.MS SQL Server 2000 服务管理器未启动!\n"
                                      "2.安装数据库文件ZiduVev.mdb不正确\n"
                                      "3.MS SQL Server 2000 未安装 SP4补丁 \n"
                                      "4.其他未知的原因 "));
    EndApplication(kExitForced);
    return false;
  }
}

void TMainServerForm::ReadWorkingSettings() {
  auto bad = [this](const QString& key, const QString& value) {
    startupNotes_.append(
        QStringLiteral("设置 %1 的值 \"%2\" 无法识别，使用默认值").arg(key, value));
  };
  state_.ysSTime = ReadTimeSetting(*helpers_, settings::kYSSTime, bad);
  state_.ysETime = ReadTimeSetting(*helpers_, settings::kYSETime, bad);
  state_.bfFTime = ReadTimeSetting(*helpers_, settings::kBFFTime, bad);
  state_.qfFTime = ReadTimeSetting(*helpers_, settings::kQFFTime, bad);
  state_.ysDate = ReadDateSetting(*helpers_, settings::kYSDate, bad);
  state_.bfDate = ReadDateSetting(*helpers_, settings::kBFDate, bad);
  state_.qfDate = ReadDateSetting(*helpers_, settings::kQFDate, bad);
  state_.phonePath = helpers_->ReadSysInfo(settings::kPhonePath);
  // Read as the clients expect them to be readable; the server has no use for them.
  helpers_->ReadSysInfo(settings::kRemoteHost);
  helpers_->ReadSysInfo(settings::kISHourRoom);
  helpers_->ReadSysInfo(settings::kPhoneFeeTime);
}

void TMainServerForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!shown_ && started_) {
    shown_ = true;
    FormShow();
  }
}

void TMainServerForm::FormShow() {
  try {
    ReloadOnlineUsers();
  } catch (const std::exception&) {
    EndApplication(kExitForced);
    return;
  }
  try {
    FillSettingsPages();
    log_->Load();
  } catch (const std::exception& e) {
    // A settings read that lost the connection has already asked the program to end; a log
    // file that cannot be read or written leaves the memo empty.
    if (started_) log_->WriteLog(QString::fromUtf8(e.what()));
  }
  for (const QString& warning : startupNotes_) log_->WriteLog(warning);
  startupNotes_.clear();
  PageControl->setCurrentIndex(0);
  if (QSystemTrayIcon::isSystemTrayAvailable()) RzTrayIcon1->show();
  trayAnimation_.start();
  try {
    db_->ADSsibie.Open("select * from sibie where ISUse=1");
  } catch (const std::exception& e) {
    log_->WriteLog(QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::FillSettingsPages() {
  DbHelpers& h = *helpers_;
  P2_EDCorp->setText(h.ReadSysInfo(settings::kCorpName));
  P2_EdMaxTPrcie->setText(h.ReadSysInfo(settings::kMaxTZPrice));
  P2_EdMaxLogDay->setText(h.ReadSysInfo(settings::kMaxLogDatePage));
  P2_EdPhone->setText(h.ReadSysInfo(settings::kPhonePath));
  P2_EdBFFTime->setText(h.ReadSysInfo(settings::kBFFTime));
  P2_EdQFFTime->setText(h.ReadSysInfo(settings::kQFFTime));
  P2_EdYSSTime->setText(h.ReadSysInfo(settings::kYSSTimePage));
  P2_EdYSETime->setText(h.ReadSysInfo(settings::kYSETimePage));
  P3_EdYSDate->setText(h.ReadSysInfo(settings::kYSDatePage));
  Edit2->setText(h.ReadSysInfo(settings::kUpdatePath));
  Edit1->setText(h.ReadSysInfo(settings::kUpdateDate));
  CBISAutoUP->setChecked(h.ReadSysInfo(settings::kUpdateISauto) == "1");
  QString site = h.ReadSysInfo(settings::kMakerWebSite);
  Label23->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
}

void TMainServerForm::ReloadOnlineUsers() {
  // The rows come back in any order and the refresh resets the grid: the operator's choice is
  // found again by the row's key, and is gone when that user has left.
  const QModelIndexList chosen = P1_DBGrid->selectionModel()->selectedRows();
  const QString chosenKey =
      chosen.isEmpty() ? QString() : P1_Model->FieldText(chosen.first().row(), "AutoID");
  try {
    db_->P1_ADODataSet.Open("select * from LocalUser");
  } catch (...) {
    P1_Model->Clear();
    throw;
  }
  P1_Model->SetRows(db_->P1_ADODataSet.Rows());
  if (chosenKey.isEmpty()) return;
  for (int row = 0; row < P1_Model->rowCount(); ++row) {
    if (P1_Model->FieldText(row, "AutoID") == chosenKey) {
      P1_DBGrid->selectRow(row);
      return;
    }
  }
}

void TMainServerForm::P1_BT1Click() {
  try {
    ReloadOnlineUsers();
  } catch (const std::exception& e) {
    log_->WriteLog(QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::P1_BT4Click() {
  // Only the row the operator chose: without a choice nobody is disconnected.
  const QModelIndexList chosen = P1_DBGrid->selectionModel()->selectedRows();
  if (P1_Model->rowCount() == 0 || chosen.isEmpty()) return;
  const int row = chosen.first().row();
  if (auto to =
          ClientAddressOf(P1_Model->FieldText(row, "UserIP"), P1_Model->FieldText(row, "UserPort")))
    SendControl(*to, control::kExitByOperator);
}

void TMainServerForm::P1_BT5Click() {
  try {
    SendControlToAllUsers(control::kExitByOperator);
  } catch (const std::exception& e) {
    log_->WriteLog(QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::SendControlToAllUsers(const QByteArray& message) {
  ReloadOnlineUsers();
  for (int row = 0; row < P1_Model->rowCount(); ++row) {
    if (auto to = ClientAddressOf(P1_Model->FieldText(row, "UserIP"),
                                  P1_Model->FieldText(row, "UserPort")))
      SendControl(*to, message);
  }
}

void TMainServerForm::SendControl(const ClientAddress& to, const QByteArray& message) {
  NMUDP.writeDatagram(message, to.host, to.port);
}

void TMainServerForm::NMUDPDataReceived() {
  AnswerPendingRequests(NMUDP, state_.loginsAllowed);
}

void TMainServerForm::GetTimerTimer() {
  scheduler_->Tick();
}

void TMainServerForm::MainTimerTimer() {
  NightAudit audit(*jobs_, state_, *this, auditSteps_);
  audit.Run();
}

bool TMainServerForm::FormCloseQuery() {
  if (state_.startupComplete && !ending_) {
    if (!env_.confirmClose || !env_.confirmClose(this)) return false;
    try {
      db_->ADOQ.Execute("delete from sysinfo where sysname = $1", {settings::kZiduVevVersionID});
    } catch (const std::exception&) {
      // The database is gone; the log is still saved and the window still closes.
    }
  }
  if (log_) {
    try {
      log_->Save();
    } catch (const std::exception& e) {
      // The window still closes; the operator learns that this month's lines are not on disk.
      Message(QStringLiteral("日志文件 log.txt 无法保存: ") + QString::fromUtf8(e.what()));
    }
  }
  return true;
}

void TMainServerForm::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    GetTimer.stop();
    MainTimer.stop();
    trayAnimation_.stop();
    RzTrayIcon1->hide();
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace vosk
