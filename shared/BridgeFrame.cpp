#include "BridgeFrame.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdlib>

#include "LoginPassword.h"

namespace vosk {

namespace {

// The lines of an INI file; empty when it is missing or unreadable. The file is closed on return.
QStringList IniLines(const QString& file, bool* crlf = nullptr) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = in.readAll();
  if (crlf) *crlf = bytes.contains("\r\n");
  QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The section a line opens, or nullopt when it opens none.
std::optional<QString> SectionOf(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype end = t.indexOf(QLatin1Char(']'));
  return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

// The key a line sets, or nullopt for a comment, a blank line or a line without "=".
std::optional<QString> KeyOf(const QString& line) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
    return std::nullopt;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0) return std::nullopt;
  return t.left(eq).trimmed();
}

bool Same(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A libpq connection value in single quotes, so that blanks or "=" in it stay part of it.
std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace

QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue) {
  bool inSection = false;
  for (const QString& line : IniLines(file)) {
    if (auto name = SectionOf(line)) {
      inSection = Same(*name, section);
      continue;
    }
    auto name = KeyOf(line);
    if (inSection && name && Same(*name, key))
      return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  }
  return defaultValue;
}

bool WriteIniValue(const QString& file, const QString& section, const QString& key,
                   const QString& value) {
  bool crlf = false;
  QStringList lines = IniLines(file, &crlf);
  const QString entry = key + QLatin1Char('=') + value;
  bool inSection = false;
  qsizetype sectionEnd = -1;  // after the last non-blank line of the section
  bool written = false;
  for (qsizetype i = 0; i < lines.size() && !written; ++i) {
    if (auto name = SectionOf(lines[i])) {
      if (inSection) break;
      inSection = Same(*name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!lines[i].trimmed().isEmpty()) sectionEnd = i + 1;
    auto name = KeyOf(lines[i]);
    if (name && Same(*name, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    if (sectionEnd >= 0) {
      lines.insert(sectionEnd, entry);
    } else {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
      lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
  }
  const QString newline = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write((lines.join(newline) + newline).toUtf8());
  return out.commit();
}

QString BridgeIni::Read(const char* key, const char* defaultValue) const {
  return ReadIniValue(path_, QStringLiteral("Server"), QString::fromLatin1(key),
                      QString::fromLatin1(defaultValue));
}

QString BridgeIni::RemoteHost() const {
  return Read("RemoteHost", "127.0.0.1");
}

bool BridgeIni::SetRemoteHost(const QString& address) {
  return WriteIniValue(path_, QStringLiteral("Server"), QStringLiteral("RemoteHost"), address);
}

QString BridgeIni::Time() const {
  return Read("Time", "2");
}

bool BridgeIni::WriteTimeIfWhole(const QString& text) {
  bool whole = false;
  text.toInt(&whole);
  return whole && WriteIniValue(path_, QStringLiteral("Server"), QStringLiteral("Time"), text);
}

bool BridgeIni::AutoLink() const {
  return Read("ISAutoLink", "0") == QLatin1String("1");
}

bool BridgeIni::SetAutoLink(bool on) {
  return WriteIniValue(path_, QStringLiteral("Server"), QStringLiteral("ISAutoLink"),
                       on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString BridgeIni::Minimize() const {
  return Read("Minimize", "0");
}

std::string SharedLoginConnInfo(const QString& address, const LoginValues& values,
                                std::string_view database, std::string_view login) {
  std::string info = "host=" + Quoted(address.toStdString());
  if (const char* port = std::getenv("PGPORT"); port && *port) info += " port=" + Quoted(port);
  info += " dbname=" + Quoted(database) + " user=" + Quoted(login);
  std::string password = DeriveLoginPassword(values);
  info += " password=" + Quoted(password);
  WipeSecret(password);
  return info;
}

std::string SharedLoginConnInfo(const QString& address, const QString& programDir) {
  const QString file =
      QDir(programDir)
          .filePath(QString::fromUtf8(kLoginValuesFile.data(), kLoginValuesFile.size()));
  return SharedLoginConnInfo(address, ReadLoginValues(file.toStdString()));
}

QString ReadSysInfo(platform::Database& db, const QString& name, const QString& defaultValue) {
  auto rows =
      db.Query("select sysdes from sysinfo where sysname = $1", {name}, kBridgeCommandTimeoutMs);
  if (rows.RowCount() == 0) return defaultValue;
  return QString::fromStdString(rows.Field(0, "sysdes").Text());
}

QString ServerTimeText(platform::Database& db, int kind,
                       const std::optional<platform::DateTime>& at) {
  static const char* const kFormats[] = {
      "HH24:MI", "YYYY-MM-DD", "YYYY-MM-DD HH24:MI", "YYYY-MM-DD HH24:MI:SS", "YYYYMMDD", "YYMMDD"};
  if (kind < 1 || kind > 6) return {};
  auto rows = db.Query("select to_char(coalesce($1::timestamp, localtimestamp), $2) as date",
                       {at, kFormats[kind - 1]}, kBridgeCommandTimeoutMs);
  if (rows.RowCount() == 0) return {};
  return QString::fromStdString(rows.Field(0, "date").Text());
}

bool HotelConnectionAlive(platform::Database& db) {
  try {
    db.Query("select count(*) from sysinfo", {}, kBridgeCommandTimeoutMs);
    return true;
  } catch (const platform::DbError&) {
  }
  try {
    db.Close();
    db.Open();
    db.Query("select count(*) from sysinfo", {}, kBridgeCommandTimeoutMs);
    return true;
  } catch (const platform::DbError&) {
    return false;
  }
}

bool StartBridgePass(const std::function<bool()>& paused, const std::function<bool()>& connectionUp,
                     const std::function<void()>& resume) {
  bool tested = false;
  bool waits = false;
  try {
    waits = paused();
  } catch (const platform::DbError& error) {
    if (!error.ConnectionLost()) throw;
    if (!connectionUp()) return false;
    tested = true;
    waits = paused();
  }
  if (waits) {
    resume();
    return false;
  }
  return tested || connectionUp();
}

platform::DateTime ServerClock::Now() {
  auto rows = db_.Query("select localtimestamp as now", {}, kBridgeCommandTimeoutMs);
  auto now = rows.Field(0, "now").AsDateTime();
  if (!now) throw platform::DbError("the database server's clock gave no time");
  return *now;
}

}  // namespace vosk
