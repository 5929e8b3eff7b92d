/*
 * Drives the server window end to end through one night audit: it seeds a small hotel and a
 * logged-in front desk that listens on a local UDP socket, steps the scheduler tick under a fixed
 * clock and queued random draws, then fires the audit timer once. It then checks the new business
 * date, the day reports, the room states, the cleared logins, the two control datagrams the desk
 * receives, and the log. Timer slots are called directly, so nothing waits on real time.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "ServerLog.h"
#include "ServerWindowFixture.h"

using namespace vosk;

namespace {

class NightAuditEndToEndTest : public testing_support::ServerWindowTest {
 protected:
  std::string Text(const std::string& sql) { return tdb.Admin().Query(sql).Field(0, 0).Text(); }

  // Polls in 20 ms waits until a datagram is pending or about 1000 ms have passed; on timeout it
  // returns an empty array, so a missing message fails the comparison instead of hanging the test.
  static QByteArray Next(QUdpSocket& socket) {
    QElapsedTimer t;
    t.start();
    while (!socket.hasPendingDatagrams() && t.elapsed() < 1000) socket.waitForReadyRead(20);
    return socket.hasPendingDatagrams() ? socket.receiveDatagram().data() : QByteArray();
  }
};

// Thirteen zero draws for the random queue, queued before every tick that must not arm the audit.
const std::initializer_list<int> kAllMiss = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(NightAuditEndToEndTest, TheSchedulerArmsTheAuditAndTheAuditClosesYesterday) {
  QUdpSocket frontDesk;
  // Port 0 lets the system pick a free port; it is stored as UserPort below so the server's
  // control messages reach this socket.
  ASSERT_TRUE(frontDesk.bind(QHostAddress::LocalHost, 0));
  // The noon and evening audits of yesterday ran; today's are not due before the night audit.
  Seed(
      "insert into sysinfo (sysname, sysdes) values ('YSDate', '2024-04-30'), ('corpname', "
      "'演示酒店'), "
      "('BFDate', '2024-04-30'), ('QFDate', '2024-04-30')");
  Seed(
      "insert into roomtype (Roomtypeid, roomtype, price, IsSetOD) values ('KS', '大床房', 300, "
      "1), "
      "('TS', '双床房', 260, 0)");
  Seed(
      "insert into room (RoomNO, RoomState, Roomtypeid, ifcome, ifgo) values "
      "('101', 'oc', 'KS', 0, 0), ('102', 'oc', 'TS', 1, 0), ('103', 'vc', 'TS', 1, 1), ('104', "
      "'vd', 'KS', 0, 0)");
  Seed(
      "insert into Sorder (SAccount, RoomNO, State, arvDate, offDate, RZTypeID, TPrice) values "
      "('S1', '101', 'I', '2024-04-29 15:00', '2024-05-01 12:00', 1, 300), "
      "('S2', '102', 'I', '2024-04-30 15:00', '2024-05-03 12:00', 1, 260), "
      "('S3', '103', 'R', '2024-05-01 18:00', '2024-05-02 12:00', 1, 260)");
  Seed(
      "insert into LocalUser (LoginUser, UserIP, LoginTime, UserPort) values ('前台', '127.0.0.1', "
      "'2024-04-30 22:00', '" +
      std::to_string(frontDesk.localPort()) + "')");
  // 03:58 lies before the 04:00 window, so the first tick must leave the audit timer off.
  clock.Set(platform::DateTime(2024, 5, 1, 3, 58));
  TMainServerForm form(Env());
  ASSERT_TRUE(form.Started());
  form.show();

  // Before the window opens nothing is armed; from 04:00 the one-in-five draw decides.
  random.Queue(kAllMiss);
  form.GetTimerTimer();
  EXPECT_FALSE(form.MainTimer.isActive());
  clock.Set(platform::DateTime(2024, 5, 1, 4, 0, 56));
  random.Queue(kAllMiss);
  random.Queue({2});
  form.GetTimerTimer();
  ASSERT_TRUE(form.MainTimer.isActive());
  EXPECT_FALSE(form.GetTimer.isActive());
  EXPECT_EQ(Next(frontDesk), QByteArray("VosKYSEXITFFFXXX"));

  // 04:00:56 plus 50 s gives 04:01:46, the start time the log check expects.
  clock.Advance(50'000);  // the audit timer's first tick
  form.MainTimerTimer();

  EXPECT_EQ(Next(frontDesk), QByteArray("VosKYSEXITXXXXXX"));
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'YSDate'"), "2024-05-01");
  EXPECT_EQ(
      Count("select count(*) from HotelYSReport where ysdate in ('2024-04-30', '2024-05-01')"), 2);
  EXPECT_EQ(Text("select rm_go_num from HotelYSReport where ysdate = '2024-04-30'"), "1");
  EXPECT_EQ(Count("select count(*) from LocalUser"), 0);
  // Room 101 (S1 leaves on 1 May) becomes od with ifgo 1; the flags on the other rooms end at
  // zero.
  EXPECT_EQ(Text("select string_agg(RoomNO || ':' || RoomState || ifcome || ifgo, ' ' order by "
                 "RoomNO) from room"),
            "101:od01 102:oc00 103:vc00 104:vd00");
  EXPECT_TRUE(form.State().loginsAllowed);
  EXPECT_TRUE(form.GetTimer.isActive());
  EXPECT_FALSE(form.MainTimer.isActive());
  EXPECT_EQ(form.State().ysDate.DateText(), "2024-05-01");
  // The audit's lines are read from the April log file.
  QString april = ReadLogFile(dir.filePath("log202404.txt")).join('\n');
  EXPECT_TRUE(april.contains("2024-05-01 04:01:46 夜审开始")) << april.toStdString();
  EXPECT_TRUE(april.contains("夜审完成"));
  EXPECT_FALSE(april.contains("内部错误代码")) << april.toStdString();

  // Later ticks that day neither arm the audit again nor close logins.
  clock.Set(platform::DateTime(2024, 5, 1, 5, 0));
  random.Queue(kAllMiss);
  form.GetTimerTimer();
  EXPECT_FALSE(form.MainTimer.isActive());
  EXPECT_TRUE(form.State().loginsAllowed);
}

}  // namespace
