#include <QFile>
#include <algorithm>

#include "GuestTakeUp.h"
#include "PoliceFixture.h"

using namespace vosk::police;
using namespace vosk::police::testing;

namespace {

const char* const kStatusToday = "上次数据采集时间:2024-05-01 12:00 上次数据采集%1条 共采集%2条";
QString Status(int count, int total = -1) {
  return QString::fromUtf8(kStatusToday).arg(count).arg(total < 0 ? count : total);
}

// The known guests and links of SeedHotel(), as the take-up leaves them when it does not move
// them.
const std::string kZhangOut = "张三|310101198001150011|-|-|S700|0|0|OLD|1|-";
const std::string kFengOut = "冯一|440101199001010011|-|-|S700|0|0|OLD|1|-";
const std::vector<std::string> kSeededLinks = {"S700:张三", "S700:冯一"};
const HotelState kNothingTakenUp = {{kZhangOut, kFengOut}, kSeededLinks, {}, {}};

// One kind's police database, what the pass must hand to the take-up and in which order,
// the keys it keeps and its status line.
struct KindCase {
  const char* name;
  int kind;
  std::string file;
  std::string password;  // the file's database password
  std::vector<TableRows> tables;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> received;
  std::string lastMa;
  std::string lastWJMa;
  int status;  // the status line's count; -1: the status line is not written
  // Through the real take-up into the hotel of SeedHotel(): what the hotel holds after the pass,
  // and the status line's count (-1: not written).
  HotelState hotel;
  int takenUp;
};

// Day "2024-05-01" with PoliceID 310101 seeds the key "310101202405010000" (kind 2: yesterday,
// "2024-04-300000"): every kind reads the registrations of the day above that, whose keys are
// the PoliceID, the day and a serial of four digits.
std::vector<KindCase> KindCases() {
  // 125 Chinese characters: 250 bytes in GBK, stored as the first 100 (addr holds 200 bytes).
  const QString address = QStringLiteral("上海市徐汇区漕溪北路八十八号").repeated(9).left(125);
  const std::string longAddress = address.toStdString();
  const std::string storedAddress = address.left(100).toStdString();
  const std::vector<TableRows> binguan = {
      {"dengji",
       {{{"dj_lvkedaima", "310101202405010003"},
         {"dj_xingming", "O'Brien"},
         {"dj_chushengriqi", "1985-06-06"},
         {"dj_zhengjianhaoma", "310104198506060033"},
         {"dj_shengshixian", "310104"},
         {"dj_xiangzhi", longAddress},
         {"dj_ruzhufanghao", "102"}},
        {{"dj_lvkedaima", "310101202405010001"},
         {"dj_xingming", "张三"},
         {"dj_xingbie", "1"},
         {"dj_chushengriqi", "1980-01-15"},
         {"dj_zhengjianhaoma", "310101198001150011"},
         {"dj_shengshixian", "310101"},
         {"dj_xiangzhi", "上海市徐汇区"},
         {"dj_ruzhufanghao", "101"}},
        // Yesterday's, an empty name, no name at all, an empty key: never read.
        {{"dj_lvkedaima", "310101202404300009"}, {"dj_xingming", "李四"}},
        {{"dj_lvkedaima", "310101202405010002"}, {"dj_xingming", ""}},
        {{"dj_lvkedaima", "310101202405010004"}},
        {{"dj_lvkedaima", ""}, {"dj_xingming", "王五"}}}},
      {"Foreigner",
       {{{"f_lvkedaima", "310101202405010002"},
         {"f_lastname", "Smith"},
         {"f_firstname", "John"},
         {"f_name", "约翰"},
         {"f_idnumber", "E1234567"},
         {"f_idtype", "14"},
         {"f_guoji", "USA"},
         {"f_rujingriqi", "2024-04-28 00:00:00"},
         {"f_tingliuqizhi", "2024-06-30 00:00:00"},
         {"f_room", "103"}},
        {{"f_lvkedaima", "310101202405010001"}, {"f_lastname", "Brown"}},
        {{"f_lvkedaima", "310101202405010003"}, {"f_lastname", ""}}}}};
  // A known guest moved in, a new guest with an apostrophe and an address longer than its
  // column, a foreign guest
  // without a room who counts all the same, a new foreign guest.
  const HotelState binguanTakenUp = {
      {"张三|310101198001150011|-|-|S101|1|1|310101202405010001|1|-", kFengOut,
       "O'Brien|310104198506060033|1985-06-06|310104|S102|1|0|310101202405010003|1|" +
           storedAddress,
       "John Smith(约翰)|E1234567|-|-|S103|1|0|-|3|-"},
      {"S101:张三", "S102:O'Brien", "S103:John Smith(约翰)", "S700:张三", "S700:冯一"},
      {"S101:张三/1", "S102:O'Brien/1", "S103:John Smith(约翰)/1"},
      {"历史客人转为入住状态:张三[310101198001150011]@S101",
       "公安系统载入客人信息:O'Brien[310104198506060033]@S102",
       "公安系统载入客人信息:John Smith(约翰)[E1234567]@S103"}};
  return {
      {"Kinds0And1DomesticThenForeignInKeyOrder",
       0,
       "binguan.mdb",
       "",
       binguan,
       {},
       {"0:310101202405010001:张三", "0:310101202405010003:O'Brien", "1:310101202405010001:Brown",
        "1:310101202405010002:Smith"},
       "310101202405010003",
       "310101202405010002",
       4,
       binguanTakenUp,
       4},
      {"PoliceISNewReadsTheWholeDayAgain",
       1,
       "binguan.mdb",
       "",
       binguan,
       {{"PoliceISNew", "1"},
        {"PoliceLastMa", "310101202405010003"},
        {"PoliceLastWJMa", "310101202405010001"}},
       {"0:310101202405010001:张三", "0:310101202405010003:O'Brien", "1:310101202405010002:Smith"},
       "310101202405010003",
       "310101202405010002",
       3,
       binguanTakenUp,
       3},
      // Ordered by check-in time; only document kind "11" is taken up, yet every row read
      // moves the key, and the key kept is the highest read even when its row came first and
      // the last row has no xh.
      {"Kind2ByCheckInTimeKeepsTheHighestKey",
       2,
       "hotel.mdb",
       "wobra",
       {{"jb_tab",
         {{{"xm", "赵六"},
           {"sfzh", "330102197001010011"},
           {"csrq", "1970-01-01"},
           {"jg", "330102"},
           {"zz", "杭州市西湖区"},
           {"lsh_rq", "2024-04-30"},
           {"zklsh", "0003"},
           {"zjlx", "11"},
           {"fh", "201"},
           {"rzsj", "2024-05-01 09:00:00"},
           {"xh", "7"}},
          {{"xm", "孙七"},
           {"lsh_rq", "2024-04-30"},
           {"zklsh", "0002"},
           {"zjlx", "13"},
           {"rzsj", "2024-05-01 08:00:00"},
           {"xh", "8"}},
          {{"xm", "周八"},
           {"lsh_rq", "2024-04-30"},
           {"zklsh", "0001"},
           {"zjlx", "11"},
           {"rzsj", "2024-05-01 10:00:00"}},
          {{"xm", "吴九"}, {"lsh_rq", "2024-04-29"}, {"zklsh", "0009"}, {"zjlx", "11"}},
          {{"xm", ""}, {"lsh_rq", "2024-04-30"}, {"zklsh", "0005"}, {"zjlx", "11"}}}}},
       {},
       {"2:2024-04-300003:赵六", "2:2024-04-300001:周八"},
       "2024-04-300003",
       "0000",
       2,
       // 周八 has no room.
       {{kZhangOut, kFengOut,
         "赵六|330102197001010011|1970-01-01|330102|S201|1|0|-|1|杭州市西湖区"},
        {"S201:赵六", "S700:张三", "S700:冯一"},
        {"S201:赵六/1"},
        {"公安系统载入客人信息:赵六[330102197001010011]@S201"}},
       1},
      {"Kind3TakesTheServersDayWithoutKey",
       3,
       "MainBase.mdb",
       "",
       {{"T_CH_PRE",
         {{{"PNUMBER", "P202405010002"},
           {"NAME", "郑十"},
           {"BDATE", "19800115"},
           {"IDCODE", "440102198001150022"},
           {"NOROOM", "301"}},
          {{"PNUMBER", "P202404300001"}, {"NAME", "昨天"}},
          {{"PNUMBER", "P202405010001"},
           {"NAME", "冯一"},
           {"IDNAME", "11"},
           {"IDCODE", "440101199001010011"},
           {"NOROOM", "305"}}}}},
       {},
       {"3:P202405010002:郑十", "3:P202405010001:冯一"},
       "00000",
       "0000",
       2,
       // A new guest, and a known guest moved in.
       {{kZhangOut, "冯一|440101199001010011|-|-|S305|1|1|P202405010001|1|-",
         "郑十|440102198001150022|1980-01-15||S301|1|0|P202405010002|1|"},
        {"S301:郑十", "S305:冯一", "S700:张三", "S700:冯一"},
        {"S301:郑十/1", "S305:冯一/1"},
        {"公安系统载入客人信息:郑十[440102198001150022]@S301",
         "历史客人转为入住状态:冯一[440101199001010011]@S305"}},
       2},
      {"Kind4",
       4,
       "DataBase.mdb",
       "",
       {{"LKJL_GN",
         {{{"LKBM", "310101202405010002"}, {"XM", "陈二"}, {"ZJHM", "320101"}, {"RZFH", "109"}},
          {{"LKBM", "310101202405010001"},
           {"XM", "褚三"},
           {"ZJHM", "320102"},
           {"CSRQ", "19750505"},
           {"SSQDM", "320102"},
           {"XXDZ", "南京市"},
           {"RZFH", "201"}},
          {{"LKBM", "310101202405010003"}, {"XM", "卫四"}, {"ZJHM", ""}}}}},
       {},
       {"4:310101202405010001:褚三", "4:310101202405010002:陈二"},
       "310101202405010002",
       "0000",
       2,
       // 陈二's room has no stay: nothing changes, yet the key moves past it.
       {{kZhangOut, kFengOut, "褚三|320102|1975-05-05|320102|S201|1|0|310101202405010001|1|南京市"},
        {"S201:褚三", "S700:张三", "S700:冯一"},
        {"S201:褚三/1"},
        {"公安系统载入客人信息:褚三[320102]@S201"}},
       1},
      {"Kind5",
       5,
       "hotel.mdb",
       "mubrel",
       {{"INLANDFAREREGISTER",
         {{{"SNO", "310101202405010001"},
           {"SNAME", "蒋五"},
           {"SPAPERNO", "350102198503070011"},
           {"DBORNDATE", "1985-3-7"},
           {"SHOMEADDRESS", "福州市鼓楼区"},
           {"SROOMNO", "305"}},
          {{"SNO", "310101202405010002"}, {"SNAME", "沈六"}},
          {{"SNO", "310101202404300001"}, {"SNAME", "韩七"}, {"SPAPERNO", "350102"}}}}},
       {},
       {"5:310101202405010001:蒋五"},
       "310101202405010001",
       "0000",
       1,
       {{kZhangOut, kFengOut,
         "蒋五|350102198503070011|1985-03-07|350102|S305|1|0|310101202405010001|1|福州市鼓楼区"},
        {"S305:蒋五", "S700:张三", "S700:冯一"},
        {"S305:蒋五/1"},
        {"公安系统载入客人信息:蒋五[350102198503070011]@S305"}},
       1},
      // Kinds 2, 4 and 5 leave the status line and the keys alone when nothing is read.
      {"NothingReadLeavesTheStatusLine",
       4,
       "DataBase.mdb",
       "",
       {{"LKJL_GN", {{{"LKBM", "310101202404300001"}, {"XM", "杨八"}, {"ZJHM", "1"}}}}},
       {},
       {},
       "00000",
       "0000",
       -1,
       kNothingTakenUp,
       -1},
      {"AnEmptyPoliceIdSeedsTheDateAlone",
       4,
       "DataBase.mdb",
       "",
       {{"LKJL_GN",
         {{{"LKBM", "202405010001"}, {"XM", "朱九"}, {"ZJHM", "1"}},
          {{"LKBM", "202404300001"}, {"XM", "秦十"}, {"ZJHM", "1"}}}}},
       {{"PoliceID", "-"}},
       {"4:202405010001:朱九"},
       "202405010001",
       "0000",
       1,
       kNothingTakenUp,  // 朱九 has no room
       0},
      // The stored key is a value of the police database's filter, never part of its text.
      {"AKeyWithQuotesIsAValue",
       0,
       "binguan.mdb",
       "",
       binguan,
       {{"PoliceLastMa", "9' or dj_lvkedaima <> '"}, {"PoliceLastWJMa", "9' or '1'='1"}},
       {},
       "9' or dj_lvkedaima <> '",
       "9' or '1'='1",
       0,
       kNothingTakenUp,
       0},
  };
}

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

class KindCaseTest : public PoliceFixture, public ::testing::WithParamInterface<KindCase> {
 protected:
  // Writes the case's police database and settings; returns its PoliceID.
  QString Prepare(const KindCase& c) {
    WriteStore(c.file, c.tables, c.password);
    QString policeID = QStringLiteral("310101");
    for (const auto& [name, value] : c.settings) {
      if (name == "PoliceID")
        policeID = value == "-" ? QString() : QString::fromStdString(value);
      else
        SetSetting(name, value);
    }
    return policeID;
  }
  void ExpectHotel(const HotelState& expected) {
    const HotelState hotel = Hotel();
    EXPECT_EQ(hotel.guests, expected.guests);
    EXPECT_EQ(hotel.links, expected.links);
    EXPECT_EQ(hotel.guestLists, expected.guestLists);
    EXPECT_EQ(hotel.logLines, expected.logLines);
  }
};

TEST_P(KindCaseTest, HandsOnTheRegistrationsKeepsTheKeyAndWritesTheStatus) {
  const KindCase& c = GetParam();
  PolicePass pass = MakePass(c.kind, Prepare(c));
  pass.Run();

  EXPECT_EQ(sink_.passesOpened, 1);
  EXPECT_EQ(sink_.received, c.received);
  EXPECT_EQ(Setting("PoliceLastMa"), c.lastMa);
  EXPECT_EQ(Setting("PoliceLastWJMa"), c.lastWJMa);
  EXPECT_EQ(host_.status, c.status < 0 ? QStringLiteral("<none>") : Status(c.status));
  EXPECT_FALSE(host_.alarm);
  EXPECT_TRUE(host_.timerOn);
  EXPECT_EQ(host_.intervalMs, 10'000);
  EXPECT_TRUE(host_.beeps.empty());

  // The next pass starts after the kept keys: nothing is handed on twice (kind 3 keeps none
  // and reads its day again).
  sink_.received.clear();
  pass.Run();
  if (c.kind == 3 || (!c.settings.empty() && c.settings[0].first == "PoliceISNew"))
    EXPECT_EQ(sink_.received.size(), c.received.size() - (c.kind == 3 ? 0 : 1));
  else
    EXPECT_TRUE(sink_.received.empty()) << ::testing::PrintToString(sink_.received);
}

// The same police databases through a real pass and the real take-up into a hotel with stays
// and known guests. Then everyone leaves the house on the same business day, and the next pass
// (which reads the day again in kind 3 and with PoliceISNew) takes no one up a second time.
TEST_P(KindCaseTest, TakesTheGuestsUpIntoTheHotel) {
  const KindCase& c = GetParam();
  SeedHotel();
  const QString policeID = Prepare(c);
  GuestTakeUp takeUp(*hotel_);
  PolicePass pass = MakePass(c.kind, takeUp, policeID);
  pass.Run();
  ExpectHotel(c.hotel);
  EXPECT_EQ(Setting("PoliceLastMa"), c.lastMa);
  EXPECT_EQ(Setting("PoliceLastWJMa"), c.lastWJMa);
  const QString status = c.takenUp < 0 ? QStringLiteral("<none>") : Status(c.takenUp);
  EXPECT_EQ(host_.status, status);
  EXPECT_TRUE(host_.log.isEmpty()) << host_.log.join('\n').toStdString();

  Admin().Exec("update client set ISRZ = 0");
  const HotelState checkedOut = Hotel();
  pass.Run();
  ExpectHotel(checkedOut);
  EXPECT_EQ(Setting("PoliceLastMa"), c.lastMa);
  EXPECT_EQ(Setting("PoliceLastWJMa"), c.lastWJMa);
  // Kinds 2, 4 and 5 write the status line only when they read something.
  const bool everyPass = c.kind <= 1 || c.kind == 3;
  EXPECT_EQ(host_.status, everyPass ? Status(0, std::max(c.takenUp, 0)) : status);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindCaseTest, ::testing::ValuesIn(KindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Police databases of forms that no layout fixes, as hotels have them: each registration is taken
// up once, through passes of one bridge and of one started anew, with nothing refused.
struct ShapeCase {
  const char* name;
  int kind;
  std::string file;
  std::string password;
  const char* policeID;
  const char* lastMa;  // the kept key when the pass starts
  std::vector<TableRows> tables;
  // Police rooms the hotel's room map holds, and the hotel rooms of SeedHotel() they stand for.
  std::vector<std::pair<std::string, std::string>> rooms;
  std::vector<std::string> takenUp;  // the operation log's lines, each once
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<ShapeCase> ShapeCases() {
  const auto lkjl = [](std::vector<std::pair<const char*, const char*>> keysAndRooms) {
    std::vector<Cells> rows;
    int n = 0;
    for (const auto& [key, room] : keysAndRooms) {
      ++n;
      rows.push_back({{"LKBM", key},
                      {"XM", "客" + std::to_string(n)},
                      {"ZJHM", "32010" + std::to_string(n)},
                      {"RZFH", room}});
    }
    return std::vector<TableRows>{{"LKJL_GN", rows}};
  };
  const auto lines = [](std::vector<std::string> accounts) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < accounts.size(); ++i)
      out.push_back("公安系统载入客人信息:客" + std::to_string(i + 1) + "[32010" +
                    std::to_string(i + 1) + "]@" + accounts[i]);
    return out;
  };
  return {
      {"KeysOfAnotherPrefixThanPoliceId",
       4,
       "DataBase.mdb",
       "",
       "3101150999",
       "3101150123202404300009",
       lkjl({{"3101150123202405010001", "101"},
             {"3101150123202405010002", "102"},
             {"3101150123202405010003", "103"}}),
       {},
       lines({"S101", "S102", "S103"})},
      {"APoliceIdWithABlankAtItsEnd",
       4,
       "DataBase.mdb",
       "",
       "3101150123 ",
       "00000",
       lkjl({{"3101150123202405010001", "101"}, {"3101150123202405010002", "102"}}),
       {},
       lines({"S101", "S102"})},
      {"KeysWithBlanksAtTheirEnd",
       0,
       "binguan.mdb",
       "",
       "3101150123",
       "00000",
       {{"dengji",
         {{{"dj_lvkedaima", "3101150123202405010004 "},
           {"dj_xingming", "客1"},
           {"dj_zhengjianhaoma", "320101"},
           {"dj_ruzhufanghao", "101"}},
          {{"dj_lvkedaima", "3101150123202405010005  "},
           {"dj_xingming", "客2"},
           {"dj_zhengjianhaoma", "320102"},
           {"dj_ruzhufanghao", "102"}}}},
        {"Foreigner", {}}},
       {},
       lines({"S101", "S102"})},
      {"Kind3KeysWithOtherCharactersAfterTheDay",
       3,
       "MainBase.mdb",
       "",
       "310101",
       "00000",
       {{"T_CH_PRE",
         {{{"PNUMBER", "P20240501-0002"}, {"NAME", "客1"}, {"IDCODE", "320101"}, {"NOROOM", "101"}},
          {{"PNUMBER", "P20240501A003"},
           {"NAME", "客2"},
           {"IDCODE", "320102"},
           {"NOROOM", "102"}}}}},
       {},
       lines({"S101", "S102"})},
      {"AFiveDigitSerial",
       5,
       "hotel.mdb",
       "mubrel",
       "3101150123",
       "00000",
       {{"INLANDFAREREGISTER",
         {{{"SNO", "31011501232024050100007"},
           {"SNAME", "客1"},
           {"SPAPERNO", "320101"},
           {"SROOMNO", "101"}}}}},
       {},
       lines({"S101"})},
      {"RoomsOfTheHotelsRoomMap",
       4,
       "DataBase.mdb",
       "",
       "310101",
       "00000",
       lkjl({{"310101202405010001", "2#801"},
             {"310101202405010002", "8_01"},
             {"310101202405010003", "Ⅱ-801"},
             {"310101202405010004", "8-01&02"},
             {"310101202405010005", "801+"}}),
       {{"2#801", "101"}, {"8_01", "102"}, {"Ⅱ-801", "103"}, {"8-01&02", "201"}, {"801+", "301"}},
       lines({"S101", "S102", "S103", "S201", "S301"})},
  };
}

class ShapeCaseTest : public PoliceFixture, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeCaseTest, EachRegistrationIsTakenUpOnce) {
  const ShapeCase& c = GetParam();
  SeedHotel();
  for (const auto& [policeRoom, room] : c.rooms)
    Admin().Exec("insert into Police (PoliceRoomNO, RoomNO) values ($1, $2)", {policeRoom, room});
  SetSetting("PoliceLastMa", c.lastMa);
  WriteStore(c.file, c.tables, c.password);
  GuestTakeUp takeUp(*hotel_);
  PolicePass pass = MakePass(c.kind, takeUp, QString::fromUtf8(c.policeID));
  pass.Run();
  pass.Run();
  MakePass(c.kind, takeUp, QString::fromUtf8(c.policeID)).Run();
  EXPECT_EQ(Hotel().logLines, c.takenUp);
  EXPECT_TRUE(host_.log.isEmpty()) << host_.log.join('\n').toStdString();
  EXPECT_TRUE(host_.held.isEmpty()) << host_.held.join('\n').toStdString();
  EXPECT_EQ(Rows("select count(*) from PoliceHeld"), std::vector<std::string>{"0"});
  EXPECT_TRUE(host_.status.contains(QStringLiteral(" 共采集%1条").arg(c.takenUp.size())))
      << host_.status.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeCaseTest, ::testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Kind 2 read again (its key row is missing: every pass starts from yesterday's seed): the
// guest moves in again, yet is linked to the stay and logged once.
TEST_F(PoliceFixture, Kind2ReadAgainLinksAndLogsOnce) {
  SeedHotel();
  Admin().Exec("delete from sysinfo where sysname = 'PoliceLastMa'");
  WriteStore("hotel.mdb",
             {{"jb_tab",
               {{{"xm", "赵六"},
                 {"sfzh", "330102197001010011"},
                 {"lsh_rq", "2024-04-30"},
                 {"zklsh", "0003"},
                 {"zjlx", "11"},
                 {"fh", "201"}}}}},
             "wobra");
  GuestTakeUp takeUp(*hotel_);
  PolicePass pass = MakePass(2, takeUp);
  pass.Run();
  pass.Run();
  const HotelState hotel = Hotel();
  EXPECT_EQ(hotel.links, (std::vector<std::string>{"S201:赵六", "S700:张三", "S700:冯一"}));
  EXPECT_EQ(hotel.guestLists, std::vector<std::string>{"S201:赵六/1"});
  EXPECT_EQ(hotel.logLines,
            std::vector<std::string>{"公安系统载入客人信息:赵六[330102197001010011]@S201"});
  EXPECT_EQ(hotel.guests.size(), 3u);
}

// The fields of one registration as the take-up sees them, per layout.
TEST_F(PoliceFixture, RegistrationFieldsPerLayout) {
  WriteStore("binguan.mdb", KindCases()[0].tables);
  MakePass(0).Run();
  ASSERT_EQ(sink_.taken.size(), 4u);
  const PoliceRegistration& zhang = sink_.taken[0];
  EXPECT_EQ(zhang.name, QStringLiteral("张三"));
  EXPECT_EQ(zhang.sexCode, QStringLiteral("1"));
  EXPECT_EQ(zhang.birthDate, QStringLiteral("1980-01-15"));
  EXPECT_EQ(zhang.idNumber, QStringLiteral("310101198001150011"));
  EXPECT_EQ(zhang.regionCode, QStringLiteral("310101"));
  EXPECT_EQ(zhang.address, QStringLiteral("上海市徐汇区"));
  EXPECT_EQ(zhang.policeRoom, QStringLiteral("101"));
  const PoliceRegistration& smith = sink_.taken[3];
  EXPECT_EQ(smith.name, QString());
  EXPECT_EQ(smith.givenName, QStringLiteral("John"));
  EXPECT_EQ(smith.chineseName, QStringLiteral("约翰"));
  EXPECT_EQ(smith.idNumber, QStringLiteral("E1234567"));
  EXPECT_EQ(smith.idDocumentKind, QStringLiteral("14"));
  EXPECT_EQ(smith.nationality, QStringLiteral("USA"));
  EXPECT_EQ(smith.entryDate, QStringLiteral("2024-04-28"));
  EXPECT_EQ(smith.stayUntil, QStringLiteral("2024-06-30"));
  EXPECT_EQ(smith.policeRoom, QStringLiteral("103"));

  SetSetting("PoliceLastMa", "00000");
  WriteStore("hotel.mdb",
             {{"INLANDFAREREGISTER",
               {{{"SNO", "310101202405010001"},
                 {"SNAME", "蒋五"},
                 {"SPAPERNO", "350102198503070011"},
                 {"DBORNDATE", "1985-3-7"},
                 {"SHOMEADDRESS", "福州市"},
                 {"SSEX", "2"},
                 {"SROOMNO", "305"}}}}},
             "mubrel");
  MakePass(5).Run();
  ASSERT_EQ(sink_.taken.size(), 5u);
  EXPECT_EQ(sink_.taken[4].birthDate, QStringLiteral("1985-03-07"));
  EXPECT_EQ(sink_.taken[4].regionCode, QStringLiteral("350102"));
  EXPECT_EQ(sink_.taken[4].address, QStringLiteral("福州市"));
  EXPECT_EQ(sink_.taken[4].policeRoom, QStringLiteral("305"));
}

TEST(PoliceSourcesTest, DatesRebuiltAsTheLayoutsWriteThem) {
  const std::vector<std::tuple<const char*, FieldRead, const char*>> cases = {
      {"19800115", FieldRead::CompactDate, "1980-01-15"},
      // Anything but eight digits is no date: no digit is taken for another.
      {"1975063", FieldRead::CompactDate, ""},
      {"197506301", FieldRead::CompactDate, ""},
      {"1975O630", FieldRead::CompactDate, ""},
      {"", FieldRead::CompactDate, ""},
      {"1985-3-7", FieldRead::DashedDate, "1985-03-07"},
      {"1985-12-25", FieldRead::DashedDate, "1985-12-25"},
      {"1985-12-25 00:00:00", FieldRead::DashedDate, "1985-12-25 00:00:0"},
      {"1985", FieldRead::DashedDate, "1985--"},
      {"350102198503070011", FieldRead::First6, "350102"},
      {"3501", FieldRead::First6, "3501"},
  };
  for (const auto& [text, read, expected] : cases)
    EXPECT_EQ(ReadField(QString::fromUtf8(text), read), QString::fromUtf8(expected)) << text;
}

TEST(PoliceSourcesTest, RegionLabels) {
  const char* const labels[] = {"上海市", "江苏省苏州市", "浙江省",
                                "广东省", "江苏省南京市", "福建省"};
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(RegionOf(kind), QString::fromUtf8(labels[kind]));
  EXPECT_EQ(RegionOf(6), QString());
  EXPECT_EQ(RegionOf(-1), QString());
}

// Kind 2 seeds from the computer's yesterday, not the server's.
TEST_F(PoliceFixture, Kind2SeedsFromTheComputersYesterday) {
  localClock_.Set(platform::DateTime(2024, 5, 3, 8, 0, 0));
  WriteStore("hotel.mdb",
             {{"jb_tab",
               {{{"xm", "甲"}, {"lsh_rq", "2024-05-01"}, {"zklsh", "0001"}, {"zjlx", "11"}},
                {{"xm", "乙"}, {"lsh_rq", "2024-05-02"}, {"zklsh", "0001"}, {"zjlx", "11"}}}}},
             "wobra");
  MakePass(2).Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"2:2024-05-020001:乙"});
}

// Kind 2's serial (zklsh) as the police program writes it, without leading zeros: "10" comes
// after "9", so the key kept is that of "10", and "11" registered later is read.
TEST_F(PoliceFixture, Kind2SerialsCompareAsNumbers) {
  const auto row = [](const char* serial, const char* name) {
    return Cells{{"xm", name}, {"lsh_rq", "2024-04-30"}, {"zklsh", serial}, {"zjlx", "11"}};
  };
  WriteStore("hotel.mdb", {{"jb_tab", {row("9", "甲"), row("10", "乙")}}}, "wobra");
  MakePass(2).Run();
  EXPECT_EQ(sink_.received, (std::vector<std::string>{"2:2024-04-309:甲", "2:2024-04-3010:乙"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "2024-04-3010");

  sink_.received.clear();
  WriteStore("hotel.mdb", {{"jb_tab", {row("9", "甲"), row("10", "乙"), row("11", "丙")}}},
             "wobra");
  MakePass(2).Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"2:2024-04-3011:丙"});
  EXPECT_EQ(Setting("PoliceLastMa"), "2024-04-3011");

  // A serial that is not all digits compares as text.
  sink_.received.clear();
  SetSetting("PoliceLastMa", "2024-04-30A1");
  WriteStore("hotel.mdb", {{"jb_tab", {row("A2", "丁"), row("A0", "戊"), row("0012", "己")}}},
             "wobra");
  MakePass(2).Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"2:2024-04-30A2:丁"});
}

