#include "ReplaceAll.h"

namespace vosk {

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
  if (find.isEmpty()) return text;
  QString result;
  qsizetype from = 0;
  for (;;) {
    qsizetype at = text.indexOf(find, from, Qt::CaseSensitive);
    if (at < 0) break;
    result += QStringView(text).mid(from, at - from);
    result += replacement;
    from = at + find.size();
  }
  result += QStringView(text).mid(from);
  return result;
}

}  // namespace vosk
