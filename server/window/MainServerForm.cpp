#include "MainServerForm.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>
#include <QTcpSocket>
#include <QVBoxLayout>

#include "DatabaseLock.h"
#include "HourlyStayJobs.h"
#include "RegionalFormats.h"
#include "ReservationTimeouts.h"
#include "RestaurantTableJobs.h"
#include "RoomChartSync.h"
#include "SettingValues.h"
#include "SettingsKeys.h"
#include "WindowParts.h"

namespace vosk {

TMainServerForm::TMainServerForm(ServerEnvironment env, QWidget* parent)
    : QMainWindow(parent), env_(std::move(env)) {
  setObjectName("TMainServerForm");
  // The pages work with the log and the helpers from the start; the connection opens in
  // FormCreate.
  db_ = std::make_unique<ServerDatabase>(env_.conninfo, env_.timeouts);
  log_ = std::make_unique<ServerLog>(*env_.clock, env_.programDir);
  // Whatever start-up logs, before the window exists, reaches the system journal too.
  if (env_.logLine) connect(log_.get(), &ServerLog::LineAdded, this, env_.logLine);
  helpers_ = std::make_unique<DbHelpers>(*db_, *log_, [this] { EndApplication(kExitForced); });
  BuildWindow();
  FormCreate();
}

TMainServerForm::~TMainServerForm() {
  if (holdsDatabaseLock_) UnlockHotelDatabase(db_->Connection());
}

void TMainServerForm::BuildWindow() {
  setWindowTitle(QStringLiteral("Tevan国际酒店管理系统--服务管理器"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl1");
  PageControl->addTab(BuildOnlineUsersPage(), QStringLiteral(" 当前在线用户 "));
  PageSettings = new SettingsPage(*helpers_, env_.showMessage, env_.askText,
                                  [this](const QString& path) { state_.phonePath = path; });
  PageAuditLog = new AuditLogPage(*helpers_, *log_, env_.showMessage, env_.openUrl,
                                  [this] { return PageSettings->P2_EDCorp->text(); });
  PageAuditLog->SetStepTitles(
      [this](int seq, const QString& code) { return AuditStepTitle(auditSteps_, seq, code); });
  PageAuditLog->SetAuditRunning([this] { return auditRunning_; });
  PageUpdate = new UpdatePage(*helpers_, env_.showMessage);
  PageAbout = new AboutPage(*helpers_, *log_, env_.openUrl);
  PageControl->addTab(PageSettings, QStringLiteral(" 系统信息 "));
  PageControl->addTab(PageAuditLog, QStringLiteral(" 夜 审 "));
  PageControl->addTab(PageUpdate, QStringLiteral("自动更新"));
  PageControl->addTab(PageAbout, QStringLiteral(" 关于"));
  setCentralWidget(PageControl);
  // Large enough for the audit journal's columns and a night's steps; never smaller than the
  // window always was, nor larger than the screen.
  setMinimumSize(kMinimumSize);
  QSize size = kStartSize;
  if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableGeometry().size());
  resize(size.expandedTo(kMinimumSize));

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
  BuildServerSocket();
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
  Label34 = NamedLabel("Label34", QStringLiteral("严禁更改操作系统日期及时间,否则将会引起系统错误"),
                       panel);
  Label34->setStyleSheet("color: red");
  bottom->addWidget(Label34);
  auto* buttons = new QHBoxLayout;
  Label1 = NamedLabel("Label1", QStringLiteral("通知:"), panel);
  P1_ED1 = new QLineEdit(panel);
  P1_ED1->setObjectName("P1_ED1");
  P1_BT2 = NamedButton("P1_BT2", QStringLiteral("发送通知"), panel);
  P1_BT3 = NamedButton("P1_BT3", QStringLiteral("通知所有用户"), panel);
  for (QWidget* hidden : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(P1_ED1),
                          static_cast<QWidget*>(P1_BT2), static_cast<QWidget*>(P1_BT3)}) {
    hidden->setVisible(false);
    buttons->addWidget(hidden);
  }
  buttons->addStretch();
  P1_BT1 = NamedButton("P1_BT1", QStringLiteral("刷新用户"), panel);
  P1_BT4 = NamedButton("P1_BT4", QStringLiteral("断开此用户"), panel);
  P1_BT5 = NamedButton("P1_BT5", QStringLiteral("断开所用用户"), panel);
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

void TMainServerForm::Message(const QString& text) {
  ShowPageMessage(env_.showMessage, this, text);
}

void TMainServerForm::BuildServerSocket() {
  // The socket is never started; its events are wired all the same, so that the counts hold
  // should it ever listen on kServerSocketPort.
  ServerSocket1.setObjectName("ServerSocket1");
  connect(&ServerSocket1, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = ServerSocket1.nextPendingConnection()) {
      connect(client, &QTcpSocket::disconnected, this,
              &TMainServerForm::ServerSocket1ClientDisconnect);
      connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      ServerSocket1ClientConnect();
    }
  });
  connect(&ServerSocket1, &QTcpServer::acceptError, this,
          &TMainServerForm::ServerSocket1ClientError);
}

