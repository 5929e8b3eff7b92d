#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "ControlMessage.h"
#include "ServerWindowFixture.h"
#include "WaitFor.h"

using namespace vosk;

namespace {

using namespace std::chrono_literals;

TEST(ControlReply, AnswersExactlyTheThreeRequests) {
  struct Case {
    QByteArray datagram;
    bool loginsAllowed;
    const char* reply;  // nullptr: no reply
  } cases[] = {
      {"VoskCanLoginxxxx", true, "VoskYesLoginxxxx"},
      {"VoskCanLoginxxxx", false, "VoskNotLoginxxxx"},
      {"VoskHandHotelxxx", true, "VoskHandHotelyyy"},
      {"VoskHandHotelxxx", false, "VoskHandHotelyyy"},
      {"VoskVersio6.3.18", true, nullptr},
      {"VoskVersio6.3.19", true, "NewVersion6.3.18"},
      {"VoskVersio      ", true, "NewVersion6.3.18"},
      {QByteArray("VoskVersio\0\0\0\0\0\0", 16), true, "NewVersion6.3.18"},
      {"VoskCanLoginxxx", true, nullptr},    // 15 bytes
      {"VoskCanLoginxxxxx", true, nullptr},  // 17 bytes
      {"voskCanLoginxxxx", true, nullptr},   // case counts
      {"VoskCanLoginXXXX", true, nullptr},
      {" VoskCanLoginxxx", true, nullptr},  // no trimming
      {"VoskVersion6.3.1", true, "NewVersion6.3.18"},
      {"VoskVersiO6.3.19", true, nullptr},  // 16 bytes, but not the version prefix
      {"XoskVersio6.3.19", true, nullptr},
      {"NewVersion6.3.18", true, nullptr},
      {"VosKYSEXITFFFWWW", true, nullptr},
      {"", true, nullptr},
  };
  for (const auto& c : cases) {
    auto reply = ControlReply(c.datagram, c.loginsAllowed);
    if (c.reply) {
      ASSERT_TRUE(reply) << c.datagram.toStdString();
      EXPECT_EQ(*reply, QByteArray(c.reply));
    } else {
      EXPECT_FALSE(reply) << c.datagram.toStdString();
    }
  }
}

TEST(ControlReply, AnyDatagramOfAnyLengthIsAnsweredRightOrIgnored) {
  // What the reply must be, told apart byte by byte.
  auto expected = [](const QByteArray& d, bool allowed) -> QByteArray {
    const std::string s = d.toStdString();
    if (s == "VoskCanLoginxxxx") return allowed ? "VoskYesLoginxxxx" : "VoskNotLoginxxxx";
    if (s == "VoskHandHotelxxx") return "VoskHandHotelyyy";
    if (s.size() == 16 && s.compare(0, 10, "VoskVersio") == 0 && s.substr(10) != "6.3.18")
      return "NewVersion6.3.18";
    return {};
  };
  std::mt19937 rng(3139);
  std::uniform_int_distribution<int> byte(0, 255);
  const QByteArray prefixes[] = {"", "Vosk", "VoskVersio", "VoskCanLogin", "VoskHandHotel"};
  int versionRequests = 0, sixteenWithoutAReply = 0;
  for (int i = 0; i < 6'000; ++i) {
    // Every prefix meets every short length; then lengths of the whole datagram range.
    int length = i < 2'000 ? (i / 5) % 40 : std::uniform_int_distribution<int>(0, 65'507)(rng);
    if (i % 97 == 0) length = 65'507;
    QByteArray datagram = prefixes[i % 5].left(length);
    while (datagram.size() < length) datagram.append(static_cast<char>(byte(rng)));
    const bool allowed = i % 2 == 0;
    const QByteArray want = expected(datagram, allowed);
    auto reply = ControlReply(datagram, allowed);
    ASSERT_EQ(reply.value_or(QByteArray()).toStdString(), want.toStdString())
        << datagram.toHex().toStdString();
    versionRequests += want == "NewVersion6.3.18";
    sixteenWithoutAReply += length == 16 && want.isEmpty();
  }
  // The draw reaches both sides of the version test.
  EXPECT_GE(versionRequests, 10);
  EXPECT_GE(sixteenWithoutAReply, 10);
}