// Kind 2 takes its registrations in check-in order, and one without a check-in time first.
TEST_F(PoliceFixture, Kind2TakesARegistrationWithoutCheckInTimeFirst) {
  SeedHotel();
  WriteStore("hotel.mdb",
             {{"jb_tab",
               {{{"xm", "甲"},
                 {"sfzh", "1"},
                 {"lsh_rq", "2024-04-30"},
                 {"zklsh", "0001"},
                 {"zjlx", "11"},
                 {"fh", "201"},
                 {"rzsj", "2024-05-01 09:00:00"}},
                {{"xm", "乙"},
                 {"sfzh", "2"},
                 {"lsh_rq", "2024-04-30"},
                 {"zklsh", "0002"},
                 {"zjlx", "11"},
                 {"fh", "101"}}}}},
             "wobra");
  GuestTakeUp takeUp(*hotel_);
  MakePass(2, takeUp).Run();
  EXPECT_EQ(Hotel().logLines, (std::vector<std::string>{"公安系统载入客人信息:乙[2]@S101",
                                                        "公安系统载入客人信息:甲[1]@S201"}));
  EXPECT_EQ(Setting("PoliceLastMa"), "2024-04-300002");
}

// A NUL inside a police text is dropped, the rest kept; a compact birth date of seven digits is
// no date.
TEST_F(PoliceFixture, PoliceTextsAsTheHotelStoresThem) {
  SeedHotel();
  WriteStore("DataBase.mdb", {{"LKJL_GN",
                               {{{"LKBM", "310101202405010001"},
                                 {"XM", std::string("褚\0三", 7)},
                                 {"ZJHM", std::string("3201\0"
                                                      "02",
                                                      7)},
                                 {"CSRQ", "1975063"},
                                 {"RZFH", "201"}}}}});
  GuestTakeUp takeUp(*hotel_);
  MakePass(4, takeUp).Run();
  EXPECT_EQ(Hotel().guests[2], "褚三|320102|-||S201|1|0|310101202405010001|1|");
}

