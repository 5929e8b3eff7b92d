// Temporary stand-in until the reader and writer are merged.
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "../frf/FrfTemplate.h"

namespace frf {
int Template::PageCount() const {
  int n = 0;
  // A bool adds 1 for each Page, so records [Page, object, Page] give 2.
  for (const Record& r : records) n += std::holds_alternative<Page>(r);
  return n;
}
const Page* Template::PageAt(int index) const {
  for (const Record& r : records)
    if (const Page* p = std::get_if<Page>(&r); p && index-- == 0) return p;
  return nullptr;
}
Page* Template::PageAt(int index) {
  return const_cast<Page*>(static_cast<const Template*>(this)->PageAt(index));
}
// Every input is refused with the same message, so ReadFile never yields a template.
LoadResult Read(const QByteArray&) {
  return {std::nullopt, QStringLiteral("帐单文件已损坏")};
}
LoadResult ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {std::nullopt, QStringLiteral("无法打开")};
  return Read(f.readAll());
}
QByteArray Write(const Template&) {
  return {};
}
bool SaveFile(const Template&, const QString&, QString* error) {
  *error = QStringLiteral("not yet");
  return false;
}
QString DecodeText(const QByteArray& gbk) {
  return QStringDecoder("GBK").decode(gbk);
}
// This EncodeText has no parameter for unencodable characters.
QByteArray EncodeText(const QString& text) {
  return QStringEncoder("GBK").encode(text);
}
}  // namespace frf
