// A police database with bytes flipped inside one record, not in its page structure: the record
// is read as data, and its values cannot be real. The bridge notes and lists it, keeps no key past
// where the record truly lies, and once the database is repaired takes every registration up
// once. (A byte that turns into another plausible character cannot be told from a real record.)
#include <QFile>

#include "CaseName.h"
#include "GuestTakeUp.h"
#include "PoliceFixture.h"

using namespace vosk::police;
using namespace vosk::police::testing;

namespace {

QByteArray Ascii(const char* text) {
  return QByteArray(text);
}
// A text as a compressed Jet 4 text column starts: its marker, then one byte per character.
QByteArray ColumnStart(const char* text) {
  return QByteArray("\xff\xfe") + text;
}
QByteArray Wide(const char* text) {
  const QString s = QString::fromUtf8(text);
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

struct Damage {
  const char* name;
  QByteArray find;  // bytes of the sound file, found once
  int at;           // the byte flipped, from the start of `find`
  unsigned char mask;
  bool foreign = false;  // foreign record 0012 is damaged, else domestic record 0003
};

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

// The registrations, all of the day 2024-05-01 with PoliceID 310101; record 0003 and foreign
// record 0012 are the ones damaged.
const std::vector<TableRows>& Registrations() {
  static const std::vector<TableRows> tables = {
      {"dengji",
       {{{"dj_lvkedaima", "310101202405010001"},
         {"dj_xingming", "林晓"},
         {"dj_zhengjianhaoma", "310104199004120026"},
         {"dj_ruzhufanghao", "101"}},
        {{"dj_lvkedaima", "310101202405010002"},
         {"dj_xingming", "孙浩"},
         {"dj_zhengjianhaoma", "320102198711030012"},
         {"dj_ruzhufanghao", "102"}},
        {{"dj_lvkedaima", "310101202405010003"},
         {"dj_xingming", "马丽"},
         {"dj_xingbie", "2"},
         {"dj_chushengriqi", "1975-06-30"},
         {"dj_zhengjianhaoma", "330106197506300041"},
         {"dj_ruzhufanghao", "103"}},
        {{"dj_lvkedaima", "310101202405010004"},
         {"dj_xingming", "高飞"},
         {"dj_zhengjianhaoma", "110105198201200031"},
         {"dj_ruzhufanghao", "201"}},
        {{"dj_lvkedaima", "310101202405010005"},
         {"dj_xingming", "周五"},
         {"dj_zhengjianhaoma", "440101199505050055"},
         {"dj_ruzhufanghao", "301"}}}},
      {"Foreigner",
       {{{"f_lvkedaima", "310101202405010011"},
         {"f_lastname", "Smith"},
         {"f_firstname", "Mary"},
         {"f_name", "玛丽"},
         {"f_idnumber", "E88990011"},
         {"f_room", "305"}},
        {{"f_lvkedaima", "310101202405010012"},
         {"f_lastname", "Brown"},
         {"f_firstname", "Tom"},
         {"f_idnumber", "P12345678"},
         {"f_room", "201"}}}},
  };
  return tables;
}

// The guests of the registrations and the two known guests of SeedHotel, each once:
// "ClName|certID|SAccount".
std::vector<std::string> EveryGuest() {
  return {"Mary Smith(玛丽)|E88990011|S305", "Tom Brown|P12345678|S201",
          "冯一|440101199001010011|S700",    "周五|440101199505050055|S301",
          "孙浩|320102198711030012|S102",    "张三|310101198001150011|S700",
          "林晓|310104199004120026|S101",    "马丽|330106197506300041|S103",
          "高飞|110105198201200031|S201"};
}

class DamagedRecordTest : public PoliceFixture, public ::testing::WithParamInterface<Damage> {
 protected:
  QString File() const { return QString::fromStdString(folder_ + "binguan.mdb"); }
  QByteArray Read() const {
    QFile in(File());
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
  }
  void Write(const QByteArray& bytes) const {
    QFile out(File());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
  }
  std::vector<std::string> Guests() {
    return Rows(
        "select ClName || '|' || coalesce(certID, '-') || '|' || SAccount from client "
        "order by 1");
  }
};

TEST_P(DamagedRecordTest, IsSkippedAndTakenUpOnceRepaired) {
  const Damage& d = GetParam();
  SeedHotel();
  WriteStore("binguan.mdb", Registrations());
  const QByteArray sound = Read();
  const qsizetype found = sound.indexOf(d.find);
  ASSERT_GE(found, 0);
  ASSERT_EQ(sound.indexOf(d.find, found + 1), -1) << "found twice";
  QByteArray damaged = sound;
  damaged[found + d.at] = char(damaged[found + d.at] ^ d.mask);
  Write(damaged);

  GuestTakeUp takeUp(*hotel_);
  PolicePass pass = MakePass(0, takeUp);
  std::vector<std::string> every = EveryGuest();
  std::sort(every.begin(), every.end());
  for (int i = 0; i < 2; ++i) {
    pass.Run();
    EXPECT_TRUE(host_.timerOn);
    // No garbled guest, none twice, and the damaged records' guests not yet.
    const std::vector<std::string> guests = Guests();
    EXPECT_TRUE(std::includes(every.begin(), every.end(), guests.begin(), guests.end()))
        << ::testing::PrintToString(guests);
    EXPECT_TRUE(std::adjacent_find(guests.begin(), guests.end()) == guests.end());
    // The kept keys are keys that were read, below the damaged record's true key.
    const auto keptBelow = [this](const char* setting, const char* none, int damagedSerial) {
      const std::string kept = Setting(setting);
      for (int serial = 1; serial < damagedSerial; ++serial)
        if (kept == QStringLiteral("31010120240501%1").arg(serial, 4, 10, QChar('0')).toStdString())
          return true;
      return kept == none;
    };
    EXPECT_TRUE(keptBelow("PoliceLastMa", "00000", d.foreign ? 6 : 3)) << Setting("PoliceLastMa");
    EXPECT_TRUE(keptBelow("PoliceLastWJMa", "0000", d.foreign ? 12 : 13))
        << Setting("PoliceLastWJMa");
  }
  // One line says what is wrong: the record damaged, or the database that cannot be read; the
  // operation log says a damaged record once.
  EXPECT_EQ(host_.log.size(), 1) << host_.log.join('\n').toStdString();
  const std::string refused = host_.alarm ? "0" : "1";
  EXPECT_EQ(Rows("select count(*) from logText where logname like '%未能载入%'"),
            std::vector<std::string>{refused});
  EXPECT_EQ(host_.held.size(), host_.alarm ? 0 : 1) << host_.held.join('\n').toStdString();
  if (!host_.alarm)
    EXPECT_TRUE(host_.status.endsWith(QStringLiteral("未能载入1条"))) << host_.status.toStdString();

  Write(sound);
  pass.Run();
  pass.Run();
  EXPECT_EQ(Guests(), every);
  // A bridge started anew reads again what lies above the kept keys; nothing is taken twice.
  MakePass(0, takeUp).Run();
  EXPECT_EQ(Guests(), every);
  EXPECT_EQ(Rows("select count(*) from clientHis"), std::vector<std::string>{"9"});
  EXPECT_EQ(Rows("select count(*) from logText where logname like '公安系统载入%' or "
                 "logname like '历史客人%'"),
            std::vector<std::string>{"7"});
  EXPECT_TRUE(host_.held.isEmpty()) << host_.held.join('\n').toStdString();
  EXPECT_EQ(Rows("select count(*) from PoliceHeld"), std::vector<std::string>{"0"});
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010005");
  EXPECT_EQ(Setting("PoliceLastWJMa"), "310101202405010012");
  EXPECT_EQ(host_.status,
            QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集0条 共采集7条"));
}

// Kind 2 keys by day and serial: a record damaged in either holds the key below its whole day (a
// serial says nothing of where the true one lies), yet what comes after it is taken up once.
TEST_F(PoliceFixture, Kind2DamagedKeysHoldTheKeyBelowTheirDay) {
  const auto row = [](const char* name, const char* day, const char* serial) {
    return Cells{{"xm", name}, {"lsh_rq", day}, {"zklsh", serial}, {"zjlx", "11"}};
  };
  const auto store = [&](const char* serialB, const char* dayD) {
    WriteStore("hotel.mdb",
               {{"jb_tab",
                 {row("甲", "2024-04-30", "0001"), row("乙", "2024-04-30", serialB),
                  row("丙", "2024-05-01", "0003"), row("丁", dayD, "0004")}}},
               "wobra");
  };
  // Control characters that sort after the digits (U+0081, U+0085).
  store(
      "00\u0081"
      "2",
      "2024-0\u0085-01");
  PolicePass pass = MakePass(2);
  pass.Run();
  pass.Run();
  EXPECT_EQ(sink_.received,
            (std::vector<std::string>{"2:2024-04-300001:甲", "2:2024-05-010003:丙"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "00000");
  EXPECT_EQ(host_.log.size(), 2) << host_.log.join('\n').toStdString();

  store("0002", "2024-05-01");
  pass.Run();
  pass.Run();
  EXPECT_EQ(sink_.received,
            (std::vector<std::string>{"2:2024-04-300001:甲", "2:2024-05-010003:丙",
                                      "2:2024-04-300002:乙", "2:2024-05-010004:丁"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "2024-05-010004");
}

// Two damaged records among five (0002 and 0004): the kept key stays below the lower one, also
// when they are days old; repaired two days later, each is taken up once, and the key moves on.
TEST_F(PoliceFixture, TwoDamagedRecordsAreTakenUpOnceRepairedDaysLater) {
  const auto store = [this](const char* id2, const char* name4) {
    WriteStore("DataBase.mdb", {{"LKJL_GN",
                                 {{{"LKBM", "310101202405010001"}, {"XM", "甲"}, {"ZJHM", "1"}},
                                  {{"LKBM", "310101202405010002"}, {"XM", "乙"}, {"ZJHM", id2}},
                                  {{"LKBM", "310101202405010003"}, {"XM", "丙"}, {"ZJHM", "3"}},
                                  {{"LKBM", "310101202405010004"}, {"XM", name4}, {"ZJHM", "4"}},
                                  {{"LKBM", "310101202405010005"}, {"XM", "戊"}, {"ZJHM", "5"}}}}});
  };
  store(
      "32\x01"
      "2",
      "丁\x7f");
  PolicePass pass = MakePass(4);
  pass.Run();
  pass.Run();
  EXPECT_EQ(sink_.received,
            (std::vector<std::string>{"4:310101202405010001:甲", "4:310101202405010003:丙",
                                      "4:310101202405010005:戊"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010001");
  EXPECT_EQ(host_.held.size(), 2) << host_.held.join('\n').toStdString();
  EXPECT_EQ(host_.status, QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集0条 "
                                         "共采集3条 未能载入2条"));
  // In the operation log once each, also across a restart of the bridge.
  MakePass(4).Run();
  const std::vector<std::string> refused =
      Rows("select logname from logText where logname like '%未能载入%' order by AutoID");
  ASSERT_EQ(refused.size(), 2u) << ::testing::PrintToString(refused);
  EXPECT_NE(refused[0].find("310101202405010002"), std::string::npos) << refused[0];
  EXPECT_NE(refused[1].find("310101202405010004"), std::string::npos) << refused[1];

  serverClock_.Set(platform::DateTime(2024, 5, 3, 9, 0, 0));
  localClock_.Set(platform::DateTime(2024, 5, 3, 9, 0, 0));
  sink_.received.clear();
  pass.Run();
  EXPECT_TRUE(sink_.received.empty()) << ::testing::PrintToString(sink_.received);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010001");

  store("3202", "丁");
  pass.Run();
  pass.Run();
  MakePass(4).Run();
  EXPECT_EQ(sink_.received,
            (std::vector<std::string>{"4:310101202405010002:乙", "4:310101202405010004:丁"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010005");
  EXPECT_TRUE(host_.held.isEmpty()) << host_.held.join('\n').toStdString();
  EXPECT_EQ(Rows("select count(*) from PoliceHeld"), std::vector<std::string>{"0"});
  EXPECT_FALSE(host_.status.contains(QStringLiteral("未能载入"))) << host_.status.toStdString();
}

// A damage never repaired holds the key back for the days the bridge waits, whatever day the
// record carries; then it is given up with a line in the operation log naming it, and the key
// moves on. One whose damaged key sorts after every key is still read, and said no more.
TEST_F(PoliceFixture, ADamageNeverRepairedIsGivenUpAfterItsDays) {
  SetSetting("PoliceLastMa", "310101202404300001");
  std::vector<Cells> rows = {
      {{"LKBM", "310101202404300002"},
       {"XM", "昨"},
       {"ZJHM",
        "3201\x01"
        "1"}},
      {{"LKBM", "310101202405010001"}, {"XM", "甲"}, {"ZJHM", "1"}},
      {{"LKBM", "310101202405010002"},
       {"XM", "乙"},
       {"ZJHM",
        "3201\x01"
        "2"}},
      {{"LKBM", "310101202405010003"}, {"XM", "丙"}, {"ZJHM", "3"}},
      {{"LKBM", "3101012024\u00855010004"}, {"XM", "丁"}, {"ZJHM", "4"}},
  };
  WriteStore("DataBase.mdb", {{"LKJL_GN", rows}});
  PolicePass pass = MakePass(4);
  const auto at = [this](int day, int hour) {
    serverClock_.Set(platform::DateTime(2024, 5, day, hour, 0, 0));
    localClock_.Set(platform::DateTime(2024, 5, day, hour, 0, 0));
  };
  const auto givenUp = [this] {
    return Rows("select count(*) from logText where logname like '%已放弃%'")[0];
  };
  pass.Run();
  at(7, 23);  // a day before the limit
  pass.Run();
  EXPECT_EQ(sink_.received,
            (std::vector<std::string>{"4:310101202405010001:甲", "4:310101202405010003:丙"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202404300001");
  EXPECT_EQ(host_.held.size(), 3);
  EXPECT_EQ(givenUp(), "0");

  at(8, 13);
  rows.push_back({{"LKBM", "310101202405080001"}, {"XM", "戊"}, {"ZJHM", "5"}});
  WriteStore("DataBase.mdb", {{"LKJL_GN", rows}});
  pass.Run();
  EXPECT_EQ(sink_.received.back(), "4:310101202405080001:戊");
  EXPECT_EQ(sink_.received.size(), 3u);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405080001");
  EXPECT_TRUE(host_.held.isEmpty()) << host_.held.join('\n').toStdString();
  EXPECT_EQ(givenUp(), "3");
  const std::vector<std::string> lines =
      Rows("select logname from logText where logname like '%已放弃%' order by AutoID");
  EXPECT_NE(lines[0].find("310101202404300002"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("310101202405010002"), std::string::npos) << lines[1];
  pass.Run();
  MakePass(4).Run();
  EXPECT_EQ(givenUp(), "3");
  EXPECT_EQ(sink_.received.size(), 3u);
  EXPECT_TRUE(host_.held.isEmpty()) << host_.held.join('\n').toStdString();
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405080001");
  // Each said on the output when first read and when given up.
  EXPECT_EQ(host_.log.size(), 6) << host_.log.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Positions, DamagedRecordTest,
    ::testing::Values(
        // A digit turned into a control character (of those that sort after the digits: one
        // that sorts before them hides the record below the kept key, where no pass reads it).
        Damage{"a digit of the key's serial", Ascii("310101202405010003"), 16, 0xB0},
        Damage{"the key's year, now after tomorrow", Ascii("310101202405010003"), 6, 0x01},
        Damage{"the key's month, now 15", Ascii("310101202405010003"), 10, 0x01},
        Damage{"a digit of the foreign key", Ascii("310101202405010012"), 17, 0xB0, true},
        Damage{"a digit of the id number", Ascii("330106197506300041"), 5, 0xB0},
        // Half of a Chinese character turned into an unpaired surrogate.
        Damage{"a character of the name", Wide("马丽"), 1, 0x46},
        Damage{"a digit of the room", ColumnStart("103"), 3, 0xB0},
        Damage{"the record's column count", ColumnStart("310101202405010003"), -1, 0x40},
        Damage{"the record's column offsets", ColumnStart("103"), 5, 0x40}),
    [](const auto& info) { return testing_support::CaseName(info.param.name); });

}  // namespace