// The password of kinds 2 and 5 is the PolicePWS setting, handed to the store as it stands.
TEST_F(PoliceFixture, PolicePwsIsThePassword) {
  SetSetting("PolicePWS", "p'w;d=x");
  WriteStore("hotel.mdb",
             {{"INLANDFAREREGISTER",
               {{{"SNO", "310101202405010001"}, {"SNAME", "蒋五"}, {"SPAPERNO", "1"}}}}},
             "p'w;d=x");
  MakePass(5).Run();
  EXPECT_FALSE(host_.alarm);
  EXPECT_EQ(sink_.received.size(), 1u);

  // The default password no longer opens it once the setting names another.
  SetSetting("PolicePWS", "mubrel");
  MakePass(5).Run();
  EXPECT_TRUE(host_.alarm);
}

// A missing key row is never created: every pass starts again from the seed.
TEST_F(PoliceFixture, AMissingKeyRowReadsTheDayAgain) {
  Admin().Exec("delete from sysinfo where sysname = 'PoliceLastMa'");
  WriteStore("DataBase.mdb",
             {{"LKJL_GN", {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}}}}});
  PolicePass pass = MakePass(4);
  pass.Run();
  pass.Run();
  EXPECT_EQ(sink_.received.size(), 2u);
  EXPECT_EQ(Setting("PoliceLastMa"), "<none>");
}

