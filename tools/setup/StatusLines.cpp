#include "StatusLines.h"

#include <QTextEdit>

namespace setup {

void AddStatusLine(QTextEdit* area, const QString& line) {
  area->append(QStringLiteral("<h2>%1</h2>").arg(line.toHtmlEscaped()));
}

QString JoinPath(const QString& folder, const QString& name) {
  QString joined = folder;
  while (joined.size() > 1 && joined.endsWith(u'/')) joined.chop(1);
  if (!joined.endsWith(u'/')) joined += u'/';
  return joined + name;
}

}  // namespace setup
