#pragma once

#include <QString>

class QTextEdit;

namespace setup {

// Appends a status line to a status text area, in its second heading style (Title2).
void AddStatusLine(QTextEdit* area, const QString& line);

// The folder and the name joined by exactly one "/", whether or not the folder ends with one.
QString JoinPath(const QString& folder, const QString& name);

}  // namespace setup