// A reply the socket refuses (its client has gone) costs the replies after it nothing, whether
// it is the batch's first or one after others were sent. The clients sit on a Unix datagram
// socket: it refuses the reply to a closed client at once, where a UDP socket keeps such an
// error to itself.
TEST(AnswerWaitingRequests, AReplyTheSocketRefusesCostsTheOthersNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto bound = [&](const char* name) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    EXPECT_LT(path.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << name;
    return std::pair{descriptor, address};
  };
  const auto [server, serverAddress] = bound("server");
  struct Client {
    const char* name;
    bool gone;  // closed before the server reads
    int descriptor = -1;
  } clients[] = {
      {"gone first", true}, {"a", false}, {"b", false}, {"gone later", true}, {"c", false}};
  for (Client& client : clients) {
    client.descriptor = bound(client.name).first;
    ASSERT_EQ(sendto(client.descriptor, "VoskCanLoginxxxx", 16, 0,
                     reinterpret_cast<const sockaddr*>(&serverAddress), sizeof serverAddress),
              16);
  }
  for (Client& client : clients)
    if (client.gone) close(client.descriptor);
  AnswerWaitingRequests(server, true);
  for (const Client& client : clients) {
    if (client.gone) continue;
    char reply[32] = {};
    const ssize_t n = recv(client.descriptor, reply, sizeof reply, MSG_DONTWAIT);
    EXPECT_EQ(std::string(reply, std::max<ssize_t>(n, 0)), "VoskYesLoginxxxx") << client.name;
    close(client.descriptor);
  }
  close(server);
}

TEST(ClientAddress, RowsWithoutAUsableAddressOrWholePortAreSkipped) {
  struct Case {
    const char* ip;
    const char* port;
    bool usable;
  } cases[] = {
      {"127.0.0.1", "4001", true},    {"192.168.1.20", " 4001 ", true}, {"", "4001", false},
      {"127.0.0.1", "abc", false},    {"127.0.0.1", "40a1", false},     {"127.0.0.1", "", false},
      {"127.0.0.1", "4001.5", false}, {"127.0.0.1", "70000", false},    {"127.0.0.1", "-1", false},
      {"not-an-ip", "4001", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClientAddressOf(c.ip, c.port).has_value(), c.usable) << c.ip << " " << c.port;
}

// A client program on loopback: sends requests and listens for what the server sends.
class FakeClient {
 public:
  FakeClient() { socket_.bind(QHostAddress::LocalHost, 0); }
  quint16 Port() const { return socket_.localPort(); }
  void Send(const QByteArray& bytes, quint16 serverPort) {
    socket_.writeDatagram(bytes, QHostAddress::LocalHost, serverPort);
  }
  // Waits (pumping the server's event loop) for the next datagram. A test that expects none
  // gives the short time it looks.
  std::optional<QByteArray> Receive(
      std::chrono::milliseconds limit = testing_support::kEventLimit) {
    if (testing_support::WaitForEvents([&] { return socket_.hasPendingDatagrams(); }, limit))
      return socket_.receiveDatagram().data();
    return std::nullopt;
  }

 private:
  QUdpSocket socket_;
};

// Clients on other machines keep asking while the server's thread is busy: this one asks from
// its own thread, at a steady pace or all at once, and notes when each request went and when
// its reply arrived. The arrival is the kernel's stamp: on a busy machine this thread may be
// late to read a reply, and that delay is not the server's.
class FloodClient {
 public:
  explicit FloodClient(quint16 serverPort) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(serverPort);
    connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    // Replies of a burst arrive as fast as the requests went: the client needs the buffer too.
    int size = 4 << 20;
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  int ReceiveBuffer() const {
    int size = 0;
    socklen_t length = sizeof size;
    getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, &length);
    return size;
  }
  ~FloodClient() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }

  // Sends count login requests, perSecond of them a second (0: all at once), and takes the
  // replies as they come, until Finish.
  void Start(int count, int perSecond) {
    count_ = count;
    thread_ = std::thread([this, count, perSecond] {
      const long long start = NowUs();
      std::size_t replies = 0;  // replies come in the order of the requests
      while (!stop_) {
        const int sent = sent_;
        if (sent < count && (perSecond == 0 || NowUs() >= start + 1'000'000LL * sent / perSecond)) {
          if (send(fd_, "VoskCanLoginxxxx", 16, 0) == 16) {
            askedUs_.push_back(NowUs());
            ++sent_;
          }
          continue;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 1) <= 0) continue;
        char reply[64];
        alignas(cmsghdr) char stamp[CMSG_SPACE(sizeof(timespec))];
        iovec data{reply, sizeof reply};
        msghdr message{};
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = stamp;
        message.msg_controllen = sizeof stamp;
        const ssize_t n = recvmsg(fd_, &message, 0);
        long long arrived = NowUs();
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
          if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
          timespec t;
          std::memcpy(&t, CMSG_DATA(c), sizeof t);
          arrived = t.tv_sec * 1'000'000LL + t.tv_nsec / 1'000;
        }
        if (n != 16 || std::string(reply, 16) != "VoskYesLoginxxxx" || replies >= askedUs_.size()) {
          ++wrong_;
          continue;
        }
        answeredUs_.push_back(arrived);
        ++replies;
        ++answered_;
      }
    });
  }
  // Lets the server's event loop run until every request is answered (or the wait's limit).
  void Finish() {
    testing_support::WaitForEvents([this] { return answered_ >= count_; });
    stop_ = true;
    thread_.join();
  }
  int Sent() const { return sent_; }
  int Answered() const { return answered_; }
  int Wrong() const { return wrong_; }
  // The longest time a request waited for its reply while the server was in [fromUs, toUs]
  // (its wait): a request that came earlier counts from fromUs, a reply that came later up to
  // toUs. After Finish.
  long long SlowestMsWithin(long long fromUs, long long toUs) const {
    long long slowest = 0;
    for (std::size_t i = 0; i < answeredUs_.size(); ++i) {
      const long long waited = std::min(answeredUs_[i], toUs) - std::max(askedUs_[i], fromUs);
      slowest = std::max(slowest, waited / 1'000);
    }
    return slowest;
  }
  // The clock of the kernel's stamps: the wall clock, read past any wrapper that moves it for
  // the programs (the suite runs at other hours with one preloaded).
  static long long NowUs() {
    timespec t{};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &t);
    return t.tv_sec * 1'000'000LL + t.tv_nsec / 1'000;
  }

 private:
  int fd_ = -1;
  int count_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0}, answered_{0}, wrong_{0};
  // Written by the client's thread, read after Finish joined it.
  std::vector<long long> askedUs_, answeredUs_;
};