// Registrations that the take-up does not count still move the key; the status line counts
// what it counted, and the total adds up over passes.
TEST_F(PoliceFixture, StatusCountsWhatTheTakeUpCounted) {
  WriteStore("DataBase.mdb",
             {{"LKJL_GN", {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}}}}});
  host_.total = 5;
  sink_.counts = false;
  MakePass(4).Run();
  EXPECT_EQ(host_.status,
            QStringLiteral("上次数据采集时间:2024-05-01 12:00 上次数据采集0条 共采集5条"));
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010001");
}

// A registration the hotel database refuses is held, and the others are taken up; the key moves
// past it. The held registration is listed and counted on the status line, tried again at each
// pass (also by a bridge started anew) and taken up once the hotel database accepts it. Its
// refusal is logged once by a bridge, again when the reason changes, and once more by a bridge
// started anew. A hold that cannot be stored, and a lost connection, end the pass before any key
// moves.
TEST_F(PoliceFixture, ARefusedRegistrationIsHeldForTheNextPass) {
  WriteStore("DataBase.mdb",
             {{"LKJL_GN",
               {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}, {"RZFH", "201"}},
                {{"LKBM", "310101202405010002"}, {"XM", "陈二"}, {"ZJHM", "2"}}}}});
  const auto refuse = [this](const char* reason) {
    sink_.refuse = [reason](const PoliceRegistration& r) {
      if (r.name == QStringLiteral("褚三")) throw platform::DbError(reason, "22001");
    };
  };
  refuse("value too long\nDETAIL");
  PolicePass bridge = MakePass(4);
  bridge.Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"4:310101202405010002:陈二"});
  EXPECT_EQ(host_.log.size(), 1);
  EXPECT_TRUE(host_.log[0].contains("310101202405010001")) << host_.log[0].toStdString();
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010002");
  EXPECT_TRUE(host_.timerOn);
  const QStringList held{QStringLiteral("310101202405010001 褚三 1: value too long")};
  EXPECT_EQ(host_.held, held);
  EXPECT_EQ(host_.status, Status(1) + QStringLiteral(" 未能载入1条"));

  // Refused again: tried, still held, not logged again; refused for another reason: logged.
  WriteStore("DataBase.mdb", {{"LKJL_GN", {}}});
  bridge.Run();
  EXPECT_EQ(sink_.received.size(), 1u);
  EXPECT_EQ(host_.log.size(), 1);
  EXPECT_EQ(host_.held, held);
  EXPECT_EQ(host_.status, Status(0, 1) + QStringLiteral(" 未能载入1条"));
  refuse("value out of range");
  bridge.Run();
  bridge.Run();
  ASSERT_EQ(host_.log.size(), 2);
  EXPECT_TRUE(host_.log[1].endsWith("value out of range")) << host_.log[1].toStdString();
  // A bridge started anew says it once.
  PolicePass restarted = MakePass(4);
  restarted.Run();
  restarted.Run();
  EXPECT_EQ(host_.log.size(), 3);
  EXPECT_EQ(sink_.received.size(), 1u);

  // A bridge started anew takes it up, with every field as it was read.
  sink_.refuse = nullptr;
  MakePass(4).Run();
  EXPECT_EQ(sink_.received.back(), "4:310101202405010001:褚三");
  EXPECT_EQ(sink_.taken.back().policeRoom, QStringLiteral("201"));
  EXPECT_EQ(sink_.taken.back().idNumber, QStringLiteral("1"));
  EXPECT_TRUE(host_.held.isEmpty());
  EXPECT_EQ(host_.status, Status(1, 2));
  MakePass(4).Run();
  EXPECT_EQ(sink_.received.size(), 2u);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010002");

  // The hold refused too: the pass goes on, and the key stays below the registration for the
  // next pass to read it again.
  Admin().Exec(
      "create function refuse_hold() returns trigger language plpgsql as "
      "$$ begin raise exception 'hold refused'; end $$");
  Admin().Exec(
      "create trigger refuse_hold before insert or update on PoliceHeld execute function "
      "refuse_hold()");
  SetSetting("PoliceLastMa", "00000");
  WriteStore("DataBase.mdb", {{"LKJL_GN",
                               {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}},
                                {{"LKBM", "310101202405010002"}, {"XM", "陈二"}, {"ZJHM", "2"}}}}});
  sink_.refuse = [](const PoliceRegistration& r) {
    if (r.name == QStringLiteral("褚三")) throw platform::DbError("value too long", "22001");
  };
  sink_.received.clear();
  PolicePass unheld = MakePass(4);
  unheld.Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"4:310101202405010002:陈二"});
  EXPECT_EQ(Setting("PoliceLastMa"), "00000");
  EXPECT_TRUE(host_.status.contains(QStringLiteral(" 上次数据采集1条 ")))
      << host_.status.toStdString();
  sink_.refuse = nullptr;
  unheld.Run();
  EXPECT_EQ(sink_.received.back(), "4:310101202405010001:褚三");
  EXPECT_EQ(sink_.received.size(), 2u);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010002");
}

