#include "PbxBillRecord.h"

#include <QFile>

#include <algorithm>
#include <chrono>

namespace vosk {

namespace {

constexpr int kAnswerTimeAt = 8;
constexpr int kEndTimeAt = 14;
constexpr int kCallSecondsAt = 20;
constexpr int kCallingNumberAt = 26;
constexpr int kCalledNumberAt = 38;
constexpr int kClassByteAt = 67;
constexpr int kCallTypeAt = 90;
constexpr unsigned kEndMark = 0xF;
// Records read per file read: keeps memory flat on a large file.
constexpr std::int64_t kRecordsPerRead = 4096;

PbxTimeStamp ReadStamp(const unsigned char* at) {
  PbxTimeStamp stamp;
  stamp.year = 2000 + at[0];
  stamp.month = at[1];
  stamp.day = at[2];
  stamp.hour = at[3];
  stamp.minute = at[4];
  stamp.second = at[5];
  const std::chrono::year_month_day date{std::chrono::year(stamp.year),
                                         std::chrono::month(static_cast<unsigned>(stamp.month)),
                                         std::chrono::day(static_cast<unsigned>(stamp.day))};
  if (date.ok() && stamp.hour <= 23 && stamp.minute <= 59 && stamp.second <= 59)
    stamp.dateTime = platform::DateTime(stamp.year, stamp.month, stamp.day, stamp.hour,
                                        stamp.minute, stamp.second);
  return stamp;
}

PbxBillFile Failed(PbxBillFile result, PbxFileStatus status, const QString& error) {
  result.status = status;
  result.error = error;
  return result;
}

}  // namespace

QString DecodeBcdNumber(const unsigned char* field, int byteCount) {
  QString nibbles;
  for (int i = 0; field && i < byteCount; ++i) {
    const unsigned high = field[i] >> 4;
    const unsigned low = field[i] & 0xF;
    if (high == kEndMark) break;
    nibbles.append(QChar(char16_t(u'0' + high)));
    if (low == kEndMark) break;
    nibbles.append(QChar(char16_t(u'0' + low)));
  }
  if (nibbles.isEmpty()) return nibbles;
  // Leading zeros are not kept; zeros only read as "0".
  qsizetype first = 0;
  while (first < nibbles.size() && nibbles[first] == u'0') ++first;
  return first == nibbles.size() ? QStringLiteral("0") : nibbles.mid(first);
}

PbxBillRecord ParsePbxBillRecord(std::span<const unsigned char, kPbxRecordSize> bytes) {
  const unsigned char* b = bytes.data();
  PbxBillRecord record;
  record.AnswerTime = ReadStamp(b + kAnswerTimeAt);
  record.EndTime = ReadStamp(b + kEndTimeAt);
  const std::uint32_t seconds =
      std::uint32_t(b[kCallSecondsAt]) | std::uint32_t(b[kCallSecondsAt + 1]) << 8 |
      std::uint32_t(b[kCallSecondsAt + 2]) << 16 | std::uint32_t(b[kCallSecondsAt + 3]) << 24;
  record.CallSeconds = static_cast<std::int32_t>(seconds);
  record.CallingNumber = DecodeBcdNumber(b + kCallingNumberAt, kPbxNumberBytes);
  record.CalledNumber = DecodeBcdNumber(b + kCalledNumberAt, kPbxNumberBytes);
  record.ClassByte = b[kClassByteAt];
  record.CallType = b[kCallTypeAt];
  return record;
}

PbxBillFile ReadPbxBillFile(const QString& path, std::int64_t startRecord) {
  PbxBillFile result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return Failed(result, PbxFileStatus::OpenFailed,
                  QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
  result.fileSize = file.size();
  if (result.fileSize % kPbxRecordSize != 0)
    return Failed(result, PbxFileStatus::NotMultiple,
                  QStringLiteral("%1: %2 bytes is not a whole number of %3-byte records")
                      .arg(path)
                      .arg(result.fileSize)
                      .arg(kPbxRecordSize));
  result.totalRecords = result.fileSize / kPbxRecordSize;
  result.firstRecord = std::clamp<std::int64_t>(startRecord, 0, result.totalRecords);
  if (result.firstRecord == result.totalRecords) return result;
  if (!file.seek(result.firstRecord * kPbxRecordSize))
    return Failed(result, PbxFileStatus::ReadFailed,
                  QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
  result.records.reserve(static_cast<std::size_t>(result.totalRecords - result.firstRecord));
  for (std::int64_t next = result.firstRecord; next < result.totalRecords;) {
    const std::int64_t count = std::min(kRecordsPerRead, result.totalRecords - next);
    const QByteArray chunk = file.read(count * kPbxRecordSize);
    const std::int64_t whole = chunk.size() / kPbxRecordSize;
    const auto* data = reinterpret_cast<const unsigned char*>(chunk.constData());
    for (std::int64_t i = 0; i < whole; ++i)
      result.records.push_back(ParsePbxBillRecord(std::span<const unsigned char, kPbxRecordSize>(
          data + i * kPbxRecordSize, kPbxRecordSize)));
    if (whole < count)
      return Failed(result, PbxFileStatus::ReadFailed,
                    QStringLiteral("cannot read %1: the file ended after record %2 of %3")
                        .arg(path)
                        .arg(next + whole)
                        .arg(result.totalRecords));
    next += count;
  }
  return result;
}

}  // namespace vosk
