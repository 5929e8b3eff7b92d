#include "GbkText.h"

#include <QStringEncoder>
#include <algorithm>

namespace vosk {

QString CutGbk(const QString& text, qsizetype bytes) {
  QStringEncoder gbk("GBK");
  qsizetype used = 0;
  qsizetype at = 0;
  while (at < text.size()) {
    // A surrogate pair is one character; one GBK cannot write still takes its stand-in's bytes.
    const qsizetype length =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
            ? 2
            : 1;
    const QByteArray encoded = gbk.encode(QStringView(text).mid(at, length));
    used += std::max<qsizetype>(encoded.size(), 1);
    if (used > bytes) break;
    at += length;
  }
  return text.left(at);
}

}  // namespace vosk