// A lost connection during the take-up ends the pass: nothing is held, no key moves, and the
// next pass reads the registrations again.
TEST_F(PoliceFixture, ALostConnectionDuringTheTakeUpEndsThePass) {
  WriteStore("DataBase.mdb", {{"LKJL_GN",
                               {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}},
                                {{"LKBM", "310101202405010002"}, {"XM", "陈二"}, {"ZJHM", "2"}}}}});
  sink_.refuse = [](const PoliceRegistration& r) {
    if (r.name == QStringLiteral("褚三"))
      throw platform::DbError("server closed the connection", "", true);
  };
  PolicePass pass = MakePass(4);
  pass.Run();
  EXPECT_TRUE(host_.status.startsWith(QStringLiteral("数据采集中断")))
      << host_.status.toStdString();
  EXPECT_TRUE(sink_.received.empty()) << ::testing::PrintToString(sink_.received);
  EXPECT_EQ(Rows("select count(*) from PoliceHeld"), std::vector<std::string>{"0"});
  EXPECT_EQ(Setting("PoliceLastMa"), "00000");
  EXPECT_TRUE(host_.timerOn);

  sink_.refuse = nullptr;
  pass.Run();
  EXPECT_EQ(sink_.received.size(), 2u);
  EXPECT_EQ(host_.status, Status(2));
}

