#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <random>

#include "ControlMessage.h"
#include "ServerWindowFixture.h"

using namespace vosk;

namespace {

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
  std::mt19937 rng(3139);
  std::uniform_int_distribution<int> byte(0, 255);
  const QByteArray prefixes[] = {"", "Vosk", "VoskVersio", "VoskCanLogin", "VoskHandHotel"};
  for (int i = 0; i < 6'000; ++i) {
    int length = i < 2'000 ? i % 40 : std::uniform_int_distribution<int>(0, 65'507)(rng);
    if (i % 97 == 0) length = 65'507;
    QByteArray datagram = prefixes[i % 5].left(length);
    while (datagram.size() < length) datagram.append(static_cast<char>(byte(rng)));
    auto reply = ControlReply(datagram, i % 2 == 0);
    if (!reply) continue;
    ASSERT_EQ(datagram.size(), 16);
    ASSERT_EQ(reply->size(), 16);
    ASSERT_TRUE(*reply == "NewVersion6.3.18" || datagram == "VoskCanLoginxxxx" ||
                datagram == "VoskHandHotelxxx");
  }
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
  // Waits (briefly, pumping the server's event loop) for the next datagram.
  std::optional<QByteArray> Receive(int ms = 1000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (socket_.hasPendingDatagrams()) return socket_.receiveDatagram().data();
    }
    return std::nullopt;
  }

 private:
  QUdpSocket socket_;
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
  EXPECT_FALSE(client.Receive(100));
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
  EXPECT_FALSE(a.Receive(100));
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
  for (FakeClient* client : {&a, &b, &c}) EXPECT_FALSE(client->Receive(50));

  form.P1_DBGrid->selectRow(2);  // c
  // The refresh (the button's, or the scheduler's every 58 s) brings the rows in a new order.
  Seed("delete from LocalUser where LoginUser = 'a'");
  Seed(UserRow("d", d));
  form.P1_BT1->click();
  ASSERT_EQ(form.P1_Model->rowCount(), 3);
  form.P1_BT4->click();
  EXPECT_EQ(c.Receive(), QByteArray("VosKYSEXITFFFWWW"));
  for (FakeClient* client : {&a, &b, &d}) EXPECT_FALSE(client->Receive(50));

  // The chosen user has left: after the next refresh nobody is chosen.
  Seed("delete from LocalUser where LoginUser = 'c'");
  form.P1_BT1->click();
  form.P1_BT4->click();
  for (FakeClient* client : {&a, &b, &c, &d}) EXPECT_FALSE(client->Receive(50));
}

TEST_F(ControlProtocolTest, DisconnectOnEmptyGridSendsNothingAndDeafClientsDoNotBlock) {
  TMainServerForm form(Env());
  form.show();
  // A client logs in after the grid was read: the grid is still empty, and the button sends
  // only to what the operator sees.
  FakeClient late;
  Seed(UserRow("late", late));
  form.P1_BT4->click();
  EXPECT_FALSE(late.Receive(100));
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

}  // namespace
