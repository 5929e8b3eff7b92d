// VoskServer's login gate alone, as the window sets it up: the same socket options and the same
// request handling on the Qt event loop, with logins open. With "waiting", the thread spends
// its time in the specified waits instead (one 2-second wait after the other, as a tick with
// many second looks would), where the server's sleeper answers the gate.
// Prints its port, then serves until killed.
//
//   udp_control_server [waiting]
#include <QCoreApplication>
#include <QTimer>
#include <QUdpSocket>
#include <cstdio>
#include <cstring>

#include "ControlMessage.h"
#include "GateSleeper.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool waiting = argc > 1 && std::strcmp(argv[1], "waiting") == 0;
  bool loginsAllowed = true;
  QUdpSocket socket;
  if (!socket.bind(QHostAddress::LocalHost, 0)) return 1;
  vosk::EnlargeReceiveBuffer(socket);
  vosk::RequestWatch requests(socket, [&] {
    vosk::AnswerWaitingRequests(static_cast<int>(socket.socketDescriptor()), loginsAllowed);
  });
  if (!requests.Watching()) return 1;
  vosk::GateSleeper sleeper(socket, loginsAllowed);
  QTimer waits;
  QObject::connect(&waits, &QTimer::timeout, [&] { sleeper.SleepMs(2'000); });
  if (waiting) waits.start(0);
  std::printf("%d\n", socket.localPort());
  std::fflush(stdout);
  return app.exec();
}
