#include "db/Database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>

namespace platform {

namespace {

void IgnoreNotice(void*, const char*) {}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

Database::Database(std::string conninfo) : conninfo_(std::move(conninfo)) {}

Database::Database(ConnParams params) : params_(std::move(params)) {}

Database::~Database() {
  Close();
}

void Database::Open() {
  Close();
  if (params_.empty()) {
    // A fixed connection time-out, unless the text names one: the text (key=value pairs or a
    // postgresql:// URI) is expanded after the time-out keyword, so its own settings win. The
    // time-out is never appended to the text, which would break a URI.
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {"30", conninfo_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
  } else {
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    bool timeout = false;
    for (const auto& [keyword, value] : params_) {
      keywords.push_back(keyword.c_str());
      values.push_back(value.c_str());
      timeout = timeout || keyword == "connect_timeout";
    }
    if (!timeout) {
      keywords.push_back("connect_timeout");
      values.push_back("30");
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 0);  // no value is a conninfo
  }
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = Trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError(message, "08001", true);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  PQsetClientEncoding(conn_, "UTF8");
  sessionTimeoutMs_ = -1;
  beginPending_ = false;
  inTransaction_ = false;  // a transaction of a connection that was lost went with it
  prepared_.clear();
  Run("SET datestyle = 'ISO, YMD'", {}, kDefaultTimeoutMs);
}

void Database::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

bool Database::IsOpen() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

int Database::Socket() const {
  return conn_ ? PQsocket(conn_) : -1;
}

bool Database::StillConnected() {
  if (!conn_) return false;
  // A server that ends the session sends its last words and then closes the stream: a read
  // may take the words alone, so what is still waiting on the socket is read too, up to the
  // end of the stream.
  for (int reads = 0; reads < 8; ++reads) {
    if (PQconsumeInput(conn_) != 1 || PQstatus(conn_) != CONNECTION_OK) return false;
    pollfd more{PQsocket(conn_), POLLIN, 0};
    if (poll(&more, 1, 0) <= 0) return true;
  }
  return true;
}

std::int64_t Database::Exec(const std::string& sql, const DbParams& params, int timeoutMs) {
  return Run(sql, params, timeoutMs).AffectedRows();
}

ResultSet Database::Query(const std::string& sql, const DbParams& params, int timeoutMs) {
  return Run(sql, params, timeoutMs);
}

void Database::Begin() {
  beginPending_ = true;  // sent with the transaction's first statement
  inTransaction_ = true;
  rowsAtBegin_ = rowsChanged_;
  rowsAtSavepoint_.clear();
}
void Database::Commit() {
  // In a transaction that a failed statement aborted, COMMIT succeeds and answers ROLLBACK:
  // nothing was stored, and the caller must not think otherwise.
  inTransaction_ = false;
  rowsAtSavepoint_.clear();
  if (Run("COMMIT", {}, kDefaultTimeoutMs).CommandStatus() != "COMMIT") {
    sessionTimeoutMs_ = -1;  // a time-out set inside the transaction went with it
    rowsChanged_ = rowsAtBegin_;
    throw DbError("the transaction was rolled back: a statement inside it failed", "25P02");
  }
}

void Database::Rollback() noexcept {
  if (!conn_) return;
  // A time-out set inside the transaction is undone with it: set it again before the next command.
  sessionTimeoutMs_ = -1;
  beginPending_ = false;
  if (inTransaction_) rowsChanged_ = rowsAtBegin_;
  inTransaction_ = false;
  rowsAtSavepoint_.clear();
  ++statements_;
  ++roundTrips_;
  PGresult* result = PQexec(conn_, "ROLLBACK");
  PQclear(result);
}

// Savepoint commands keep the time-out in force (they change nothing a time-out could hold up)
// and are never wrapped in a statement's own savepoint (releasing that would release them).
void Database::Savepoint(const std::string& name) {
  RunStatement("SAVEPOINT " + name, {},
               sessionTimeoutMs_ < 0 ? kDefaultTimeoutMs : sessionTimeoutMs_, false);
  rowsAtSavepoint_.emplace_back(name, rowsChanged_);
}

void Database::ReleaseSavepoint(const std::string& name) {
  RunStatement("RELEASE SAVEPOINT " + name, {},
               sessionTimeoutMs_ < 0 ? kDefaultTimeoutMs : sessionTimeoutMs_, false);
  // The savepoint goes, and every one made after it.
  for (auto it = rowsAtSavepoint_.rbegin(); it != rowsAtSavepoint_.rend(); ++it)
    if (it->first == name) {
      rowsAtSavepoint_.erase(std::prev(it.base()), rowsAtSavepoint_.end());
      break;
    }
}

void Database::RollbackToSavepoint(const std::string& name) {
  RunStatement("ROLLBACK TO SAVEPOINT " + name, {},
               sessionTimeoutMs_ < 0 ? kDefaultTimeoutMs : sessionTimeoutMs_, false);
  // The rows since the savepoint are gone; the savepoint stays, those made after it go.
  for (auto it = rowsAtSavepoint_.rbegin(); it != rowsAtSavepoint_.rend(); ++it)
    if (it->first == name) {
      rowsChanged_ = it->second;
      rowsAtSavepoint_.erase(it.base(), rowsAtSavepoint_.end());
      break;
    }
  // A time-out set after the savepoint went with it: set it again before the next command.
  sessionTimeoutMs_ = -1;
}

std::string Database::QuoteLiteral(std::string_view text) {
  return Quote(text, PQescapeLiteral);
}

std::string Database::QuoteIdentifier(std::string_view name) {
  return Quote(name, PQescapeIdentifier);
}

std::string Database::Quote(std::string_view text,
                            char* (*escape)(pg_conn*, const char*, std::size_t)) {
  if (!IsOpen()) throw DbError("the database connection is closed", "08003", true);
  char* quoted = escape(conn_, text.data(), text.size());
  if (!quoted) throw DbError(Trimmed(PQerrorMessage(conn_)));
  std::string result(quoted);
  PQfreemem(quoted);
  return result;
}

std::string Database::PasswordVerifier(const std::string& password, const std::string& role) {
  if (!IsOpen()) throw DbError("the database connection is closed", "08003", true);
  char* verifier = PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), "scram-sha-256");
  if (!verifier) throw DbError(Trimmed(PQerrorMessage(conn_)));
  std::string result(verifier);
  PQfreemem(verifier);
  return result;
}

PGresult* Database::RunPipelined(const std::string& sql, int count, const unsigned* types,
                                 const char* const* values, int timeoutMs, Prepared* prepared,
                                 bool ownSavepoint) {
  // What the session needs first travels with the statement, in one round trip. A changed
  // time-out goes in a segment of its own (ended by a sync), so that it holds whatever the
  // statement does and statements that refuse a transaction block still run; it comes before
  // the statement's own savepoint, so that taking the statement back keeps it. A BEGIN not yet
  // sent shares the statement's segment: should it fail, the statement does not run at all,
  // rather than outside the transaction it belongs to. So do the statement's own savepoint and
  // its release: a failure anywhere in the segment skips the rest of it, and the caller takes
  // the statement back to the savepoint if the savepoint was made.
  bool setTimeout = timeoutMs != sessionTimeoutMs_;
  bool begin = beginPending_;
  beginPending_ = false;
  std::string set = "SET statement_timeout = " + std::to_string(timeoutMs < 0 ? 0 : timeoutMs);
  bool prepare = prepared && !prepared->ready;
  ++roundTrips_;
  statements_ += 1 + (setTimeout ? 1 : 0) + (begin ? 1 : 0) + (ownSavepoint ? 2 : 0);
  if (!PQenterPipelineMode(conn_)) Fail(nullptr);
  auto send = [&](const char* text, int n, const unsigned* t, const char* const* v) {
    return PQsendQueryParams(conn_, text, n, t, v, nullptr, nullptr, 0) == 1;
  };
  const std::string savepoint = "SAVEPOINT " + std::string(kStatementSavepoint);
  const std::string release = "RELEASE SAVEPOINT " + std::string(kStatementSavepoint);
  bool sent = !setTimeout || (send(set.c_str(), 0, nullptr, nullptr) && PQpipelineSync(conn_));
  sent = sent && (!begin || send("BEGIN", 0, nullptr, nullptr));
  sent = sent && (!ownSavepoint || send(savepoint.c_str(), 0, nullptr, nullptr));
  if (prepare)
    sent = sent && PQsendPrepare(conn_, prepared->name.c_str(), sql.c_str(), count, types);
  if (prepared)
    sent = sent &&
           PQsendQueryPrepared(conn_, prepared->name.c_str(), count, values, nullptr, nullptr, 0);
  else
    sent = sent && send(sql.c_str(), count, types, values);
  sent = sent && (!ownSavepoint || send(release.c_str(), 0, nullptr, nullptr));
  sent = sent && PQpipelineSync(conn_);
  // The first result of each command, in the order sent; a null ends a command's results.
  std::vector<PGresult*> results;
  int syncs = setTimeout ? 2 : 1;
  bool inCommand = false;
  for (int idle = 0; sent && syncs > 0 && idle < 2;) {
    PGresult* result = PQgetResult(conn_);
    if (!result) {
      // Two nulls in a row: nothing more will come.
      idle = PQstatus(conn_) == CONNECTION_OK ? idle + 1 : 2;
      inCommand = false;
      continue;
    }
    idle = 0;
    if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
      PQclear(result);
      --syncs;
    } else if (!inCommand) {
      results.push_back(result);
      inCommand = true;
    } else {
      PQclear(result);
    }
  }
  PQexitPipelineMode(conn_);
  // The commands in the order sent: [SET] [BEGIN] [SAVEPOINT] [PREPARE] statement [RELEASE].
  const std::size_t statement =
      (setTimeout ? 1 : 0) + (begin ? 1 : 0) + (ownSavepoint ? 1 : 0) + (prepare ? 1 : 0);
  const std::size_t expected = statement + 1 + (ownSavepoint ? 1 : 0);
  results.resize(expected, nullptr);
  auto ok = [&](std::size_t i) { return PQresultStatus(results[i]) == PGRES_COMMAND_OK; };
  auto clearFrom = [&](std::size_t first) {
    for (std::size_t i = first; i < expected; ++i) PQclear(results[i]);
  };
  const std::size_t savepointAt = (setTimeout ? 1 : 0) + (begin ? 1 : 0);
  std::size_t next = 0;
  if (setTimeout) {
    sessionTimeoutMs_ = ok(next) ? timeoutMs : -1;
    PQclear(results[next++]);
  }
  if (prepare) {
    if (ok(statement - 1)) {
      prepared->ready = true;
    } else {
      std::string key = prepared->key;
      prepared_.erase(key);
    }
  }
  // A failed BEGIN, savepoint or preparation kept the statement from running: its error is the
  // one.
  for (; next < statement; ++next) {
    if (!ok(next)) {
      clearFrom(next + 1);
      Fail(results[next]);
    }
    if (ownSavepoint && next == savepointAt) statementSavepoint_ = true;
    PQclear(results[next]);
  }
  if (ownSavepoint) {
    PGresult* released = results[statement + 1];
    const bool statementRan =
        results[statement] && (PQresultStatus(results[statement]) == PGRES_COMMAND_OK ||
                               PQresultStatus(results[statement]) == PGRES_TUPLES_OK);
    if (statementRan && !ok(statement + 1)) {
      // The statement ran but its savepoint stays: what kept it is the error.
      PQclear(results[statement]);
      Fail(released);
    }
    if (statementRan) statementSavepoint_ = false;
    PQclear(released);
  }
  // Nothing of the statement came back: the send failed or the connection went.
  if (!results[statement]) Fail(nullptr);
  return results[statement];
}

