#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A failed database operation. what() is the server's own message, as the logs show it.
class DbError : public std::runtime_error {
 public:
  DbError(const std::string& message, std::string sqlState = {}, bool connectionLost = false)
      : std::runtime_error(message),
        sqlState_(std::move(sqlState)),
        connectionLost_(connectionLost) {}

  const std::string& SqlState() const { return sqlState_; }
  bool ConnectionLost() const { return connectionLost_; }
  bool TimedOut() const { return sqlState_ == "57014"; }  // query_canceled by statement_timeout

 private:
  std::string sqlState_;
  bool connectionLost_;
};

}  // namespace platform
