#include "DesktopEntry.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "StatusLines.h"

namespace setup {

namespace {

// Control characters other than those the string escapes cover cannot stand in an entry.
bool Writable(const QString& value) {
  for (QChar c : value) {
    if (c.unicode() < 0x20 && c != u'\n' && c != u'\t' && c != u'\r') return false;
  }
  return true;
}

}  // namespace

QString QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
    // A percent sign starts a field code unless doubled, inside quotes as well.
    if (c == u'%') quoted += u'%';
  }
  return quoted + u'"';
}

QString EscapeDesktopString(const QString& value) {
  QString escaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == u'\\') {
      escaped += QStringLiteral("\\\\");
    } else if (c == u'\n') {
      escaped += QStringLiteral("\\n");
    } else if (c == u'\t') {
      escaped += QStringLiteral("\\t");
    } else if (c == u'\r') {
      escaped += QStringLiteral("\\r");
    } else if (c == u' ' && i == 0) {
      escaped += QStringLiteral("\\s");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

QByteArray DesktopEntryText(const DesktopShortcut& shortcut) {
  QStringList lines{QStringLiteral("[Desktop Entry]")};
  if (shortcut.kind == DesktopShortcut::Kind::Application) {
    lines << QStringLiteral("Type=Application")
          << QStringLiteral("Name=") + EscapeDesktopString(shortcut.name)
          << QStringLiteral("Exec=") + EscapeDesktopString(QuoteExecArgument(shortcut.target))
          << QStringLiteral("Path=") + EscapeDesktopString(QFileInfo(shortcut.target).path())
          << QStringLiteral("Terminal=false");
  } else {
    lines << QStringLiteral("Type=Link")
          << QStringLiteral("Name=") + EscapeDesktopString(shortcut.name)
          << QStringLiteral("URL=") +
                 EscapeDesktopString(
                     QUrl::fromLocalFile(shortcut.target).toString(QUrl::FullyEncoded));
  }
  return (lines.join(u'\n') + u'\n').toUtf8();
}

bool WriteDesktopShortcut(const QString& folder, const DesktopShortcut& shortcut, QString* error) {
  const QString path = JoinPath(folder, shortcut.name + QStringLiteral(".desktop"));
  auto fail = [&](const QString& why) {
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
  };
  if (!Writable(shortcut.name) || !Writable(shortcut.target)) {
    return fail(QStringLiteral("control character in the name or target"));
  }
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create the folder"));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  const QByteArray text = DesktopEntryText(shortcut);
  if (file.write(text) != text.size()) return fail(file.errorString());
  // Desktops launch only entries marked executable.
  if (::fchmod(file.handle(), 0755) != 0) return fail(qt_error_string(errno));
  if (!file.commit()) return fail(file.errorString());
  return true;
}

}  // namespace setup