void Database::RollBackStatement() noexcept {
  // Both commands in one round trip; should the first fail, the transaction stays aborted and
  // fails at its commit.
  statementSavepoint_ = false;
  statements_ += 2;
  ++roundTrips_;
  const std::string sql = "ROLLBACK TO SAVEPOINT " + std::string(kStatementSavepoint) +
                          "; RELEASE SAVEPOINT " + std::string(kStatementSavepoint);
  PQclear(PQexec(conn_, sql.c_str()));
}

Database::Prepared* Database::PreparedFor(const std::string& sql,
                                          const std::vector<unsigned>& types) {
  // Only changes with parameters and without rows of their own (no "returning"): they are what
  // runs row by row, and with no result columns a table altered under a cached plan only
  // makes the server plan it again.
  if (types.empty()) return nullptr;
  std::size_t start = sql.find_first_not_of(" \t\n");
  if (start == std::string::npos) return nullptr;
  std::string lower = sql.substr(start);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string verb = lower.substr(0, 6);
  if (verb != "insert" && verb != "update" && verb != "delete") return nullptr;
  if (lower.find("returning") != std::string::npos) return nullptr;
  std::string key = sql;
  key.push_back('\0');
  key.append(reinterpret_cast<const char*>(types.data()), types.size() * sizeof(unsigned));
  auto found = prepared_.find(key);
  if (found != prepared_.end()) return &found->second;
  if (prepared_.size() >= kMaxPrepared) return nullptr;
  Prepared& entry = prepared_[key];
  entry.key = key;
  entry.name = "vosk_" + std::to_string(++preparedNames_);
  return &entry;
}

