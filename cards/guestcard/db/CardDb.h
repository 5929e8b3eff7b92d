#pragma once

// The card database: one account per card (Card), one row per card operation (cardlog) and
// the group settings (SysConfig rows 78 and 79), in a PostgreSQL database of its own that the
// data-link file names. Nothing here throws: every failure is a result, and every failed
// statement is appended to the SQL log.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "db/Database.h"
#include "image/CardImage.h"

namespace guestcard {

namespace result {
constexpr int kNoDatabase = 179;  // card read, but no card database connection
constexpr int kBalanceDiffers = 169;
constexpr int kPointsDiffer = 176;
constexpr int kInAgreement = 180;
constexpr int kUnknownCard = 181;  // unknown to the card database or not active
constexpr int kCardStopped = 182;  // status "2"
constexpr int kCardActive = 183;
}  // namespace result

// The data-link file: GUESTCARD_UDL when set, else "KorvelADOConfig.UDL" in the folder of the
// program that loaded the library. It holds a libpq connection text (lines starting with # are
// comments).
std::string DefaultUdlPath();

// What a consumption or a recharge posts. Money is whole fen, the same amount that went to the
// card.
struct CardPosting {
  enum class Kind { kConsumption, kRedemption, kTakeBack, kRecharge };
  Kind kind = Kind::kConsumption;
  std::string cardId;
  std::int64_t amountFen = 0;  // the consumption, or the recharge put on the card
  std::int64_t paidFen = 0;    // recharge only: the money paid for it
  std::uint16_t points = 0;
  std::int32_t station = 0;
  std::string operatorId;
  std::string spare1;
  std::string billCode;
};

class CardDb {
 public:
  // udlPath: the data-link file; sqlLogPath: where failed statements are appended ("SQLLog.dat"
  // in the current folder of the process unless told otherwise).
  explicit CardDb(std::string udlPath = DefaultUdlPath(), std::string sqlLogPath = "SQLLog.dat");
  ~CardDb();
  CardDb(const CardDb&) = delete;
  CardDb& operator=(const CardDb&) = delete;

  // Makes a new connection (the last one made is used from then on) and, once connected, sets
  // the group from SysConfig: row 78's I as the group id, row 79's S cut to 8 characters as
  // its password (a missing row gives 0 or empty). False when the data-link file is missing or
  // the connection is refused.
  bool Connect(CardGroup& group);
  bool Connected() const { return connected_; }

  // 183 active (also without a connection, or when the status cannot be read), 182 status
  // "2", 181 unknown or any other status.
  int CheckStatus(const std::string& cardId);
  // 180 in agreement (also a card unknown to the database), 169 the balance differs, 176 the
  // points differ or the account's points are negative, 179 no connection or the account
  // cannot be read.
  int CompareBalance(const GuestRecord& record);

  // Postings in two steps, so that the card can be written and verified between them. Prepare
  // opens the transaction and updates the account, which locks that card's row only: it fails
  // when no account row was touched or a debit would take the balance below zero. Commit takes
  // the next log id under a lock on cardlog, inserts the log row and commits, so that no two
  // stations take the same id and no station waits for another one's card. Rollback (also on
  // destruction, or on a new Prepare) drops it. False on any failure, after which nothing stays
  // posted.
  bool PrepareCost(const CardPosting& posting);
  bool PrepareFill(const CardPosting& posting);
  bool CommitPosting();
  void RollbackPosting();
  bool PostingOpen() const { return postingOpen_; }
  // Prepare and commit in one.
  bool PostCost(const CardPosting& posting) { return PrepareCost(posting) && CommitPosting(); }
  bool PostFill(const CardPosting& posting) { return PrepareFill(posting) && CommitPosting(); }
  // Connected and the connection still up: a failure then was the database's answer, not a
  // lost server.
  bool Reachable() const;

  // The next cardlog id: the highest + 1, 0 for an empty table; -1 when it cannot be read.
  // Inside a posting it holds the lock that keeps the id until the posting ends.
  std::int32_t NextId();

  // Stores the new user key of the record's card; false when no account row was touched.
  bool SetPassword(const GuestRecord& record, const std::string& newKey);

 private:
  bool Prepare(const CardPosting& posting, bool fill);
  // The log row of the open posting, under the lock that keeps its id.
  bool InsertLog();
  // Run one statement; on failure append it to the SQL log and give nothing.
  std::optional<std::int64_t> Exec(const std::string& sql, const platform::DbParams& params = {});
  std::optional<platform::ResultSet> Query(const std::string& sql,
                                           const platform::DbParams& params = {});
  void LogSqlFailure(const std::string& sql);

  std::string udlPath_;
  std::string sqlLogPath_;
  std::unique_ptr<platform::Database> db_;
  bool connected_ = false;
  bool postingOpen_ = false;
  CardPosting pending_;  // the open posting
  bool pendingFill_ = false;
};

}  // namespace guestcard