// A held registration comes back with every field as it was read; rows changed by hand that
// cannot be read are listed and never handed to the take-up.
TEST_F(PoliceFixture, HeldRegistrationsKeepEveryField) {
  using R = PoliceRegistration;
  const std::vector<QString R::*> fields = {
      &R::name,      &R::idNumber,    &R::sexCode,     &R::birthDate,      &R::regionCode,
      &R::address,   &R::policeRoom,  &R::recordKey,   &R::idDocumentKind, &R::surname,
      &R::givenName, &R::chineseName, &R::nationality, &R::entryDate,      &R::stayUntil};
  PoliceRegistration r;
  for (std::size_t i = 0; i < fields.size(); ++i) r.*fields[i] = QStringLiteral("字段'\"%1").arg(i);
  HeldRegistrations held(*hotel_);
  EXPECT_EQ(held.Hold(RegistrationKind::kForeign01, r, "first", serverClock_.Now()),
            HoldChange::kNew);
  EXPECT_EQ(held.Hold(RegistrationKind::kForeign01, r, "second", serverClock_.Now()),
            HoldChange::kNewReason);
  EXPECT_EQ(held.Hold(RegistrationKind::kForeign01, r, "second", serverClock_.Now()),
            HoldChange::kSame);
  const std::vector<HeldRegistration> loaded = held.Load();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].readable);
  EXPECT_EQ(loaded[0].kind, RegistrationKind::kForeign01);
  EXPECT_EQ(loaded[0].reason, QStringLiteral("second"));
  for (QString R::*field : fields) EXPECT_EQ(loaded[0].registration.*field, r.*field);
  // The first and the last kind come back as well.
  for (RegistrationKind kind : {RegistrationKind::kDomestic01, RegistrationKind::kKind5}) {
    PoliceRegistration edge = r;
    edge.recordKey = QStringLiteral("edge");
    EXPECT_EQ(held.Hold(kind, edge, "edge", serverClock_.Now()), HoldChange::kNew);
    const std::vector<HeldRegistration> both = held.Load();
    const auto found = std::find_if(both.begin(), both.end(), [](const HeldRegistration& h) {
      return h.registration.recordKey == QStringLiteral("edge");
    });
    ASSERT_NE(found, both.end());
    EXPECT_TRUE(found->readable) << static_cast<int>(kind);
    EXPECT_EQ(static_cast<int>(found->kind), static_cast<int>(kind));
    held.Release(kind, edge.recordKey);
  }

  Admin().Exec(
      "insert into PoliceHeld (Kind, RecordKey, Registration, Reason, FirstTime, LastTime) "
      "values (9, 'X1', '{}', 'unknown kind', localtimestamp, localtimestamp), "
      "(4, 'X2', 'not json', 'damaged', localtimestamp, localtimestamp)");
  WriteStore("DataBase.mdb", {{"LKJL_GN", {}}});
  MakePass(4).Run();
  EXPECT_EQ(sink_.received, std::vector<std::string>{"1:" + r.recordKey.toStdString() + ":" +
                                                     r.surname.toStdString()});
  EXPECT_EQ(host_.held, (QStringList{"X2: damaged", "X1: unknown kind"}));
}

