#pragma once

#include <QString>

class QTextEdit;

namespace setup {

// Appends one status line to a status text area, as a paragraph in its second heading style
// (Title2).
void AddStatusLine(QTextEdit* area, const QString& text);

// A path inside a chosen folder: the folder and the name joined by exactly one "/", whether
// or not the folder text ends with one.
QString JoinPath(const QString& folder, const QString& name);

// The two heading styles of the window's texts: 1 (Title1) and 2 (Title2).
void AddTitleLine(QTextEdit* area, const QString& text, int style);

}  // namespace setup