namespace {

// SAVEPOINT, RELEASE, ROLLBACK and the like: a statement's own savepoint around one of them
// would take the caller's savepoint away with it.
bool IsTransactionControl(const std::string& sql) {
  std::size_t start = sql.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  std::string word;
  for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]));
       ++i)
    word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i]))));
  return word == "savepoint" || word == "release" || word == "rollback" || word == "commit" ||
         word == "begin" || word == "end" || word == "abort";
}

}  // namespace

namespace {
void (*statementObserver)() = nullptr;
}  // namespace

void Database::SetStatementObserver(void (*observer)()) {
  statementObserver = observer;
}

ResultSet Database::Run(const std::string& sql, const DbParams& params, int timeoutMs) {
  if (beforeStatement_) beforeStatement_(sql);
  if (statementObserver) statementObserver();
  if (sharedTimeoutMs_ >= 0) timeoutMs = sharedTimeoutMs_;
  if (!statementRollback_ || !inTransaction_ || IsTransactionControl(sql))
    return RunStatement(sql, params, timeoutMs, false);
  statementSavepoint_ = false;
  try {
    return RunStatement(sql, params, timeoutMs, true);
  } catch (const DbError& e) {
    if (statementSavepoint_ && !e.ConnectionLost()) RollBackStatement();
    statementSavepoint_ = false;
    throw;
  }
}

