#include "DatabaseInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "StatusLines.h"

namespace setup {

const DatabaseInstall::Entry DatabaseInstall::kEntries[2] = {
    {"ZiduVev.dump", "ziduvev", "Tevan酒店管理系统 主数据库安装成功",
     "主数据库安装不成功;请先分离 ZiduVev 数据库", "主数据库"},
    {"ZiduVevDemo.dump", "ziduvevdemo", "Tevan酒店管理系统 练习数据库安装成功",
     "练习数据库安装不成功;请先分离 ZiduVevDemo 数据库", "练习数据库"},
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
  if (folder.trimmed().isEmpty()) {
    Status(QString::fromUtf8(kNoFolder));
    return false;
  }
  if (!QFileInfo(folder).isDir()) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (!QFileInfo(folder).isDir()) {
      Status(QStringLiteral("无法创建数据库安装的目录 %1：%2")
                 .arg(folder, QString::fromLocal8Bit(error ? error.message() : "不是文件夹")));
      return false;
    }
  }
  Progress(10);

  bool inPlace[2];
  for (int i = 0; i < 2; ++i) {
    inPlace[i] = CopyDump(folder, kEntries[i]);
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
    const QString failure =
        inPlace[i] ? Attach(entry, JoinPath(folder, QString::fromUtf8(entry.dumpFile)))
                   : QString::fromUtf8(entry.title) +
                         QStringLiteral("安装不成功;数据库文件 %1 没有复制到数据库安装的目录")
                             .arg(QString::fromUtf8(entry.dumpFile));
    Status(failure.isEmpty() ? QString::fromUtf8(entry.doneLine) : failure);
    Progress(kAttachProgress[i]);
  }
  Progress(100);
  return true;
}

bool DatabaseInstall::CopyDump(const QString& folder, const Entry& entry) {
  const QString target = JoinPath(folder, QString::fromUtf8(entry.dumpFile));
  const QFileInfo targetInfo(target);
  if (targetInfo.exists() || targetInfo.isSymLink()) {
    // Never overwritten: a dump left by an earlier installation is attached as it stands.
    Status(target + QStringLiteral("已存在，不可安装。"));
    return true;
  }
  const QString source =
      JoinPath(JoinPath(services_.mediumFolder, QString::fromUtf8(kMediumFolder)),
               QString::fromUtf8(entry.dumpFile));
  QString why;
  if (!QFileInfo(source).isFile()) {
    why = QStringLiteral("安装盘上没有文件 %1").arg(source);
  } else if (QFile in(source); !in.copy(target)) {
    why = in.errorString();
  } else if (QFile out(target);
             // Writable by its owner, whatever the medium's permissions were (a disc's are
             // read-only).
             !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther)) {
    why = out.errorString();
    QFile::remove(target);
  }
  Status(target +
         (why.isEmpty() ? QStringLiteral("安装成功") : QStringLiteral("安装失败：") + why));
  return why.isEmpty();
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

QString DatabaseInstall::Attach(const Entry& entry, const QString& dumpPath) {
  const QString title = QString::fromUtf8(entry.title);
  try {
    connection_->Exec(CreateStatement(entry));
  } catch (const platform::DbError& e) {
    // A database that exists already is left alone.
    if (e.SqlState() == "42P04") return QString::fromUtf8(entry.existsLine);
    return title + QStringLiteral("安装不成功;无法创建数据库 %1：%2")
                       .arg(QString::fromLatin1(entry.database), QString::fromUtf8(e.what()));
  }
  const QString restoreError = Restore(entry, dumpPath);
  if (restoreError.isEmpty()) return {};
  // Only the database made just now, half restored, is dropped.
  try {
    connection_->Exec(std::string("DROP DATABASE IF EXISTS ") + entry.database + " WITH (FORCE)");
  } catch (const platform::DbError&) {
  }
  return title +
         QStringLiteral("安装不成功;数据库文件 %1 无法恢复：%2").arg(dumpPath, restoreError);
}

QString DatabaseInstall::Restore(const Entry& entry, const QString& dumpPath) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [keyword, value] : connectedWith_)
    for (const auto& setting : kRestoreEnvironment)
      if (keyword == setting.keyword)
        environment.insert(QString::fromLatin1(setting.variable), QString::fromStdString(value));

  QProcess process;
  process.setProcessEnvironment(environment);
  process.setStandardOutputFile(QProcess::nullDevice());
  // All or nothing: one transaction, ended by the first error. The restoring user owns what it
  // makes; the dump's owners and grants name roles of the computer that made it. The path is
  // absolute, so that it is never taken for an option.
  process.start(services_.restoreProgram,
                {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                 QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                 QStringLiteral("--dbname=") + QString::fromLatin1(entry.database),
                 QFileInfo(dumpPath).absoluteFilePath()});
  if (!process.waitForStarted(-1))
    return QStringLiteral("%1 无法启动（%2）").arg(services_.restoreProgram, process.errorString());
  process.waitForFinished(-1);
  const QByteArray errors = process.readAllStandardError();
  std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);  // all of it, for the log
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  // The restore stops at its first error; the lines after it quote the statement.
  const QStringList lines =
      QString::fromLocal8Bit(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (const QString& line : lines)
    if (line.contains(QStringLiteral("error:"))) return line.trimmed();
  if (!lines.isEmpty()) return lines.last().trimmed();
  return process.exitStatus() == QProcess::NormalExit
             ? QStringLiteral("%1 结束代码 %2")
                   .arg(services_.restoreProgram)
                   .arg(process.exitCode())
             : QStringLiteral("%1 异常结束").arg(services_.restoreProgram);
}

}  // namespace setup
