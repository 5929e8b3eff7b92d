/*
 * Turns one call record into a fixed-column text line. Both stamps and the other fields go through
 * snprintf into fixed buffers, which truncate rather than overrun. The numbers are converted as
 * Latin-1, and the finished line is read back as UTF-8.
 */
#include "FormatBillRecord.h"

#include <cstdio>
#include <string>

namespace vosk {

QString FormatBillRecord(const PbxBillRecord& record) {
  const PbxTimeStamp& a = record.AnswerTime;
  const PbxTimeStamp& e = record.EndTime;
  char answer[32];
  // The answer year is printed less 2000, so 2024 gives "24" and a year before 2000 prints
  // negative.
  std::snprintf(answer, sizeof answer, "%02d-%02d-%02d %02d:%02d:%02d", a.year - 2000, a.month,
                a.day, a.hour, a.minute, a.second);
  char end[32];
  std::snprintf(end, sizeof end, "%04d-%02d-%02d %02d:%02d:%02d", e.year, e.month, e.day, e.hour,
                e.minute, e.second);
  // The numbers are at most 20 characters, the rest is bounded: 160 bytes always hold the line.
  char line[160];
  std::snprintf(line, sizeof line, "%s %s %4d秒 %s %15s %4d %4d", answer, end,
                static_cast<int>(record.CallSeconds), record.CallingNumber.toLatin1().constData(),
                record.CalledNumber.toLatin1().constData(), record.CallType, record.ClassByte);
  return QString::fromUtf8(line);
}

}  // namespace vosk