class ControlProtocolTest : public testing_support::ServerWindowTest {};

TEST_F(ControlProtocolTest, RealClientGetsTheRepliesAndNothingElse) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  quint16 port = form.NMUDP.localPort();
  FakeClient client;

  client.Send("VoskCanLoginxxxx", port);
  EXPECT_EQ(client.Receive(), QByteArray("VoskYesLoginxxxx"));
  form.State().loginsAllowed = false;
  client.Send("VoskCanLoginxxxx", port);
  EXPECT_EQ(client.Receive(), QByteArray("VoskNotLoginxxxx"));
  client.Send("VoskHandHotelxxx", port);
  EXPECT_EQ(client.Receive(), QByteArray("VoskHandHotelyyy"));
  client.Send("VoskVersio5.0.01", port);
  EXPECT_EQ(client.Receive(), QByteArray("NewVersion6.3.18"));

  // Nothing comes back for these; the next request is still answered.
  client.Send("VoskVersio6.3.18", port);
  client.Send("VoskCanLoginxxx", port);
  client.Send(QByteArray(65'507, 'V'), port);
  client.Send(QByteArray(), port);
  client.Send("VoskHandHotelxxx", port);
  EXPECT_EQ(client.Receive(), QByteArray("VoskHandHotelyyy"));
  EXPECT_FALSE(client.Receive(100ms));
}

TEST_F(ControlProtocolTest, RequestsReadTogetherAreAnsweredEachToItsSender) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  quint16 port = form.NMUDP.localPort();
  FakeClient a, b;
  // The server's thread is busy meanwhile: all of them wait in the socket and are read at once.
  a.Send("VoskCanLoginxxxx", port);
  b.Send("VoskCanLoginxxx", port);
  b.Send("VoskHandHotelxxx", port);
  a.Send("VoskVersio5.0.01", port);
  b.Send("VoskVersio6.3.18", port);
  b.Send("VoskCanLoginxxxx", port);
  EXPECT_EQ(a.Receive(), QByteArray("VoskYesLoginxxxx"));
  EXPECT_EQ(a.Receive(), QByteArray("NewVersion6.3.18"));
  EXPECT_EQ(b.Receive(), QByteArray("VoskHandHotelyyy"));
  EXPECT_EQ(b.Receive(), QByteArray("VoskYesLoginxxxx"));
  EXPECT_FALSE(a.Receive(100ms));
  EXPECT_FALSE(b.Receive(0ms));
}

