#pragma once

#include <QString>

namespace setup {

// A desktop shortcut: a freedesktop desktop entry file named name + ".desktop".
struct DesktopShortcut {
  enum class Kind {
    Application,  // starts the target program in the target's folder
    Link          // opens the target page
  };
  Kind kind = Kind::Application;
  QString name;    // shown on the desktop
  QString target;  // absolute path of the program or page
};

// Writes the shortcut into folder (made when missing), atomically and executable, as desktops
// want before they launch an entry. False, with error saying why, when it cannot be written.
bool WriteDesktopShortcut(const QString& folder, const DesktopShortcut& shortcut,
                          QString* error = nullptr);

// The entry's text, UTF-8.
QByteArray DesktopEntryText(const DesktopShortcut& shortcut);

// One argument of an Exec line, quoted as freedesktop desktops read it.
QString QuoteExecArgument(const QString& argument);
// The escapes of a string value (backslash, newline, tab, return, a leading blank).
QString EscapeDesktopString(const QString& value);

}  // namespace setup
