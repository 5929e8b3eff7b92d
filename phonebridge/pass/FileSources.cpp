/*
 * Reads calls from the text files of the store folder, and from exchange bill files through a
 * reader the window supplies. A table of layouts, one per kind, says which files to read (one per
 * day, one per month, one fixed name, or every .txt), how a line is cut into fields (by separator,
 * or by byte columns with an optional word inside them), how its start is written, which lines are
 * passed over, and how calls are posted. ReadFileSource checks the folder through ctx.OpenStore,
 * sets the pass's now and last-time values, lists the files with FilesToRead, then sends each
 * through ReadTextFile and ParseLine, or ReadPbxFile, to ctx.Take. Every-.txt files read to their
 * end are renamed to .fxt, which FilesToRead never lists again.
 */
#include "FileSources.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <stdexcept>

#include "PassHost.h"

namespace vosk::phone {

namespace {

using platform::DateTime;
using platform::store::Money;

// clang-format off
const FileLayout kLayouts[] = {
  {.kind = 0, .rule = FileRule::kDays, .name = "yyyyMMdd'.txt'", .localDate = false,
   .alsoYesterday = false, .separator = ';', .trimLine = false,
   .extension = {2}, .start = {1}, .number = {3}, .duration = {4}, .charge = {5}, .charge2 = {},
   .trimFields = false, .startForm = StartForm::kAsItStands, .test = LineTest::kAfterLastTime,
   .durationSuffix = "", .posting = PostingKind::kStayOnly, .traced = false, .localNow = false,
   .writesLastTime = true, .pbx = false},
  {.kind = 8, .rule = FileRule::kDays, .name = "yyyyMMdd'.txt'", .localDate = true,
   .alsoYesterday = false, .separator = 0, .trimLine = false,
   .extension = {1, 8}, .start = {9, 20}, .number = {32, 45}, .duration = {21, 25},
   .charge = {26, 31}, .charge2 = {},
   .trimFields = true, .startForm = StartForm::kDigits12, .test = LineTest::kAll,
   .durationSuffix = "", .posting = PostingKind::kStayOnly, .traced = false, .localNow = true,
   .writesLastTime = true, .pbx = false},
  {.kind = 9, .rule = FileRule::kDays, .name = "yyyyMMdd'.txt'", .localDate = true,
   .alsoYesterday = false, .separator = 0, .trimLine = false,
   .extension = {5, 8}, .start = {9, 20}, .number = {32, 47}, .duration = {22, 25},
   .charge = {26, 31}, .charge2 = {},
   .trimFields = true, .startForm = StartForm::kDigits12, .test = LineTest::kAll,
   .durationSuffix = "", .posting = PostingKind::kStayOnly, .traced = true, .localNow = false,
   .writesLastTime = true, .pbx = false},
  {.kind = 11, .rule = FileRule::kDays, .name = "yyyy-MM-dd'.txt'", .localDate = false,
   .alsoYesterday = false, .separator = ';', .trimLine = false,
   .extension = {2}, .start = {1}, .number = {3}, .duration = {4}, .charge = {5}, .charge2 = {},
   .trimFields = false, .startForm = StartForm::kNoYear, .test = LineTest::kAtOrAfterLastTime,
   .durationSuffix = "", .posting = PostingKind::kStayOnly, .traced = false, .localNow = false,
   .writesLastTime = true, .pbx = false},
  {.kind = 15, .rule = FileRule::kEveryTxt, .name = "", .localDate = false,
   .alsoYesterday = false, .separator = '\t', .trimLine = false,
   .extension = {1}, .start = {3}, .number = {2}, .duration = {4}, .charge = {8}, .charge2 = {},
   .trimFields = false, .startForm = StartForm::kAsItStands, .test = LineTest::kAll,
   .durationSuffix = "", .posting = PostingKind::kThreeWay, .traced = false, .localNow = false,
   .writesLastTime = false, .pbx = false},
  {.kind = 18, .rule = FileRule::kFixed, .name = "HotelTxt.txt", .localDate = false,
   .alsoYesterday = false, .separator = 0, .trimLine = false,
   .extension = {6, 11}, .start = {22, 37}, .number = {48, 97, 2}, .duration = {39, 46},
   .charge = {48, 97, 4}, .charge2 = {},
   .trimFields = true, .startForm = StartForm::kNoSeconds, .test = LineTest::kAll,
   .durationSuffix = "", .posting = PostingKind::kInHouse, .traced = true, .localNow = false,
   .writesLastTime = true, .pbx = false},
  {.kind = 23, .rule = FileRule::kMonths, .name = "yyyyMM'.txt'", .localDate = true,
   .alsoYesterday = false, .separator = 0, .trimLine = false,
   .extension = {1, 8}, .start = {29, 42}, .number = {9, 28}, .duration = {43, 48},
   .charge = {49, 58}, .charge2 = {},
   .trimFields = true, .startForm = StartForm::kDigits14, .test = LineTest::kThreeBlanks,
   .durationSuffix = "", .posting = PostingKind::kAfterArrival, .traced = false,
   .localNow = false, .writesLastTime = true, .pbx = false},
  {.kind = 26, .rule = FileRule::kDays, .name = "yyyyMMdd'.txt'", .localDate = true,
   .alsoYesterday = true, .separator = ',', .trimLine = true,
   .extension = {2}, .start = {7}, .number = {6}, .duration = {8}, .charge = {12},
   .charge2 = {13},
   .trimFields = false, .startForm = StartForm::kAsItStands, .test = LineTest::kChargeNotZero,
   .durationSuffix = "秒", .posting = PostingKind::kStayOnly, .traced = true,
   .localNow = false, .writesLastTime = true, .pbx = false},
  {.kind = 3, .rule = FileRule::kDays, .name = "yyyyMMdd'.BIL'", .localDate = false,
   .alsoYesterday = false, .separator = 0, .trimLine = false,
   .extension = {}, .start = {}, .number = {}, .duration = {}, .charge = {}, .charge2 = {},
   .trimFields = false, .startForm = StartForm::kAsItStands, .test = LineTest::kAll,
   .durationSuffix = "", .posting = PostingKind::kStayOnly, .traced = false, .localNow = false,
   .writesLastTime = true, .pbx = true},
};
// clang-format on

// The stores' lines are single-byte text with blanks and control characters around values.
QByteArrayView Trimmed(QByteArrayView text) {
  // Strips every byte at or below a blank, control characters included, from both ends, so " 12\t"
  // gives "12" and an all-blank value gives an empty view.
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.sliced(begin, end - begin);
}

QString Gbk(QByteArrayView bytes) {
  // Each call decodes only the bytes it is given as GBK; fields are decoded one by one after
  // cutting.
  QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
  return decoder.decode(bytes);
}

// A separated field ends at its separator: a value after the last separator is no field.
QByteArrayView SeparatedField(QByteArrayView line, char separator, int number) {
  // Fields are numbered from 1: in "a;b;c" with ';', number 2 gives "b" but number 3 gives an
  // empty view, since no separator follows "c".
  qsizetype begin = 0;
  for (int field = 1;; ++field) {
    const qsizetype end = line.indexOf(separator, begin);
    if (end < 0) return {};
    if (field == number) return line.sliced(begin, end - begin);
    begin = end + 1;
  }
}

// Words are runs of bytes other than blank, numbered from 1; "  0512 3.40" gives "3.40" as word 2,
// and a missing word gives an empty view.
QByteArrayView Word(QByteArrayView text, int number) {
  int word = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const qsizetype begin = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > begin && ++word == number) return text.sliced(begin, i - begin);
  }
  return {};
}

