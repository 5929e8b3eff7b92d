#include <QFileInfo>
#include <functional>
#include <stdexcept>

#include "PassFixture.h"
#include "store/StoreError.h"

namespace vosk::phone::testing {
namespace {

using platform::DateTime;

class CollectionPassTest : public PassFixture {};

// Which row a call becomes, by posting kind, where its room is and when it started.
TEST_F(CollectionPassTest, PostingKindsDecideTheRow) {
  struct Case {
    PostingKind kind;
    const char* extension;
    DateTime start;
    const char* expected;  // "stay", "room" or "none"
  };
  const DateTime after(2007, 3, 2, 9, 0, 0), atArrival(2007, 3, 1, 12, 0, 0);
  const Case cases[] = {
      {PostingKind::kThreeWay, "T801", after, "stay"},
      {PostingKind::kThreeWay, "T801", atArrival, "room"},
      {PostingKind::kThreeWay, "T802", after, "room"},
      {PostingKind::kThreeWay, "T999", after, "none"},
      {PostingKind::kStayOnly, "T801", atArrival, "stay"},
      {PostingKind::kStayOnly, "T802", after, "none"},
      {PostingKind::kAfterArrival, "T801", after, "stay"},
      {PostingKind::kAfterArrival, "T801", atArrival, "none"},
      {PostingKind::kAfterArrival, "T802", after, "none"},
      {PostingKind::kInHouse, "T801", after, "stay"},
      {PostingKind::kInHouse, "T801", atArrival, "room"},
      {PostingKind::kInHouse, "T802", after, "none"},
  };
  PassView view;
  view.Load(*hotel_);
  for (const Case& c : cases) {
    Admin().Exec("delete from PhoneItem");
    CallPoster poster(*hotel_, host_, view, dir_.path().toStdString() + "/phonesql.txt", said_);
    poster.PostCall({c.extension, "8001", "60", c.start, platform::store::Money::FromUnits(12000)},
                    c.kind);
    const std::string row = Text(
        "select case when SAccount is null then 'room' else 'stay' end "
        "from PhoneItem");
    EXPECT_EQ(row, std::string(c.expected) == "none" ? "<none>" : c.expected)
        << c.extension << " " << c.start.ToText() << " kind " << int(c.kind);
    EXPECT_EQ(poster.PassCount(), std::string(c.expected) == "stay" ? 1 : 0);
  }
}

TEST_F(CollectionPassTest, ZeroChargesAreSkippedOnlyWhereAsked) {
  PassView view;
  view.Load(*hotel_);
  CallPoster poster(*hotel_, host_, view, dir_.path().toStdString() + "/phonesql.txt", said_);
  const DateTime start(2007, 3, 2, 9, 0, 0);
  using platform::store::Money;
  // 0.0049 formats as 0.00; 0.0050 as 0.01.
  EXPECT_EQ(poster.PostCall({"T801", "1", "1", start, Money::FromUnits(49)}, PostingKind::kStayOnly,
                            true),
            CallPoster::Outcome::kSkipped);
  EXPECT_EQ(poster.PostCall({"T801", "2", "1", start, Money::FromUnits(50)}, PostingKind::kStayOnly,
                            true),
            CallPoster::Outcome::kPostedToStay);
  EXPECT_EQ(poster.PostCall({"T801", "3", "1", start, Money::FromUnits(0)}, PostingKind::kStayOnly,
                            false),
            CallPoster::Outcome::kPostedToStay);
  // -0.004 rounds to no fen either (the store may write it "-0.00"); -0.005 to -0.01.
  EXPECT_EQ(poster.PostCall({"T801", "4", "1", start, Money::FromUnits(-40)},
                            PostingKind::kStayOnly, true),
            CallPoster::Outcome::kSkipped);
  EXPECT_EQ(poster.PostCall({"T801", "5", "1", start, Money::FromUnits(-50)},
                            PostingKind::kStayOnly, true),
            CallPoster::Outcome::kPostedToStay);
  EXPECT_EQ(
      Text("select string_agg(PhoneNO || '=' || THAmount, ',' order by PhoneNO) from PhoneItem"),
      "2=0.0100,3=0.0000,5=-0.0100");
}

// Amounts whose fen are below ten keep the leading zero of the fen, in the row and in the
// statement trace.
TEST_F(CollectionPassTest, AmountsWithFewFenArePostedExactly) {
  PassView view;
  view.Load(*hotel_);
  CallPoster poster(*hotel_, host_, view, dir_.path().toStdString() + "/phonesql.txt", said_);
  using platform::store::Money;
  const DateTime start(2007, 3, 2, 9, 0, 0);
  for (const char* amount : {"0.05", "12.05", "-0.05", "0.5"}) {
    const CallRecord call{"T801", amount, "60", start, *Money::Parse(amount)};
    EXPECT_EQ(poster.PostCall(call, PostingKind::kStayOnly, true, true),
              CallPoster::Outcome::kPostedToStay)
        << amount;
  }
  EXPECT_EQ(Text("select string_agg(PhoneNO || '=' || THAmount, ',' order by AutoID) "
                 "from PhoneItem"),
            "0.05=0.0500,12.05=12.0500,-0.05=-0.0500,0.5=0.5000");
  ASSERT_EQ(host_.trace.size(), 4);
  for (const char* amount : {"0.05", "12.05", "-0.05", "0.50"})
    EXPECT_TRUE(host_.trace.join("\n").contains(QString("'60',%1").arg(amount)))
        << amount << "\n"
        << host_.trace.join("\n").toStdString();
}

// A kind-0 day file read by two passes: the repeated calls are refused and counted once; a call
// written after a pass with an earlier start is still taken by the next one.
TEST_F(CollectionPassTest, ACallReadInTwoPassesGivesOneRow) {
  WriteStore("20070305.txt", "2007-03-05 10:00:00;T801;8001;60;1.20;\r\n");
  SetNow(DateTime(2007, 3, 5, 10, 30, 0));
  auto pass = MakePass(0);
  pass.Run();
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(LastTime(), "2007-03-05 10:30:00");
  EXPECT_EQ(host_.status, "上次数据采集时间:2007-03-05 10:30:00 上次数据采集1条 共采集1条");
  EXPECT_TRUE(host_.timerOn);
  EXPECT_EQ(host_.intervalMs, 120'000);

  // A call in progress during the first pass is written afterwards with an earlier start.
  WriteStore("20070305.txt", "2007-03-05 10:20:00;T801;8002;600;3.00;\r\n", true);
  SetNow(DateTime(2007, 3, 5, 10, 32, 0));
  pass.Run();
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"), "8001,8002");
  EXPECT_EQ(host_.status, "上次数据采集时间:2007-03-05 10:32:00 上次数据采集1条 共采集2条");
}

TEST_F(CollectionPassTest, AnUnreachableStoreLeavesTheLastTimeForTheNextPass) {
  Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 09:00:00')");
  QDir(store_).removeRecursively();
  SetNow(DateTime(2007, 3, 5, 10, 30, 0));
  auto pass = MakePass(0);
  pass.Run();
  EXPECT_EQ(LastTime(), "2007-03-05 09:00:00");
  EXPECT_TRUE(host_.alarm);
  EXPECT_EQ(host_.beeps, 1);
  EXPECT_TRUE(host_.status.startsWith("无法访问" + store_ + "   请检查网络连接是否正常"));
  EXPECT_TRUE(host_.timerOn);

  QDir().mkpath(store_);
  WriteStore("20070305.txt", "2007-03-05 09:10:00;T801;8001;60;1.20;\n");
  SetNow(DateTime(2007, 3, 5, 12, 30, 0));
  pass.Run();
  EXPECT_FALSE(host_.alarm);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(LastTime(), "2007-03-05 12:30:00");
}

// Values reach the database as parameters: quotes, backslashes, semicolons and Chinese text stay
// as they are.
TEST_F(CollectionPassTest, StoreTextIsStoredAsItStands) {
  Admin().Exec("insert into Phone values ($1, '801')", {"分机'8;1"});
  WriteStore("a.txt",
             "分机'8;1\t0'; drop \"x\" \\N;--北京\t2007-03-05 10:00:00\t1分2秒\t\t\t\t1.50\t\n");
  auto pass = MakePass(15);
  pass.Run();
  EXPECT_EQ(Text("select FJH || '|' || PhoneNO || '|' || THSC || '|' || THAmount from PhoneItem"),
            "分机'8;1|0'; drop \"x\" \\N;--北京|1分2秒|1.5000");
  EXPECT_TRUE(QFileInfo::exists(store_ + "a.fxt"));
}

// Headers, blank lines, bad charges and short lines are skipped with a log line; the good
// calls around them are posted and the pass re-arms.
TEST_F(CollectionPassTest, MalformedLinesAreSkippedNotFatal) {
  WriteStore("20070305.txt",
             "开始时间;分机;号码;时长;话费;\n"
             "\n"
             "2007-03-05 10:00:01;T801;8001;60;1.20;\n"
             "2007-13-05 10:00:02;T801;8002;60;1.20;\n"
             "2007-03-05 10:00:03;T801;8003;60;abc;\n"
             "2007-03-05 10:00:04;T801;8004;60;1.20\n"
             "2007-03-05 10:00:05;T801;8005;60;0.80;\n");
  SetNow(DateTime(2007, 3, 5, 10, 30, 0));
  auto pass = MakePass(0);
  pass.Run();
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"), "8001,8005");
  EXPECT_EQ(host_.log.size(), 5) << host_.log.join("\n").toStdString();
  EXPECT_TRUE(host_.timerOn);
  EXPECT_NE(LastTime(), "<none>");

  // The next passes read the file again: the same lines are not logged again, a line that was
  // put right is posted, and a new bad line is logged once.
  SetNow(DateTime(2007, 3, 5, 10, 40, 0));
  pass.Run();
  EXPECT_EQ(host_.log.size(), 5) << host_.log.join("\n").toStdString();
  WriteStore("20070305.txt",
             "开始时间;分机;号码;时长;话费;\n"
             "\n"
             "2007-03-05 10:00:01;T801;8001;60;1.20;\n"
             "2007-03-05 10:00:02;T801;8002;60;1.20;\n"
             "2007-03-05 10:00:03;T801;8003;60;abc;\n"
             "2007-03-05 10:00:04;T801;8004;60;1.20\n"
             "2007-03-05 10:00:05;T801;8005;60;0.80;\n"
             "2007-03-05 10:00:06;T801;8006;60;x;\n");
  SetNow(DateTime(2007, 3, 5, 10, 50, 0));
  pass.Run();
  pass.Run();
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"),
            "8001,8002,8005");
  EXPECT_EQ(host_.log.size(), 6) << host_.log.join("\n").toStdString();
  EXPECT_TRUE(host_.log.last().contains("第8行")) << host_.log.last().toStdString();
}

// A PhoneLastTime set by hand (to skip a period) is never moved back, and no pass takes a call
// from before it, although passes read back a day behind the last collection; one set ahead of
// the clock stays as it is.
TEST_F(CollectionPassTest, AHandSetLastTimeNeverMovesBackAndNothingBeforeItIsTaken) {
  Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 10:00:00')");
  WriteStore("20070305.txt",
             "2007-03-05 09:59:59;T801;8001;60;1.20;\n"
             "2007-03-05 10:00:00;T801;8002;60;1.20;\n"
             "2007-03-05 10:00:01;T801;8003;60;1.20;\n");
  auto pass = MakePass(0);
  for (const DateTime& now : {DateTime(2007, 3, 5, 10, 45, 14), DateTime(2007, 3, 5, 10, 55, 0),
                              DateTime(2007, 3, 6, 9, 0, 0)}) {
    SetNow(now);
    pass.Run();
    EXPECT_EQ(LastTime(), now.ToText());
    EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"), "8003")
        << now.ToText();
  }

  Admin().Exec("update sysinfo set sysdes = '2007-03-07 00:00:00' where sysname = 'PhoneLastTime'");
  SetNow(DateTime(2007, 3, 6, 9, 10, 0));
  pass.Run();
  EXPECT_EQ(LastTime(), "2007-03-07 00:00:00");
  EXPECT_TRUE(host_.log.isEmpty()) << host_.log.join("\n").toStdString();
}

// Kind 8 takes its collection time from the computer's clock: a clock days ahead of the
// server's would move PhoneLastTime past every call to come. It stays, said once, until the
// clock is right again.
TEST_F(CollectionPassTest, PhoneLastTimeNeverMovesPastTomorrow) {
  Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 10:00:00')");
  WriteStore("20070305.txt", "T801    200703051030   60  1.208001\n");
  auto pass = MakePass(8);
  serverClock_.Set(DateTime(2007, 3, 5, 12, 0, 0));
  for (const DateTime& local : {DateTime(2007, 3, 7, 0, 0, 0), DateTime(2007, 3, 8, 0, 0, 0)}) {
    localClock_.Set(local);
    pass.Run();
    EXPECT_EQ(LastTime(), "2007-03-05 10:00:00");
  }
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(host_.log.size(), 1) << host_.log.join("\n").toStdString();
  localClock_.Set(DateTime(2007, 3, 6, 23, 59, 59));
  pass.Run();
  EXPECT_EQ(LastTime(), "2007-03-06 23:59:59");
  // Ahead again later: said again.
  localClock_.Set(DateTime(2007, 3, 9, 0, 0, 0));
  pass.Run();
  EXPECT_EQ(LastTime(), "2007-03-06 23:59:59");
  EXPECT_EQ(host_.log.size(), 2);
}

// The pause from the start of the night audit for 0.0363 of a day, without wrapping at midnight.
TEST_F(CollectionPassTest, PassesPauseNearTheNightAudit) {
  struct Case {
    const char* audit;
    int hour, minute;
    bool runs;
  };
  const Case cases[] = {
      {"04:00", 4, 0, true},    {"04:00", 4, 1, false}, {"04:00", 4, 52, false},
      {"04:00", 4, 53, true},   {"04:00", 3, 59, true}, {"23:40", 23, 41, false},
      {"23:40", 23, 59, false}, {"23:40", 0, 0, true},  {"23:40", 23, 40, true},
  };
  for (const Case& c : cases) {
    Admin().Exec("delete from sysinfo where sysname = 'PhoneLastTime'");
    PassSettings settings{.phonePath = store_.toStdString(),
                          .phoneType = 30,
                          .yssTime = c.audit,
                          .programDir = dir_.path().toStdString()};
    CollectionPass pass(*hotel_, serverClock_, localClock_, host_, settings);
    SetNow(DateTime(2007, 3, 5, c.hour, c.minute, 30));
    host_.timerOn = false;
    pass.Run();
    EXPECT_TRUE(host_.timerOn);
    EXPECT_EQ(LastTime() != "<none>", c.runs) << c.audit << " at " << c.hour << ":" << c.minute;
  }
}

TEST_F(CollectionPassTest, KindSixRunsSixteenAndUnknownKindsReadNothing) {
  for (int kind : {6, 16, 30, -1}) {
    int ran = 0;
    auto pass = MakePass(kind);
    pass.SetSource(16, [&](PassContext&) { ++ran; });
    pass.Run();
    EXPECT_EQ(ran, kind == 6 || kind == 16 ? 1 : 0) << kind;
    EXPECT_TRUE(host_.timerOn);
  }
}

// Whatever keeps a store from being read is the store's failure: the alarm, and the next pass
// reads the same span. An error of the bridge itself ends the pass, for the window to stop.
TEST_F(CollectionPassTest, AStoreThatCannotBeReadSoundsTheAlarmABridgeFaultEndsThePass) {
  using platform::store::StoreError;
  using platform::store::StoreErrorKind;
  Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 10:00:00')");
  for (StoreErrorKind kind :
       {StoreErrorKind::CannotOpen, StoreErrorKind::MissingTable, StoreErrorKind::MissingColumn,
        StoreErrorKind::Damaged, StoreErrorKind::BadValue}) {
    host_ = RecordingHost();
    auto pass = MakePass(16);
    pass.SetSource(16, [kind](PassContext&) { throw StoreError(kind, "page 5 is odd"); });
    ASSERT_NO_THROW(pass.Run()) << int(kind);
    EXPECT_TRUE(host_.alarm) << int(kind);
    EXPECT_TRUE(host_.timerOn) << int(kind);
    EXPECT_TRUE(host_.status.startsWith("无法访问")) << int(kind);
    EXPECT_TRUE(host_.log.join("\n").contains("page 5 is odd")) << int(kind);
    EXPECT_EQ(LastTime(), "2007-03-05 10:00:00") << int(kind);
  }
  host_ = RecordingHost();
  auto pass = MakePass(16);
  pass.SetSource(16, [](PassContext&) { throw std::logic_error("a fault of the bridge"); });
  EXPECT_THROW(pass.Run(), std::logic_error);
  EXPECT_FALSE(host_.alarm);
  EXPECT_FALSE(host_.timerOn);
}

TEST_F(CollectionPassTest, AHotelDatabaseThatCannotBeReachedStopsThePassAndBeeps) {
  platform::Database gone("host=127.0.0.1 port=1 connect_timeout=2");
  PassSettings settings{.phonePath = store_.toStdString(), .phoneType = 0};
  CollectionPass pass(gone, serverClock_, localClock_, host_, settings);
  pass.Run();
  EXPECT_EQ(host_.status, "无法建立与Tevan酒店管理系统服务器的连接，请关闭重新打开本程序");
  EXPECT_EQ(host_.beeps, 1);
  EXPECT_EQ(host_.restored, 1);
}

// The first passes of a new day also read what reached yesterday's file after its last pass.
TEST_F(CollectionPassTest, TheNewDayStillReadsYesterdaysFile) {
  for (int kind : {0, 9}) {
    Admin().Exec("delete from PhoneItem");
    Admin().Exec("delete from sysinfo where sysname = 'PhoneLastTime'");
    QDir(store_).removeRecursively();
    QDir().mkpath(store_);
    const char* yesterday = kind == 0 ? "2007-03-05 23:40:00;T801;8001;60;1.20;\n"
                                      : "    T801200703052340   60  1.208001\n";
    const char* late = kind == 0 ? "2007-03-05 23:58:00;T801;8002;60;1.20;\n"
                                 : "    T801200703052358   60  1.208002\n";
    const char* today = kind == 0 ? "2007-03-06 00:05:00;T801;8003;60;1.20;\n"
                                  : "    T801200703060005   60  1.208003\n";
    WriteStore("20070305.txt", yesterday);
    SetNow(DateTime(2007, 3, 5, 23, 50, 0));
    auto pass = MakePass(kind);
    pass.Run();
    WriteStore("20070305.txt", late, true);
    WriteStore("20070306.txt", today);
    SetNow(DateTime(2007, 3, 6, 0, 10, 0));
    pass.Run();
    EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"),
              "8001,8002,8003")
        << kind;
  }
}

// A file still being written: its unfinished last line waits for a later pass.
TEST_F(CollectionPassTest, AFileStillBeingWrittenIsReadOnceFinished) {
  WriteStore("20070305.txt", "2007-03-05 10:00:00;T801;8001;60;1.20;\n2007-03-05 10:25:00;T8");
  SetNow(DateTime(2007, 3, 5, 10, 30, 0));
  auto pass = MakePass(0);
  pass.Run();
  EXPECT_EQ(Rows(), 1);
  EXPECT_TRUE(host_.log.isEmpty());
  WriteStore("20070305.txt", "01;8002;60;1.20;\n", true);
  SetNow(DateTime(2007, 3, 5, 10, 32, 0));
  pass.Run();
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem"), "8001,8002");
}

// Call i of a kind-0 day file of many calls: it starts i seconds after 09:00 and lasts a
// duration of its own.
QString ManyCallsLine(int i, const QString& number, int fen) {
  return QString("%1;T801;%2;%3;%4.%5;\n")
      .arg(QString::fromStdString(
               DateTime(2007, 3, 5, 9, 0, 0).AddMilliseconds(i * 1000LL).ToText()),
           number)
      .arg(20 + i % 600)
      .arg(fen / 100)
      .arg(fen % 100, 2, 10, QChar('0'));
}

// A day's file of many calls, posted many to a statement: every call once with its charge to
// the fen; a call posted by an earlier pass and a line written twice post nothing; the one call
// whose number the column cannot hold is skipped with its log line, and the calls around it,
// those its statement carried too, are posted.
TEST_F(CollectionPassTest, ManyCallsWithOneBadCallAndRepeatsArePostedOnceEach) {
  const int n = 2 * static_cast<int>(CallPoster::kBatchLimit) + 345;
  const int bad = static_cast<int>(CallPoster::kBatchLimit) + 200;
  const int postedBefore = static_cast<int>(CallPoster::kBatchLimit) + 500;
  const int writtenTwice = 20;
  const QString badNumber(60, '9');
  Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 08:00:00')");
  auto numberOf = [&](int i) { return i == bad ? badNumber : QString::number(60000000 + i); };
  auto fenOf = [](int i) { return 1 + (i * 37) % 5000; };
  // The earlier copy of a call keeps its own charge: the repeat changes nothing, and the log
  // says the call was read again with another charge.
  Admin().Exec(
      "insert into PhoneItem (SAccount, FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount) "
      "values ('S801', 'T801', '801', $1, $2, $3, 99.99)",
      {DateTime(2007, 3, 5, 9, 0, 0).AddMilliseconds(postedBefore * 1000LL), numberOf(postedBefore),
       QString::number(20 + postedBefore % 600)});
  QString text;
  QStringList expected;
  for (int i = 0; i < n; ++i) {
    const QString line = ManyCallsLine(i, numberOf(i), fenOf(i));
    text += line;
    if (i == writtenTwice) text += line;
    if (i == bad) continue;
    const int fen = i == postedBefore ? 9999 : fenOf(i);
    expected << QString("%1=%2=%3.%4")
                    .arg(numberOf(i))
                    .arg(20 + i % 600)
                    .arg(fen / 100)
                    .arg(fen % 100, 2, 10, QChar('0'));
  }
  WriteStore("20070305.txt", text);
  SetNow(DateTime(2007, 3, 5, 10, 30, 0));
  auto pass = MakePass(0);
  pass.Run();

  const std::string rows =
      "select string_agg(PhoneNO || '=' || THSC || '=' || to_char(THAmount, 'FM999990.00'), ',' "
      "order by PhoneNO) from PhoneItem where SAccount = 'S801' and RoomNO = '801'";
  EXPECT_EQ(Text(rows), expected.join(",").toStdString());
  EXPECT_EQ(Rows(), n - 1);
  ASSERT_EQ(host_.log.size(), 2) << host_.log.join("\n").toStdString();
  EXPECT_TRUE(host_.log[0].startsWith("电话 T801 2007-03-05 09:20:00 " + badNumber + " 未能入账: "))
      << host_.log[0].toStdString();
  EXPECT_TRUE(host_.log[1].startsWith(
      QString(
          "电话 T801 2007-03-05 09:25:00 %1 已入账 (时长 %2 话费 99.99), 再次读到的时长 %2 话费 ")
          .arg(numberOf(postedBefore))
          .arg(20 + postedBefore % 600)))
      << host_.log[1].toStdString();
  EXPECT_EQ(host_.status.toStdString(), "上次数据采集时间:2007-03-05 10:30:00 上次数据采集" +
                                            std::to_string(n - 2) + "条 共采集" +
                                            std::to_string(n - 2) + "条 未能入账2条");
  EXPECT_EQ(LastTime(), "2007-03-05 10:30:00");
  EXPECT_TRUE(host_.timerOn);

  // The next pass reads the same calls again: nothing more is posted, and the bad call is
  // skipped again without a word; the log says it again when the database's answer changes.
  SetNow(DateTime(2007, 3, 5, 10, 40, 0));
  pass.Run();
  EXPECT_EQ(Text(rows), expected.join(",").toStdString());
  EXPECT_EQ(host_.log.size(), 2) << host_.log.join("\n").toStdString();
  EXPECT_EQ(host_.total, n - 2);
  Admin().Exec("alter table PhoneItem alter column PhoneNO type varchar(55)");
  SetNow(DateTime(2007, 3, 5, 10, 50, 0));
  pass.Run();
  ASSERT_EQ(host_.log.size(), 3) << host_.log.join("\n").toStdString();
  EXPECT_TRUE(host_.log[2].contains("(55)")) << host_.log[2].toStdString();
}

// Whatever the database refuses a call for (a check constraint, a trigger, a key of its own; a
// value a column cannot hold is shown by the test of many calls), the call is logged once with the
// database's reason and counted on the status line, and the calls after it are posted; once the
// database takes it, the next pass posts it.
TEST_F(CollectionPassTest, ACallTheDatabaseRefusesIsLoggedAndTheCallsAfterItArePosted) {
  struct Case {
    const char* reason;
    std::vector<std::string> refuse;  // makes the database refuse number 8002
    std::vector<std::string> allow;   // and take it again
    const char* says;                 // in the log line
  };
  const auto trigger = [](const char* sqlState) {
    return std::vector<std::string>{
        QString("create function refuse_8002() returns trigger language plpgsql as $$ begin "
                "if new.PhoneNO = '8002' then raise exception 'no calls to 8002' using errcode "
                "= '%1'; end if; return new; end $$")
            .arg(sqlState)
            .toStdString(),
        "create trigger refuse_8002 before insert on PhoneItem for each row "
        "execute function refuse_8002()"};
  };
  const std::vector<std::string> dropTrigger = {"drop trigger refuse_8002 on PhoneItem",
                                                "drop function refuse_8002()"};
  const Case cases[] = {
      {"check constraint",
       {"alter table PhoneItem add constraint no_8002 check (PhoneNO <> '8002')"},
       {"alter table PhoneItem drop constraint no_8002"},
       "no_8002"},
      {"trigger", trigger("P0001"), dropTrigger, "no calls to 8002"},
      {"a key of the hotel's own", trigger("23505"), dropTrigger, "no calls to 8002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Admin().Exec("delete from PhoneItem");
    Admin().Exec("delete from sysinfo where sysname like 'Phone%'");
    Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 09:00:00')");
    host_ = RecordingHost();
    WriteStore("20070305.txt",
               "2007-03-05 10:00:00;T801;8001;60;1.20;\n"
               "2007-03-05 10:01:00;T801;8002;60;1.20;\n"
               "2007-03-05 10:02:00;T801;8003;60;1.20;\n");
    for (const std::string& sql : c.refuse) Admin().Exec(sql);
    SetNow(DateTime(2007, 3, 5, 10, 30, 0));
    auto pass = MakePass(0);
    pass.Run();
    const std::string posted = "select string_agg(PhoneNO, ',' order by PhoneNO) from PhoneItem";
    EXPECT_EQ(Text(posted), "8001,8003");
    ASSERT_EQ(host_.log.size(), 1) << host_.log.join("\n").toStdString();
    EXPECT_TRUE(host_.log[0].startsWith("电话 T801 2007-03-05 10:01:00 8002 未能入账: ") &&
                host_.log[0].contains(c.says))
        << host_.log[0].toStdString();
    EXPECT_EQ(host_.status,
              "上次数据采集时间:2007-03-05 10:30:00 上次数据采集2条 共采集2条 未能入账1条");
    EXPECT_EQ(LastTime(), "2007-03-05 10:30:00");
    EXPECT_TRUE(host_.timerOn);

    SetNow(DateTime(2007, 3, 5, 10, 40, 0));
    pass.Run();
    EXPECT_EQ(host_.log.size(), 1) << host_.log.join("\n").toStdString();
    EXPECT_TRUE(host_.status.endsWith("未能入账1条")) << host_.status.toStdString();
    for (const std::string& sql : c.allow) Admin().Exec(sql);
    SetNow(DateTime(2007, 3, 5, 10, 50, 0));
    pass.Run();
    EXPECT_EQ(Text(posted), "8001,8002,8003");
    EXPECT_EQ(host_.status, "上次数据采集时间:2007-03-05 10:50:00 上次数据采集1条 共采集3条");
  }
}

// Calls taken together give the rows that posting them one by one gives, where a call meets one
// taken before it in the same pass: the same key, or the earlier program's form of a row (start
// on the minute, no store number) that a later call of that minute matches.
TEST_F(CollectionPassTest, CallsTakenTogetherGiveTheRowsOfCallsPostedOneByOne) {
  struct Call {
    const char* extension;
    DateTime start;
    const char* number;
    const char* duration;
    const char* charge;
    const char* storeNumber;
  };
  struct Case {
    const char* name;
    std::vector<Call> calls;
    const char* rows;  // as posting them one by one leaves them
  };
  const DateTime minute(2007, 3, 5, 10, 5, 0), later(2007, 3, 5, 10, 5, 37);
  const Case cases[] = {
      {"a key twice: the first call's charge stays",
       {{"T801", later, "8001", "60", "1.00", ""}, {"T801", later, "8001", "60", "2.00", ""}},
       "S801 10:05:37 8001 60 1.00 -"},
      {"a call on the minute, then one of that minute with its number and duration",
       {{"T801", minute, "8001", "60", "1.00", ""}, {"T801", later, "8001", "60", "2.00", ""}},
       "S801 10:05:00 8001 60 1.00 -"},
      {"the same two the other way round",
       {{"T801", later, "8001", "60", "2.00", ""}, {"T801", minute, "8001", "60", "1.00", ""}},
       "S801 10:05:00 8001 60 1.00 -; S801 10:05:37 8001 60 2.00 -"},
      {"the later call's store number is the number posted on the minute",
       {{"T801", minute, "8001", "60", "1.00", ""}, {"T801", later, "R8001", "60", "2.00", "8001"}},
       "S801 10:05:00 8001 60 1.00 -"},
      {"a call on the minute with its store number is no row of the earlier program",
       {{"T801", minute, "R8001", "60", "1.00", "8001"},
        {"T801", later, "R8001", "60", "2.00", "8001"}},
       "S801 10:05:00 R8001 60 1.00 8001; S801 10:05:37 R8001 60 2.00 8001"},
      {"another duration, another extension",
       {{"T801", minute, "8001", "60", "1.00", ""},
        {"T801", later, "8001", "61", "2.00", ""},
        {"T802", later, "8001", "60", "3.00", ""}},
       "S801 10:05:00 8001 60 1.00 -; S801 10:05:37 8001 61 2.00 -; - 10:05:37 8001 60 3.00 -"},
  };
  const std::string rows =
      "select coalesce(string_agg(coalesce(SAccount, '-') || ' ' || to_char(HZSJ, 'HH24:MI:SS') "
      "|| ' ' || PhoneNO || ' ' || THSC || ' ' || to_char(THAmount, 'FM999990.00') || ' ' || "
      "coalesce(CallNO, '-'), '; ' order by HZSJ, FJH, THSC), '') from PhoneItem";
  PassView view;
  view.Load(*hotel_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool together : {false, true}) {
      Admin().Exec("delete from PhoneItem");
      CallPoster poster(*hotel_, host_, view, dir_.path().toStdString() + "/phonesql.txt", said_);
      for (const Call& call : c.calls) {
        const CallRecord record{call.extension,
                                call.number,
                                call.duration,
                                call.start,
                                *platform::store::Money::Parse(call.charge),
                                call.storeNumber};
        if (together)
          poster.Take(record, PostingKind::kThreeWay);
        else
          poster.PostCall(record, PostingKind::kThreeWay);
      }
      poster.Flush();
      EXPECT_EQ(Text(rows), c.rows) << (together ? "taken together" : "one by one");
    }
  }
}

// The process may die at any point of a pass: PhoneLastTime never names a call that is not
// posted, and the pass of the next start posts what is missing, nothing twice.
TEST_F(CollectionPassTest, APassCutShortLosesNoCallAndTheNextStartPostsNoneTwice) {
  const int n = 2 * static_cast<int>(CallPoster::kBatchLimit) + 10;
  QString text;
  for (int i = 0; i < n; ++i) text += ManyCallsLine(i, QString::number(60000000 + i), 150);
  WriteStore("20070305.txt", text);
  struct Cut {
    const char* name;
    const char* statement;  // how the statement cut off starts
    int which;              // the how-manyth of them
    int postedBefore;       // the calls in PhoneItem when it is cut
    bool firstRefused;      // the first statement of calls is refused before: posted one by one
  };
  const int batch = static_cast<int>(CallPoster::kBatchLimit);
  const Cut cuts[] = {
      {"the first calls", "with posted as", 1, 0, false},
      {"the last calls", "with posted as", 3, 2 * batch, false},
      {"PhoneLastTime", "insert into sysinfo", 1, n, false},
      {"a call posted alone", "with posted as", 3, 1, true},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    Admin().Exec("delete from PhoneItem");
    Admin().Exec("delete from sysinfo where sysname like 'Phone%'");
    Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 08:00:00')");
    SetNow(DateTime(2007, 3, 5, 10, 30, 0));
    int seen = 0;
    hotel_->SetBeforeStatement([&](const std::string& sql) {
      if (!sql.starts_with(cut.statement)) return;
      ++seen;
      if (cut.firstRefused && seen == 1) throw platform::DbError("refused", "23514");
      if (seen == cut.which) throw platform::DbError("the process died", "08006", true);
    });
    MakePass(0).Run();
    hotel_->SetBeforeStatement(nullptr);
    EXPECT_EQ(Rows(), cut.postedBefore);
    EXPECT_EQ(LastTime(), "2007-03-05 08:00:00");

    const std::int64_t roundTrips = hotel_->RoundTripCount();
    MakePass(0).Run();
    EXPECT_EQ(Rows(), n);
    EXPECT_EQ(Text("select count(distinct PhoneNO) from PhoneItem"), std::to_string(n));
    EXPECT_EQ(LastTime(), "2007-03-05 10:30:00");
    // Many calls to a statement, not one.
    EXPECT_LT(hotel_->RoundTripCount() - roundTrips, 30);
  }
}

// A store that fails part-way gives nothing of the pass (the alarm, PhoneLastTime kept): what
// it gave before the failure may be as damaged as the rest. A pass that ends on a fault of the
// bridge itself still posts the calls it read before it, as posting them one by one did.
TEST_F(CollectionPassTest, CallsReadBeforeAStoreFailsWaitThoseBeforeABridgeFaultArePosted) {
  struct Case {
    const char* name;
    std::function<void(PassContext&)> fail;
    bool storeFailure;  // the pass ends as a store failure, not on an error
    const char* posted;
  };
  const Case cases[] = {
      {"a store that fails part-way",
       [](PassContext&) {
         throw platform::store::StoreError(platform::store::StoreErrorKind::Damaged, "page 9");
       },
       true, "<none>"},
      {"a fault of the bridge",
       [](PassContext&) { throw std::logic_error("a fault of the bridge"); }, false, "8001,8002"},
      {"a store that failed, then a fault of the bridge",
       [](PassContext& ctx) {
         ctx.StoreUnreachable();
         throw std::logic_error("a fault of the bridge");
       },
       false, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Admin().Exec("delete from PhoneItem");
    Admin().Exec("delete from sysinfo where sysname like 'Phone%'");
    Admin().Exec("insert into sysinfo values ('PhoneLastTime', '2007-03-05 10:00:00')");
    host_ = RecordingHost();
    auto pass = MakePass(16);
    pass.SetSource(16, [&c](PassContext& ctx) {
      for (const char* number : {"8001", "8002"})
        ctx.poster.Take({"T801", number, "60", DateTime(2007, 3, 5, 10, 5, 0),
                         platform::store::Money::FromUnits(15000)},
                        PostingKind::kStayOnly);
      c.fail(ctx);
    });
    if (c.storeFailure) {
      ASSERT_NO_THROW(pass.Run());
      EXPECT_TRUE(host_.alarm);
    } else {
      EXPECT_THROW(pass.Run(), std::logic_error);
    }
    EXPECT_EQ(Text("select coalesce(string_agg(PhoneNO, ',' order by PhoneNO), '<none>') "
                   "from PhoneItem"),
              c.posted);
    EXPECT_EQ(host_.total, std::string(c.posted) == "<none>" ? 0 : 2);
    EXPECT_EQ(LastTime(), "2007-03-05 10:00:00");
  }
}

TEST_F(CollectionPassTest, TracedKindsWriteTheStatementTrace) {
  WriteStore("HotelTxt.txt", "     T801            2007-03-05 10:00 00:01:00 x 8001 y 2.50 z\n");
  auto pass = MakePass(18);
  pass.Run();
  EXPECT_EQ(Rows(), 1);
  QFile trace(dir_.path() + "/phonesql.txt");
  ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(trace.readAll());
  EXPECT_TRUE(text.startsWith("insert into PhoneItem(SAccount,")) << text.toStdString();
  EXPECT_TRUE(text.contains("'S801','T801','801','2007-03-05 10:00:00','8001','00:01:00',2.50"))
      << text.toStdString();
}

}  // namespace
}  // namespace vosk::phone::testing