TEST_F(ControlProtocolTest, ABurstOfSeveralReadsIsAnsweredWholeAndInOrderPerClient) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  const quint16 port = form.NMUDP.localPort();
  // Each client draws from the three requests that are answered and two that are not, so that
  // its replies show their order and that nothing else came back.
  const std::pair<QByteArray, const char*> kinds[] = {
      {"VoskCanLoginxxxx", "VoskYesLoginxxxx"},
      {"VoskHandHotelxxx", "VoskHandHotelyyy"},
      {"VoskVersio5.0.01", "NewVersion6.3.18"},
      {"VoskVersio6.3.18", nullptr},
      {"VoskCanLoginxxx", nullptr},
  };
  constexpr int kClients = 4, kEach = 60;
  FakeClient clients[kClients];
  std::vector<std::string> expected[kClients];
  std::mt19937 rng(3139);
  // 240 datagrams, interleaved, all in the socket before the server's loop runs again: far more
  // than one read takes.
  for (int i = 0; i < kEach; ++i) {
    for (int c = 0; c < kClients; ++c) {
      const auto& [request, reply] = kinds[rng() % std::size(kinds)];
      clients[c].Send(request, port);
      if (reply) expected[c].push_back(reply);
    }
  }
  for (int c = 0; c < kClients; ++c) {
    std::vector<std::string> received;
    while (received.size() < expected[c].size()) {
      auto reply = clients[c].Receive();
      if (!reply) break;
      received.push_back(reply->toStdString());
    }
    EXPECT_EQ(received, expected[c]) << "client " << c;
  }
  for (auto& client : clients) EXPECT_FALSE(client.Receive(50ms));
}

TEST_F(ControlProtocolTest, DisconnectAllSkipsUnaddressableRowsAndReachesTheOthers) {
  FakeClient a, b;
  Seed(
      "insert into LocalUser (LoginUser, UserIP, UserPort) values "
      "('a', '127.0.0.1', '" +
      std::to_string(a.Port()) +
      "'), "
      "('letters', '127.0.0.1', 'port'), ('noaddress', '', '4000'), ('nullport', '127.0.0.1', "
      "null), "
      "('b', '127.0.0.1', '" +
      std::to_string(b.Port()) + "')");
  TMainServerForm form(Env());
  form.show();
  form.P1_BT5->click();
  EXPECT_EQ(a.Receive(), QByteArray("VosKYSEXITFFFWWW"));
  EXPECT_EQ(b.Receive(), QByteArray("VosKYSEXITFFFWWW"));
  EXPECT_EQ(form.P1_Model->rowCount(), 5);
  // The server does not change the rows.
  EXPECT_EQ(Count("select count(*) from LocalUser"), 5);

  form.P1_DBGrid->selectRow(4);
  form.P1_BT4->click();
  EXPECT_EQ(b.Receive(), QByteArray("VosKYSEXITFFFWWW"));
  EXPECT_FALSE(a.Receive(100ms));
}

// A LocalUser row addressed to a client of the test.
std::string UserRow(const char* name, const FakeClient& client) {
  return "insert into LocalUser (LoginUser, UserIP, UserPort) values ('" + std::string(name) +
         "', '127.0.0.1', '" + std::to_string(client.Port()) + "')";
}

TEST_F(ControlProtocolTest, DisconnectOneReachesTheChosenUserAcrossRefreshesAndNobodyElse) {
  FakeClient a, b, c, d;
  for (auto [name, client] : {std::pair{"a", &a}, {"b", &b}, {"c", &c}})
    Seed(UserRow(name, *client));
  TMainServerForm form(Env());
  form.show();
  ASSERT_EQ(form.P1_Model->rowCount(), 3);

  form.P1_BT4->click();  // nobody chosen: nobody is disconnected
  for (FakeClient* client : {&a, &b, &c}) EXPECT_FALSE(client->Receive(50ms));

  form.P1_DBGrid->selectRow(2);  // c
  // The refresh (the button's, or the scheduler's every 58 s) brings the rows in a new order.
  Seed("delete from LocalUser where LoginUser = 'a'");
  Seed(UserRow("d", d));
  form.P1_BT1->click();
  ASSERT_EQ(form.P1_Model->rowCount(), 3);
  form.P1_BT4->click();
  EXPECT_EQ(c.Receive(), QByteArray("VosKYSEXITFFFWWW"));
  for (FakeClient* client : {&a, &b, &d}) EXPECT_FALSE(client->Receive(50ms));

  // The chosen user has left: after the next refresh nobody is chosen.
  Seed("delete from LocalUser where LoginUser = 'c'");
  form.P1_BT1->click();
  form.P1_BT4->click();
  for (FakeClient* client : {&a, &b, &c, &d}) EXPECT_FALSE(client->Receive(50ms));
}

