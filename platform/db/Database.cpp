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
  Run("COMMIT", {}, kDefaultTimeoutMs);
}

void Database::Rollback() noexcept {
  if (!conn_) return;
  // A time-out set inside the transaction is undone with it: set it again before the next command.
  sessionTimeoutMs_ = -1;
  ++statements_;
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

PGresult* Database::RunWithTimeout(const std::string& sql, int count, const unsigned* types,
                                   const char* const* values, int timeoutMs) {
  // The time-out and the statement travel together: one round trip, not two. A sync after the
  // SET keeps it out of the statement's implicit transaction, so it holds whatever the
  // statement does, and statements that refuse a transaction block (VACUUM) still run.
  std::string set = "SET statement_timeout = " + std::to_string(timeoutMs < 0 ? 0 : timeoutMs);
  statements_ += 2;
  if (!PQenterPipelineMode(conn_)) Fail(nullptr);
  bool sent = PQsendQueryParams(conn_, set.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) &&
              PQpipelineSync(conn_) &&
              PQsendQueryParams(conn_, sql.c_str(), count, types, values, nullptr, nullptr, 0) &&
              PQpipelineSync(conn_);
  // Each sync point ends one command: collect the first result before each of the two.
  PGresult* results[2] = {nullptr, nullptr};
  for (int command = 0, idle = 0; sent && command < 2 && idle < 2;) {
    PGresult* result = PQgetResult(conn_);
    if (!result) {
      // A null ends one command's results; two in a row mean that nothing more will come.
      idle = PQstatus(conn_) == CONNECTION_OK ? idle + 1 : 2;
      continue;
    }
    idle = 0;
    if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
      PQclear(result);
      ++command;
    } else if (!results[command]) {
      results[command] = result;
    } else {
      PQclear(result);
    }
  }
  PQexitPipelineMode(conn_);
  bool timeoutSet = results[0] && PQresultStatus(results[0]) == PGRES_COMMAND_OK;
  sessionTimeoutMs_ = timeoutSet ? timeoutMs : -1;
  PQclear(results[0]);
  // Nothing of the statement came back: the send failed or the connection went.
  if (!results[1]) Fail(nullptr);
  return results[1];
}

ResultSet Database::Run(const std::string& sql, const DbParams& params, int timeoutMs) {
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
  PGresult* result = nullptr;
  if (timeoutMs == sessionTimeoutMs_) {
    ++statements_;
    result =
        PQexecParams(conn_, sql.c_str(), count, types.data(), values.data(), nullptr, nullptr, 0);
  } else {
    result = RunWithTimeout(sql, count, types.data(), values.data(), timeoutMs);
  }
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
