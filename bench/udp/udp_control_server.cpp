// The server's request handling alone, on the Qt event loop as in VoskServer, with logins open.
// Prints its port, then serves until killed.
#include <QCoreApplication>
#include <QUdpSocket>
#include <cstdio>

#include "ControlMessage.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QUdpSocket socket;
  if (!socket.bind(QHostAddress::LocalHost, 0)) return 1;
  QObject::connect(&socket, &QUdpSocket::readyRead,
                   [&] { vosk::AnswerPendingRequests(socket, true); });
  std::printf("%d\n", socket.localPort());
  std::fflush(stdout);
  return app.exec();
}
