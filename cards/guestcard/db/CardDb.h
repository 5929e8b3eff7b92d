#pragma once

// The card database: one account per card (Card), one row per card operation (cardlog) and
// the group settings (SysConfig rows 78 and 79), in a PostgreSQL database of its own that the
// data-link file names. Nothing here throws: every failure is a result, and every failed
// statement is appended to the SQL log.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
  // The record of the write this posting follows (CardPending), which the posting takes away
  // in its own transaction; -1 for none.
  std::int64_t pendingId = -1;
};

// A card write recorded before the card is written, so that an outcome that turns out unknown
// (a torn write that could not be undone, a card that could not be read back, a posting whose
// answer was lost) is settled by the card's next read: the posting the write carries, and the
// card's state before and after it.
struct PendingWrite {
  std::int64_t id = -1;  // in the card database; -1 in a station's own file
  CardPosting posting;
  std::int64_t oldFen = 0;  // balance and points before the write
  std::int64_t oldPoints = 0;
  std::int64_t newFen = 0;  // and after it
  std::int64_t newPoints = 0;
  std::string oldImage;  // digests of the card bytes the write covers
  std::string newImage;
  std::string oldBlock;  // digests of block A, which holds the money
  std::string newBlock;
  std::string host;  // the computer that writes the card
  std::string time;  // "yyyy-mm-dd hh:mm:ss"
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
  // a lock on cardlog, then in one statement the next log id, the clock's time, the log row and
  // the posting's pending record away, and commits: no two stations take the same id, ids and
  // times follow the order the postings commit in, no station waits for another one's card,
  // and a commit whose answer was lost leaves either the posting or its record. Rollback (also
  // on destruction, or on a new Prepare) drops it. False on any failure, after which nothing
  // stays posted.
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

  // Records of card writes (CardPending). A card database made before the table existed has
  // none: its postings go on without them.
  bool HasPendingTable() const { return pendingTable_; }
  // The card's lock, held by the station that writes it from before the write is recorded until
  // it is settled, so that no other station settles a write that is still going on. It is the
  // session's: a station that ends or loses its connection leaves its records to the card's
  // next read. wait: up to the lock time-out, else only when it is free. Taking another card's
  // lock lets go of the one held.
  bool LockCard(const std::string& cardId, bool wait);
  void UnlockCard();
  // The record's id; nothing when it could not be stored.
  std::optional<std::int64_t> AddPending(const PendingWrite& pending);
  // LockCard (waiting) and AddPending in one statement, the lock taken before the row is made.
  // Nothing when either failed; the lock then counts as held until UnlockCard, which lets go of
  // it if it was taken.
  std::optional<std::int64_t> LockAndAddPending(const PendingWrite& pending);
  // Takes a station's own record into the card database: the row commits only when forget,
  // which drops the station's copy, worked, so that one write is never recorded twice.
  bool TakeOver(const PendingWrite& pending, const std::function<bool()>& forget);
  bool DropPending(std::int64_t id);
  // A read found the card showing neither state: the record waits for an operator.
  bool MarkUnsettled(std::int64_t id);
  // The card's records in the order they were made; nothing when they cannot be read.
  std::optional<std::vector<PendingWrite>> PendingFor(const std::string& cardId);

  // The next cardlog id: the highest + 1, 0 for an empty table; -1 when it cannot be read. A
  // posting takes its id in the statement that inserts its log row.
  std::int32_t NextId();

  // Stores the new user key of the record's card; false when no account row was touched.
  bool SetPassword(const GuestRecord& record, const std::string& newKey);

 private:
  bool Prepare(const CardPosting& posting, bool fill);
  // The log row of the open posting, under the lock that keeps its id.
  bool InsertLog();
  // Commits the open transaction; a failed commit is logged and leaves none open.
  bool Commit();
  // Run one statement; on failure append it to the SQL log and give nothing.
  std::optional<std::int64_t> Exec(const std::string& sql, const platform::DbParams& params = {});
  std::optional<platform::ResultSet> Query(const std::string& sql,
                                           const platform::DbParams& params = {});
  void LogSqlFailure(const std::string& sql);

  std::string udlPath_;
  std::string sqlLogPath_;
  std::unique_ptr<platform::Database> db_;
  bool connected_ = false;
  bool pendingTable_ = false;
  std::string lockedCard_;  // whose lock the session holds; empty for none
  bool postingOpen_ = false;
  CardPosting pending_;  // the open posting
  bool pendingFill_ = false;
};

}  // namespace guestcard