void TMainServerForm::ServerSocket1ClientConnect() {
  ++state_.tcpConnections;
}

void TMainServerForm::ServerSocket1ClientDisconnect() {
  state_.tcpConnections = std::max(0, state_.tcpConnections - 1);
}

void TMainServerForm::ServerSocket1ClientError() {
  ++state_.tcpErrors;
  state_.tcpConnections = std::max(0, state_.tcpConnections - 1);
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
  // A lost connection's socket is closed: a watch left on it would only complain.
  if (connectionWatch_) connectionWatch_->setEnabled(false);
  GetTimer.stop();
  MainTimer.stop();
  if (env_.quit) env_.quit(status);
}

void TMainServerForm::FormCreate() {
  PageAbout->Label14->setText(QStringLiteral("Tevan国际酒店管理系统"));
  PageAbout->Label27->setText(kVersion);

  CheckDateFormats();
  state_.tcpConnections = 0;
  TakeSingleInstance();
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

  if (env_.builtInLoginValues)
    startupNotes_.append(
        QStringLiteral(
            "共享登录 vosk 的密码由程序内置的值导出（VoskLogin.ini 未设置 Seed 和 Number）。"
            "如需使用本酒店自己的值，请在 %1 中 [login] 节写入 Seed= 和 "
            "Number=（服务器和两个接口程序须相同）")
            .arg(env_.loginValuesFile));
  if (env_.setUpSharedLogin) env_.setUpSharedLogin(db_->Connection());

  if (!env_.sleeper) {
    gateSleeper_ = std::make_unique<GateSleeper>(NMUDP, state_.loginsAllowed, env_.realWaitMs);
    gateSleeper_->WatchConnection(&db_->Connection());
  }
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
  connect(PageAuditLog->Button3, &QPushButton::clicked, this, &TMainServerForm::MainTimerTimer);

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
  WatchConnection();
  // A database older than the journal has nothing to resume.
  jobs_->Quietly([&] { scheduler_->ResumeCutOffAudit(); });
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

void TMainServerForm::TakeSingleInstance() {
  // Whether this copy may run is the hotel database's lock to say (one server per database,
  // whoever starts it, from wherever). The user's lock only lets a copy that is refused bring
  // the running window forward; a copy for another database runs beside it without the lock.
  instance_ = std::make_unique<SingleInstance>(env_.instanceKey);
  connect(instance_.get(), &SingleInstance::RaiseRequested, this, &TMainServerForm::RestoreWindow);
  switch (instance_->Acquire()) {
    case SingleInstance::Outcome::kAcquired:
      return;
    case SingleInstance::Outcome::kUnavailable:
      startupNotes_.append(QStringLiteral("单实例锁无法使用: ") + instance_->ErrorText());
      instance_.reset();
      return;
    case SingleInstance::Outcome::kAnotherRuns:
      anotherCopyRuns_ = true;
      instance_.reset();
      return;
  }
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
  // Most likely the user's own running copy: it shows its window.
  if (anotherCopyRuns_) SingleInstance(env_.instanceKey).RaiseRunning();
  Message(refusal);
  EndApplication(kExitForced);
  return false;
}

bool TMainServerForm::BindControlPort() {
  QString refusal;
  if (NMUDP.bind(QHostAddress::AnyIPv4, env_.udpPort)) {
    requestWatch_ = std::make_unique<RequestWatch>(NMUDP, [this] { NMUDPDataReceived(); });
    if (requestWatch_->Watching()) return true;
    // Out of descriptors: a gate that would never answer is no gate.
    refusal = requestWatch_->Error();
    requestWatch_.reset();
    NMUDP.close();
  } else {
    refusal = NMUDP.errorString();
  }
  Message(QStringLiteral("UDP端口 %1 无法打开（%2），客户端无法登录，本程序退出。")
              .arg(env_.udpPort)
              .arg(refusal));
  EndApplication(kExitForced);
  return false;
}

void TMainServerForm::WatchConnection() {
  // Between statements nothing should arrive from the database; what does is the server ending
  // the session (shut down, restarted, the session terminated) or the stream's end. Noticed at
  // once, the program ends and its service manager starts it again, rather than at the next
  // tick's read up to a minute later.
  const int socket = db_->Connection().Socket();
  if (socket < 0) return;
  connectionWatch_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
  connect(connectionWatch_.get(), &QSocketNotifier::activated, this, [this] {
    if (!ending_ && db_->Connection().StillConnected()) return;
    connectionWatch_->setEnabled(false);
    if (!ending_) helpers_->ConnectionLost();
  });
}

bool TMainServerForm::Connect() {
  logInUse_ = true;
  try {
    db_->Connection().Open();
    return true;
  } catch (const platform::DbError& e) {
    // The database server's own words name the cause on this platform (no server on the socket,
    // no such database, a refused login); the reasons above them are the original's.
    const QString reason = QString::fromUtf8(e.what());
    log_->WriteLog(QStringLiteral("无法连接到SQL Server: ") + reason, LogLevel::kError);
    try {
      log_->Save();  // the program ends without its window closing
    } catch (const std::exception&) {
    }
    if (env_.showMessage)
      env_.showMessage(this, QCoreApplication::applicationName(),
                       QStringLiteral("无法连接到SQL Server;按 OK 按钮后退出!!! 可能的原因有:\n"
                                      "1.MS SQL Server 2000 服务管理器未启动!\n"
                                      "2.安装数据库文件ZiduVev.mdb不正确\n"
                                      "3.MS SQL Server 2000 未安装 SP4补丁 \n"
                                      "4.其他未知的原因 \n"
                                      "数据库的回答: ") +
                           reason);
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
    if (started_) log_->WriteLog(QString::fromUtf8(e.what()), LogLevel::kError);
  }
  for (const QString& warning : startupNotes_) log_->WriteLog(warning, LogLevel::kWarning);
  startupNotes_.clear();
  PageControl->setCurrentIndex(0);
  if (QSystemTrayIcon::isSystemTrayAvailable()) RzTrayIcon1->show();
  trayAnimation_.start();
  try {
    db_->ADSsibie.Open("select * from sibie where ISUse=1");
  } catch (const std::exception& e) {
    log_->WriteLog(QString::fromUtf8(e.what()), LogLevel::kWarning);
  }
}

void TMainServerForm::FillSettingsPages() {
  PageSettings->Fill();
  PageAuditLog->Fill();
  PageUpdate->Fill();
  PageAbout->Fill();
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
  AnswerWaitingRequests(static_cast<int>(NMUDP.socketDescriptor()), state_.loginsAllowed);
}

void TMainServerForm::GetTimerTimer() {
  scheduler_->Tick();
  SetStatus(QStringLiteral("最近一次调度: ") + QString::fromStdString(env_.clock->Now().ToText()));
}

void TMainServerForm::MainTimerTimer() {
  NightAudit audit(*jobs_, state_, *this, auditSteps_);
  auditRunning_ = true;
  const NightAudit::Outcome outcome = audit.Run();
  auditRunning_ = false;
  const QString now = QString::fromStdString(env_.clock->Now().ToText());
  switch (outcome) {
    case NightAudit::Outcome::kFinished:
    case NightAudit::Outcome::kAlreadyFinished:
      SetStatus(QStringLiteral("夜审结束: ") + now);
      break;
    case NightAudit::Outcome::kPutOff:
      SetStatus(QStringLiteral("夜审推迟: ") + now);
      break;
    case NightAudit::Outcome::kStopped:
    case NightAudit::Outcome::kInterrupted:
      // The program is ending; the next start resumes the audit.
      SetStatus(QStringLiteral("夜审中断: ") + now);
      break;
  }
}

bool TMainServerForm::FormCloseQuery() {
  if (state_.startupComplete && !ending_) {
    if (!env_.confirmClose || !env_.confirmClose(this)) return false;
    ForgetVersionRow();
  }
  SaveLogOnClose();
  return true;
}

void TMainServerForm::EndOnRequest() {
  if (ending_) return;
  if (state_.startupComplete) ForgetVersionRow();
  SaveLogOnClose();
  trayAnimation_.stop();
  EndApplication(0);
}

void TMainServerForm::ForgetVersionRow() {
  try {
    db_->ADOQ.Execute("delete from sysinfo where sysname = $1", {settings::kZiduVevVersionID});
  } catch (const std::exception&) {
    // The database is gone; the log is still saved and the window still closes.
  }
}

void TMainServerForm::SaveLogOnClose() {
  if (!logInUse_) return;
  try {
    log_->Save();
  } catch (const std::exception& e) {
    // The window still closes; the operator learns that this month's lines are not on disk.
    Message(QStringLiteral("日志文件 log.txt 无法保存: ") + QString::fromUtf8(e.what()));
  }
}

void TMainServerForm::SetStatus(const QString& text) {
  if (env_.statusChanged) env_.statusChanged(text);
}

bool TMainServerForm::StepStarting(const QString& name) {
  if (env_.endRequested && env_.endRequested()) return false;
  SetStatus(QStringLiteral("夜审进行中: ") + name);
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
