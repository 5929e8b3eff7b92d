#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>
#include <QUdpSocket>
#include <optional>

namespace vosk {

// The 16-byte datagrams between the server and the hotel's client programs.
namespace control {
inline constexpr int kLength = 16;
inline constexpr char kCanLogin[] = "VoskCanLoginxxxx";
inline constexpr char kYesLogin[] = "VoskYesLoginxxxx";
inline constexpr char kNotLogin[] = "VoskNotLoginxxxx";
inline constexpr char kHandshake[] = "VoskHandHotelxxx";
inline constexpr char kHandshakeReply[] = "VoskHandHotelyyy";
inline constexpr char kVersionPrefix[] = "VoskVersio";
inline constexpr char kServerVersion[] = "6.3.18";
inline constexpr char kNewVersion[] = "NewVersion6.3.18";
inline constexpr char kExitByOperator[] = "VosKYSEXITFFFWWW";
inline constexpr char kExitAuditDue[] = "VosKYSEXITFFFXXX";
inline constexpr char kExitAuditStarted[] = "VosKYSEXITXXXXXX";
}  // namespace control

// The reply to one request, or nothing. The comparison is exact: every byte, case-sensitive,
// and a datagram of any other length is no request at all.
std::optional<QByteArray> ControlReply(QByteArrayView datagram, bool loginsAllowed);

// The control socket's receive buffer must hold the requests of a machine-wide stall of 100 ms
// at 20,000 requests a second. The kernel charges each small datagram's whole buffer (832
// bytes on loopback, more from most network cards) against the socket's limit, and reports
// the limit as twice the size asked for. Unprivileged, it grants at most net.core.rmem_max;
// with CAP_NET_ADMIN the size asked for.
inline constexpr int kStallRequests = 2'000;
inline constexpr int kReceiveBufferAsked = 4 << 20;
inline constexpr int kReceiveBufferNeeded = kStallRequests * 1'024;
// Asks for the buffer; the limit the kernel granted, as it reports it (0: no socket).
int EnlargeReceiveBuffer(QUdpSocket& socket);

// Reads every waiting datagram of the socket and answers each request to its sender: the
// handler of the socket's readyRead.
void AnswerPendingRequests(QUdpSocket& socket, bool loginsAllowed);

// The same on the socket's descriptor: the waiting datagrams are read a batch to a call and
// their replies sent a batch to a call, until the socket is empty. It leaves Qt's watch on the
// socket as it was, so it serves where the event loop does not run (a wait inside a job).
void AnswerWaitingRequests(int descriptor, bool loginsAllowed);

// Where a LocalUser row wants its control messages: its UserIP and its UserPort as a whole
// number. A row with an empty or unusable address, or a port that is not a whole number of
// the port range, has no address.
struct ClientAddress {
  QHostAddress host;
  quint16 port = 0;
};
std::optional<ClientAddress> ClientAddressOf(const QString& userIp, const QString& userPort);

}  // namespace vosk
