#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/DbError.h"
#include "db/DbParam.h"
#include "db/ResultSet.h"

struct pg_conn;

namespace platform {

using DbParams = std::vector<DbParam>;

// One connection to a PostgreSQL database, kept open for the life of the object. Statements
// run one by one in autocommit; values travel only as $n parameters. Every command carries a
// time-out (statement_timeout), set on the session only when it changes, in the statement's
// own round trip.
class Database {
 public:
  // conninfo is a libpq connection text; the PG* environment variables fill what it leaves out.
  explicit Database(std::string conninfo = {});
  // Connection settings as libpq keywords and their values, each value handed to libpq as it
  // stands: a host name or a password from the settings never becomes part of a connection
  // text. The PG* environment variables fill what they leave out, as with a text.
  using ConnParams = std::vector<std::pair<std::string, std::string>>;
  explicit Database(ConnParams params);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the connection; throws DbError with the server's message when it cannot.
  void Open();
  void Close();
  bool IsOpen() const;
  // The connection's socket (-1 when closed), for an event loop to watch between statements.
  int Socket() const;
  // Takes in what the server sent while no statement ran (its notice that it ends the session,
  // and the end of the stream after it); false once the connection is gone.
  bool StillConnected();
  const std::string& ConnInfo() const { return conninfo_; }

  // Runs one statement; returns the number of rows it touched.
  std::int64_t Exec(const std::string& sql, const DbParams& params = {},
                    int timeoutMs = kDefaultTimeoutMs);
  // Runs one query and returns its rows.
  ResultSet Query(const std::string& sql, const DbParams& params = {},
                  int timeoutMs = kDefaultTimeoutMs);

  // Transactions: BEGIN, COMMIT, ROLLBACK. Rollback never throws. BEGIN travels with the
  // transaction's first statement.
  void Begin();
  void Commit();
  void Rollback() noexcept;
  // Savepoints inside a transaction: a failure taken back to one leaves the transaction usable.
  // The rollback throws DbError when the server refuses it (the connection is gone).
  void Savepoint(const std::string& name);
  void ReleaseSavepoint(const std::string& name);
  void RollbackToSavepoint(const std::string& name);
  // Inside a transaction, each statement under a savepoint of its own: a statement that fails
  // is taken back alone and the transaction goes on, as each statement would outside one; the
  // error still reaches the caller. Off by default (a failed statement then fails the whole
  // transaction).
  void SetStatementRollback(bool on) { statementRollback_ = on; }
  // While set (a time-out in ms, at least 0), every statement runs under that one time-out
  // instead of its own: a batch of statements with differing time-outs sets the session's once,
  // not at each change. Below 0: each statement under its own again.
  void SetSharedTimeout(int ms) { sharedTimeoutMs_ = ms; }
  // Called with each statement a caller sends, before it goes out; what it throws reaches the
  // caller as the statement's own failure would. Tests cut a run off there as a crash would.
  void SetBeforeStatement(std::function<void(const std::string& sql)> hook) {
    beforeStatement_ = std::move(hook);
  }

  // For the few statements that cannot take $n parameters (role DDL): the server's own quoting
  // of a literal and of an identifier. Throw DbError when the connection is closed.
  std::string QuoteLiteral(std::string_view text);
  std::string QuoteIdentifier(std::string_view name);
  // The SCRAM-SHA-256 verifier of a role's password, computed here, so that the password
  // itself never travels to the server nor reaches its statement log.
  std::string PasswordVerifier(const std::string& password, const std::string& role);

  static constexpr int kDefaultTimeoutMs = 30'000;

  // Called before every statement of every connection of the process (a service tells its
  // manager that it is still alive); nullptr for none.
  static void SetStatementObserver(void (*observer)());

  // Commands sent to the server since the object was made (time-out settings and BEGIN
  // included), and the round trips they took.
  std::int64_t StatementCount() const { return statements_; }
  // Rows inserted, updated or deleted by the statements sent so far, as their command tags
  // tell, and as AddRowsChanged adds; a transaction or savepoint rolled back takes its rows
  // back with it. Triggers' rows do not count.
  std::int64_t RowsChanged() const { return rowsChanged_; }
  // Rows a statement changed that its command tag does not tell (those of its data-modifying
  // WITH clauses), as the statement itself counted them.
  void AddRowsChanged(std::int64_t rows) { rowsChanged_ += rows; }
  std::int64_t RoundTripCount() const { return roundTrips_; }

 private:
  ResultSet Run(const std::string& sql, const DbParams& params, int timeoutMs);
  std::function<void(const std::string&)> beforeStatement_;
  // ownSavepoint: the statement under a savepoint of its own, made and released in the
  // statement's round trip.
  ResultSet RunStatement(const std::string& sql, const DbParams& params, int timeoutMs,
                         bool ownSavepoint);
  static constexpr const char* kStatementSavepoint = "vosk_statement";
  // Takes a failed statement back to its own savepoint, which it then releases.
  void RollBackStatement() noexcept;
  // A statement the session keeps parsed and planned under a name of its own.
  struct Prepared {
    std::string key;
    std::string name;
    bool ready = false;  // prepared on the server
  };
  Prepared* PreparedFor(const std::string& sql, const std::vector<unsigned>& types);
  static constexpr std::size_t kMaxPrepared = 500;
  // Runs the statement together with a changed time-out, a pending BEGIN and its preparation.
  pg_result* RunPipelined(const std::string& sql, int count, const unsigned* types,
                          const char* const* values, int timeoutMs, Prepared* prepared,
                          bool ownSavepoint);
  std::string Quote(std::string_view text, char* (*escape)(pg_conn*, const char*, std::size_t));
  [[noreturn]] void Fail(pg_result* result);

  std::string conninfo_;
  ConnParams params_;
  pg_conn* conn_ = nullptr;
  int sessionTimeoutMs_ = -1;
  bool beginPending_ = false;
  std::unordered_map<std::string, Prepared> prepared_;
  std::int64_t preparedNames_ = 0;
  std::int64_t statements_ = 0;
  std::int64_t roundTrips_ = 0;
  std::int64_t rowsChanged_ = 0;
  // RowsChanged at the transaction's start and at each savepoint still open, by name.
  std::int64_t rowsAtBegin_ = 0;
  std::vector<std::pair<std::string, std::int64_t>> rowsAtSavepoint_;
  bool inTransaction_ = false;
  bool statementRollback_ = false;
  bool statementSavepoint_ = false;
  int sharedTimeoutMs_ = -1;  // the running statement's own savepoint is made
};

}  // namespace platform
