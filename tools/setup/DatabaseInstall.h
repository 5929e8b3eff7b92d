#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/Database.h"

namespace setup {

// What the database install takes from around it.
struct DatabaseInstallServices {
  QString mediumFolder;  // the setup medium's root; the dumps are in its "1.数据库"
  // The second connection try reaches the server under this name (the first one takes libpq's
  // defaults and the PG* variables: the local socket, as the operating-system user).
  QString computerName;
  QString restoreProgram = QStringLiteral("pg_restore");
  std::function<void(const QString& line)> status;
  std::function<void(int percent)> progress;
};

// The database install: copies the dumps of the hotel database and of its practice copy from
// the medium into the database folder (never over an existing file), connects to the local
// server and restores each dump into a database it creates. One object per window: the
// connection it opens stays open until the object goes.
class DatabaseInstall {
 public:
  explicit DatabaseInstall(DatabaseInstallServices services);
  ~DatabaseInstall();

  // The databases in install order: the hotel database, then its practice copy.
  struct Entry {
    const char* dumpFile;  // in "1.数据库" and in the database folder
    const char* database;  // created with this fixed name
    const char* doneLine;
    const char* existsLine;  // the database exists already: the technician detaches it first
    const char* title;       // how the failure lines name the database
  };
  static const Entry kEntries[2];
  static constexpr const char* kMediumFolder = "1.数据库";
  static constexpr const char* kConnected = "SQL Server连接成功";
  static constexpr const char* kNoServer = "SQL Server未启动服务,安装失败";
  static constexpr const char* kNoFolder = "请先填写数据库安装的目录";

  // Runs the install into folder. False when it stopped before the attaches (no folder named or
  // made, no server answered), and a later run tries again.
  bool Run(const QString& folder);

  // The open connection (ADOC1), or null before a try succeeded.
  platform::Database* Connection() const { return connection_.get(); }

 private:
  // Copies one dump into the folder; true when the folder holds it afterwards.
  bool CopyDump(const QString& folder, const Entry& entry);
  bool Connect();
  // Creates the database and restores its dump; a database that exists is never touched.
  // Empty when attached, else the status line that says what failed.
  QString Attach(const Entry& entry, const QString& dumpPath);
  // Empty when restored, else why not (the restore program's own words where it has some).
  QString Restore(const Entry& entry, const QString& dumpPath);
  void Status(const QString& line);
  void Progress(int percent);

  DatabaseInstallServices services_;
  std::unique_ptr<platform::Database> connection_;
  // The settings of the try that worked, for the restore program.
  platform::Database::ConnParams connectedWith_;
};

}  // namespace setup
