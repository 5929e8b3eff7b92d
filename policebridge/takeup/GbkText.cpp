#include "GbkText.h"

#include <QStringEncoder>
#include <algorithm>

namespace vosk::police {

QString LeftGbkBytes(const QString& text, qsizetype maxBytes) {
  QStringEncoder gbk("GBK");
  qsizetype bytes = 0;
  qsizetype at = 0;
  while (at < text.size()) {
    // A surrogate pair is one character; one GBK cannot write still takes its stand-in's bytes.
    const qsizetype length =
        text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
            ? 2
            : 1;
    const QByteArray encoded = gbk.encode(QStringView(text).mid(at, length));
    bytes += std::max<qsizetype>(encoded.size(), 1);
    if (bytes > maxBytes) break;
    at += length;
  }
  return text.left(at);
}

}  // namespace vosk::police
