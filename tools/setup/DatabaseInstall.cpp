#include "DatabaseInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <string_view>

#include "StatusLines.h"

namespace setup {

const DatabaseInstall::Entry DatabaseInstall::kEntries[2] = {
    {"ZiduVev.dump", "ziduvev", "Tevan酒店管理系统 主数据库安装成功",
     "主数据库安装不成功;请先分离 ZiduVev 数据库"},
    {"ZiduVevDemo.dump", "ziduvevdemo", "Tevan酒店管理系统 练习数据库安装成功",
     "练习数据库安装不成功;请先分离 ZiduVevDemo 数据库"},
};

namespace {

// Progress after each copied dump (each stands for a pair of database files) and after each
// attach.
constexpr int kCopyProgress[2] = {30, 50};
constexpr int kAttachProgress[2] = {80, 90};

// A connection setting of the try that worked, handed to the restore program in its
// environment, so that it reaches the same server as the same user.
struct EnvironmentSetting {
  std::string_view keyword;
  const char* variable;
};
constexpr EnvironmentSetting kRestoreEnvironment[] = {
    {"host", "PGHOST"},
    {"port", "PGPORT"},
    {"user", "PGUSER"},
    {"connect_timeout", "PGCONNECT_TIMEOUT"},
};

// Every database is created from the empty template: a restore needs an empty database.
std::string CreateStatement(const DatabaseInstall::Entry& entry) {
  return std::string("CREATE DATABASE ") + entry.database + " TEMPLATE template0 ENCODING 'UTF8'";
}

}  // namespace

DatabaseInstall::DatabaseInstall(DatabaseInstallServices services)
    : services_(std::move(services)) {}

DatabaseInstall::~DatabaseInstall() = default;

void DatabaseInstall::Status(const QString& line) {
  if (services_.status) services_.status(line);
}

void DatabaseInstall::Progress(int percent) {
  if (services_.progress) services_.progress(percent);
}

bool DatabaseInstall::Run(const QString& folder) {
  // An empty text names no folder (joined paths would then point at the root).
  if (!folder.isEmpty() && !QFileInfo(folder).isDir()) QDir().mkpath(folder);
  const bool folderReady = !folder.isEmpty() && QFileInfo(folder).isDir();
  Progress(10);

  bool inPlace[2];
  for (int i = 0; i < 2; ++i) {
    inPlace[i] = CopyDump(folder, folderReady, kEntries[i]);
    Progress(kCopyProgress[i]);
  }

  if (!Connect()) {
    Status(QString::fromUtf8(kNoServer));
    return false;
  }
  Status(QString::fromUtf8(kConnected));
  Progress(60);
  Progress(70);

  for (int i = 0; i < 2; ++i) {
    const Entry& entry = kEntries[i];
    // A dump that is not in the folder is not attached: there is nothing to restore from.
    const bool attached =
        inPlace[i] && Attach(entry, JoinPath(folder, QString::fromUtf8(entry.dumpFile)));
    Status(QString::fromUtf8(attached ? entry.doneLine : entry.failedLine));
    Progress(kAttachProgress[i]);
  }
  Progress(100);
  return true;
}

bool DatabaseInstall::CopyDump(const QString& folder, bool folderReady, const Entry& entry) {
  const QString target = JoinPath(folder, QString::fromUtf8(entry.dumpFile));
  const QFileInfo targetInfo(target);
  if (folderReady && (targetInfo.exists() || targetInfo.isSymLink())) {
    // Never overwritten: a dump left by an earlier installation is attached as it stands.
    Status(target + QStringLiteral("已存在，不可安装。"));
    return true;
  }
  const QString source =
      JoinPath(JoinPath(services_.mediumFolder, QString::fromUtf8(kMediumFolder)),
               QString::fromUtf8(entry.dumpFile));
  bool copied = folderReady && QFileInfo(source).isFile() && QFile::copy(source, target);
  if (copied) {
    // Writable by its owner, whatever the medium's permissions were (a disc's are read-only).
    copied = QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!copied) QFile::remove(target);
  }
  Status(target + (copied ? QStringLiteral("安装成功") : QStringLiteral("安装失败")));
  return copied;
}

bool DatabaseInstall::Connect() {
  if (connection_ && connection_->IsOpen()) return true;
  // Windows authentication to the local server: the local socket as the operating-system user,
  // as libpq's defaults and the PG* variables give it; then the same server by the computer's
  // name. The maintenance database, since the hotel's databases do not exist yet.
  std::vector<platform::Database::ConnParams> tries = {{{"dbname", "postgres"}}};
  if (!services_.computerName.isEmpty())
    tries.push_back({{"dbname", "postgres"}, {"host", services_.computerName.toStdString()}});
  for (auto& params : tries) {
    auto db = std::make_unique<platform::Database>(params);
    try {
      db->Open();
    } catch (const platform::DbError&) {
      continue;
    }
    connection_ = std::move(db);
    connectedWith_ = params;
    return true;
  }
  return false;
}

bool DatabaseInstall::Attach(const Entry& entry, const QString& dumpPath) {
  try {
    // Fails with 42P04 on a database that exists already: that one is left alone.
    connection_->Exec(CreateStatement(entry));
  } catch (const platform::DbError&) {
    return false;
  }
  if (Restore(entry, dumpPath)) return true;
  // Only the database made just now, half restored, is dropped.
  try {
    connection_->Exec(std::string("DROP DATABASE IF EXISTS ") + entry.database + " WITH (FORCE)");
  } catch (const platform::DbError&) {
  }
  return false;
}

bool DatabaseInstall::Restore(const Entry& entry, const QString& dumpPath) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [keyword, value] : connectedWith_)
    for (const auto& setting : kRestoreEnvironment)
      if (keyword == setting.keyword)
        environment.insert(QString::fromLatin1(setting.variable), QString::fromStdString(value));

  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // All or nothing: one transaction, ended by the first error. The restoring user owns what it
  // makes; the dump's owners and grants name roles of the computer that made it. The path is
  // absolute, so that it is never taken for an option.
  process.start(services_.restoreProgram,
                {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                 QStringLiteral("--dbname=") + QString::fromLatin1(entry.database),
                 QFileInfo(dumpPath).absoluteFilePath()});
  if (!process.waitForStarted(-1)) return false;
  process.waitForFinished(-1);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace setup