// A from of 0 or less means the layout has no such field, as with every field of kind 3, and gives
// an empty view. With a separator, from is the field number. Without one, from..to is an inclusive
// byte range from 1, cut short at the line's end: from 9 to 20 on a 15-byte line gives bytes 9 to
// 15, and a line shorter than from gives an empty view.
QByteArrayView Cut(const FileLayout& layout, QByteArrayView line, const TextField& field) {
  if (field.from <= 0) return {};
  QByteArrayView value;
  if (layout.separator)
    value = SeparatedField(line, layout.separator, field.from);
  else if (field.from <= line.size())
    value =
        line.sliced(field.from - 1, std::min<qsizetype>(field.to, line.size()) - field.from + 1);
  // A word number picks one word out of the cut range (kind 18 takes the number as word 2 and the
  // charge as word 4 of columns 48 to 97) and always trims it.
  if (field.word) return Trimmed(Word(value, field.word));
  return layout.trimFields ? Trimmed(value) : value;
}

// Needs exactly count bytes, so a 13-digit start fails a 12-digit form.
bool AllDigits(QByteArrayView text, qsizetype count) {
  if (text.size() != count) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A start as the line gives it; `minute` tells whether the line gives it to the minute only.
std::optional<DateTime> StartOf(const FileLayout& layout, QByteArrayView text, QDate fileDate,
                                bool& minute) {
  // The 12-digit and no-seconds forms are always to the minute. The as-it-stands and no-year forms
  // are to the minute when they hold fewer than two colons: "08:15" is, "08:15:30" is not.
  const QByteArrayView t = Trimmed(text);
  minute =
      layout.startForm == StartForm::kDigits12 || layout.startForm == StartForm::kNoSeconds ||
      ((layout.startForm == StartForm::kAsItStands || layout.startForm == StartForm::kNoYear) &&
       t.count(':') < 2);
  std::string built;
  switch (layout.startForm) {
    case StartForm::kAsItStands:
      built = t.toByteArray().toStdString();
      break;
    case StartForm::kDigits12:
    case StartForm::kDigits14: {
      // "yyyyMMddhhmm" is rebuilt as "yyyy-MM-dd hh:mm", and the 14-digit form adds ":ss". A wrong
      // length or any non-digit gives nullopt, which ParseLine reports as a malformed line.
      if (!AllDigits(t, layout.startForm == StartForm::kDigits12 ? 12 : 14)) return std::nullopt;
      const std::string d = t.toByteArray().toStdString();
      built = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + " " + d.substr(8, 2) +
              ":" + d.substr(10, 2);
      if (layout.startForm == StartForm::kDigits14) built += ":" + d.substr(12, 2);
      break;
    }
    case StartForm::kNoYear:
      // The year comes from the date of the file the line is in.
      built = std::to_string(fileDate.year()) + "-" + t.toByteArray().toStdString();
      break;
    case StartForm::kNoSeconds:
      built = t.toByteArray().toStdString() + ":00";
      break;
  }
  // nullopt when the built text is not a date-time.
  return DateTime::Parse(built);
}

std::optional<Money> ChargeOf(QByteArrayView text) {
  return Money::Parse(Trimmed(text).toByteArray().toStdString());
}

ParsedLine Malformed(const QString& reason) {
  ParsedLine parsed;
  parsed.kind = ParsedLine::Kind::kMalformed;
  parsed.reason = reason;
  return parsed;
}

QDate ToQDate(const DateTime& t) {
  return QDate(t.Year(), t.Month(), t.Day());
}

// The folder's entries by their name in lower case: the stores were written on Windows, where
// names ignore the case of Latin letters.
QMap<QString, QString> FolderIndex(const QString& folder) {
  // Entries come sorted by name.
  QMap<QString, QString> index;
  for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
    const QString key = info.fileName().toLower();
    // When two names differ only in the case of their letters, the one already in lower case wins;
    // otherwise the first in name order is kept.
    if (!index.contains(key) || info.fileName() == key) index.insert(key, info.filePath());
  }
  return index;
}

