#include "CallPosting.h"

#include <QFile>

#include "PassHost.h"

namespace vosk::phone {

namespace {

constexpr int kCommandTimeoutMs = 60'000;
// The trace keeps the statements since it was last cleared, at most this many lines.
constexpr int kTraceLineLimit = 500;

// PhoneItem's row p holds the call of c: the same extension, start and number as the store
// gave it, and where c's start is to the minute only (KeyTHSC is its duration), the same
// duration. A call whose start carries its seconds is one call whatever its duration.
const std::string kSameCall =
    "p.FJH = c.FJH and p.HZSJ = c.HZSJ "
    "and coalesce(p.CallNO, p.PhoneNO) = coalesce(c.CallNO, c.PhoneNO) "
    "and (c.KeyTHSC is null or p.THSC = c.THSC or p.KeyTHSC = c.KeyTHSC)";
// The calls of a statement, one per element of its nine arrays, numbered from 1.
const std::string kCalls =
    "unnest($1::varchar[],$2::varchar[],$3::varchar[],$4::timestamp[],$5::varchar[],"
    "$6::varchar[],$7::numeric[],$8::varchar[],$9::varchar[]) with ordinality "
    "as c(SAccount,FJH,RoomNO,HZSJ,PhoneNO,THSC,THAmount,CallNO,KeyTHSC,n)";

// The calls given, each inserted unless PhoneItem holds it already: a row of the same call, or
// a row of the earlier program, which kept the start to the minute and no CallNO (same
// extension, that minute, the number as posted and the same duration). The key of PhoneItem
// refuses what two passes would post at once. The rows of one statement never meet each other's
// rules (Queue starts a new batch where they would), so posting them together posts what
// posting them one by one would. Returns the rows inserted and the stay rows among them.
const std::string kPostCalls =
    "with posted as ("
    "insert into PhoneItem(SAccount,FJH,RoomNO,HZSJ,PhoneNO,THSC,THAmount,CallNO,KeyTHSC) "
    "select c.SAccount,c.FJH,c.RoomNO,c.HZSJ,c.PhoneNO,c.THSC,c.THAmount,c.CallNO,c.KeyTHSC "
    "from " +
    kCalls + " where not exists (select 1 from PhoneItem p where " + kSameCall + ") " +
    "and not exists (select 1 from PhoneItem p where p.FJH = c.FJH "
    "and p.HZSJ = date_trunc('minute', c.HZSJ) and p.CallNO is null "
    "and p.PhoneNO in (c.PhoneNO, coalesce(c.CallNO, c.PhoneNO)) and p.THSC = c.THSC) "
    "on conflict do nothing returning SAccount) "
    "select count(*), count(SAccount) from posted";
// The calls given that PhoneItem holds with another duration or charge (a store repaired, or
// damaged after the call was posted): the number of each, with the values posted.
const std::string kConflicts =
    "select c.n, p.THSC, to_char(p.THAmount, 'FM999999999999990.00') from " + kCalls +
    " cross join lateral (select p.THSC, p.THAmount from PhoneItem p where " + kSameCall +
    " order by p.AutoID limit 1) p where not exists (select 1 from PhoneItem p where " + kSameCall +
    " and p.THSC = c.THSC and p.THAmount = c.THAmount)";
// What the statement trace shows of a stay row.
const char* const kInsertStay =
    "insert into PhoneItem(SAccount,FJH,RoomNO,HZSJ,PhoneNO,THSC,THAmount,CallNO) "
    "values ($1,$2,$3,$4,$5,$6,$7,$8)";

// An array parameter's text: each value quoted, so that no value can end it or split it.
class ArrayText {
 public:
  void Add(const std::optional<std::string>& value) {
    text_ += text_.size() == 1 ? "" : ",";
    if (!value) {
      text_ += "NULL";
      return;
    }
    text_ += '"';
    for (const char c : *value) {
      if (c == '"' || c == '\\') text_ += '\\';
      text_ += c;
    }
    text_ += '"';
  }
  std::string Text() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

std::string TimestampText(const platform::DateTime& time) {
  return *platform::DbParam(time).Text();
}

// A call's key as the earlier program's rows match it: extension, start, number, duration.
QString KeyOf(const QString& extension, const platform::DateTime& start, const QString& number,
              const QString& duration) {
  const std::int64_t ms =
      start.Days().time_since_epoch().count() * 86'400'000LL + start.TimeOfDay().count();
  return extension + QChar(0) + QString::number(ms) + QChar(0) + number + QChar(0) + duration;
}

const QString& StoreNumberOf(const CallRecord& call) {
  return call.storeNumber.isEmpty() ? call.number : call.storeNumber;
}

// A call's identity, as kSameCall compares it (the duration where the start is to the minute).
QString IdentityOf(const CallRecord& call) {
  return KeyOf(call.extension, call.start, StoreNumberOf(call),
               call.minuteStart ? call.duration : QString());
}

// How the log names a call.
QString CallText(const CallRecord& call) {
  return QString("电话 %1 %2 %3")
      .arg(call.extension, QString::fromStdString(call.start.ToText()), call.number);
}

QString Quoted(const QString& text) {
  QString copy = text;
  return "'" + copy.replace("'", "''") + "'";
}

}  // namespace

void PassView::Load(platform::Database& db) {
  rooms_.clear();
  stays_.clear();
  const platform::ResultSet phones =
      db.Query("Select PhoneNO, RoomNO from Phone", {}, kCommandTimeoutMs);
  for (int row = 0; row < phones.RowCount(); ++row)
    rooms_.insert(QString::fromStdString(phones.Field(row, "PhoneNO").Text()),
                  QString::fromStdString(phones.Field(row, "RoomNO").Text()));
  // The first stay of a room wins; the order makes "first" the same on every pass.
  const platform::ResultSet stays =
      db.Query("Select SAccount,RoomNO,arvDate from Sorder where State='I' order by SAccount", {},
               kCommandTimeoutMs);
  for (int row = 0; row < stays.RowCount(); ++row) {
    const QString room = QString::fromStdString(stays.Field(row, "RoomNO").Text());
    if (stays_.contains(room)) continue;
    stays_.insert(room, Stay{QString::fromStdString(stays.Field(row, "SAccount").Text()),
                             stays.Field(row, "arvDate").AsDateTime()});
  }
}

const QString* PassView::RoomOf(const QString& extension) const {
  const auto it = rooms_.constFind(extension);
  return it == rooms_.constEnd() ? nullptr : &*it;
}

const PassView::Stay* PassView::StayIn(const QString& room) const {
  const auto it = stays_.constFind(room);
  return it == stays_.constEnd() ? nullptr : &*it;
}

bool CallPoster::AfterArrival(const CallRecord& call) const {
  const QString* room = view_.RoomOf(call.extension);
  const PassView::Stay* stay = room ? view_.StayIn(*room) : nullptr;
  return stay && stay->arrival && call.start > *stay->arrival;
}

std::optional<CallPoster::Row> CallPoster::RowOf(const CallRecord& call, PostingKind kind,
                                                 bool zeroSkipped) const {
  const QString* room = view_.RoomOf(call.extension);
  if (!room) return std::nullopt;
  const PassView::Stay* stay = view_.StayIn(*room);
  const bool afterArrival = AfterArrival(call);
  bool stayRow = false;
  switch (kind) {
    case PostingKind::kThreeWay:
      stayRow = afterArrival;
      break;
    case PostingKind::kStayOnly:
      if (!stay) return std::nullopt;
      stayRow = true;
      break;
    case PostingKind::kAfterArrival:
      if (!afterArrival) return std::nullopt;
      stayRow = true;
      break;
    case PostingKind::kInHouse:
      if (!stay) return std::nullopt;
      stayRow = afterArrival;
      break;
  }
  Row row{.call = call,
          .account = stayRow ? stay->account : QString(),
          .room = *room,
          .amount = call.charge.Fixed(2),
          .stayRow = stayRow};
  // A charge that rounds to no fen is no charge, below zero too: -0.004 is written 0.00.
  if (zeroSkipped && row.amount == "0.00") return std::nullopt;
  return row;
}

CallPoster::Outcome CallPoster::PostCall(const CallRecord& call, PostingKind kind, bool zeroSkipped,
                                         bool traced) {
  const std::optional<Row> row = RowOf(call, kind, zeroSkipped);
  if (!row) return Outcome::kSkipped;
  if (traced && row->stayRow) Trace(kInsertStay, call, row->account, row->room);
  const Outcome outcome = Insert(*row);
  if (outcome == Outcome::kRepeat) ReportConflicts({*row});
  return outcome;
}

// The nine array parameters of kPostCalls and kConflicts.
platform::DbParams CallPoster::ArraysOf(const std::vector<Row>& rows) {
  ArrayText accounts, extensions, rooms, starts, numbers, durations, amounts, storeNumbers,
      keyDurations;
  for (const Row& row : rows) {
    const CallRecord& call = row.call;
    accounts.Add(row.stayRow ? std::optional(row.account.toStdString()) : std::nullopt);
    extensions.Add(call.extension.toStdString());
    rooms.Add(row.room.toStdString());
    starts.Add(TimestampText(call.start));
    numbers.Add(call.number.toStdString());
    durations.Add(call.duration.toStdString());
    amounts.Add(row.amount);
    storeNumbers.Add(call.storeNumber.isEmpty() ? std::nullopt
                                                : std::optional(call.storeNumber.toStdString()));
    keyDurations.Add(call.minuteStart ? std::optional(call.duration.toStdString()) : std::nullopt);
  }
  return {accounts.Text(), extensions.Text(),   rooms.Text(),
          starts.Text(),   numbers.Text(),      durations.Text(),
          amounts.Text(),  storeNumbers.Text(), keyDurations.Text()};
}

std::pair<int, int> CallPoster::InsertRows(const std::vector<Row>& rows) {
  const platform::ResultSet posted = db_.Query(kPostCalls, ArraysOf(rows), kCommandTimeoutMs);
  return {static_cast<int>(posted.Field(0, 0).Int()), static_cast<int>(posted.Field(0, 1).Int())};
}

CallPoster::Outcome CallPoster::Insert(const Row& row) {
  const CallRecord& call = row.call;
  std::pair<int, int> posted;
  try {
    posted = InsertRows({row});
  } catch (const platform::DbError& error) {
    // Not an answer about the call: the pass ends, and the next one reads the call again.
    if (error.ConnectionLost() || error.TimedOut()) throw;
    // The database refuses the call (a value its column cannot hold, a constraint, a trigger):
    // the next calls can be posted. Said once, not at every pass that reads the call again;
    // again when the answer changes.
    const QString line = CallText(call) + " 未能入账: " + QString::fromStdString(error.what());
    const QString key = "refused\n" + IdentityOf(call) + QChar(0) + call.duration + QChar(0) +
                        QString::fromStdString(row.amount);
    if (said_.IsNew(key, line)) host_.Log(line);
    CountRefused();
    return Outcome::kSkipped;
  }
  if (posted.first == 0) return Outcome::kRepeat;
  if (!row.stayRow) return Outcome::kPostedToRoom;
  Counted(1);
  return Outcome::kPostedToStay;
}

void CallPoster::ReportConflicts(const std::vector<Row>& rows) {
  const platform::ResultSet conflicts = db_.Query(kConflicts, ArraysOf(rows), kCommandTimeoutMs);
  for (int i = 0; i < conflicts.RowCount(); ++i) {
    const Row& row = rows.at(static_cast<std::size_t>(conflicts.Field(i, 0).Int() - 1));
    const QString postedDuration = QString::fromStdString(conflicts.Field(i, 1).Text());
    const QString postedAmount = QString::fromStdString(conflicts.Field(i, 2).Text());
    const QString line =
        CallText(row.call) +
        QString(" 已入账 (时长 %1 话费 %2), 再次读到的时长 %3 话费 %4 不同, 未入账")
            .arg(postedDuration, postedAmount, row.call.duration,
                 QString::fromStdString(row.amount));
    const QString key = "conflict\n" + IdentityOf(row.call) + QChar(0) + row.call.duration +
                        QChar(0) + QString::fromStdString(row.amount);
    if (said_.IsNew(key, line)) host_.Log(line);
    CountRefused();
  }
}

void CallPoster::Counted(int stayRows) {
  if (stayRows == 0) return;
  passCount_ += stayRows;
  host_.AddToTotal(stayRows);
}

void CallPoster::Take(const CallRecord& call, PostingKind kind, bool zeroSkipped, bool traced) {
  std::optional<Row> row = RowOf(call, kind, zeroSkipped);
  if (row) taken_.emplace_back(std::move(*row), traced);
}

void CallPoster::Discard() {
  taken_.clear();
}

void CallPoster::Flush() {
  std::vector<std::pair<Row, bool>> taken;
  taken.swap(taken_);
  for (auto& [row, traced] : taken) Queue(std::move(row), traced);
  PostQueued();
}

void CallPoster::Queue(Row row, bool traced) {
  const CallRecord& call = row.call;
  if (traced && row.stayRow) Trace(kInsertStay, call, row.account, row.room);
  // Posted one by one, a call is refused by a row posted before it in the same pass: one of the
  // same call, or one in the earlier program's form (start on the minute, no CallNO) that the
  // call's minute, number and duration match. Rows of one statement do not see each other, so
  // such a call starts the next batch, after the rows it would meet are in PhoneItem.
  const QString& keyNumber = StoreNumberOf(call);
  const platform::DateTime minute(call.start.Year(), call.start.Month(), call.start.Day(),
                                  call.start.Hour(), call.start.Minute());
  const QString identity = IdentityOf(call);
  const QString key = KeyOf(call.extension, call.start, keyNumber, call.duration);
  // With no store number, the key is also the earlier program's form when on the minute.
  const bool minuteForm = call.storeNumber.isEmpty() && call.start == minute;
  bool meetsPending =
      call.minuteStart ? pendingDurations_.contains(key) : pendingIdentities_.contains(identity);
  if (!meetsPending && !pendingMinuteKeys_.isEmpty()) {
    meetsPending = pendingMinuteKeys_.contains(
        minuteForm ? key : KeyOf(call.extension, minute, call.number, call.duration));
    if (!meetsPending && !call.storeNumber.isEmpty())
      meetsPending =
          pendingMinuteKeys_.contains(KeyOf(call.extension, minute, keyNumber, call.duration));
  }
  if (meetsPending || pending_.size() >= kBatchLimit) PostQueued();
  pendingIdentities_.insert(KeyOf(call.extension, call.start, keyNumber, QString()));
  pendingDurations_.insert(key);
  if (minuteForm) pendingMinuteKeys_.insert(key);
  pending_.push_back(std::move(row));
}

void CallPoster::PostQueued() {
  if (pending_.empty()) return;
  std::vector<Row> rows;
  rows.swap(pending_);
  pendingIdentities_.clear();
  pendingDurations_.clear();
  pendingMinuteKeys_.clear();
  bool repeats = false;
  try {
    const auto [inserted, stayRows] = InsertRows(rows);
    repeats = inserted < static_cast<int>(rows.size());
    Counted(stayRows);
  } catch (const platform::DbError& error) {
    if (error.ConnectionLost() || error.TimedOut()) throw;
    // One call the statement could not take refused them all, and nothing was inserted:
    // posted one by one, that call is found, logged and skipped, and the others are posted.
    for (const Row& row : rows)
      if (Insert(row) == Outcome::kRepeat) repeats = true;
  }
  // A call posted before may be read again with other values.
  if (repeats) ReportConflicts(rows);
}

void CallPoster::Trace(const QString& statement, const CallRecord& call, const QString& account,
                       const QString& room) {
  QStringList& lines = host_.TraceLines();
  if (lines.size() > kTraceLineLimit) lines.clear();
  lines << QString(statement) + "  -- " +
               QStringList{Quoted(account),
                           Quoted(call.extension),
                           Quoted(room),
                           Quoted(QString::fromStdString(call.start.ToText())),
                           Quoted(call.number),
                           Quoted(call.duration),
                           QString::fromStdString(call.charge.Fixed(2))}
                   .join(",");
  QFile file(traceFile_);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    file.write((lines.join("\n") + "\n").toUtf8());
}

}  // namespace vosk::phone
