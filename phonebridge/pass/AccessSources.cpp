#include "AccessSources.h"

#include <QDate>
#include <QString>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BridgeFrame.h"
#include "PassHost.h"
#include "store/FileNames.h"
#include "store/OleDate.h"
#include "store/Store.h"

namespace vosk::phone {

namespace {

using platform::DateTime;
using platform::store::CompareOp;
using platform::store::Filter;
using platform::store::Money;
using platform::store::Operand;
using platform::store::StoreError;
using platform::store::StoreErrorKind;
using platform::store::Value;
using platform::store::ValueType;

enum class FileRule {
  kFixed,         // the one file named
  kFirstPresent,  // the first of the files named that is there
  kEachOfYear,    // each file named in turn, after the year of the last collection
  kServerMonths,  // a file a month ("Mar2007"), from the month of the last collection
  kLocalMonths,   // a file a month ("20073"), from the month of the computer's yesterday
};

enum class PasswordRule {
  kNone,
  kIfSet,         // PhonePWS when it is not empty
  kIfSetTrimmed,  // PhonePWS when it is not blank
  kAlways,        // PhonePWS, also when empty
  kPalidrun,      // PhonePWS, "palidrun" when the setting is missing
};

enum class Bound {
  kFromDate,             // the column on or after the date of the last collection
  kFromDayBefore,        // the column on or after the day before it
  kDigitsFromDate,       // the column's text as a number, at least that date as yyyymmdd
  kAfterLocalYesterday,  // the column (a number of days) above the computer's yesterday
};

enum class StartForm {
  kOne,          // one column that is a date-time
  kDateAndTime,  // the date of one column and the time of day of another
  kDigits,       // "yyyymmdd" and "hhnnss" texts
};

enum class NumberForm { kAsItStands, kTrimmed, kBeforeHash };

enum class DurationForm {
  kAsItStands,
  kSeconds,    // a number of seconds, "秒" appended
  kUnits,      // "1时2分3秒" written "1:2:3"
  kTimeOfDay,  // a time of day that stands for the length, written "hh:nn:ss"
};

enum class ChargeForm {
  kMoney,
  kHundredths,        // the store keeps hundredths
  kHundredthsOfStay,  // hundredths for a call of a stay, the amount itself otherwise
};

enum class Rating { kNone, kAlways, kStayWhenSet };

struct AccessFile {
  const char* name = nullptr;
  const char* table = nullptr;
};

struct AccessKind {
  int kind;
  FileRule rule;
  AccessFile files[3];  // the file, the candidates in order, or the files read in turn
  PasswordRule password;
  const char* dateColumn;
  Bound bound;
  Filter (*extra)(const PassContext&);  // further conditions; nullptr for none
  const char* extension;
  StartForm startForm;
  const char* start;
  const char* startTime;  // kDateAndTime and kDigits: the column of the time
  const char* number;
  NumberForm numberForm;
  const char* duration;
  DurationForm durationForm;
  const char* charge;  // nullptr where every call is rated
  ChargeForm chargeForm;
  Rating rating;
  PostingKind posting;
  bool zeroSkipped;
};

Filter NoCallsOfTypeCodes(const PassContext& ctx) {
  if (ctx.phoneISsihua != "1") return {};
  return Filter::NotIn("typecode", {Value::Long(3), Value::Long(4), Value::Long(7)});
}
Filter NotCalledDefault(const PassContext&) {
  return Filter::Compare("F_Memo", CompareOp::NotEqual, Value::Text("被叫默认"));
}
Filter Outgoing(const PassContext&) {
  return Filter::Compare("type", CompareOp::Equal, Value::Text("O"));
}

constexpr PostingKind kThreeWay = PostingKind::kThreeWay;
constexpr PostingKind kAfterArrival = PostingKind::kAfterArrival;

// clang-format off
const AccessKind kKinds[] = {
  {1, FileRule::kFixed, {{"bill.mdb", "bill"}}, PasswordRule::kNone,
   "startdate", Bound::kFromDayBefore, NoCallsOfTypeCodes,
   "phone", StartForm::kDateAndTime, "startdate", "starttime", "Dialnumber", NumberForm::kAsItStands,
   "Duration", DurationForm::kAsItStands, "charge", ChargeForm::kMoney, Rating::kStayWhenSet,
   kThreeWay, true},
  {2, FileRule::kFixed, {{"Today.mdb", "bill"}}, PasswordRule::kIfSet,
   "CallingDate", Bound::kFromDate, nullptr,
   "PhoneNum", StartForm::kDateAndTime, "CallingDate", "CallingTime", "DialedNum",
   NumberForm::kAsItStands, "HoldOnTime", DurationForm::kAsItStands, "TotalPrice",
   ChargeForm::kMoney, Rating::kNone, kThreeWay, false},
  {4, FileRule::kFirstPresent, {{"log.mdb", "wesun"}, {"Bill.mdb", "wesun"}}, PasswordRule::kNone,
   "s_date", Bound::kFromDate, nullptr,
   "ds", StartForm::kDateAndTime, "s_date", "s_time", "code", NumberForm::kAsItStands,
   "u_time", DurationForm::kAsItStands, "c_charge", ChargeForm::kMoney, Rating::kNone,
   kThreeWay, false},
  {5, FileRule::kServerMonths, {{".mdb", "Users"}}, PasswordRule::kNone,
   "OrigDate", Bound::kDigitsFromDate, nullptr,
   "CallingExt", StartForm::kDigits, "OrigDate", "OrigTime", "CalledParty",
   NumberForm::kAsItStands, "Duration", DurationForm::kUnits, "Cost", ChargeForm::kMoney,
   Rating::kNone, kAfterArrival, false},
  {10, FileRule::kFixed, {{"Ticket.mdb", "TicketForm"}}, PasswordRule::kIfSetTrimmed,
   "话终时间", Bound::kFromDate, nullptr,
   "分机", StartForm::kOne, "话终时间", nullptr, "被叫号码", NumberForm::kTrimmed,
   "时长", DurationForm::kAsItStands, "话费", ChargeForm::kMoney, Rating::kNone, kThreeWay, false},
  {12, FileRule::kFixed, {{"bill.mdb", "bill"}}, PasswordRule::kNone,
   "StartTime", Bound::kFromDate, nullptr,
   "PN", StartForm::kOne, "StartTime", nullptr, "CalledNum", NumberForm::kAsItStands,
   "Duration", DurationForm::kAsItStands, "TCost", ChargeForm::kMoney, Rating::kNone,
   kThreeWay, false},
  {13, FileRule::kFixed, {{"hwt.mdb", "ZJHD"}}, PasswordRule::kNone,
   "SDATE", Bound::kFromDayBefore, nullptr,
   "ZJH", StartForm::kDateAndTime, "SDATE", "STIME", "BJH", NumberForm::kAsItStands,
   "SEC", DurationForm::kSeconds, "HF", ChargeForm::kMoney, Rating::kNone, kThreeWay, false},
  {16, FileRule::kFixed, {{"PhoneCur.mdb", "Tab_Phone"}}, PasswordRule::kNone,
   "F_Date", Bound::kFromDate, NotCalledDefault,
   "F_CallAddr", StartForm::kOne, "F_Date", nullptr, "F_Resp", NumberForm::kAsItStands,
   "F_Long", DurationForm::kSeconds, "F_Moneny", ChargeForm::kMoney, Rating::kNone,
   kThreeWay, false},
  {17, FileRule::kFixed, {{"Tele9000.mdb", "telephonebill"}}, PasswordRule::kNone,
   "datestring", Bound::kFromDate, nullptr,
   "extension", StartForm::kDateAndTime, "datestring", "timestring", "dialednumber",
   NumberForm::kAsItStands, "durationtotalseconds", DurationForm::kTimeOfDay, "totalcharge",
   ChargeForm::kMoney, Rating::kNone, kThreeWay, false},
  {19, FileRule::kFixed, {{"HuaDan.mdb", "JianKong"}}, PasswordRule::kNone,
   "PhoneDate", Bound::kFromDate, nullptr,
   "Calling", StartForm::kDateAndTime, "PhoneDate", "BeginTime", "Called",
   NumberForm::kAsItStands, "CostTime", DurationForm::kAsItStands, "Pay", ChargeForm::kMoney,
   Rating::kNone, kThreeWay, false},
  {21, FileRule::kFixed, {{"xyzfxjf.MDB", "hd"}}, PasswordRule::kAlways,
   "CALLDATE", Bound::kFromDate, nullptr,
   "OWNER", StartForm::kOne, "CALLDATE", nullptr, "TELCODE", NumberForm::kAsItStands,
   "TIMELEN", DurationForm::kAsItStands, "BASEFEE", ChargeForm::kMoney, Rating::kNone,
   kThreeWay, false},
  {22, FileRule::kFixed, {{"telrecord.mdb", "telrecord"}}, PasswordRule::kPalidrun,
   "datetime", Bound::kFromDate, Outgoing,
   "extnum", StartForm::kOne, "datetime", nullptr, "dial", NumberForm::kBeforeHash,
   "duration", DurationForm::kAsItStands, nullptr, ChargeForm::kMoney, Rating::kAlways,
   kAfterArrival, false},
  {24, FileRule::kFixed, {{"Record.mdb", "临时话单表"}}, PasswordRule::kAlways,
   "起始时间", Bound::kFromDate, nullptr,
   "端口ID", StartForm::kOne, "起始时间", nullptr, "被叫号码", NumberForm::kAsItStands,
   "通话时间", DurationForm::kTimeOfDay, "话费", ChargeForm::kMoney, Rating::kNone,
   kAfterArrival, false},
  {25, FileRule::kEachOfYear,
   {{"_SH.mdb", "CityCheck"}, {"_GN.mdb", "CountryCheck"}, {"_GJ.mdb", "AbroadCheck"}},
   PasswordRule::kNone, "PhoneDate", Bound::kFromDate, nullptr,
   "CallingNum", StartForm::kDateAndTime, "PhoneDate", "BeginTime", "CalledNum",
   NumberForm::kAsItStands, "CostTime", DurationForm::kAsItStands, "Total",
   ChargeForm::kHundredthsOfStay, Rating::kNone, kThreeWay, false},
  {27, FileRule::kFixed, {{"MTMS_RCD.MDB", "话单"}}, PasswordRule::kNone,
   "拨号日期", Bound::kFromDate, nullptr,
   "部门", StartForm::kOne, "拨号日期", nullptr, "拨号号码", NumberForm::kAsItStands,
   "通话时长", DurationForm::kAsItStands, "价格", ChargeForm::kMoney, Rating::kStayWhenSet,
   kThreeWay, true},
  {29, FileRule::kLocalMonths, {{".mdb", "bill"}}, PasswordRule::kNone,
   "starttime", Bound::kAfterLocalYesterday, nullptr,
   "symbolic", StartForm::kOne, "starttime", nullptr, "passivity", NumberForm::kAsItStands,
   "timelen", DurationForm::kAsItStands, "addupfee", ChargeForm::kHundredths, Rating::kNone,
   kThreeWay, true},
};
// clang-format on

// The stores keep blanks around values; Windows' trimming drops every character up to blank.
QString Trimmed(QString text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= ' ') ++begin;
  while (end > begin && text[end - 1].unicode() <= ' ') --end;
  return text.sliced(begin, end - begin);
}

QString TextOf(const Value& value) {
  return QString::fromStdString(value.ToText());
}

// A value read as a date-time: a date-time, a number of days since 1899-12-30, or a text.
std::optional<DateTime> DateTimeOf(const Value& value) {
  switch (value.Type()) {
    case ValueType::DateTime:
      return value.AsDateTime();
    case ValueType::Long:
    case ValueType::Double:
    case ValueType::Money:
      return platform::store::DateTimeFromOleDays(value.AsDouble());
    case ValueType::Text:
      return DateTime::Parse(Trimmed(TextOf(value)).toStdString());
    default:
      return std::nullopt;
  }
}

// A value read as a time of day: a time alone ("10:00:00") or the time of a date-time.
std::optional<std::chrono::milliseconds> TimeOfDayOf(const Value& value) {
  if (value.Type() == ValueType::Text) {
    if (auto time = DateTime::Parse("1899-12-30 " + Trimmed(TextOf(value)).toStdString()))
      return time->TimeOfDay();
  }
  if (auto time = DateTimeOf(value)) return time->TimeOfDay();
  return std::nullopt;
}

std::optional<Money> MoneyOf(const Value& value) {
  switch (value.Type()) {
    case ValueType::Money:
    case ValueType::Long:
      return value.AsMoney();
    case ValueType::Double:
      return Money::FromDouble(value.AsDouble());
    case ValueType::Text:
      return Money::Parse(Trimmed(TextOf(value)).toStdString());
    default:
      return std::nullopt;
  }
}

// A hundredth of the amount, rounded once to the cent that is posted.
Money Hundredth(Money amount) {
  const std::int64_t units = amount.units;
  const std::int64_t cents = (units >= 0 ? units + 5000 : units - 5000) / 10000;
  return Money::FromUnits(cents * 100);
}

// "hh:nn:ss" as seconds (characters 1-2, 4-5 and 7-8); nullopt for anything else.
std::optional<int> HmsSeconds(const QString& duration) {
  if (duration.size() < 8) return std::nullopt;
  int seconds = 0;
  for (int at : {0, 3, 6}) {
    const QChar high = duration[at];
    const QChar low = duration[at + 1];
    if (!high.isDigit() || !low.isDigit() || high.unicode() > '9' || low.unicode() > '9')
      return std::nullopt;
    seconds = seconds * 60 + (high.unicode() - '0') * 10 + (low.unicode() - '0');
  }
  return seconds;
}

DateTime WholeSeconds(const DateTime& t) {
  return DateTime::FromDays(t.Days(), std::chrono::floor<std::chrono::seconds>(t.TimeOfDay()));
}

QDate ToQDate(const DateTime& t) {
  return QDate(t.Year(), t.Month(), t.Day());
}

std::optional<std::string> PasswordOf(PasswordRule rule, const PassContext& ctx) {
  switch (rule) {
    case PasswordRule::kNone:
      return std::nullopt;
    case PasswordRule::kIfSet:
      if (ctx.phonePWS.isEmpty()) return std::nullopt;
      return ctx.phonePWS.toStdString();
    case PasswordRule::kIfSetTrimmed:
      if (ctx.phonePWS.trimmed().isEmpty()) return std::nullopt;
      return ctx.phonePWS.toStdString();
    case PasswordRule::kAlways:
      return ctx.phonePWS.toStdString();
    case PasswordRule::kPalidrun:
      return vosk::ReadSysInfo(ctx.db, QStringLiteral("PhonePWS"), QStringLiteral("palidrun"))
          .toStdString();
  }
  return std::nullopt;
}

Filter FilterOf(const AccessKind& k, const PassContext& ctx) {
  const DateTime date = ctx.readFrom.Date();
  Filter filter;
  switch (k.bound) {
    case Bound::kFromDate:
      filter = Filter::Compare(k.dateColumn, CompareOp::GreaterOrEqual, Value::Date(date));
      break;
    case Bound::kFromDayBefore:
      filter =
          Filter::Compare(k.dateColumn, CompareOp::GreaterOrEqual, Value::Date(date.AddDays(-1)));
      break;
    case Bound::kDigitsFromDate:
      filter = Filter::Compare(Operand::Number(k.dateColumn), CompareOp::GreaterOrEqual,
                               Value::Long(date.Year() * 10000 + date.Month() * 100 + date.Day()));
      break;
    case Bound::kAfterLocalYesterday:
      filter = Filter::Compare(
          k.dateColumn, CompareOp::Greater,
          Value::Double(platform::store::OleDaysFromDateTime(ctx.localNow.Date().AddDays(-1))));
      break;
  }
  if (k.extra) filter = filter && k.extra(ctx);
  return filter;
}

// One file of a kind to read. An optional file that is not there is passed over; any other
// file that cannot be opened ends the pass as a store that cannot be reached.
struct FileToRead {
  std::filesystem::path path;
  const char* table;
  bool optional;
};

std::vector<FileToRead> FilesOf(const AccessKind& k, const PassContext& ctx) {
  const std::filesystem::path folder(ctx.settings.phonePath);
  std::vector<FileToRead> files;
  switch (k.rule) {
    case FileRule::kFixed:
      files.push_back({folder / k.files[0].name, k.files[0].table, false});
      break;
    case FileRule::kFirstPresent:
      for (const AccessFile& file : k.files) {
        if (file.name && platform::store::FindFileIgnoringCase(folder, file.name)) {
          files.push_back({folder / file.name, file.table, false});
          break;
        }
      }
      // Neither is there: opening the first fails, and the store is not reachable.
      if (files.empty()) files.push_back({folder / k.files[0].name, k.files[0].table, false});
      break;
    case FileRule::kEachOfYear:
      // The files of the year of the last collection, and those of the year before while the
      // span read back reaches into it (passed over when they are not there).
      for (int year = std::min(ctx.readFrom.Year(), ctx.lastTime.Year());
           year <= ctx.lastTime.Year(); ++year)
        for (const AccessFile& file : k.files)
          if (file.name)
            files.push_back({folder / (std::to_string(year) + file.name), file.table,
                             year != ctx.lastTime.Year()});
      break;
    case FileRule::kServerMonths:
    case FileRule::kLocalMonths: {
      // The month's file of today, and the files of the months since the first day the filter
      // reads: on the first of a month the calls of the last day are still in last month's file.
      static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      const bool server = k.rule == FileRule::kServerMonths;
      const QDate today = ToQDate(server ? ctx.serverNow : ctx.localNow);
      const QDate first = std::min(server ? ToQDate(ctx.readFrom) : today.addDays(-1), today);
      const QDate last(today.year(), today.month(), 1);
      for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1)) {
        const std::string stem = server ? kMonths[m.month() - 1] + std::to_string(m.year())
                                        : std::to_string(m.year()) + std::to_string(m.month());
        files.push_back({folder / (stem + k.files[0].name), k.files[0].table, m != last});
      }
      break;
    }
  }
  return files;
}

