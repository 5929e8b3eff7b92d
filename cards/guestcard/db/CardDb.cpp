#include "db/CardDb.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace guestcard {

namespace {

constexpr const char* kUdlName = "KorvelADOConfig.UDL";
constexpr const char* kLockTimeout = "5s";

// Whole fen as the numeric text of the database: "-12.05".
std::string FenText(std::int64_t fen) {
  std::uint64_t magnitude = fen < 0 ? 0 - static_cast<std::uint64_t>(fen) : fen;
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", fen < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100),
                static_cast<unsigned long long>(magnitude % 100));
  return text;
}

// The money a posting moves off the account: the consumption, minus the amount taken back,
// nothing for a points redemption.
std::int64_t CostMoney(const CardPosting& posting) {
  using Kind = CardPosting::Kind;
  if (posting.kind == Kind::kTakeBack) return -posting.amountFen;
  return posting.kind == Kind::kRedemption ? 0 : posting.amountFen;
}

// The points change: minus the points for a redemption or a take-back, plus them otherwise.
std::int64_t PointsChange(const CardPosting& posting) {
  using Kind = CardPosting::Kind;
  const bool back = posting.kind == Kind::kRedemption || posting.kind == Kind::kTakeBack;
  return back ? -static_cast<std::int64_t>(posting.points) : posting.points;
}

// The connection text of a data-link file; nothing when the file cannot be read.
std::optional<std::string> ReadUdl(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::string text;
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    std::size_t end = line.find_last_not_of(" \t\r");
    // Nothing around the text: a trailing blank would end up inside a URI's last part.
    text += (text.empty() ? "" : " ") + line.substr(start, end - start + 1);
  }
  return text;
}

}  // namespace

