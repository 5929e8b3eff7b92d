#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "PassContext.h"

namespace vosk::phone {

// One record of a PBX bill file, as the bill-file reader hands it over: numbers decoded, the
// answer time empty when its bytes do not make a date.
struct PbxCall {
  QString callingNumber;
  QString calledNumber;
  std::optional<platform::DateTime> answerTime;
  int seconds = 0;
  int classByte = 0;
  int callType = 0;
};
// What a bill file gave: its calls, or why it was passed over whole (it cannot be opened, or
// its size is not a whole number of records).
struct PbxFileCalls {
  std::vector<PbxCall> calls;
  QString passedOver{};  // empty when the file was read
};
using PbxFileReader = std::function<PbxFileCalls(const std::filesystem::path&)>;

// The charge (exact decimal text) and the number to store of a rated call; throws when the
// call cannot be rated.
struct RatedCharge {
  QString charge;
  QString number;
};
using RateByCallTypeFn =
    std::function<RatedCharge(const QString& number, int seconds, int classByte, int callType)>;
// The charge of a call rated by its dialled number alone; throws when it cannot be rated.
using RateByNumberFn = std::function<RatedCharge(const QString& number, int seconds)>;

// How one line of a text store becomes a call: a field is a separated field (its number) or a
// range of fixed columns, optionally one blank-separated word of that range.
struct TextField {
  int from = 0;  // field number, or first column (1-based)
  int to = 0;    // last column; 0 for a separated field
  int word = 0;  // 1-based word of the columns; 0 for the whole value
};

enum class FileRule {
  kDays,      // one file per day, from the day of the last collection to today
  kMonths,    // one file per month, from the month of the last collection to this month
  kFixed,     // one file of a fixed name
  kEveryTxt,  // every ".txt" file of the folder, renamed ".fxt" once read
};

enum class StartForm {
  kAsItStands,  // a date and time in the system's form
  kDigits12,    // yyyymmddhhnn
  kDigits14,    // yyyymmddhhnnss
  kNoYear,      // mm-dd hh:nn:ss, the year of the file's date in front
  kNoSeconds,   // yyyy-mm-dd hh:nn, ":00" appended
};

enum class LineTest { kAll, kAfterLastTime, kAtOrAfterLastTime, kThreeBlanks, kChargeNotZero };

struct FileLayout {
  int kind;
  FileRule rule;
  const char* name;    // a date format of QDate ("yyyyMMdd'.txt'") or the fixed name
  bool localDate;      // the days run up to the computer's date (else the server's)
  bool alsoYesterday;  // yesterday's file is read even when the last collection is later
  char separator;      // 0: fixed columns
  bool trimLine;       // the line is trimmed and empty lines are skipped
  TextField extension, start, number, duration, charge, charge2;
  bool trimFields;
  StartForm startForm;
  LineTest test;
  const char* durationSuffix;
  PostingKind posting;
  bool traced;
  bool localNow;        // the collection time is the computer's clock
  bool writesLastTime;  // the source reads a span of time that PhoneLastTime records
  bool pbx;             // the file holds PBX bill records
};

// The layout of a file source kind; nullptr for a kind that is no file source.
const FileLayout* FileLayoutOf(int kind);

// What one line of a text store gave.
struct ParsedLine {
  enum class Kind { kCall, kNotTaken, kMalformed } kind = Kind::kNotTaken;
  CallRecord call;
  QString reason;  // why a malformed line was skipped
};
// Cuts one line (GBK bytes, without its line end) as the layout says. fileDate is the date of
// the file the line came from; the kinds that take only lines after the last collection take
// those after readFrom.
ParsedLine ParseLine(const FileLayout& layout, QByteArrayView line, QDate fileDate,
                     const platform::DateTime& readFrom);

// Services of the file sources beyond the pass values.
struct FileSourceServices {
  PbxFileReader readPbxFile;  // kind 3; without it kind 3 reads nothing
  RateByCallTypeFn rateByCallType;
  // The Access stores that rate their calls by the dialled number (kinds 1, 22 and 27).
  RateByNumberFn rateByNumber;
  // A last line without its line end is taken only when the file has not changed for this
  // long: before that the store may still be writing it.
  std::int64_t settleMs = 60 * 1000;
};

// Reads the files of one file source kind and posts their calls.
void ReadFileSource(const FileLayout& layout, PassContext& ctx, const FileSourceServices& services);

}  // namespace vosk::phone