// What one record of a kind gives; nullopt with the reason when a value cannot be read.
struct Reader {
  const AccessKind& k;
  PassContext& ctx;
  const FileSourceServices& services;
  std::optional<QString>& zdyfy;  // PhoneZDYFY, read once a pass when a call needs it

  std::vector<std::string> Columns() const {
    std::vector<std::string> columns;
    for (const char* name : {k.extension, k.start, k.startTime, k.number, k.duration, k.charge})
      if (name) columns.emplace_back(name);
    return columns;
  }

  std::optional<DateTime> Start(const platform::store::Row& row) const {
    switch (k.startForm) {
      case StartForm::kOne:
        return DateTimeOf(row[k.start]);
      case StartForm::kDateAndTime: {
        const std::optional<DateTime> date = DateTimeOf(row[k.start]);
        const auto time = TimeOfDayOf(row[k.startTime]);
        if (!date || !time) return std::nullopt;
        return DateTime::FromDays(date->Days(), *time);
      }
      case StartForm::kDigits: {
        const QString d = Trimmed(TextOf(row[k.start]));
        const QString t = Trimmed(TextOf(row[k.startTime]));
        return DateTime::Parse(
            QString("%1-%2-%3 %4:%5:%6")
                .arg(d.mid(0, 4), d.mid(4, 2), d.mid(6, 2), t.mid(0, 2), t.mid(2, 2), t.mid(4, 2))
                .toStdString());
      }
    }
    return std::nullopt;
  }