void Lookup(const QMap<QString, QString>& index, const QString& name, QDate date,
            std::vector<std::pair<QString, QDate>>& files) {
  // The wanted name is lowered too, so the case of the name on disk does not matter.
  const auto it = index.constFind(name.toLower());
  if (it != index.constEnd()) files.emplace_back(*it, date);
}

std::vector<std::pair<QString, QDate>> FilesToRead(const FileLayout& layout, const PassContext& ctx,
                                                   const QString& folder) {
  const QMap<QString, QString> index = FolderIndex(folder);
  std::vector<std::pair<QString, QDate>> files;
  // Today is taken from the computer's clock or the server's, as the layout says.
  const QDate today = ToQDate(layout.localDate ? ctx.localNow : ctx.serverNow);
  // A read-from date later than today still starts at today, so today's file is read.
  QDate first = std::min(ToQDate(ctx.readFrom), today);
  switch (layout.rule) {
    case FileRule::kDays:
      // Kind 26 reads yesterday's file even when read-from is today.
      if (layout.alsoYesterday) first = std::min(first, today.addDays(-1));
      for (QDate d = first; d <= today; d = d.addDays(1))
        Lookup(index, d.toString(layout.name), d, files);
      break;
    case FileRule::kMonths:
      // Months run from the first day of read-from's month, and each file's date is that first
      // day.
      for (QDate m(first.year(), first.month(), 1); m <= today; m = m.addMonths(1))
        Lookup(index, m.toString(layout.name), m, files);
      break;
    case FileRule::kFixed:
      // Fixed and every-.txt files get today as their date.
      Lookup(index, layout.name, today, files);
      break;
    case FileRule::kEveryTxt:
      for (auto it = index.constBegin(); it != index.constEnd(); ++it)
        if (it.key().endsWith(".txt")) files.emplace_back(it.value(), today);
      break;
  }
  return files;
}