// The same through the real take-up: a registration the hotel database refuses, whatever its
// reason, is held and said once in the operation log, the pass goes on and the key moves past
// it; a bridge started after the refusal is gone takes it up.
TEST_F(PoliceFixture, ARegistrationTheHotelRefusesIsTakenUpOnceAccepted) {
  SeedHotel();
  struct Refusal {
    const char* name;
    std::vector<std::string> make;
    std::string undo;
    const char* room;
  };
  const Refusal refusals[] = {
      {"a check constraint",
       {"alter table client add constraint no_such_guest check (certID <> '320101')"},
       "alter table client drop constraint no_such_guest",
       "201"},
      {"a trigger",
       {"create function no_link() returns trigger language plpgsql as "
        "$$ begin raise exception 'no link for this guest'; end $$",
        "create trigger no_link before insert on client for each row execute function "
        "no_link()"},
       "drop trigger no_link on client",
       "301"},
      {"a repeat",
       {"insert into client (ClName, certID, ISRZ, IsHis, ISToday) values ('别人', '320103', 0, "
        "0, 0)",
        "create unique index one_guest_per_document on client (certID)"},
       "drop index one_guest_per_document",
       "305"},
      {"a bad value",
       {"alter table client alter column sex type smallint using null"},
       "alter table client alter column sex type varchar(2)",
       "101"},
  };
  int n = 0;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ++n;
    const std::string key = "31010120240501000" + std::to_string(n);
    const std::string name = "客" + std::to_string(n);
    const std::string id = "32010" + std::to_string(n);
    const std::string account = std::string("S") + r.room;
    for (const std::string& sql : r.make) Admin().Exec(sql);
    WriteStore("DataBase.mdb",
               {{"LKJL_GN", {{{"LKBM", key}, {"XM", name}, {"ZJHM", id}, {"RZFH", r.room}}}}});
    const auto refusedLines = [&] {
      return Rows("select count(*) from logText where logname like '公安登记" + key +
                  "未能载入:%'");
    };
    {
      GuestTakeUp takeUp(*hotel_);
      PolicePass pass = MakePass(4, takeUp);
      pass.Run();
      pass.Run();
    }
    EXPECT_EQ(Rows("select count(*) from clientHis where SAccount = '" + account + "'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Setting("PoliceLastMa"), key);
    ASSERT_EQ(host_.held.size(), 1);
    EXPECT_TRUE(host_.held[0].startsWith(QString::fromStdString(key)))
        << host_.held[0].toStdString();
    EXPECT_TRUE(host_.status.endsWith(QStringLiteral("未能载入1条"))) << host_.status.toStdString();
    EXPECT_EQ(refusedLines(), std::vector<std::string>{"1"});

    Admin().Exec(r.undo);
    GuestTakeUp takeUp(*hotel_);
    MakePass(4, takeUp).Run();
    EXPECT_EQ(Rows("select logname from logText where SAccountA = '" + account + "'"),
              std::vector<std::string>{"公安系统载入客人信息:" + name + "[" + id + "]"});
    EXPECT_TRUE(host_.held.isEmpty());
    EXPECT_EQ(Rows("select count(*) from PoliceHeld"), std::vector<std::string>{"0"});
    EXPECT_TRUE(host_.status.contains(QStringLiteral(" 上次数据采集1条 ")))
        << host_.status.toStdString();
    EXPECT_EQ(refusedLines(), std::vector<std::string>{"1"});
  }
}

// The police database cannot be reached: the alarm, the status line, one beep, the minutes
// interval + 1 s from now on, and no key moves. The bridge keeps running; the next pass that
// opens the database stops the alarm but keeps the longer interval.
TEST_F(PoliceFixture, UnreachablePoliceDatabaseTakesTheFailurePath) {
  const std::vector<TableRows> dengji = {
      {"dengji", {{{"dj_lvkedaima", "310101202405010001"}, {"dj_xingming", "张三"}}}},
      {"Foreigner", {}}};
  struct Failure {
    const char* name;
    int kind;
    std::function<void()> make;
  };
  const std::string folder = folder_;
  const std::vector<Failure> failures = {
      {"missing", 0, [] {}},
      {"wrong password", 2,
       [this] {
         WriteStore("hotel.mdb",
                    {{"jb_tab", {{{"xm", "甲"}, {"lsh_rq", "2024-05-01"}, {"zklsh", "1"}}}}},
                    "other");
       }},
      {"not a database", 0,
       [folder] {
         QFile file(QString::fromStdString(folder + "binguan.mdb"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray(4096, 'x'));
       }},
      {"empty, still being written", 0,
       [folder] {
         QFile file(QString::fromStdString(folder + "binguan.mdb"));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       }},
      {"a folder in its place", 0,
       [folder] { QDir().mkpath(QString::fromStdString(folder + "binguan.mdb")); }},
      // A store whose catalog lost the table reads as one without it.
      {"without its table", 4,
       [this] {
         WriteStore(
             "DataBase.mdb",
             {{"dengji", {{{"dj_lvkedaima", "310101202405010001"}, {"dj_xingming", "甲"}}}}});
       }},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    QDir(QString::fromStdString(folder_)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder_));
    f.make();
    host_ = RecordingHost();
    host_.minutes = 3;
    sink_.received.clear();
    MakePass(f.kind).Run();
    EXPECT_EQ(host_.status, QStringLiteral("无法访问") + QString::fromStdString(folder_) +
                                QStringLiteral("   请检查网络连接是否正常"));
    EXPECT_TRUE(host_.alarm);
    EXPECT_EQ(host_.restored, 1);
    EXPECT_EQ(host_.beeps, std::vector<int>{1000});
    EXPECT_EQ(host_.intervalMs, 3 * 60'000 + 1'000);
    EXPECT_TRUE(host_.timerOn);
    EXPECT_TRUE(sink_.received.empty());
    EXPECT_EQ(Setting("PoliceLastMa"), "00000");
    EXPECT_EQ(Setting("PoliceLastWJMa"), "0000");
    // The line names the file it looked for, whatever part of it failed.
    const QString where = QString::fromStdString(folder_ + PoliceSourceOf(f.kind)->file);
    ASSERT_EQ(host_.log.size(), 1);
    EXPECT_TRUE(host_.log[0].startsWith(QStringLiteral("公安数据库无法读取: ") + where + ": "))
        << host_.log[0].toStdString();
    EXPECT_FALSE(host_.log[0].contains(QStringLiteral("PolicePath"))) << host_.log[0].toStdString();
  }

  // No PolicePath in the hotel's settings: the line says the folder is the default.
  QDir(QString::fromStdString(folder_)).removeRecursively();
  host_.log.clear();
  PolicePass(*hotel_, serverClock_, localClock_, host_, sink_,
             {.policePath = folder_,
              .policeType = 0,
              .yssTime = "04:00",
              .policeID = "",
              .policePathSet = false})
      .Run();
  ASSERT_EQ(host_.log.size(), 1);
  EXPECT_EQ(host_.log[0].toStdString(), "公安数据库无法读取: " + folder_ +
                                            "binguan.mdb: no such file（系统设置中没有 " +
                                            "PolicePath，用的是默认文件夹 " + folder_ + "）");

  QDir(QString::fromStdString(folder_)).removeRecursively();
  QDir().mkpath(QString::fromStdString(folder_));
  WriteStore("binguan.mdb", dengji);
  MakePass(0).Run();
  EXPECT_FALSE(host_.alarm);
  EXPECT_EQ(host_.intervalMs, 3 * 60'000 + 1'000);
  EXPECT_EQ(sink_.received.size(), 1u);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010001");
}

// A police database damaged anywhere (its catalog, a page's type or owner, a row's offset), as a
// copy caught half-written may be, is a store that cannot be read: the failure path with its
// reason logged once, never a stop; a sound copy is read again at the next pass.
TEST_F(PoliceFixture, ADamagedPoliceDatabaseTakesTheFailurePath) {
  WriteStore("DataBase.mdb",
             {{"LKJL_GN", {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}}}}});
  const QString file = QString::fromStdString(folder_ + "DataBase.mdb");
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray sound = in.readAll();
  in.close();
  constexpr int kPage = 4096;
  int failed = 0;
  QByteArray unreadable;
  for (int page = 1; page * kPage < sound.size(); ++page) {
    for (int offset : {0, 4, 5, 12, 14, 15}) {
      SCOPED_TRACE(::testing::Message() << "page " << page << " byte " << offset);
      QByteArray damaged = sound;
      damaged[page * kPage + offset] = char(damaged[page * kPage + offset] ^ 0x5A);
      QFile out(file);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(damaged);
      out.close();
      SetSetting("PoliceLastMa", "00000");
      host_ = RecordingHost();
      EXPECT_NO_THROW(MakePass(4).Run());
      EXPECT_TRUE(host_.timerOn);
      if (!host_.alarm) continue;  // the damage lay where nothing is read
      ++failed;
      unreadable = damaged;
      EXPECT_TRUE(host_.status.startsWith(QStringLiteral("无法访问")))
          << host_.status.toStdString();
      EXPECT_EQ(host_.intervalMs, 2 * 60'000 + 1'000);
      EXPECT_EQ(host_.log.size(), 1);
      EXPECT_EQ(Setting("PoliceLastMa"), "00000");
    }
  }
  EXPECT_GE(failed, 5);

  // The same damage twice: its reason is logged once.
  QFile again(file);
  ASSERT_TRUE(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
  again.write(unreadable);
  again.close();
  PolicePass pass = MakePass(4);
  host_ = RecordingHost();
  pass.Run();
  pass.Run();
  EXPECT_TRUE(host_.alarm);
  EXPECT_EQ(host_.log.size(), 1);

  QFile out(file);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
  out.write(sound);
  out.close();
  sink_.received.clear();
  pass.Run();
  EXPECT_FALSE(host_.alarm);
  EXPECT_EQ(sink_.received, std::vector<std::string>{"4:310101202405010001:褚三"});
}