  QString Number(const platform::store::Row& row) const {
    const QString number = TextOf(row[k.number]);
    switch (k.numberForm) {
      case NumberForm::kAsItStands:
        break;
      case NumberForm::kTrimmed:
        return Trimmed(number);
      case NumberForm::kBeforeHash:
        return number.section('#', 0, 0);
    }
    return number;
  }

  std::optional<QString> Duration(const platform::store::Row& row) const {
    const Value& value = row[k.duration];
    switch (k.durationForm) {
      case DurationForm::kAsItStands:
        break;
      case DurationForm::kSeconds:
        return TextOf(value) + "秒";
      case DurationForm::kUnits:
        return ReplaceAll(ReplaceAll(ReplaceAll(TextOf(value), "秒", ""), "分", ":"), "时", ":");
      case DurationForm::kTimeOfDay: {
        const auto time = TimeOfDayOf(value);
        if (!time) return std::nullopt;
        return QString::fromStdString(DateTime::FromDays({}, *time).TimeText());
      }
    }
    return TextOf(value);
  }

  bool Rated(const CallRecord& call) {
    switch (k.rating) {
      case Rating::kNone:
        return false;
      case Rating::kAlways:
        return true;
      case Rating::kStayWhenSet:
        if (!ctx.poster.AfterArrival(call)) return false;
        if (!zdyfy) zdyfy = vosk::ReadSysInfo(ctx.db, QStringLiteral("PhoneZDYFY"), "0");
        return *zdyfy == "1";
    }
    return false;
  }

