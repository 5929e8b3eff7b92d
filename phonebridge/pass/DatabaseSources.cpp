// The sources of calls that read a database: a dBase or Paradox table in the store folder, or
// the call-accounting program's own database on its server. One table of kinds and one routine:
// read the records (a store that cannot be reached takes the store-failure path before anything
// is posted), map each record to a call, post it, and keep the kind's bookkeeping.
#include "DatabaseSources.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "BridgeFrame.h"
#include "PassHost.h"
#include "store/OleDate.h"
#include "store/Store.h"

namespace vosk::phone {

namespace {

using platform::DateTime;
using platform::store::CompareOp;
using platform::store::Filter;
using platform::store::Money;
using platform::store::Row;
using platform::store::StoreError;
using platform::store::StoreErrorKind;
using platform::store::Value;
using platform::store::ValueType;
using Values = std::vector<Value>;

constexpr int kCommandTimeoutMs = 60'000;

[[noreturn]] void Unreadable(const Value& value, const std::string& what) {
  throw StoreError(StoreErrorKind::BadValue, "'" + value.ToText() + "' is not " + what);
}

QString TextOf(const Value& value) {
  return QString::fromStdString(value.ToText());
}

std::string Trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

// An amount column, or a number or text holding one; null reads as 0, as the data-access
// layer's AsCurrency did.
Money MoneyOf(const Value& value) {
  std::optional<Money> money;
  switch (value.Type()) {
    case ValueType::Null:
      return {};
    case ValueType::Money:
    case ValueType::Long:
      return value.AsMoney();
    case ValueType::Double:
      money = Money::FromDouble(value.AsDouble());
      break;
    case ValueType::Text:
      money = Money::Parse(Trimmed(value.AsText()));
      break;
    default:
      break;
  }
  if (!money) Unreadable(value, "an amount");
  return *money;
}

// A date-time column, a number of days since 1899-12-30, or a text holding a date-time or a
// time of day; null reads as day 0, as AsDateTime did.
DateTime DateTimeOf(const Value& value) {
  std::optional<DateTime> time;
  switch (value.Type()) {
    case ValueType::Null:
      return DateTime(1899, 12, 30);
    case ValueType::DateTime:
      return value.AsDateTime();
    case ValueType::Long:
    case ValueType::Double:
      time = platform::store::DateTimeFromOleDays(value.AsDouble());
      break;
    case ValueType::Text: {
      const std::string text = Trimmed(value.AsText());
      time = DateTime::Parse(text);
      if (!time) time = DateTime::Parse("1899-12-30 " + text);
      break;
    }
    default:
      break;
  }
  if (!time) Unreadable(value, "a date-time");
  return *time;
}

// A start taken as text in the "yyyy-mm-dd hh:nn:ss" form, so without its milliseconds.
DateTime WholeSeconds(const DateTime& time) {
  return time.AddMilliseconds(-time.Millisecond());
}

// Kind 14 keeps dates as "yyyy.mm.dd" and times as "hh:nn:ss" in text columns.
DateTime DotDateAndTime(const Value& date, const Value& time) {
  const std::string d = date.ToText();
  const std::string t = time.ToText();
  std::optional<DateTime> stamp;
  if (d.size() >= 10 && t.size() >= 8)
    stamp = DateTime::Parse(d.substr(0, 4) + "-" + d.substr(5, 2) + "-" + d.substr(8, 2) + " " +
                            t.substr(0, 2) + ":" + t.substr(3, 2) + ":" + t.substr(6, 2));
  if (!stamp) Unreadable(Value::Text(d + " " + t), "a date and time");
  return *stamp;
}

// A record number: a whole number from 1.
bool RecordNumber(const QString& text) {
  bool whole = false;
  return text.toLongLong(&whole) >= 1 && whole && !text.startsWith('+');
}

// "3'25" is three minutes and 25 seconds.
QString MinutesAndSeconds(const QString& duration) {
  const qsizetype mark = duration.indexOf('\'');
  if (mark < 0) return duration;
  return duration.left(mark) + "分" + duration.mid(mark + 1) + "秒";
}

Filter ClientdbFilter(const PassContext& ctx) {
  const std::string date =
      QString::fromStdString(ctx.readFrom.DateText()).replace('-', '.').toStdString();
  const std::string time = ctx.readFrom.TimeText() + ".0";
  return Filter::Compare("FEE6", CompareOp::Greater, Value::Long(0)) &&
         (Filter::Compare("START_DATE", CompareOp::Greater, Value::Text(date)) ||
          (Filter::Compare("START_DATE", CompareOp::Equal, Value::Text(date)) &&
           Filter::Compare("START_TIME", CompareOp::Greater, Value::Text(time))));
}

CallRecord ClientdbCall(const Row& row) {
  CallRecord call;
  call.extension = TextOf(row["OPNO"]);
  call.number = TextOf(row["TPNO"]);
  call.start = DotDateAndTime(row["START_DATE"], row["START_TIME"]);
  const DateTime end = DotDateAndTime(row["END_DATE"], row["END_TIME"]);
  const std::int64_t ms = (end.Days() - call.start.Days()).count() * 86'400'000LL +
                          (end.TimeOfDay() - call.start.TimeOfDay()).count();
  // Seconds to four decimals without trailing zeros: ten-thousandths, as money keeps them.
  call.duration = QString::fromStdString(Money::FromUnits(ms * 10).ToText()) + "秒";
  call.charge = MoneyOf(row["FEE6"]);
  return call;
}

Filter ChargedBillFilter(const PassContext&) {
  return Filter::Compare("Fee", CompareOp::Greater, Value::Long(0));
}

CallRecord BillCall(const Row& row) {
  CallRecord call;
  call.extension = TextOf(row["Caller"]);
  call.start = WholeSeconds(DateTimeOf(row["StartTime"]));
  call.number = TextOf(row["Recver"]);
  call.duration = TextOf(row["TimeLength"]);
  call.charge = MoneyOf(row["total"]);
  return call;
}

Filter CallFromDayFilter(const PassContext& ctx) {
  return Filter::Compare("startdate", CompareOp::GreaterOrEqual, Value::Date(ctx.readFrom.Date()));
}

CallRecord CallTableCall(const Row& row) {
  CallRecord call;
  call.extension = TextOf(row["Caller"]);
  const DateTime day = DateTimeOf(row["StartDate"]);
  const DateTime time = WholeSeconds(DateTimeOf(row["StartTime"]));
  call.start = DateTime::FromDays(day.Days(), time.TimeOfDay());
  call.number = TextOf(row["Callee"]);
  call.duration = QString::fromStdString(DateTimeOf(row["TimeL"]).TimeText());
  call.charge = MoneyOf(row["Charge"]);
  return call;
}

CallRecord IbrecordCall(const Row& row) {
  CallRecord call;
  call.extension = TextOf(row["cgid"]);
  call.start = WholeSeconds(DateTimeOf(row["sdatetime"]));
  call.number = TextOf(row["Cdid"]);
  call.duration = MinutesAndSeconds(TextOf(row["CallDuration"]));
  call.charge = MoneyOf(row["CallCost"]);
  return call;
}

enum class StoreFormat { kDbase, kParadox, kOutside };

struct DatabaseKind {
  int kind;
  StoreFormat format;
  const char* table;  // the table of a folder store, or the query of the outside database
  std::vector<std::string> columns;
  Filter (*filter)(const PassContext&);  // the records of a folder store that are read
  CallRecord (*map)(const Row&);
  PostingKind posting;
  bool writesLastTime;
  // Only the records with the highest `ID`, this many, highest first (0: all of them in the
  // store's order), and the sysinfo key that keeps the ID of the last one read.
  std::size_t newest;
  const char* newestKey;
};

// The outside call-accounting database and its charged calls after the last collection.
const char* const kOutsideDatabase = "ibremote";
const char* const kIbrecordQuery =
    "select cgid, Cdid, CallDuration, round(cast(CallCost as numeric), 4) as CallCost, "
    "cast(startdatetime as timestamp) as sdatetime from Ibrecord "
    "where cast(CallCost as numeric) > 0 and cast(startdatetime as timestamp) > $1";

// clang-format off
const DatabaseKind kKinds[] = {
  {.kind = 14, .format = StoreFormat::kDbase, .table = "Clientdb",
   .columns = {"OPNO", "TPNO", "FEE6", "START_DATE", "START_TIME", "END_DATE", "END_TIME"},
   .filter = ClientdbFilter, .map = ClientdbCall, .posting = PostingKind::kThreeWay,
   .writesLastTime = true, .newest = 0, .newestKey = nullptr},
  {.kind = 20, .format = StoreFormat::kParadox, .table = "bill",
   .columns = {"Caller", "StartTime", "Recver", "TimeLength", "total", "ID"},
   .filter = ChargedBillFilter, .map = BillCall, .posting = PostingKind::kThreeWay,
   .writesLastTime = false, .newest = 100, .newestKey = "PhoneLastZIDS"},
  {.kind = 28, .format = StoreFormat::kParadox, .table = "call",
   .columns = {"Caller", "StartDate", "StartTime", "Callee", "TimeL", "Charge"},
   .filter = CallFromDayFilter, .map = CallTableCall, .posting = PostingKind::kThreeWay,
   .writesLastTime = true, .newest = 0, .newestKey = nullptr},
  {.kind = 7, .format = StoreFormat::kOutside, .table = kIbrecordQuery,
   .columns = {"cgid", "Cdid", "CallDuration", "CallCost", "sdatetime"},
   .filter = nullptr, .map = IbrecordCall, .posting = PostingKind::kAfterArrival,
   .writesLastTime = true, .newest = 0, .newestKey = nullptr},
};
// clang-format on

// Keeps the records in the store's order, or only the kind's newest ones.
class Records {
 public:
  explicit Records(const DatabaseKind& kind)
      : newest_(kind.newest), id_(static_cast<std::size_t>(kind.columns.size() - 1)) {}

