#pragma once

// Reads a desktop entry file back and launches it the way a freedesktop desktop does, written
// from the desktops' own quoting rules and independent of the code that writes the entries.

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace setup_test {

// A string value's escapes undone: \s, \n, \t, \r, \\.
inline QString UnescapeDesktopString(const QString& value) {
  QString plain;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value[i] != u'\\' || i + 1 == value.size()) {
      plain += value[i];
      continue;
    }
    const QChar next = value[++i];
    if (next == u's') {
      plain += u' ';
    } else if (next == u'n') {
      plain += u'\n';
    } else if (next == u't') {
      plain += u'\t';
    } else if (next == u'r') {
      plain += u'\r';
    } else {
      plain += next;
    }
  }
  return plain;
}

// The keys of the [Desktop Entry] group with their values unescaped; "#group" holds the first
// group's name.
inline QMap<QString, QString> ReadDesktopEntry(const QString& path) {
  QMap<QString, QString> entry;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return entry;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  QString group;
  for (const QString& line : lines) {
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[')) {
      if (group.isEmpty()) entry[QStringLiteral("#group")] = line;
      group = line;
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (group != QStringLiteral("[Desktop Entry]") || equals < 0) continue;
    entry[line.left(equals).trimmed()] = UnescapeDesktopString(line.mid(equals + 1));
  }
  return entry;
}

// %% is a percent sign; any other %x is a field code, which a desktop starting the entry
// without files or addresses leaves out.
inline void Percent(const QString& exec, qsizetype* i, QString* current) {
  if (*i + 1 < exec.size() && exec[*i + 1] == u'%') *current += u'%';
  ++*i;
}

// An Exec value (already string-unescaped) split into arguments: blanks separate them, double
// quotes group them with \", \`, \$ and \\ standing for the character.
inline QStringList SplitExec(const QString& exec) {
  QStringList arguments;
  QString current;
  bool inArgument = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else if (c == u'\\' && i + 1 < exec.size() &&
                 QStringLiteral("\"`$\\").contains(exec[i + 1])) {
        current += exec[++i];
      } else if (c == u'%') {
        Percent(exec, &i, &current);
      } else {
        current += c;
      }
    } else if (c == u' ') {
      if (inArgument) arguments << current;
      current.clear();
      inArgument = false;
    } else if (c == u'"') {
      quoted = inArgument = true;
    } else if (c == u'%') {
      Percent(exec, &i, &current);
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments << current;
  return arguments;
}

// Runs an Application entry's Exec line in its Path and waits for it; false when it could not
// run or failed.
inline bool LaunchApplicationEntry(const QMap<QString, QString>& entry) {
  const QStringList command = SplitExec(entry.value(QStringLiteral("Exec")));
  if (command.isEmpty()) return false;
  QProcess process;
  process.setWorkingDirectory(entry.value(QStringLiteral("Path")));
  process.start(command.first(), command.mid(1));
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

}  // namespace setup_test
