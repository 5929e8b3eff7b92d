#include "GateSleeper.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "ControlMessage.h"
#include "ServiceMode.h"

namespace vosk {

GateSleeper::GateSleeper(QUdpSocket& socket, const bool& loginsAllowed,
                         std::function<int(int ms)> realMs)
    : socket_(socket), loginsAllowed_(loginsAllowed), realMs_(std::move(realMs)) {}

void GateSleeper::SleepMs(int ms) {
  using namespace std::chrono;
  const int real = realMs_ ? realMs_(ms) : ms;
  if (real <= 0) return;
  const auto deadline = steady_clock::now() + milliseconds(real);
  // The longest stretch of the wait without a sign of life to a service manager.
  const int aliveSliceMs = service::KeepAliveSliceMs();
  // The control socket (requests to answer) and the database's (between statements nothing
  // comes from it but the end of the session); either may be missing.
  pollfd watched[2];
  nfds_t count = 0;
  const int gate = static_cast<int>(socket_.socketDescriptor());
  if (gate >= 0) watched[count++] = {gate, POLLIN, 0};
  const int database = db_ ? db_->Socket() : -1;
  if (database >= 0) watched[count++] = {database, POLLIN, 0};
  for (;;) {
    // A service tells its manager during a long wait that it still works.
    service::KeepAlive();
    const auto left = ceil<milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) return;
    const int slice = static_cast<int>(std::min<long long>(left, aliveSliceMs));
    if (count == 0) {
      std::this_thread::sleep_for(milliseconds(slice));
      continue;
    }
    const int ready = poll(watched, count, slice);
    if (ready < 0 && errno != EINTR) {
      // The descriptors cannot be watched: the rest of the wait is only a wait.
      count = 0;
      continue;
    }
    if (ready <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (watched[i].fd == database) {
        if (!db_->StillConnected()) return;
      } else if (watched[i].revents & POLLNVAL) {
        watched[i].fd = -1;  // poll skips it from now on
      } else {
        AnswerWaitingRequests(gate, loginsAllowed_);
      }
    }
  }
}

}  // namespace vosk