// Returns whether every line of the file was read.
bool ReadTextFile(const FileLayout& layout, PassContext& ctx, const FileSourceServices& services,
                  const QString& path, QDate fileDate) {
  QFile file(path);
  // The failure is logged once per path, and false keeps an every-.txt file from being renamed.
  if (!file.open(QIODevice::ReadOnly)) {
    ctx.LogOnce("unreadable\n" + path, QString("无法读取 %1: %2").arg(path, file.errorString()));
    return false;
  }
  const QByteArray bytes = file.readAll();
  QByteArrayView rest(bytes);
  bool complete = true;
  for (int lineNumber = 1; !rest.isEmpty(); ++lineNumber) {
    qsizetype end = rest.indexOf('\n');
    QByteArrayView line;
    if (end < 0) {
      // A last line without its end may still be being written: it waits for the next pass
      // unless the file has been left alone long enough.
      const QDateTime written = QFileInfo(path).lastModified();
      // The cut-off is the computer's now minus settleMs. With settleMs 30000 at 10:00:00 it is
      // 09:59:30: a file last written at 09:59:45 leaves its unended last line for the next pass
      // and counts as incomplete.
      const QDateTime settled = QDateTime(ToQDate(ctx.localNow), QTime(0, 0))
                                    .addMSecs(ctx.localNow.TimeOfDay().count() - services.settleMs);
      if (written > settled) {
        complete = false;
        break;
      }
      line = rest;
      rest = {};
    } else {
      line = rest.first(end);
      rest = rest.sliced(end + 1);
    }
    // Lines that end in CR LF lose their CR here.
    if (line.endsWith('\r')) line.chop(1);
    const ParsedLine parsed = ParseLine(layout, line, fileDate, ctx.readFrom);
    // The log key holds path, line number and the line's bytes in hex, so one line is reported
    // once until its content changes.
    if (parsed.kind == ParsedLine::Kind::kMalformed)
      // Not counted as a refused call: a line that gives no call (a header, a note) cannot be
      // told from a damaged one.
      ctx.LogOnce(QString("%1\n%2\n%3").arg(path).arg(lineNumber).arg(line.toByteArray().toHex()),
                  QString("%1 第%2行已跳过: %3").arg(path).arg(lineNumber).arg(parsed.reason));
    else if (parsed.kind == ParsedLine::Kind::kCall)
      ctx.Take(parsed.call, layout.posting, QString("%1 第%2行").arg(path).arg(lineNumber), false,
               layout.traced);
  }
  return complete;
}

