// The phone bridge as it runs: its window connected to a hotel database, its pass on the
// window's timer, the rate tables read at connect, and stores written by the test: a text file
// of the day, an exchange's bill file, an Access store and a Paradox table.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "FakeBeeper.h"
#include "FakeClock.h"
#include "JetWriter.h"
#include "MainPhoneForm.h"
#include "ParadoxWriter.h"
#include "PbxBillWriter.h"
#include "PhoneBridgePass.h"
#include "TestDatabase.h"
#include "WaitFor.h"

using namespace vosk;

namespace {

class PhoneBridgeEndToEndTest : public ::testing::Test {
 protected:
  testing_support::TestDatabase tdb;
  testing_support::FakeClock clock{platform::DateTime(2007, 3, 5, 10, 30, 0)};
  testing_support::FakeBeeper beeper;
  QTemporaryDir dir;
  QString store = dir.filePath("store");
  QStringList messages;
  std::unique_ptr<PhoneBridgePass> pass;
  std::unique_ptr<TMainPhoneForm> form;
  bool serverClock = false;  // the window reads the database server's clock, as it does in use
  std::string yssTime;       // the night audit's start, when not the default

  void SetUp() override {
    QDir().mkpath(store);
    Seed("insert into Phone (PhoneNO, RoomNO) values ('T801', '101'), ('T802', '102')");
    Seed(
        "insert into Sorder (SAccount, RoomNO, State, arvDate) values "
        "('S1', '101', 'I', '2007-03-01 12:00')");
    // Local calls: 0.50 for the first 180 s, 0.20 a minute after; long distance 1.00 a minute.
    Seed(
        "insert into PhoneFL (FLID, firTime, firCount, unitTime, unitCount) values "
        "(1, 180, 0.5, 60, 0.2), (2, 0, 0, 60, 1), (3, 0, 0, 60, 4), (4, 0, 0, 60, 4), "
        "(5, 0, 0, 60, 1), (6, 180, 0.5, 60, 0.2)");
  }
  ~PhoneBridgeEndToEndTest() override {
    form.reset();
    pass.reset();
  }

  void Seed(const std::string& sql, const platform::DbParams& params = {}) {
    tdb.Admin().Exec(sql, params);
  }
  std::string Text(const std::string& sql) { return tdb.Admin().Query(sql).Field(0, 0).Text(); }

  // The bridge connected to the hotel with a store of the given kind, as main() wires it.
  TMainPhoneForm& Connect(const char* kind) {
    Seed("delete from sysinfo where sysname in ('PhonePath', 'PhoneType', 'YSSTime')");
    Seed("insert into sysinfo (sysname, sysdes) values ('PhonePath', $1), ('PhoneType', $2)",
         {(store + "/").toStdString(), std::string(kind)});
    if (!yssTime.empty())
      Seed("insert into sysinfo (sysname, sysdes) values ('YSSTime', $1)", {yssTime});
    PhoneBridgeEnvironment env;
    env.clock = serverClock ? nullptr : &clock;
    env.beeper = &beeper;
    env.programDir = dir.path();
    env.connInfoFor = [this](const QString&) { return tdb.ConnInfo(); };
    env.showMessage = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    env.confirmClose = [](QWidget*) { return true; };
    env.onConnected = [this](platform::Database& db) { pass->LoadRates(db); };
    env.pass = [this] { pass->Run(); };
    form = std::make_unique<TMainPhoneForm>(env);
    pass = std::make_unique<PhoneBridgePass>(*form, clock);
    form->show();
    form->Button1Click();
    EXPECT_TRUE(form->Connected()) << messages.join('\n').toStdString();
    return *form;
  }