  // The call of a record, or the reason why it cannot be read. A call that cannot be rated
  // because of the rate tables ends the pass (the tables are the hotel's to fix).
  std::optional<CallRecord> Call(const platform::store::Row& row, QString& reason) {
    CallRecord call;
    call.extension = TextOf(row[k.extension]);
    const std::optional<DateTime> start = Start(row);
    if (!start) {
      reason = "起始时间无法识别";
      return std::nullopt;
    }
    call.start = WholeSeconds(*start);
    call.number = Number(row);
    const std::optional<QString> duration = Duration(row);
    if (!duration) {
      reason = "通话时长无法识别";
      return std::nullopt;
    }
    call.duration = *duration;
    if (Rated(call)) {
      const std::optional<int> seconds = HmsSeconds(call.duration);
      if (!seconds) {
        reason = "通话时长不是 hh:nn:ss, 无法计费";
        return std::nullopt;
      }
      if (!services.rateByNumber) throw std::runtime_error("call rating is not available");
      const RatedCharge rated = services.rateByNumber(call.number, *seconds);
      const std::optional<Money> charge = Money::Parse(rated.charge.toStdString());
      if (!charge) throw std::runtime_error("rated charge " + rated.charge.toStdString());
      call.charge = *charge;
      return call;
    }
    const std::optional<Money> charge = MoneyOf(row[k.charge]);
    if (!charge) {
      reason = "话费无法识别";
      return std::nullopt;
    }
    call.charge = *charge;
    // A charge below zero is refused as the store holds it: divided first, a small one would
    // round to no fen and be posted.
    if (call.charge.units >= 0 &&
        (k.chargeForm == ChargeForm::kHundredths ||
         (k.chargeForm == ChargeForm::kHundredthsOfStay && ctx.poster.AfterArrival(call))))
      call.charge = Hundredth(call.charge);
    return call;
  }
};

