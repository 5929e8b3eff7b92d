#include "GbkText.h"

#include <QStringEncoder>

namespace vosk {

QString CutGbk(const QString& text, int bytes) {
  QStringEncoder gbk("GBK");
  int used = 0;
  qsizetype end = 0;
  while (end < text.size()) {
    // A character outside the basic plane is a surrogate pair: it stays whole.
    qsizetype length = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    QStringView character = QStringView(text).mid(end, length);
    int size = character.at(0).unicode() < 0x80
                   ? 1
                   : static_cast<int>(QByteArray(gbk.encode(character)).size());
    if (used + size > bytes) break;
    used += size;
    end += length;
  }
  return text.left(end);
}

}  // namespace vosk
