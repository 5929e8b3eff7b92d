#include "BridgeFrame.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <cstdlib>

#include "LoginPassword.h"

namespace vosk {

namespace {

// An INI file's lines as bytes, without their "\n" (a "\r" before it stays), so that the lines
// a write does not change go back exactly as they were, in whatever encoding a person or an
// installer wrote them. Empty when the file is missing or unreadable; the file is closed on return.
struct IniFileLines {
  QList<QByteArray> lines;
  bool crlf = false;
  // Not valid UTF-8 as a whole: written by a Windows program in the Chinese code page.
  bool gbk = false;
};

bool IsUtf8(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return !utf8.hasError();
}

IniFileLines IniLines(const QString& file) {
  IniFileLines ini;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return ini;
  const QByteArray bytes = in.readAll();
  ini.crlf = bytes.contains("\r\n");
  ini.gbk = !IsUtf8(bytes);
  ini.lines = bytes.split('\n');
  if (!ini.lines.isEmpty() && ini.lines.last().isEmpty()) ini.lines.removeLast();
  return ini;
}

// A line as text, in the file's encoding, without its "\r" and without a byte-order mark.
QString LineText(const IniFileLines& ini, QByteArray line) {
  if (line.endsWith('\r')) line.chop(1);
  if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
  if (!ini.gbk) return QString::fromUtf8(line);
  QStringDecoder gbk("GBK");
  return gbk.decode(line);
}

// A new line in the file's encoding and line ends.
QByteArray LineBytes(const IniFileLines& ini, const QString& text) {
  QByteArray line = text.toUtf8();
  if (ini.gbk) {
    QStringEncoder gbk("GBK");
    line = gbk.encode(text);
  }
  if (ini.crlf) line += '\r';
  return line;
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

}  // namespace

QString ReadIniValue(const QString& file, const QString& section, const QString& key,
                     const QString& defaultValue) {
  const IniFileLines ini = IniLines(file);
  bool inSection = false;
  for (const QByteArray& bytes : ini.lines) {
    const QString line = LineText(ini, bytes);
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
  IniFileLines ini = IniLines(file);
  QList<QByteArray>& lines = ini.lines;
  const QByteArray entry = LineBytes(ini, key + QLatin1Char('=') + value);
  bool inSection = false;
  qsizetype sectionEnd = -1;  // after the last non-blank line of the section
  bool written = false;
  for (qsizetype i = 0; i < lines.size() && !written; ++i) {
    const QString line = LineText(ini, lines[i]);
    if (auto name = SectionOf(line)) {
      if (inSection) break;
      inSection = Same(*name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!line.trimmed().isEmpty()) sectionEnd = i + 1;
    auto name = KeyOf(line);
    if (name && Same(*name, key)) {
      lines[i] = entry;
      written = true;
    }
  }
  if (!written) {
    if (sectionEnd >= 0) {
      lines.insert(sectionEnd, entry);
    } else {
      if (!lines.isEmpty() && !LineText(ini, lines.last()).trimmed().isEmpty())
        lines << LineBytes(ini, QString());
      lines << LineBytes(ini, QLatin1Char('[') + section + QLatin1Char(']')) << entry;
    }
  }
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(lines.join('\n') + '\n');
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
  std::string info = "host=" + QuotedConnValue(address.toStdString());
  if (const char* port = std::getenv("PGPORT"); port && *port)
    info += " port=" + QuotedConnValue(port);
  info += " dbname=" + QuotedConnValue(database) + " user=" + QuotedConnValue(login);
  std::string password = DeriveLoginPassword(values);
  info += " password=" + QuotedConnValue(password);
  WipeSecret(password);
  return info;
}

std::string SharedLoginConnInfo(const QString& address, const QString& programDir) {
  const QString file =
      QDir(programDir)
          .filePath(QString::fromUtf8(kLoginValuesFile.data(), kLoginValuesFile.size()));
  return SharedLoginConnInfo(address, ReadLoginValues(file.toStdString()), HotelDatabaseName());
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

QString PassStatusText(const QString& time, int passCount, int totalCount,
                       const QString& leftOutWord, int leftOutCount) {
  QString status = QStringLiteral("上次数据采集时间:%1 上次数据采集%2条 共采集%3条")
                       .arg(time)
                       .arg(passCount)
                       .arg(totalCount);
  if (leftOutCount > 0) status += QStringLiteral(" %1%2条").arg(leftOutWord).arg(leftOutCount);
  return status;
}

}  // namespace vosk