ResultSet Database::RunStatement(const std::string& sql, const DbParams& params, int timeoutMs,
                                 bool ownSavepoint) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
    throw DbError("the database connection is closed", "08003", true);

  std::vector<const char*> values;
  std::vector<unsigned> types;
  values.reserve(params.size());
  types.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p.IsNull() ? nullptr : p.Text()->c_str());
    types.push_back(p.TypeOid());
  }
  int count = static_cast<int>(params.size());
  Prepared* prepared = PreparedFor(sql, types);
  PGresult* result = nullptr;
  if (!ownSavepoint && timeoutMs == sessionTimeoutMs_ && !beginPending_ &&
      (!prepared || prepared->ready)) {
    ++statements_;
    ++roundTrips_;
    result = prepared ? PQexecPrepared(conn_, prepared->name.c_str(), count, values.data(), nullptr,
                                       nullptr, 0)
                      : PQexecParams(conn_, sql.c_str(), count, types.data(), values.data(),
                                     nullptr, nullptr, 0);
  } else {
    result =
        RunPipelined(sql, count, types.data(), values.data(), timeoutMs, prepared, ownSavepoint);
  }
  ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
  ResultSet rows(result);
  const std::string command = rows.CommandStatus();
  if (command.starts_with("INSERT") || command.starts_with("UPDATE") ||
      command.starts_with("DELETE"))
    rowsChanged_ += rows.AffectedRows();
  return rows;
}

void Database::Fail(PGresult* result) {
  std::string message;
  std::string state;
  if (result) {
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    if (primary) message = primary;
    if (code) state = code;
  }
  if (message.empty()) message = Trimmed(PQerrorMessage(conn_));
  if (message.empty()) message = "unknown database error";
  PQclear(result);
  bool lost = PQstatus(conn_) != CONNECTION_OK;
  if (lost) sessionTimeoutMs_ = -1;
  throw DbError(message, state, lost);
}

}  // namespace platform