// Without a bill-file reader the file is passed over without a word.
void ReadPbxFile(PassContext& ctx, const FileSourceServices& services, const QString& path) {
  if (!services.readPbxFile) return;
  const PbxFileCalls file = services.readPbxFile(std::filesystem::path(path.toStdString()));
  // A file with anything passed over yields no calls at all; its size in the key repeats the
  // message only after the file grows or shrinks.
  if (!file.passedOver.isEmpty()) {
    // Said again only when the file changes: the exchange may still be writing a record.
    ctx.LogOnce(QString("%1\n%2").arg(path).arg(QFileInfo(path).size()),
                QString("%1 未读取: %2").arg(path, file.passedOver));
    return;
  }
  for (std::size_t index = 0; index < file.calls.size(); ++index) {
    const PbxCall& record = file.calls[index];
    // A record whose answer time could not be read is refused under a key of path, index and both
    // numbers, and the records after it are still read.
    if (!record.answerTime) {
      ctx.Refused(QString("%1\n%2\n%3%4")
                      .arg(path)
                      .arg(index)
                      .arg(record.callingNumber, record.calledNumber),
                  QString("%1 第%2条话单已跳过: 应答时间无法识别 (%3 -> %4)")
                      .arg(path)
                      .arg(index + 1)
                      .arg(record.callingNumber, record.calledNumber));
      continue;
    }
    CallRecord call;
    call.extension = record.callingNumber;
    // The seconds of the answer time keep two equal calls of one minute apart.
    call.start = *record.answerTime;
    call.duration = QString::number(record.seconds);
    // storeNumber keeps the called number as the record gave it, while number may be replaced by
    // the one rating returns.
    call.number = call.storeNumber = record.calledNumber;
    const QString where = QString("%1 第%2条话单").arg(path).arg(index + 1);
    // A call that ctx.Real turns down is dropped before it is rated.
    if (!ctx.Real(call, where)) continue;
    std::optional<Money> charge;
    // Rating tries the called number first and then the fixed fallback number. A throw or an
    // unreadable charge moves on to the next try, and a call neither try can price is dropped
    // without being posted.
    for (const QString& number : {record.calledNumber, QStringLiteral("--------")}) {
      try {
        const RatedCharge rated =
            services.rateByCallType(number, record.seconds, record.classByte, record.callType);
        charge = Money::Parse(rated.charge.toStdString());
        call.number = rated.number;
      } catch (const std::exception& error) {
        ctx.host.Log(
            QString("%1 话单计费失败 (%2): %3").arg(path, number, QString::fromUtf8(error.what())));
      }
      if (charge) break;
    }
    if (!charge) continue;
    call.charge = *charge;
    // Bill-file calls are posted stay-only whatever the layout says.
    ctx.Take(call, PostingKind::kStayOnly, where);
  }
}

}  // namespace

// A linear search of the table; nullptr for a kind without a text-file layout.
const FileLayout* FileLayoutOf(int kind) {
  for (const FileLayout& layout : kLayouts)
    if (layout.kind == kind) return &layout;
  return nullptr;
}

