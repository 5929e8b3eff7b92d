#include "CallPosting.h"

#include <QFile>

#include "PassHost.h"

namespace vosk::phone {

namespace {

constexpr int kCommandTimeoutMs = 60'000;
// The trace keeps the statements since it was last cleared, at most this many lines.
constexpr int kTraceLineLimit = 500;

// A repeat of a call posted before is inserted as nothing, without an error: the key of
// PhoneItem refuses it (on conflict do nothing), and so does a row of the earlier program, which
// kept the start to the minute and no CallNO: same extension, that minute, the number as posted
// and the same duration. The trace shows the plain insert of a stay row.
const char* const kInsertStay =
    "insert into PhoneItem(SAccount,FJH,RoomNO,HZSJ,PhoneNO,THSC,THAmount,CallNO) "
    "values ($1,$2,$3,$4,$5,$6,$7,$8)";
const char* const kPostCall =
    "insert into PhoneItem(SAccount,FJH,RoomNO,HZSJ,PhoneNO,THSC,THAmount,CallNO) "
    "select $1::varchar,$2::varchar,$3::varchar,$4::timestamp,$5::varchar,$6::varchar,"
    "$7::numeric,$8::varchar "
    "where not exists (select 1 from PhoneItem p where p.FJH = $2::varchar "
    "and p.HZSJ = date_trunc('minute', $4::timestamp) and p.CallNO is null "
    "and p.PhoneNO in ($5::varchar, coalesce($8::varchar, $5::varchar)) and p.THSC = $6::varchar) "
    "on conflict do nothing";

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

CallPoster::Outcome CallPoster::PostCall(const CallRecord& call, PostingKind kind, bool zeroSkipped,
                                         bool traced) {
  const QString* room = view_.RoomOf(call.extension);
  if (!room) return Outcome::kSkipped;
  const PassView::Stay* stay = view_.StayIn(*room);
  const bool afterArrival = AfterArrival(call);
  bool stayRow = false;
  switch (kind) {
    case PostingKind::kThreeWay:
      stayRow = afterArrival;
      break;
    case PostingKind::kStayOnly:
      if (!stay) return Outcome::kSkipped;
      stayRow = true;
      break;
    case PostingKind::kAfterArrival:
      if (!afterArrival) return Outcome::kSkipped;
      stayRow = true;
      break;
    case PostingKind::kInHouse:
      if (!stay) return Outcome::kSkipped;
      stayRow = afterArrival;
      break;
  }
  const std::string amount = call.charge.Fixed(2);
  // A charge that rounds to no fen is no charge, below zero too: -0.004 is written 0.00.
  if (zeroSkipped && amount == "0.00") return Outcome::kSkipped;

  platform::DbParams params;
  if (stayRow)
    params.emplace_back(stay->account);
  else
    params.emplace_back(nullptr);
  params.emplace_back(call.extension);
  params.emplace_back(*room);
  params.emplace_back(call.start);
  params.emplace_back(call.number);
  params.emplace_back(call.duration);
  params.emplace_back(amount);
  if (call.storeNumber.isEmpty())
    params.emplace_back(nullptr);
  else
    params.emplace_back(call.storeNumber);
  if (traced && stayRow) Trace(kInsertStay, call, stay->account, *room);
  try {
    if (db_.Exec(kPostCall, params, kCommandTimeoutMs) != 1) return Outcome::kRepeat;
  } catch (const platform::DbError& error) {
    if (error.SqlState() == "23505") return Outcome::kRepeat;  // the call was posted before
    // A value the column cannot hold: this call cannot be stored, the next ones can.
    if (error.SqlState().starts_with("22")) {
      host_.Log(QString("电话 %1 %2 %3 未能入账: %4")
                    .arg(call.extension, QString::fromStdString(call.start.ToText()), call.number,
                         QString::fromStdString(error.what())));
      return Outcome::kSkipped;
    }
    throw;
  }
  if (!stayRow) return Outcome::kPostedToRoom;
  ++passCount_;
  host_.AddToTotal(1);
  return Outcome::kPostedToStay;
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
