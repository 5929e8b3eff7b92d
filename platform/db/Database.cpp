#include "db/Database.h"

#include <libpq-fe.h>

namespace platform {

namespace {

void IgnoreNotice(void*, const char*) {}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

Database::Database(std::string conninfo) : conninfo_(std::move(conninfo)) {}

Database::~Database() {
  Close();
}

void Database::Open() {
  Close();
  std::string info = conninfo_;
  // A fixed connection time-out, unless the caller names one.
  if (info.find("connect_timeout") == std::string::npos) info += " connect_timeout=30";
  conn_ = PQconnectdb(info.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = Trimmed(PQerrorMessage(conn_));
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError(message, "08001", true);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  PQsetClientEncoding(conn_, "UTF8");
  sessionTimeoutMs_ = -1;
  Run("SET datestyle = 'ISO, YMD'", {}, kDefaultTimeoutMs);
}

void Database::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

bool Database::IsOpen() const {
  return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

std::int64_t Database::Exec(const std::string& sql, const DbParams& params, int timeoutMs) {
  return Run(sql, params, timeoutMs).AffectedRows();
}

ResultSet Database::Query(const std::string& sql, const DbParams& params, int timeoutMs) {
  return Run(sql, params, timeoutMs);
}

void Database::Begin() {
  Run("BEGIN", {}, kDefaultTimeoutMs);
}
void Database::Commit() {
  // In a transaction that a failed statement aborted, COMMIT succeeds and answers ROLLBACK:
  // nothing was stored, and the caller must not think otherwise.
  if (Run("COMMIT", {}, kDefaultTimeoutMs).CommandStatus() != "COMMIT") {
    sessionTimeoutMs_ = -1;  // a time-out set inside the transaction went with it
    throw DbError("the transaction was rolled back: a statement inside it failed", "25P02");
  }
}

void Database::Rollback() noexcept {
  if (!conn_) return;
  // A time-out set inside the transaction is undone with it: set it again before the next command.
  sessionTimeoutMs_ = -1;
  PGresult* result = PQexec(conn_, "ROLLBACK");
  PQclear(result);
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

void Database::ApplyTimeout(int timeoutMs) {
  if (timeoutMs == sessionTimeoutMs_) return;
  std::string sql = "SET statement_timeout = " + std::to_string(timeoutMs < 0 ? 0 : timeoutMs);
  PGresult* result = PQexec(conn_, sql.c_str());
  if (PQresultStatus(result) != PGRES_COMMAND_OK) Fail(result);
  PQclear(result);
  sessionTimeoutMs_ = timeoutMs;
}

ResultSet Database::Run(const std::string& sql, const DbParams& params, int timeoutMs) {
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK)
    throw DbError("the database connection is closed", "08003", true);
  ApplyTimeout(timeoutMs);

  std::vector<const char*> values;
  std::vector<unsigned> types;
  values.reserve(params.size());
  types.reserve(params.size());
  for (const auto& p : params) {
    values.push_back(p.IsNull() ? nullptr : p.Text()->c_str());
    types.push_back(p.TypeOid());
  }
  PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), types.data(),
                                  values.data(), nullptr, nullptr, 0);
  ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(result);
  return ResultSet(result);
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