  void WriteText(const QString& name, const QString& text) {
    QFile file(QDir(store).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(QStringEncoder("GBK")(text));
  }
};

TEST_F(PhoneBridgeEndToEndTest, TextStoreCallsArePostedOnceAndTheAlarmFollowsTheStore) {
  TMainPhoneForm& bridge = Connect("0");
  EXPECT_EQ(bridge.Timer1.interval(), TMainPhoneForm::kPassIntervalMs);
  WriteText("20070305.txt",
            "时间;分机;号码;时长;费用;\r\n"  // a header: skipped
            "2007-03-05 10:00:00;T801;8001;60;1.20;\r\n"
            "2007-03-05 10:05:00;T801;0571'8;120;2.40;\r\n"  // stored as it stands
            "2007-03-05 10:10:00;T802;8002;60;1.20;\r\n");   // a room without a stay
  bridge.Timer1Timer();
  EXPECT_EQ(Text("select string_agg(SAccount || ' ' || FJH || ' ' || PhoneNO || ' ' || THAmount, "
                 "',' order by HZSJ) from PhoneItem"),
            "S1 T801 8001 1.2000,S1 T801 0571'8 2.4000");
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'PhoneLastTime'"),
            "2007-03-05 10:30:00");
  EXPECT_EQ(bridge.StatusText(),
            QStringLiteral("上次数据采集时间:2007-03-05 10:30:00 上次数据采集2条 共采集2条"));
  EXPECT_TRUE(bridge.Timer1.isActive());
  EXPECT_EQ(bridge.Timer1.interval(), 2 * 60'000);
  EXPECT_FALSE(bridge.AlarmOn());

  // The next pass reads the same file again: nothing is posted twice.
  clock.Set(platform::DateTime(2007, 3, 5, 10, 32, 0));
  bridge.Timer1Timer();
  EXPECT_EQ(Text("select count(*) from PhoneItem"), "2");
  EXPECT_EQ(bridge.TotalCount(), 2);

  // The store goes away: the alarm, and the span is kept for the pass that reaches it again.
  QDir(store).removeRecursively();
  clock.Set(platform::DateTime(2007, 3, 5, 10, 40, 0));
  bridge.Timer1Timer();
  EXPECT_TRUE(bridge.AlarmOn());
  EXPECT_EQ(bridge.TrayImage(), TMainPhoneForm::kImageStoreUnreachable);
  EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'PhoneLastTime'"),
            "2007-03-05 10:32:00");
  QDir().mkpath(store);
  WriteText("20070305.txt", "2007-03-05 10:35:00;T801;8003;60;1.20;\r\n");
  clock.Set(platform::DateTime(2007, 3, 5, 10, 45, 0));
  bridge.Timer1Timer();
  EXPECT_FALSE(bridge.AlarmOn());
  EXPECT_EQ(bridge.TrayImage(), TMainPhoneForm::kImageNormal);
  EXPECT_EQ(Text("select string_agg(PhoneNO, ',' order by HZSJ) from PhoneItem"),
            "8001,0571'8,8003");
}

TEST_F(PhoneBridgeEndToEndTest, BillFileCallsAreRatedWithTheHotelsTables) {
  using testing_support::PbxBillFields;
  PbxBillFields local;  // 8001 dials 88886666 for 181 s: 0.50 + 0.20
  local.answerTime = {7, 3, 5, 10, 0, 5};
  local.callSeconds = 181;
  local.calledNumber = "88886666";
  local.callingNumber = "801";
  PbxBillFields distance = local;  // long distance, its leading zero dropped by the exchange
  distance.answerTime = {7, 3, 5, 10, 0, 40};
  distance.calledNumber = "2155556666";
  distance.callType = 2;
  distance.callSeconds = 61;
  Seed("update Phone set PhoneNO = '801' where PhoneNO = 'T801'");
  testing_support::WritePbxBillFile(QDir(store).filePath("20070305.BIL").toStdString(),
                                    {local, distance});
  TMainPhoneForm& bridge = Connect("3");
  bridge.Timer1Timer();
  EXPECT_EQ(Text("select string_agg(to_char(HZSJ, 'HH24:MI:SS') || ' ' || PhoneNO || ' ' || "
                 "THAmount, ',' order by HZSJ) from PhoneItem where SAccount = 'S1'"),
            "10:00:05 88886666 0.7000,10:00:40 02155556666 2.0000");
  EXPECT_EQ(bridge.TotalCount(), 2);
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The bill-file reader the window gives the pass says why a file is passed over whole.
TEST(BridgeFileServices, ABillFilePassedOverSaysWhy) {
  QTemporaryDir dir;
  const std::optional<phone::RateTables> noRates;
  const phone::FileSourceServices services = BridgeFileServices(noRates);
  const std::filesystem::path file = dir.filePath("20070305.BIL").toStdString();
  {
    QFile bill(QString::fromStdString(file.string()));
    ASSERT_TRUE(bill.open(QIODevice::WriteOnly));
    bill.write(QByteArray(1181, '\0'));
  }
  phone::PbxFileCalls read = services.readPbxFile(file);
  EXPECT_TRUE(read.calls.empty());
  EXPECT_TRUE(read.passedOver.contains("1181")) << read.passedOver.toStdString();
  read = services.readPbxFile(dir.filePath("none.BIL").toStdString());
  EXPECT_FALSE(read.passedOver.isEmpty());
  std::filesystem::resize_file(file, 1180);
  read = services.readPbxFile(file);
  EXPECT_TRUE(read.passedOver.isEmpty()) << read.passedOver.toStdString();
  EXPECT_EQ(read.calls.size(), 10u);
}

// The database sources are the window's too; a table that lacks a column is a store that cannot
// be read: the alarm sounds, collection goes on, and the table once put right is read.
TEST_F(PhoneBridgeEndToEndTest, ParadoxStoreCallsArePostedAndABrokenTableSoundsTheAlarm) {
  using platform::DateTime;
  using platform::store::Value;
  using testing_support::PxType;
  std::vector<testing_support::PxColumn> columns = {
      {"Caller", PxType::Alpha, 10}, {"StartDate", PxType::Date}, {"StartTime", PxType::Time},
      {"Callee", PxType::Alpha, 20}, {"TimeL", PxType::Time},     {"Charge", PxType::Money}};
  std::vector<Value> call = {Value::Text("T801"),
                             Value::Date(DateTime(2007, 3, 5)),
                             Value::Date(DateTime(1899, 12, 30, 10, 0, 0)),
                             Value::Text("8001"),
                             Value::Date(DateTime(1899, 12, 30, 0, 1, 0)),
                             Value::Currency(platform::store::Money::FromUnits(12000))};
  const std::string table = QDir(store).filePath("call.db").toStdString();
  testing_support::WriteParadoxTable(table, "call", columns, {call});
  TMainPhoneForm& bridge = Connect("28");
  bridge.Timer1Timer();
  EXPECT_EQ(Text("select SAccount || ' ' || PhoneNO || ' ' || THSC || ' ' || THAmount "
                 "from PhoneItem"),
            "S1 8001 00:01:00 1.2000");
  EXPECT_TRUE(bridge.Timer1.isActive());

  std::vector<testing_support::PxColumn> brokenColumns(columns.begin(), columns.end() - 1);
  std::vector<Value> brokenCall(call.begin(), call.end() - 1);
  testing_support::WriteParadoxTable(table, "call", brokenColumns, {brokenCall});
  bridge.Timer1Timer();
  EXPECT_TRUE(bridge.Timer1.isActive());
  EXPECT_TRUE(bridge.AlarmOn());
  EXPECT_TRUE(bridge.StatusText().startsWith("无法访问")) << bridge.StatusText().toStdString();
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

  call[0] = Value::Text("T802");
  testing_support::WriteParadoxTable(table, "call", columns, {call});
  bridge.Timer1Timer();
  EXPECT_FALSE(bridge.AlarmOn());
  EXPECT_EQ(Text("select count(*) from PhoneItem"), "2");
}

// An Access store rated by the dialled number, with the password the outside program sets.
TEST_F(PhoneBridgeEndToEndTest, AccessCallsAreRatedByTheirNumber) {
  using platform::store::Value;
  using testing_support::JetType;
  testing_support::JetWriter writer(testing_support::JetOptions{.password = "palidrun"});
  const int table = writer.AddTable("telrecord", {{"extnum"},
                                                  {"datetime", JetType::DateTime},
                                                  {"dial"},
                                                  {"duration", JetType::Text, 8},
                                                  {"type", JetType::Text, 1}});
  writer.AddRow(table, {Value::Text("T801"), Value::Date(platform::DateTime(2007, 3, 5, 10, 0, 5)),
                        Value::Text("88886666#1"), Value::Text("00:03:01"), Value::Text("O")});
  writer.Save(QDir(store).filePath("TelRecord.mdb").toStdString());
  TMainPhoneForm& bridge = Connect("22");
  bridge.Timer1Timer();
  EXPECT_EQ(Text("select string_agg(to_char(HZSJ, 'HH24:MI:SS') || ' ' || PhoneNO || ' ' || "
                 "THAmount, ',' order by HZSJ) from PhoneItem where SAccount = 'S1'"),
            "10:00:05 88886666 0.7000");
  EXPECT_FALSE(bridge.AlarmOn());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The server restarts and the bridge's session is gone: the next pass opens the connection again
// and collects, although it reads the server's clock on that connection before anything else.
TEST_F(PhoneBridgeEndToEndTest, ALostConnectionIsOpenedAgainAtTheNextPass) {
  serverClock = true;
  // The night audit's pause is half a day away from the server's time.
  const int hour = std::stoi(Text("select extract(hour from localtimestamp)::int"));
  yssTime = QStringLiteral("%1:00").arg((hour + 12) % 24, 2, 10, QChar('0')).toStdString();
  TMainPhoneForm& bridge = Connect("0");
  platform::Database& db = bridge.MainConnection();
  const long long pid = db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int();
  Seed("select pg_terminate_backend($1::int)", {std::to_string(pid)});
  ASSERT_TRUE(testing_support::WaitFor([&] {
    return Text("select count(*) from pg_stat_activity where pid = " + std::to_string(pid)) == "0";
  }));

  bridge.Timer1Timer();
  EXPECT_TRUE(bridge.Timer1.isActive());
  EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
  EXPECT_TRUE(bridge.StatusText().startsWith(QStringLiteral("上次数据采集时间:")))
      << bridge.StatusText().toStdString();
  EXPECT_NE(db.Query("select pg_backend_pid() as pid").Field(0, "pid").Int(), pid);
}

}  // namespace
