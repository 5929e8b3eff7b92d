#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "LogOnce.h"
#include "db/Database.h"
#include "store/Money.h"
#include "time/DateTime.h"

namespace vosk::phone {

class PassHost;

// How a call becomes a PhoneItem row, by whether its room has a stay in the house and whether
// the call started after that stay's arrival.
enum class PostingKind {
  kThreeWay,      // stay row after arrival, room-only row otherwise
  kStayOnly,      // stay row whenever the room is in the house
  kAfterArrival,  // stay row after arrival only
  kInHouse,       // stay row after arrival, room-only row before it, nothing out of the house
};

// One call as a store gives it. The texts are kept exactly as read. A call is identified by
// its extension, its start and its number: a call read again with another duration or charge
// (a store repaired) is the same call, never charged twice.
struct CallRecord {
  QString extension;
  QString number;
  QString duration;
  platform::DateTime start;
  platform::store::Money charge;
  // Where rating rewrote `number`: the number as the store gave it, which identifies the call.
  // Empty when `number` is the store's own.
  QString storeNumber{};
  // The store gives the start to the minute only: two real calls of one minute to one number
  // (a line that dropped, dialled again) are then told apart by their duration, which joins the
  // call's identity.
  bool minuteStart = false;
};

// This pass's view of the extension map and of the stays in the house, read once per pass.
class PassView {
 public:
  void Load(platform::Database& db);

  struct Stay {
    QString account;
    std::optional<platform::DateTime> arrival;
  };
  // The room of an extension; nullopt when the extension is not in the map.
  const QString* RoomOf(const QString& extension) const;
  // The first stay in the house in the room; nullptr when the room is empty.
  const Stay* StayIn(const QString& room) const;

 private:
  QHash<QString, QString> rooms_;
  QHash<QString, Stay> stays_;
};

// Inserts the PhoneItem rows of one pass and counts the calls posted to a stay.
class CallPoster {
 public:
  // `said` keeps which refused calls the log has named.
  CallPoster(platform::Database& db, PassHost& host, const PassView& view,
             std::filesystem::path traceFile, vosk::LogOnce& said)
      : db_(db), host_(host), view_(view), traceFile_(std::move(traceFile)), said_(said) {}

  enum class Outcome { kPostedToStay, kPostedToRoom, kRepeat, kSkipped };

  // Posts one call as the posting kind says. zeroSkipped: a call whose charge is 0.00 is not
  // inserted. traced: a stay row is written to the statement trace first. A call posted before
  // comes back as kRepeat; read again with another duration or charge it is a conflict, logged
  // with both values and not posted. A call the database refuses for any reason (a value its
  // column cannot hold, a constraint, a trigger) is skipped with a log line, once for the call
  // and again when the database's answer changes, and the pass goes on; a lost connection or a
  // statement that timed out ends the pass.
  Outcome PostCall(const CallRecord& call, PostingKind kind, bool zeroSkipped = false,
                   bool traced = false);

  // Takes one call to be posted with the others of the pass, by PostCall's rules and with the
  // same rows, log lines and counts. Nothing of it reaches PhoneItem or the statement trace
  // before Flush: a pass that finds its store damaged part-way drops what it took.
  void Take(const CallRecord& call, PostingKind kind, bool zeroSkipped = false,
            bool traced = false);
  // Posts the calls taken, many to a statement. Whatever records how far a pass has read is
  // written only after it, so that it never names a call that is not in PhoneItem.
  void Flush();
  // Drops the calls taken and not posted: they wait for a pass that reads their store whole.
  void Discard();

  int PassCount() const { return passCount_; }
  // The calls of this pass that were not posted for what they hold: refused by a check or by
  // the database, or in conflict with the call posted before.
  int RefusedCount() const { return refused_; }
  void CountRefused() { ++refused_; }

  // Whether the call's room has a stay in the house that arrived before the call started: the
  // call then becomes a stay row whatever the posting kind.
  bool AfterArrival(const CallRecord& call) const;

  // The calls that one statement posts at most.
  static constexpr std::size_t kBatchLimit = 1000;

 private:
  // One PhoneItem row to insert; account is empty on a room-only row.
  struct Row {
    CallRecord call;
    QString account;
    QString room;
    std::string amount;
    bool stayRow = false;
  };
  // The row of a call, or nullopt when the posting kind or a zero charge skips it.
  std::optional<Row> RowOf(const CallRecord& call, PostingKind kind, bool zeroSkipped) const;
  // Puts a row taken into the statement being built, posting the rows before it first where
  // they must be in PhoneItem before it.
  void Queue(Row row, bool traced);
  void PostQueued();
  static platform::DbParams ArraysOf(const std::vector<Row>& rows);
  // Inserts the rows by one statement; returns the rows inserted and the stay rows among them.
  std::pair<int, int> InsertRows(const std::vector<Row>& rows);
  Outcome Insert(const Row& row);
  // Logs the rows that were not inserted because the call is posted with other values.
  void ReportConflicts(const std::vector<Row>& rows);
  void Counted(int stayRows);
  void Trace(const QString& statement, const CallRecord& call, const QString& account,
             const QString& room);

  platform::Database& db_;
  PassHost& host_;
  const PassView& view_;
  std::filesystem::path traceFile_;
  vosk::LogOnce& said_;
  int passCount_ = 0;
  int refused_ = 0;
  // The rows taken in this pass, with whether each is traced, not yet posted.
  std::vector<std::pair<Row, bool>> taken_;
  // The rows of the statement being built.
  std::vector<Row> pending_;
  // What the rows pending would make of a later call of the same batch, were they posted one
  // by one: their identities, their identities with their durations, and the earlier program's
  // form of those among them that that form would match (see CallPosting.cpp).
  QSet<QString> pendingIdentities_;
  QSet<QString> pendingDurations_;
  QSet<QString> pendingMinuteKeys_;
};

}  // namespace vosk::phone