TEST_F(ControlProtocolTest, DisconnectOnEmptyGridSendsNothingAndDeafClientsDoNotBlock) {
  TMainServerForm form(Env());
  form.show();
  // A client logs in after the grid was read: the grid is still empty, and the button sends
  // only to what the operator sees.
  FakeClient late;
  Seed(UserRow("late", late));
  form.P1_BT4->click();
  EXPECT_FALSE(late.Receive(100ms));
  EXPECT_EQ(form.P1_Model->rowCount(), 0);

  QUdpSocket deaf;
  deaf.bind(QHostAddress::LocalHost, 0);
  quint16 deafPort = deaf.localPort();
  deaf.close();  // nobody listens there any more
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < 100; ++i)
    form.SendControl(ClientAddress{QHostAddress::LocalHost, deafPort}, control::kExitAuditDue);
  EXPECT_LT(timer.elapsed(), 1000);

  FakeClient client;
  client.Send("VoskCanLoginxxxx", form.NMUDP.localPort());
  EXPECT_EQ(client.Receive(), QByteArray("VoskYesLoginxxxx"));
}

TEST_F(ControlProtocolTest, GateAnswersEveryRequestInTimeWhileATickWaits) {
  // 102 is occupied without a stay: the repair looks again after the specified 2 s, here
  // shortened to a real second that the gate sleeps through with the real socket.
  Seed("insert into Room (RoomNO, RoomState, ifcome, ifgo) values ('102', 'od', 0, 0)");
  // No audit due: neither the night audit nor the noon and evening audits.
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-05-01'), "
      "('BFDate', '2024-05-01'), ('QFDate', '2024-05-01')");
  auto env = Env();
  env.sleeper = nullptr;
  std::vector<int> waits;
  long long waitFromUs = 0, waitToUs = 0;
  env.realWaitMs = [&](int ms) {
    waits.push_back(ms);
    waitFromUs = FloodClient::NowUs();
    waitToUs = waitFromUs + ms / 2 * 1'000LL;
    return ms / 2;
  };
  TMainServerForm form(env);
  ASSERT_TRUE(form.Started());
  FloodClient client(form.NMUDP.localPort());
  client.Start(6'000, 5'000);  // 1.2 s of requests: before, through and after the wait

  random.Queue({0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // only the occupied-room repair
  QElapsedTimer tick;
  tick.start();
  form.GetTimerTimer();
  EXPECT_GE(tick.elapsed(), 1'000);
  client.Finish();

  EXPECT_EQ(waits, std::vector<int>{2'000});
  EXPECT_EQ(tdb.Admin().Query("select RoomState from Room").Field(0, 0).Text(), "vd");
  EXPECT_EQ(client.Sent(), 6'000);
  EXPECT_EQ(client.Answered(), 6'000);
  EXPECT_EQ(client.Wrong(), 0);
  // A client's patience, half the wait: the gate never went silent through it (a busy machine
  // may delay an answer, but not by a whole second). The tick's statements before and after the
  // wait hold the requests too; that is not the gate's to answer for, and a busy database
  // stretches it beyond any patience.
  EXPECT_LT(client.SlowestMsWithin(waitFromUs, waitToUs), 500);
}

TEST_F(ControlProtocolTest, GateHoldsTheRequestsOfAStall) {
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  // The buffer the kernel grants an ordinary process is capped by rmem_max; one with the right
  // to (root, as the tests run in CI) gets what it asked for.
  const int granted =
      form.NMUDP.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
  FloodClient client(form.NMUDP.localPort());
  if (std::min(granted, client.ReceiveBuffer()) < kReceiveBufferNeeded) {
    long long rmemMax = 0;
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    GTEST_SKIP() << "the gate's buffer is " << granted << " bytes, the client's "
                 << client.ReceiveBuffer() << " (net.core.rmem_max " << rmemMax
                 << "), too small for the stall";
  }
  // The server's thread stands still while the requests arrive as fast as the client can send
  // them (20,000 a second on an idle machine: 100 ms); a busy machine only stretches the burst.
  client.Start(kStallRequests, 0);
  testing_support::WaitFor([&] { return client.Sent() >= kStallRequests; });
  EXPECT_EQ(client.Sent(), kStallRequests);
  client.Finish();
  EXPECT_EQ(client.Answered(), kStallRequests);
  EXPECT_EQ(client.Wrong(), 0);
}

}  // namespace