// Runs one step on the store. A store that cannot be read, whatever the reason (missing, locked
// by its password, still being written, damaged, a table or column missing), takes the pass's
// store-failure path; the next pass tries again.
bool Reach(PassContext& ctx, const std::function<void()>& step) {
  try {
    step();
  } catch (const StoreError& error) {
    ctx.StoreUnreadable(QString("无法访问: %1").arg(QString::fromUtf8(error.what())));
    return false;
  }
  ctx.host.SetStoreAlarm(false);
  return true;
}

// What names a skipped record: its file and table and every value it holds.
QString RecordKey(const QString& where, const platform::store::Row& row) {
  QStringList key{where};
  for (std::size_t i = 0; i < row.Size(); ++i) key << TextOf(row[i]);
  return key.join('\n');
}

// Returns false when the pass ends at this file.
bool ReadFile(Reader& reader, const FileToRead& file, const std::optional<std::string>& password) {
  PassContext& ctx = reader.ctx;
  if (file.optional && !platform::store::FindFileIgnoringCase(file.path.parent_path(),
                                                              file.path.filename().string()))
    return true;
  std::unique_ptr<platform::store::Store> store;
  if (!Reach(ctx, [&] { store = platform::store::OpenAccessStore(file.path, password); }))
    return false;
  platform::store::ScanRequest request{
      .table = file.table, .columns = reader.Columns(), .filter = FilterOf(reader.k, ctx)};
  const QString where =
      QString::fromStdString(file.path.filename().string()) + " " + QString::fromUtf8(file.table);
  return Reach(ctx, [&] {
    store->Scan(request, [&](const platform::store::Row& row) {
      QString reason;
      if (const std::optional<CallRecord> call = reader.Call(row, reason))
        ctx.Take(*call, reader.k.posting, where, reader.k.zeroSkipped);
      else
        ctx.Refused(RecordKey(where, row),
                    QString("%1: 分机 %2 的记录已跳过: %3")
                        .arg(where, TextOf(row[reader.k.extension]), reason));
      return true;
    });
  });
}

void ReadAccessSource(const AccessKind& k, PassContext& ctx, const FileSourceServices& services) {
  ctx.newLastTime = ctx.serverNow;
  const std::optional<std::string> password = PasswordOf(k.password, ctx);
  std::optional<QString> zdyfy;
  Reader reader{k, ctx, services, zdyfy};
  for (const FileToRead& file : FilesOf(k, ctx))
    if (!ReadFile(reader, file, password)) return;
}

}  // namespace

void RegisterAccessSources(CollectionPass& pass) {
  for (const AccessKind& k : kKinds)
    pass.SetSource(k.kind, [&k, services = pass.Services()](PassContext& ctx) {
      ReadAccessSource(k, ctx, services);
    });
}

}  // namespace vosk::phone
