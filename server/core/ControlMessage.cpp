#include "ControlMessage.h"

#include <QNetworkDatagram>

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

void AnswerPendingRequests(QUdpSocket& socket, bool loginsAllowed) {
  while (socket.hasPendingDatagrams()) {
    QNetworkDatagram datagram = socket.receiveDatagram();
    if (!datagram.isValid()) continue;
    if (auto reply = ControlReply(datagram.data(), loginsAllowed))
      socket.writeDatagram(*reply, datagram.senderAddress(),
                           static_cast<quint16>(datagram.senderPort()));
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