// The connection drops after a guest's link and before its operation-log line: the guest, the
// link and the line are taken back together, and the next pass makes all three.
TEST_F(PoliceFixture, ALostConnectionTakesBackTheLinkWithItsLogLine) {
  SeedHotel();
  Admin().Exec(
      "create function drop_connection() returns trigger language plpgsql as "
      "$$ begin perform pg_terminate_backend(pg_backend_pid()); return new; end $$");
  Admin().Exec(
      "create trigger drop_connection before insert on logText for each row execute function "
      "drop_connection()");
  WriteStore(
      "DataBase.mdb",
      {{"LKJL_GN",
        {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "320102"}, {"RZFH", "201"}}}}});
  GuestTakeUp takeUp(*hotel_);
  PolicePass pass = MakePass(4, takeUp);
  pass.Run();
  EXPECT_TRUE(host_.status.startsWith(QStringLiteral("数据采集中断")))
      << host_.status.toStdString();
  EXPECT_EQ(Setting("PoliceLastMa"), "00000");
  EXPECT_EQ(Hotel().guests.size(), 2u);

  Admin().Exec("drop trigger drop_connection on logText");
  pass.Run();
  const HotelState hotel = Hotel();
  EXPECT_EQ(hotel.links, (std::vector<std::string>{"S201:褚三", "S700:张三", "S700:冯一"}));
  EXPECT_EQ(hotel.logLines, std::vector<std::string>{"公安系统载入客人信息:褚三[320102]@S201"});
  EXPECT_EQ(hotel.guests.size(), 3u);
  EXPECT_EQ(Setting("PoliceLastMa"), "310101202405010001");
}

// The pause around the night audit: ±0.0063 of a day (9.07 minutes) around YSSTime, compared
// as times of day without wrapping at midnight. A paused pass does no database work and keeps
// the interval.
TEST_F(PoliceFixture, PauseWindowAroundTheNightAudit) {
  struct Case {
    const char* yss;
    int hour, minute;
    bool paused;
  };
  const Case cases[] = {{"04:00", 3, 50, false}, {"04:00", 3, 51, true},  {"04:00", 4, 0, true},
                        {"04:00", 4, 9, true},   {"04:00", 4, 10, false}, {"00:03", 0, 0, true},
                        {"00:03", 0, 12, true},  {"00:03", 0, 13, false}, {"00:03", 23, 58, false},
                        {"23:58", 0, 2, false},  {"bad", 4, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.yss) + " " + std::to_string(c.hour) + ":" +
                 std::to_string(c.minute));
    serverClock_.Set(platform::DateTime(2024, 5, 1, c.hour, c.minute, 59));
    sink_.passesOpened = 0;
    host_.timerOn = false;
    host_.intervalMs = 121'000;
    PolicePass pass(*hotel_, serverClock_, localClock_, host_, sink_,
                    {.policePath = folder_, .policeType = 7, .yssTime = c.yss, .policeID = ""});
    pass.Run();
    EXPECT_EQ(sink_.passesOpened, c.paused ? 0 : 1);
    EXPECT_TRUE(host_.timerOn);
    EXPECT_EQ(host_.intervalMs, 121'000);
  }
}

// A kind outside 0..5 runs the pause, the connection test and the opening of the pass, and
// reads nothing.
TEST_F(PoliceFixture, AnUnknownKindReadsNothing) {
  MakePass(6).Run();
  EXPECT_EQ(sink_.passesOpened, 1);
  EXPECT_EQ(host_.status, QStringLiteral("<none>"));
  EXPECT_FALSE(host_.alarm);
  EXPECT_TRUE(host_.timerOn);
}

// A lost hotel connection is opened again by the pass; a hotel database that cannot be reached
// says so, beeps, and the next tick tries again.
TEST_F(PoliceFixture, ConnectionTest) {
  WriteStore("DataBase.mdb",
             {{"LKJL_GN", {{{"LKBM", "310101202405010001"}, {"XM", "褚三"}, {"ZJHM", "1"}}}}});
  hotel_->Close();
  MakePass(4).Run();
  EXPECT_EQ(sink_.received.size(), 1u);
  EXPECT_TRUE(host_.beeps.empty());

  platform::Database gone("dbname=no_such_hotel_database");
  PolicePass pass(gone, serverClock_, localClock_, host_, sink_,
                  {.policePath = folder_, .policeType = 4, .yssTime = "04:00", .policeID = ""});
  sink_.passesOpened = 0;
  host_.timerOn = false;
  pass.Run();
  EXPECT_EQ(host_.status,
            QStringLiteral("无法建立与Tevan酒店管理系统服务器的连接，请关闭重新打开本程序"));
  EXPECT_EQ(host_.beeps, std::vector<int>{1000});
  EXPECT_EQ(host_.restored, 1);
  EXPECT_EQ(sink_.passesOpened, 0);
  EXPECT_TRUE(host_.timerOn);
}

}  // namespace