// A line that gives no call but is no fault comes back as a default ParsedLine. The tests run in
// order: trim and drop empty lines, the three-blank test, the start, the time tests, the charge,
// then the second charge.
ParsedLine ParseLine(const FileLayout& layout, QByteArrayView line, QDate fileDate,
                     const DateTime& readFrom) {
  ParsedLine parsed;
  if (layout.trimLine) {
    line = Trimmed(line);
    if (line.isEmpty()) return parsed;
  }
  // Kind 23 takes only lines that hold three blanks in a row.
  if (layout.test == LineTest::kThreeBlanks && !line.contains(QByteArrayView("   "))) return parsed;
  bool minute = false;
  const std::optional<DateTime> start =
      StartOf(layout, Cut(layout, line, layout.start), fileDate, minute);
  if (!start) return Malformed("起始时间无法识别");
  // Kind 0 passes over starts at or before read-from, while kind 11 keeps a start equal to it.
  if (layout.test == LineTest::kAfterLastTime && !(*start > readFrom)) return parsed;
  if (layout.test == LineTest::kAtOrAfterLastTime && *start < readFrom) return parsed;
  std::optional<Money> charge = ChargeOf(Cut(layout, line, layout.charge));
  if (!charge) return Malformed("话费无法识别");
  if (layout.test == LineTest::kChargeNotZero) {
    if (charge->Fixed(2) == "0.00") return parsed;  // -0.004 is written 0.00 too
    const std::optional<Money> second = ChargeOf(Cut(layout, line, layout.charge2));
    if (!second) return Malformed("话费无法识别");
    // The second charge is added in money's own units: 1.20 and 0.30 post as 1.50.
    charge = Money::FromUnits(charge->units + second->units);
  }
  parsed.kind = ParsedLine::Kind::kCall;
  // The text fields are decoded from GBK after cutting, and the duration gets the layout's suffix:
  // kind 26's "35" becomes "35秒".
  parsed.call.extension = Gbk(Cut(layout, line, layout.extension));
  parsed.call.number = Gbk(Cut(layout, line, layout.number));
  parsed.call.duration =
      Gbk(Cut(layout, line, layout.duration)) + QString::fromUtf8(layout.durationSuffix);
  parsed.call.start = *start;
  parsed.call.minuteStart = minute;
  parsed.call.charge = *charge;
  return parsed;
}

void ReadFileSource(const FileLayout& layout, PassContext& ctx,
                    const FileSourceServices& services) {
  const QString folder = QString::fromStdString(ctx.settings.phonePath);
  // The check throws when the folder is missing or unreadable; when OpenStore returns false this
  // kind reads nothing in the pass.
  if (!ctx.OpenStore([&] {
        if (!QFileInfo(folder).isDir() || !QDir(folder).isReadable())
          throw std::runtime_error("store folder cannot be reached");
      }))
    return;
  // Only kind 8 takes its now from the computer's clock.
  const DateTime now = layout.localNow ? ctx.localNow : ctx.serverNow;
  ctx.nowText = QString::fromStdString(now.ToText());
  // The new last time is taken before any file is read. Kind 15 clears it, since its files are
  // renamed once read instead.
  if (layout.writesLastTime)
    ctx.newLastTime = now;
  else
    ctx.newLastTime.reset();
  for (const auto& [path, fileDate] : FilesToRead(layout, ctx, folder)) {
    // Bill-file layouts skip line parsing altogether.
    if (layout.pbx) {
      ReadPbxFile(ctx, services, path);
      continue;
    }
    const bool complete = ReadTextFile(layout, ctx, services, path, fileDate);
    // Only every-.txt files read to their end are renamed. The stem stops at the first dot, so
    // "a.b.txt" becomes "a.fxt". A failed rename leaves the .txt name, so the file is listed and
    // read again next pass.
    if (layout.rule == FileRule::kEveryTxt && complete) {
      const QFileInfo info(path);
      const QString stem = info.fileName().section('.', 0, 0);
      if (!QFile::rename(path, info.dir().filePath(stem + ".fxt")))
        ctx.host.Log(QString("无法改名 %1, 下次再读").arg(path));
    }
  }
}

}  // namespace vosk::phone