  void Take(Values values) {
    if (!newest_) {
      kept_.push_back(std::move(values));
      return;
    }
    kept_.push_back(std::move(values));
    std::push_heap(kept_.begin(), kept_.end(), HigherId(id_));
    if (kept_.size() > newest_) {
      std::pop_heap(kept_.begin(), kept_.end(), HigherId(id_));
      kept_.pop_back();
    }
  }
  // The records to post, in their order.
  std::vector<Values>& Sorted() {
    if (newest_) std::sort_heap(kept_.begin(), kept_.end(), HigherId(id_));
    return kept_;
  }

 private:
  // Highest ID first, a record without one after all others.
  struct HigherId {
    explicit HigherId(std::size_t id) : id(id) {}
    bool operator()(const Values& a, const Values& b) const {
      if (a[id].IsNull() || b[id].IsNull()) return !a[id].IsNull() && b[id].IsNull();
      return platform::store::CompareValues(a[id], b[id]) > 0;
    }
    std::size_t id;
  };

  std::size_t newest_;
  std::size_t id_;  // the ID is the last column read
  std::vector<Values> kept_;
};

std::string OperatingSystemUser() {
  if (const passwd* entry = getpwuid(geteuid())) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

std::unique_ptr<platform::Database> ConnectOutside(const platform::Database::ConnParams& params) {
  auto db = std::make_unique<platform::Database>(params);
  db->Open();
  return db;
}

// The three logins, in turn: the operating system's own authentication of this user, the
// configured login without a password, the same login with its password. nullptr when the
// server refuses all three; `why` then says what it answered.
std::unique_ptr<platform::Database> OpenOutside(PassContext& ctx, const OutsideConnector& connect,
                                                QString& why) {
  const std::string host = ReadSysInfo(ctx.db, "PhoneALCIP", "127.0.0.1").trimmed().toStdString();
  const std::string user = ReadSysInfo(ctx.db, "PhoneALCUser", "sa").trimmed().toStdString();
  const std::string password = ReadSysInfo(ctx.db, "PhoneALCPWS", "").toStdString();
  using Params = platform::Database::ConnParams;
  // Each try waits at most as long as the data-access layer's connection did, so that a
  // server that is away does not hold the window for long.
  const Params base = {{"host", host}, {"dbname", kOutsideDatabase}, {"connect_timeout", "15"}};
  Params tries[] = {base, base, base};
  tries[0].emplace_back("user", OperatingSystemUser());
  tries[1].emplace_back("user", user);
  tries[2].emplace_back("user", user);
  tries[2].emplace_back("password", password);
  QStringList answers;
  for (const Params& params : tries) {
    try {
      return connect(params);
    } catch (const platform::DbError& error) {
      answers << QString::fromStdString(error.what());
    }
  }
  why = answers.join(" / ");
  return nullptr;
}

// The records of the kind; nullopt when the store cannot be read, whatever the reason (`why`
// says why): missing, still being written, damaged, a table or column missing, a query that
// the outside database refuses.
std::optional<Records> ReadRecords(const DatabaseKind& kind, PassContext& ctx,
                                   const OutsideConnector& connect, QString& why) {
  Records records(kind);
  if (kind.format == StoreFormat::kOutside) {
    const std::unique_ptr<platform::Database> outside = OpenOutside(ctx, connect, why);
    if (!outside) return std::nullopt;
    platform::ResultSet rows;
    try {
      rows = outside->Query(kind.table, {ctx.readFrom}, kCommandTimeoutMs);
    } catch (const platform::DbError& error) {
      why = QString::fromStdString(std::string(kOutsideDatabase) + ": " + error.what());
      return std::nullopt;
    }
    for (int row = 0; row < rows.RowCount(); ++row) {
      Values values;
      for (const std::string& column : kind.columns) {
        const platform::DbField field = rows.Field(row, column);
        values.push_back(field.IsNull() ? Value() : Value::Text(field.Text()));
      }
      records.Take(std::move(values));
    }
    return records;
  }
  try {
    const std::filesystem::path folder(ctx.settings.phonePath);
    const std::unique_ptr<platform::store::Store> store =
        kind.format == StoreFormat::kDbase ? platform::store::OpenDbaseStore(folder)
                                           : platform::store::OpenParadoxStore(folder);
    platform::store::ScanRequest request{
        .table = kind.table, .columns = kind.columns, .filter = kind.filter(ctx)};
    store->Scan(request, [&records](const Row& row) {
      Values values;
      for (std::size_t i = 0; i < row.Size(); ++i) values.push_back(row[i]);
      records.Take(std::move(values));
      return true;
    });
  } catch (const StoreError& error) {
    why = QString::fromStdString(error.what());
    return std::nullopt;
  }
  return records;
}

void ReadDatabaseSource(const DatabaseKind& kind, PassContext& ctx,
                        const OutsideConnector& connect) {
  QString lastId;
  if (kind.newestKey) lastId = ReadSysInfo(ctx.db, kind.newestKey, "1");
  QString why;
  std::optional<Records> records = ReadRecords(kind, ctx, connect, why);
  if (!records) {
    ctx.StoreUnreadable(QString("无法访问第%1类话单库: %2").arg(kind.kind).arg(why));
    return;
  }
  ctx.host.SetStoreAlarm(false);
  if (kind.writesLastTime)
    ctx.newLastTime = ctx.serverNow;
  else
    ctx.newLastTime.reset();
  const QString where = QString("第%1类话单库").arg(kind.kind);
  const std::vector<Values>& rows = records->Sorted();
  for (const Values& values : rows) {
    const Row row(&kind.columns, &values, values.size());
    std::optional<CallRecord> call;
    try {
      call = kind.map(row);
    } catch (const StoreError& error) {
      // One record that cannot be read: the calls around it are posted.
      QStringList key{QString::number(kind.kind)};
      for (const Value& value : values) key << TextOf(value);
      ctx.Refused(key.join('\n'),
                  QString("%1: 分机 %2 的记录已跳过: %3")
                      .arg(where, TextOf(values.front()), QString::fromUtf8(error.what())));
      continue;
    }
    if (!ctx.Take(*call, kind.posting, where) || !kind.newestKey) continue;
    // The mark is the ID of the last record read whose values are real, a whole number.
    if (const QString id = TextOf(values.back()); RecordNumber(id)) lastId = id;
  }
  if (kind.newestKey) {
    // The newest record read moves on only past calls that are in PhoneItem.
    ctx.poster.Flush();
    WriteSysInfoRows(ctx.db, {{kind.newestKey, lastId}});
  }
}

}  // namespace

void RegisterDatabaseSources(CollectionPass& pass, OutsideConnector connect) {
  if (!connect) connect = ConnectOutside;
  for (const DatabaseKind& kind : kKinds)
    pass.SetSource(kind.kind,
                   [&kind, connect](PassContext& ctx) { ReadDatabaseSource(kind, ctx, connect); });
}

}  // namespace vosk::phone
