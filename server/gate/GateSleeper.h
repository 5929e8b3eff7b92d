#pragma once

#include <QUdpSocket>
#include <functional>

#include "db/Database.h"
#include "time/Clock.h"

namespace vosk {

// The specified waits of VoskServer. A wait lasts its full time, but the login gate does not
// go silent meanwhile: until the wait is over, every request that reaches the control socket
// is answered as it arrives, from the socket and the logins-allowed flag alone. A wait ends at
// once when the database ends the watched connection: nothing after it could be stored.
class GateSleeper : public platform::Sleeper {
 public:
  // realMs gives how long a wait of ms specified milliseconds really lasts: the specified
  // time unless a test shortens it.
  GateSleeper(QUdpSocket& socket, const bool& loginsAllowed,
              std::function<int(int ms)> realMs = {});

  void SleepMs(int ms) override;
  // The connection whose end ends a wait; none when null.
  void WatchConnection(platform::Database* db) { db_ = db; }

 private:
  QUdpSocket& socket_;
  const bool& loginsAllowed_;
  std::function<int(int)> realMs_;
  platform::Database* db_ = nullptr;
};

}  // namespace vosk