std::string DefaultUdlPath() {
  const char* path = std::getenv("GUESTCARD_UDL");
  if (path && *path) return path;
  char exe[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string folder = length > 0 ? std::string(exe, static_cast<std::size_t>(length)) : "";
  std::size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  return folder + "/" + kUdlName;
}

CardDb::CardDb(std::string udlPath, std::string sqlLogPath)
    : udlPath_(std::move(udlPath)), sqlLogPath_(std::move(sqlLogPath)) {}

CardDb::~CardDb() {
  RollbackPosting();
}

bool CardDb::Connect(CardGroup& group) {
  RollbackPosting();
  db_.reset();
  connected_ = false;
  pendingTable_ = false;
  lockedCard_.clear();
  std::optional<std::string> conninfo = ReadUdl(udlPath_);
  if (!conninfo) return false;
  auto db = std::make_unique<platform::Database>(*conninfo);
  try {
    db->Open();
  } catch (const platform::DbError&) {
    return false;  // a refused connection leaves the card database closed
  }
  db_ = std::move(db);
  connected_ = true;
  // Another station's card write holds only its own card's row; a station that wants the same
  // row, or a hung one holding the log lock, makes this one give up instead of waiting on. A
  // lock time-out the data-link file sets (options=-c lock_timeout=...) stays.
  Query("SELECT set_config('lock_timeout', $1, false) WHERE current_setting('lock_timeout') = '0'",
        {std::string(kLockTimeout)});

  const std::string sql = "SELECT ID, I, S FROM SysConfig WHERE ID = 78 OR ID = 79";
  if (std::optional<platform::ResultSet> rows = Query(sql)) {
    std::int32_t groupId = 0;
    std::string password;
    for (int row = 0; row < rows->RowCount(); ++row) {
      std::int64_t id = rows->Field(row, "ID").Int();
      if (id == 78) groupId = static_cast<std::int32_t>(rows->Field(row, "I").Int());
      if (id == 79) password = rows->Field(row, "S").Text().substr(0, 8);
    }
    group.Set(groupId, password);
  }
  if (std::optional<platform::ResultSet> rows =
          Query("SELECT to_regclass('cardpending') IS NOT NULL AS present"))
    pendingTable_ = rows->Field(0, "present").Text() == "t";
  return connected_;
}

int CardDb::CheckStatus(const std::string& cardId) {
  if (!connected_) return result::kCardActive;
  std::optional<platform::ResultSet> rows =
      Query("SELECT Status FROM Card WHERE CardID = $1", {cardId});
  // A status that cannot be read counts as no card database, as when there is none.
  if (!rows) return result::kCardActive;
  if (rows->RowCount() == 0) return result::kUnknownCard;
  std::string status = rows->Field(0, "Status").Text();
  if (status == "2") return result::kCardStopped;
  if (status == "0") return result::kCardActive;
  return result::kUnknownCard;
}

int CardDb::CompareBalance(const GuestRecord& record) {
  if (!connected_) return result::kNoDatabase;
  // The balance in ten-thousandths, so that it compares as a whole number with the card's fen.
  std::optional<platform::ResultSet> rows =
      Query("SELECT round(Amount * 10000)::bigint AS amount4, Integral FROM Card WHERE CardID = $1",
            {record.CardId()});
  if (!rows) return result::kNoDatabase;
  if (rows->RowCount() == 0) return result::kInAgreement;
  std::optional<std::uint32_t> fen = YuanToFen(record.Balance());
  if (!fen || rows->Field(0, "amount4").Int() != static_cast<std::int64_t>(*fen) * 100)
    return result::kBalanceDiffers;
  std::int64_t points = rows->Field(0, "Integral").Int();
  if (points < 0 || points != record.Points()) return result::kPointsDiffer;
  return result::kInAgreement;
}

std::int32_t CardDb::NextId() {
  if (!connected_) return 0;
  std::optional<platform::ResultSet> rows =
      Query("SELECT coalesce(max(id) + 1, 0) AS mid FROM cardlog");
  if (!rows) return -1;
  return static_cast<std::int32_t>(rows->Field(0, "mid").Int());
}

bool CardDb::PrepareCost(const CardPosting& posting) {
  return Prepare(posting, false);
}

bool CardDb::PrepareFill(const CardPosting& posting) {
  return Prepare(posting, true);
}

bool CardDb::Reachable() const {
  return connected_ && db_ && db_->IsOpen();
}

bool CardDb::Prepare(const CardPosting& posting, bool fill) {
  RollbackPosting();
  if (!connected_) return false;
  db_->Begin();
  postingOpen_ = true;
  pending_ = posting;
  pendingFill_ = fill;

  // Only this card's row is locked until the card is written; a debit never takes the
  // account below zero, whatever the card said its balance was.
  std::optional<std::int64_t> updated =
      fill ? Exec(
                 "UPDATE Card SET Amount = Amount + $1, LJamount = LJamount + $1, "
                 "SSamount = SSamount + $2 WHERE CardID = $3",
                 {FenText(posting.amountFen), FenText(posting.paidFen), posting.cardId})
           : Exec(
                 "UPDATE Card SET Amount = Amount - $1, XFamount = XFamount + $1, "
                 "Integral = Integral + $2, AddUpIntegral = AddUpIntegral + $2 "
                 "WHERE CardID = $3 AND ($1::numeric <= 0 OR Amount - $1::numeric >= 0)",
                 {FenText(CostMoney(posting)), static_cast<long long>(PointsChange(posting)),
                  posting.cardId});
  // An account that is not there, or that cannot pay, takes no posting.
  if (!updated || *updated != 1) {
    RollbackPosting();
    return false;
  }
  return true;
}

namespace {

// The log row of a posting, numbered the highest id + 1 (0 for the first) and timed by the
// clock when it is inserted. Run under the lock that keeps the id, so a later id never gets an
// earlier time. With the record of the card write ($11), the row is inserted only when the
// record is taken away with it.
std::string LogRowSql(bool takingTheRecord) {
  std::string sql =
      takingTheRecord ? "WITH taken AS (DELETE FROM CardPending WHERE id = $11 RETURNING id) " : "";
  sql +=
      "INSERT INTO cardlog (id, cardid, SID, optype, opamount, Cost, Integral, FullAmount, "
      "optime, opmanid, stationid, billcode, SPARE1) "
      "SELECT coalesce(max(id) + 1, 0), $1::text, $2, $3, $4::numeric, $5::numeric, $6, "
      "$7::numeric, clock_timestamp()::timestamp, $8::text, $2, $9::text, $10::text FROM cardlog";
  if (takingTheRecord) sql += " HAVING EXISTS (SELECT FROM taken)";
  return sql;
}

}  // namespace

bool CardDb::InsertLog() {
  // The table stays locked for other postings until this one ends; reading stays open to
  // everyone. The row's statement comes after the lock, so it sees every row committed before.
  if (!Exec("LOCK TABLE cardlog IN SHARE ROW EXCLUSIVE MODE")) return false;
  const CardPosting& posting = pending_;
  const platform::DbParam none(nullptr);
  const bool redemption = posting.kind == CardPosting::Kind::kRedemption;
  platform::DbParams params =
      pendingFill_ ? platform::DbParams{posting.cardId,
                                        posting.station,
                                        4,
                                        FenText(posting.paidFen),
                                        none,
                                        none,
                                        FenText(posting.amountFen),
                                        posting.operatorId,
                                        posting.billCode,
                                        posting.spare1}
                   : platform::DbParams{posting.cardId,
                                        posting.station,
                                        redemption ? 16384 : 514,
                                        FenText(CostMoney(posting)),
                                        FenText(CostMoney(posting)),
                                        static_cast<long long>(redemption ? posting.points
                                                                          : PointsChange(posting)),
                                        none,
                                        posting.operatorId,
                                        posting.billCode,
                                        posting.spare1};
  // A record that is no longer there was settled by someone else, and the posting with it.
  const bool withRecord = posting.pendingId >= 0;
  if (withRecord) params.push_back(static_cast<long long>(posting.pendingId));
  std::optional<std::int64_t> inserted = Exec(LogRowSql(withRecord), params);
  return inserted && *inserted == 1;
}

bool CardDb::CommitPosting() {
  if (!postingOpen_) return false;
  if (!InsertLog()) {
    RollbackPosting();
    return false;
  }
  postingOpen_ = false;
  return Commit();
}

bool CardDb::Commit() {
  try {
    db_->Commit();
    return true;
  } catch (const platform::DbError&) {
    LogSqlFailure("COMMIT");
    db_->Rollback();
    return false;
  }
}

void CardDb::RollbackPosting() {
  if (!postingOpen_) return;
  postingOpen_ = false;
  db_->Rollback();
}

bool CardDb::LockCard(const std::string& cardId, bool wait) {
  if (!connected_) return false;
  if (lockedCard_ == cardId) return true;
  UnlockCard();
  // One lock space of the library's own (the first number), the card's within it.
  std::optional<platform::ResultSet> rows =
      wait ? Query("SELECT true AS got FROM pg_advisory_lock(4743, hashtext($1))", {cardId})
           : Query("SELECT pg_try_advisory_lock(4743, hashtext($1)) AS got", {cardId});
  if (!rows || rows->Field(0, "got").Text() != "t") return false;
  lockedCard_ = cardId;
  return true;
}

void CardDb::UnlockCard() {
  if (lockedCard_.empty()) return;
  const std::string cardId = std::move(lockedCard_);
  lockedCard_.clear();
  // A lost connection has let go of it already.
  if (Reachable()) Query("SELECT pg_advisory_unlock(4743, hashtext($1))", {cardId});
}

namespace {

// The record's time goes with it when a station hands over its own; else the database's now.
platform::DbParams PendingParams(const PendingWrite& p, bool ownTime) {
  const CardPosting& q = p.posting;
  return {q.cardId,
          static_cast<int>(q.kind),
          FenText(q.amountFen),
          FenText(q.paidFen),
          static_cast<int>(q.points),
          q.station,
          q.operatorId,
          q.billCode,
          q.spare1,
          FenText(p.oldFen),
          static_cast<long long>(p.oldPoints),
          FenText(p.newFen),
          static_cast<long long>(p.newPoints),
          p.oldImage,
          p.newImage,
          p.oldBlock,
          p.newBlock,
          p.host,
          ownTime ? platform::DbParam(p.time) : platform::DbParam(nullptr)};
}

// The record's row; locking: the card's lock is taken first, in the same statement.
std::string InsertPendingSql(bool locking) {
  std::string sql =
      "INSERT INTO CardPending (cardid, kind, amount, paidamount, points, SID, opmanid, "
      "billcode, SPARE1, OldAmount, OldIntegral, NewAmount, NewIntegral, OldImage, NewImage, "
      "OldBlock, NewBlock, host, optime) SELECT $1::text, $2, $3::numeric, $4::numeric, $5, $6, "
      "$7::text, $8::text, $9::text, $10::numeric, $11, $12::numeric, $13, $14::text, $15::text, "
      "$16::text, $17::text, $18::text, coalesce($19::timestamp, LOCALTIMESTAMP)";
  if (locking) sql += " FROM (SELECT pg_advisory_lock(4743, hashtext($1))) AS locked";
  return sql + " RETURNING id";
}

}  // namespace

std::optional<std::int64_t> CardDb::AddPending(const PendingWrite& pending) {
  if (!connected_ || !pendingTable_) return std::nullopt;
  std::optional<platform::ResultSet> rows =
      Query(InsertPendingSql(false), PendingParams(pending, false));
  if (!rows || rows->RowCount() != 1) return std::nullopt;
  return rows->Field(0, "id").Int();
}

std::optional<std::int64_t> CardDb::LockAndAddPending(const PendingWrite& pending) {
  if (!connected_ || !pendingTable_) return std::nullopt;
  const std::string& cardId = pending.posting.cardId;
  if (lockedCard_ == cardId) return AddPending(pending);
  UnlockCard();
  // The lock is taken before the row is made, within the statement; a statement that fails
  // after taking it leaves it held, so it counts as held until it is let go of.
  lockedCard_ = cardId;
  std::optional<platform::ResultSet> rows =
      Query(InsertPendingSql(true), PendingParams(pending, false));
  if (!rows || rows->RowCount() != 1) return std::nullopt;
  return rows->Field(0, "id").Int();
}

bool CardDb::TakeOver(const PendingWrite& pending, const std::function<bool()>& forget) {
  if (!connected_ || !pendingTable_ || postingOpen_) return false;
  db_->Begin();
  std::optional<platform::ResultSet> rows =
      Query(InsertPendingSql(false), PendingParams(pending, true));
  if (!rows || rows->RowCount() != 1 || !forget()) {
    db_->Rollback();
    return false;
  }
  return Commit();
}

bool CardDb::DropPending(std::int64_t id) {
  if (!connected_) return false;
  return Exec("DELETE FROM CardPending WHERE id = $1", {static_cast<long long>(id)}).has_value();
}

bool CardDb::MarkUnsettled(std::int64_t id) {
  if (!connected_) return false;
  return Exec("UPDATE CardPending SET Unsettled = LOCALTIMESTAMP WHERE id = $1",
              {static_cast<long long>(id)})
             .value_or(0) == 1;
}

std::optional<std::vector<PendingWrite>> CardDb::PendingFor(const std::string& cardId) {
  if (!connected_ || !pendingTable_) return std::nullopt;
  std::optional<platform::ResultSet> rows = Query(
      "SELECT id, cardid, kind, round(amount * 100)::bigint AS amountfen, "
      "round(paidamount * 100)::bigint AS paidfen, points, SID, opmanid, billcode, SPARE1, "
      "round(OldAmount * 100)::bigint AS oldfen, OldIntegral, round(NewAmount * 100)::bigint "
      "AS newfen, NewIntegral, OldImage, NewImage, OldBlock, NewBlock, host, "
      "to_char(optime, 'YYYY-MM-DD HH24:MI:SS') AS optime "
      "FROM CardPending WHERE cardid = $1 ORDER BY id",
      {cardId});
  if (!rows) return std::nullopt;
  std::vector<PendingWrite> records;
  for (int row = 0; row < rows->RowCount(); ++row) {
    const auto field = [&](const char* name) { return rows->Field(row, name); };
    PendingWrite p;
    p.id = field("id").Int();
    CardPosting& q = p.posting;
    q.cardId = field("cardid").Text();
    q.kind = static_cast<CardPosting::Kind>(field("kind").Int());
    q.amountFen = field("amountfen").Int();
    q.paidFen = field("paidfen").Int();
    q.points = static_cast<std::uint16_t>(field("points").Int());
    q.station = static_cast<std::int32_t>(field("SID").Int());
    q.operatorId = field("opmanid").Text();
    q.billCode = field("billcode").Text();
    q.spare1 = field("SPARE1").Text();
    p.oldFen = field("oldfen").Int();
    p.oldPoints = field("OldIntegral").Int();
    p.newFen = field("newfen").Int();
    p.newPoints = field("NewIntegral").Int();
    p.oldImage = field("OldImage").Text();
    p.newImage = field("NewImage").Text();
    p.oldBlock = field("OldBlock").Text();
    p.newBlock = field("NewBlock").Text();
    p.host = field("host").Text();
    p.time = field("optime").Text();
    q.pendingId = p.id;
    records.push_back(std::move(p));
  }
  return records;
}

bool CardDb::SetPassword(const GuestRecord& record, const std::string& newKey) {
  if (!connected_) return false;
  std::optional<std::int64_t> updated =
      Exec("UPDATE Card SET Password = $1 WHERE CardID = $2", {newKey, record.CardId()});
  return updated && *updated > 0;
}

std::optional<std::int64_t> CardDb::Exec(const std::string& sql, const platform::DbParams& params) {
  try {
    return db_->Exec(sql, params);
  } catch (const platform::DbError&) {
    LogSqlFailure(sql);
    return std::nullopt;
  }
}

std::optional<platform::ResultSet> CardDb::Query(const std::string& sql,
                                                 const platform::DbParams& params) {
  try {
    return db_->Query(sql, params);
  } catch (const platform::DbError&) {
    LogSqlFailure(sql);
    return std::nullopt;
  }
}

void CardDb::LogSqlFailure(const std::string& sql) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  // Logging is best effort: a log that cannot be written is left alone.
  if (std::FILE* log = std::fopen(sqlLogPath_.c_str(), "ab")) {
    std::string entry = stamp + sql + "\r\n";
    std::fwrite(entry.data(), 1, entry.size(), log);
    std::fclose(log);
  }
}

}  // namespace guestcard
