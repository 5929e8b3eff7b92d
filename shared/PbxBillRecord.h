#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "time/DateTime.h"

namespace vosk {

// A PBX writes its calls into daily bill files: plain sequences of 118-byte records, no header,
// no trailer, integers little-endian. The phone bridge's bill-file source and PbxProbe both read
// them through this header.
inline constexpr int kPbxRecordSize = 118;
// Both number fields are ten bytes of packed decimal digits.
inline constexpr int kPbxNumberBytes = 10;

// The number in a packed-BCD field of byteCount bytes: two digits per byte, high nibble first,
// ended by the first nibble F (a field whose nibbles are all digits has no end mark). Nibbles
// 0..9 give "0".."9" and 10..14 give ":", ";", "<", "=", ">". Leading zeros are dropped; a
// number of zeros only is "0"; a field that starts with the end mark is empty text. Never
// fails; a null field or a byteCount below 1 gives empty text.
QString DecodeBcdNumber(const unsigned char* field, int byteCount);

// A time stamp as the PBX stores it: six bytes, year minus 2000, month, day, hour, minute,
// second. The bytes are kept as they stand, so that a damaged stamp can still be shown.
struct PbxTimeStamp {
  int year = 2000;  // the stored byte plus 2000
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  // The stamp as a date and time; nullopt when the six parts name no real one (month 13,
  // 30 February, hour 24, ...). Readers must skip or report such a record, never guess.
  std::optional<platform::DateTime> dateTime;
};

// One call of the bill file.
struct PbxBillRecord {
  PbxTimeStamp AnswerTime;       // bytes 8..13
  PbxTimeStamp EndTime;          // bytes 14..19
  std::int32_t CallSeconds = 0;  // bytes 20..23, signed
  QString CallingNumber;         // bytes 26..35, the extension, decoded
  QString CalledNumber;          // bytes 38..47, the dialled number, decoded
  // Byte 67, the charge class mark: on a call of CallType 0, 225 marks a free call and 1 a
  // domestic long-distance call.
  std::uint8_t ClassByte = 0;
  // Byte 90: 0 local, 2 domestic long distance, 3 international; other values rate as local.
  std::uint8_t CallType = 0;

  // Both stamps are real dates and times.
  bool HasValidTimes() const { return AnswerTime.dateTime && EndTime.dateTime; }
};

// Reads one record; every byte pattern gives a record (see PbxTimeStamp::dateTime).
PbxBillRecord ParsePbxBillRecord(std::span<const unsigned char, kPbxRecordSize> bytes);

enum class PbxFileStatus {
  Ok,
  OpenFailed,   // the file is missing or cannot be opened for reading
  NotMultiple,  // its size is not a whole multiple of 118: not a bill file, nothing was read
  ReadFailed,   // a read failed or came back short (for example the file shrank meanwhile)
};

struct PbxBillFile {
  PbxFileStatus status = PbxFileStatus::Ok;
  QString error;              // a readable reason when status is not Ok
  std::int64_t fileSize = 0;  // bytes, as found when the file was opened
  // The whole records the file holds (fileSize / 118), counted from the start of the file;
  // 0 when the file was rejected or could not be opened.
  std::int64_t totalRecords = 0;
  // Index (from 0) of records.front() in the file: the startRecord asked for.
  std::int64_t firstRecord = 0;
  // The records from firstRecord to the end of the file in file order. After ReadFailed it holds
  // the records read before the failure; otherwise it is empty unless status is Ok.
  std::vector<PbxBillRecord> records;
};

// Reads the bill file at path from record index startRecord on (0 reads it all; a reader that
// keeps the count of its last pass passes it to get only what was appended since). A startRecord
// at or beyond the end gives no records; a negative one counts as 0. The size is taken once on
// open, so records appended while the file is read are left for the next call. The whole-file
// rule holds whatever startRecord is: a size that is not a multiple of 118 rejects the file.
PbxBillFile ReadPbxBillFile(const QString& path, std::int64_t startRecord = 0);

}  // namespace vosk
