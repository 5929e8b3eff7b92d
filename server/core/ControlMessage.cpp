#include "ControlMessage.h"

#include <sys/socket.h>

#include <QVariant>
#include <cerrno>

namespace vosk {

std::optional<QByteArray> ControlReply(QByteArrayView datagram, bool loginsAllowed) {
  using namespace control;
  if (datagram.size() != kLength) return std::nullopt;
  if (datagram == QByteArrayView(kCanLogin))
    return QByteArray(loginsAllowed ? kYesLogin : kNotLogin);
  if (datagram == QByteArrayView(kHandshake)) return QByteArray(kHandshakeReply);
  if (datagram.first(10) == QByteArrayView(kVersionPrefix)) {
    if (datagram.sliced(10) != QByteArrayView(kServerVersion)) return QByteArray(kNewVersion);
  }
  return std::nullopt;
}

int EnlargeReceiveBuffer(QUdpSocket& socket) {
  if (socket.socketDescriptor() < 0) return 0;
  socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferAsked);
  return socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
}

// One byte more than a request: a longer datagram is read cut short and is no request either.
using RequestBuffer = char[control::kLength + 1];

void AnswerPendingRequests(QUdpSocket& socket, bool loginsAllowed) {
  // Qt watches the socket again only after a read of its own: the first datagram of each
  // batch goes through it, the rest straight through the descriptor.
  RequestBuffer data;
  QHostAddress sender;
  quint16 senderPort = 0;
  qint64 size = socket.readDatagram(data, sizeof data, &sender, &senderPort);
  if (size < 0) return;
  if (auto reply = ControlReply(QByteArrayView(data, size), loginsAllowed))
    socket.writeDatagram(*reply, sender, senderPort);
  AnswerWaitingRequests(static_cast<int>(socket.socketDescriptor()), loginsAllowed);
}

void AnswerWaitingRequests(int descriptor, bool loginsAllowed) {
  if (descriptor < 0) return;
  for (;;) {
    RequestBuffer data;
    sockaddr_storage sender{};
    socklen_t senderLength = sizeof sender;
    ssize_t size = recvfrom(descriptor, data, sizeof data, MSG_DONTWAIT,
                            reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (size < 0) {
      if (errno == EINTR) continue;
      return;  // empty (EAGAIN); after another error the socket's next notice tries again
    }
    if (auto reply = ControlReply(QByteArrayView(data, size), loginsAllowed))
      sendto(descriptor, reply->constData(), static_cast<size_t>(reply->size()), MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(&sender), senderLength);
  }
}

std::optional<ClientAddress> ClientAddressOf(const QString& userIp, const QString& userPort) {
  QString ip = userIp.trimmed();
  if (ip.isEmpty()) return std::nullopt;
  bool ok = false;
  uint port = userPort.trimmed().toUInt(&ok, 10);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  QHostAddress host;
  if (!host.setAddress(ip)) return std::nullopt;
  return ClientAddress{host, static_cast<quint16>(port)};
}

}  // namespace vosk
