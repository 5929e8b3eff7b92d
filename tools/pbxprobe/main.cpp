// PbxProbe: lists the calls of the PBX bill file "test.bil" in the current folder on the
// console and saves the same lines in "test.txt" (GBK, CRLF), for checking a PBX by eye.
#include <QFile>
#include <QStringEncoder>

#include <cstdio>
#include <iostream>
#include <string>

#include "FormatBillRecord.h"
#include "PbxBillRecord.h"

namespace {

constexpr char kTitle[] = "PbxProbe: the calls of test.bil";
constexpr char kColumns[] =
    "应答时间           话终时间             时长  主叫号     被叫号码     话费类型";

// The console takes UTF-8; the saved listing keeps the PBX world's code page.
bool SaveListing(const QString& lines) {
  QStringEncoder gbk("GBK");
  const QByteArray bytes = gbk.encode(lines);
  QFile out(QStringLiteral("test.txt"));
  return !gbk.hasError() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         out.write(bytes) == bytes.size() && out.flush();
}

}  // namespace

int main() {
  const vosk::PbxBillFile file = vosk::ReadPbxBillFile(QStringLiteral("test.bil"));
  if (file.status == vosk::PbxFileStatus::OpenFailed) return 1;

  QString lines;
  if (file.status == vosk::PbxFileStatus::NotMultiple) {
    std::cout << "Format error!\n";
  } else {
    std::cout << kTitle << '\n'
              << std::string(77, '-') << '\n'
              << kColumns << '\n'
              << std::string(78, '=') << '\n';
    // After a failed read the records before it are listed, as far as the file could be read.
    for (const vosk::PbxBillRecord& record : file.records) {
      const QString line = vosk::FormatBillRecord(record);
      std::cout << line.toStdString() << '\n';
      lines += line + QStringLiteral("\r\n");
    }
  }
  std::cout << "Press \"Enter\" key to exit." << std::endl;
  if (!SaveListing(lines)) std::cerr << "Cannot write test.txt" << std::endl;

  std::string enter;
  std::getline(std::cin, enter);  // end of input counts as Enter
  return 0;
}
