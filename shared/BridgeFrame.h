#pragma once

#include <functional>

#include <QString>
#include <optional>
#include <string>

#include "LoginValues.h"
#include "ReplaceAll.h"
#include "db/Database.h"
#include "time/Clock.h"

// What both bridges (phone and police) share around their windows: their INI file, the
// connection as the shared login, the settings reader and the database server's clock text.
namespace vosk {

// One key of an INI file. The file is opened, read and closed again; a missing or unreadable
// file or key gives the default. Section and key names match ignoring case; blanks around the
// name and the value do not count. A file that is not UTF-8 is read as GBK (Windows' Chinese
// code page).
QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue);
// Writes one key, keeping every other line of the file byte for byte as a person wrote it (the
// new line in the file's encoding and line ends); creates the file (and the section) when missing.
// False when the file cannot be written.
bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value);

// The keys both bridges keep in section "Server" of their INI file beside the program.
class BridgeIni {
 public:
  explicit BridgeIni(QString path) : path_(std::move(path)) {}
  const QString& Path() const { return path_; }

  QString RemoteHost() const;  // "127.0.0.1"
  bool SetRemoteHost(const QString& address);
  QString Time() const;  // "2": minutes between passes
  // Writes Time only when the text is a whole number; false otherwise (the file keeps its value).
  bool WriteTimeIfWhole(const QString& text);
  bool AutoLink() const;  // ISAutoLink "1"
  bool SetAutoLink(bool on);
  QString Minimize() const;  // read and kept; it changes nothing

 private:
  QString Read(const char* key, const char* defaultValue) const;
  QString path_;
};

// The libpq connection text of the shared login for a server address: TCP to that address (the
// port from PGPORT when set), the hotel database, the login "vosk" and its derived password.
// Every value is quoted, so no address can add settings of its own. The text holds the
// password: hand it to the connection and never put it into a message or a log.
std::string SharedLoginConnInfo(const QString& address, const LoginValues& values,
                                std::string_view database = kHotelDatabase,
                                std::string_view login = kSharedLoginName);
// The same with the values "VoskLogin.ini" in programDir sets, read as the server reads them, to
// the database HotelDatabaseName() names.
std::string SharedLoginConnInfo(const QString& address, const QString& programDir);

// The sysdes of the sysinfo row named so; the default when there is no such row, the empty text
// when its value is null. Database errors reach the caller.
QString ReadSysInfo(platform::Database& db, const QString& name, const QString& defaultValue);

// The database server's clock as text of a kind: 1 "hh:nn", 2 "yyyy-mm-dd", 3 "yyyy-mm-dd hh:nn",
// 4 "yyyy-mm-dd hh:nn:ss" (the programs' date-time text), 5 "yyyymmdd", 6 "yymmdd"; any other
// kind gives the empty text. `at` stands in for the server's time where a clock other than the
// server's decides it (tests); without it the server's local time is read.
QString ServerTimeText(platform::Database& db, int kind,
                       const std::optional<platform::DateTime>& at = std::nullopt);

// The database server's local time, read at every call.
class ServerClock : public platform::Clock {
 public:
  explicit ServerClock(platform::Database& db) : db_(db) {}
  platform::DateTime Now() override;

 private:
  platform::Database& db_;
};

// The hotel connection's command time-out.
inline constexpr int kBridgeCommandTimeoutMs = 60'000;

// The connection test at the start of a bridge's pass: a query on the hotel database. A lost
// connection (the server restarted) is opened again; false when the database cannot be reached.
bool HotelConnectionAlive(platform::Database& db);

// The start of a bridge's pass; true when it goes on. Whether it waits for the night audit is
// read on the server's clock, over the hotel connection: a connection lost since the last pass
// (the server restarted) is opened again first, otherwise the connection is tested once the
// pause is known. A paused pass calls resume (its timer goes on again); connectionUp tells the
// window when the connection cannot be had.
bool StartBridgePass(const std::function<bool()>& paused, const std::function<bool()>& connectionUp,
                     const std::function<void()>& resume);

// A bridge's status line after a pass: its time, the records taken by the pass and in all, and,
// when there are any, the records left out ("<what>N条", the bridge's own word for them).
QString PassStatusText(const QString& time, int passCount, int totalCount,
                       const QString& leftOutWord, int leftOutCount);

}  // namespace vosk
