/*
 * Loads the demo hotel with the db/load script into a PostgreSQL database named after the process
 * id, checks it with SQL counts, and drops it afterwards. SetUp runs the script and then opens db_
 * on the new database. Every check goes through Count, which reads the first field of the first
 * row as an integer. TearDown closes db_ before dropping the database over a second connection to
 * the postgres database. The single test checks that each consistency rule counts zero rows, then
 * checks the demo's sizes, its fee codes and its settings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "FromProgramFolder.h"
#include "SettingsKeys.h"
#include "db/Database.h"

namespace {

// Loads the demo hotel the way the run command does (db/load --demo) into a database of its
// own, and drops it again afterwards.
class DemoDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The connection strings below name only the database, so the server comes from the
    // environment; libpq reads PGHOST. An ASSERT in SetUp stops the test before anything is
    // loaded.
    ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the tests through scripts/test";
    // The process id keeps two test processes running at once from sharing a database; pid 4321
    // gives demo_4321.
    name_ = "demo_" + std::to_string(getpid());
    // The script path is quoted so that a source folder with blanks stays one shell word. The name
    // needs no quoting because it holds only letters, digits and an underscore.
    const std::string command =
        std::string("'") + VOSK_SOURCE_DIR + "/db/load' " + name_ + " --demo";
    // std::system returns 0 only when the shell command exits with 0. On any other result the
    // command is printed and the test stops.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // db_ is optional so that the connection is built only once the database exists, and can be
    // closed in TearDown before the drop.
    db_.emplace("dbname=" + name_);
    db_->Open();
  }
  void TearDown() override {
    // The fixture's own connection must be gone first, because a database cannot be dropped by a
    // session connected to it.
    db_.reset();
    platform::Database maintenance("dbname=postgres");
    maintenance.Open();
    // "if exists" keeps TearDown harmless when SetUp failed before the load created the database.
    // "with (force)" ends any sessions still open on it.
    maintenance.Exec("drop database if exists " + name_ + " with (force)");
  }
  // Every query passed here must return at least one row whose first column reads as an integer; a
  // count(*) always returns exactly one row.
  long long Count(const std::string& sql, const platform::DbParams& params = {}) {
    return db_->Query(sql, params).Field(0, 0).Int();
  }

  std::string name_;
  std::optional<platform::Database> db_;
};

TEST_F(DemoDataTest, DemoHotelLoadsAndHoldsTogether) {
  // Each query counts the rows that break one rule of a consistent hotel.
  const std::pair<const char*, const char*> violations[] = {
      {"occupied room without a stay in the house",
       "select count(*) from room r where RoomState in ('oc', 'od') and not exists "
       "(select 1 from Sorder s where s.RoomNO = r.RoomNO and s.State = 'I')"},
      {"stay in the house in a room that is not occupied",
       "select count(*) from Sorder s where State = 'I' and not exists "
       "(select 1 from room r where r.RoomNO = s.RoomNO and r.RoomState in ('oc', 'od'))"},
      {"two stays in the house in one room",
       "select count(*) from (select RoomNO from Sorder where State = 'I' "
       "group by RoomNO having count(*) > 1) x"},
      {"stay in the house without exactly one running room charge",
       "select count(*) from Sorder s where State = 'I' and (select count(*) from Cashier c "
       "where c.Account = s.SAccount and c.FeesNO = 'B002') <> 1"},
      {"out-of-order room without an open record",
       "select count(*) from room r where RoomState = 'oo' and not exists (select 1 from roomoo o "
       "where o.RoomNO = r.RoomNO and o.State = 'I' and o.ISYWX = 0)"},
      {"house-use room without an open record",
       "select count(*) from room r where RoomState = 'hu' and not exists (select 1 from roomhu h "
       "where h.RoomNO = r.RoomNO and h.State = 'I' and h.shdate is null)"},
      {"room or stay of an unknown room type",
       "select (select count(*) from room r where not exists (select 1 from roomtype t "
       "where t.Roomtypeid = r.Roomtypeid)) + (select count(*) from Sorder s where not exists "
       "(select 1 from roomtype t where t.Roomtypeid = s.RoomTypeID))"},
      {"reservation arriving in the past",
       "select count(*) from Sorder where State in ('R', 'C') and arvDate::date < "
       "(select sysdes::date from sysinfo where sysname = 'YSDate')"},
      {"group member of an unknown group",
       "select count(*) from Sorder s where GAccount is not null and not exists "
       "(select 1 from Gorder g where g.GAccount = s.GAccount)"},
      {"posting with an unknown fee code",
       "select count(*) from Cashier c where not exists (select 1 from FeeCode f "
       "where f.FeesNO = c.FeesNO)"},
      {"payment that is not negative (refunds aside)",
       "select count(*) from Cashier where FeesNO in ('A001', 'A002') and amount >= 0"},
      {"closed posting missing from the history",
       "select count(*) from Cashier c where ysdate is not null and not exists "
       "(select 1 from HisCashier h where h.AutoID = c.AutoID)"},
      {"posting whose closed flag and date disagree",
       "select count(*) from Cashier where (ysdate is null) <> (ISYeSen = 0)"},
      {"guest link to a missing stay or guest",
       "select count(*) from clientHis h where not exists (select 1 from Sorder s "
       "where s.SAccount = h.SAccount) or not exists (select 1 from client c "
       "where c.clientID = h.clientID)"},
      {"extension or police room of an unknown room",
       "select (select count(*) from Phone p where not exists (select 1 from room r "
       "where r.RoomNO = p.RoomNO)) + (select count(*) from Police p where not exists "
       "(select 1 from room r where r.RoomNO = p.RoomNO))"},
      {"call posted to an unknown stay",
       "select count(*) from PhoneItem p where SAccount is not null and not exists "
       "(select 1 from Sorder s where s.SAccount = p.SAccount)"},
      {"report item naming no column of the day report",
       "select count(*) from HotelYSShow s where not exists (select 1 from "
       "information_schema.columns "
       "c where c.table_name = 'hotelysreport' and c.column_name = lower(s.HYR_Code))"},
      {"logged-in client that cannot be reached",
       "select count(*) from LocalUser where UserIP <> '127.0.0.1' or UserPort !~ '^[0-9]+$'"},
      {"setting stored twice",
       "select count(*) from (select sysname from sysinfo group by sysname having count(*) > 1) x"},
  };
  // EXPECT rather than ASSERT, so a single run reports every broken rule, each named by its text.
  for (const auto& [rule, sql] : violations) EXPECT_EQ(Count(sql), 0) << rule;

  // The hotel has what the run command and the jobs need to show something.
  EXPECT_EQ(Count("select count(*) from roomtype"), 4);
  // Exact counts pin the demo's size: four room types and thirty rooms.
  EXPECT_EQ(Count("select count(*) from room"), 30);
  // The rooms use six different state codes and lie on three different floors (next check).
  EXPECT_EQ(Count("select count(distinct RoomState) from room"), 6);
  EXPECT_EQ(Count("select count(distinct floorid) from room"), 3);
  // At least five stays in the house that belong to no group.
  EXPECT_GE(Count("select count(*) from Sorder where State = 'I' and GAccount is null"), 5);
  // The join keeps only members whose group is also in the house; at least two such members must
  // exist.
  EXPECT_GE(Count("select count(*) from Sorder s join Gorder g using (GAccount) "
                  "where s.State = 'I' and g.State = 'I'"),
            2);
  // Exactly one in-house stay has RZTypeID 6.
  EXPECT_EQ(Count("select count(*) from Sorder where State = 'I' and RZTypeID = 6"), 1);
  EXPECT_GE(Count("select count(*) from Sorder where State in ('R', 'C')"), 2);
  EXPECT_EQ(Count("select count(*) from LocalUser"), 2);
  EXPECT_GE(Count("select count(*) from sibie where ISUse = 1"), 2);
  // At least three calls have no THDate yet.
  EXPECT_GE(Count("select count(*) from PhoneItem where THDate is null"), 3);
  // trim makes an expression of blanks alone count as empty.
  EXPECT_EQ(Count("select count(*) from HotelYSShow where HYR_Code = 'HotelFei' "
                  "and trim(HYR_Express) <> ''"),
            1);

  // The fee codes of the overview, each with its fee type.
  const std::pair<const char*, const char*> feeCodes[] = {
      {"A001", "A"}, {"A002", "A"}, {"A003", "A"}, {"A004", "A"}, {"A005", "A"}, {"B001", "B"},
      {"B002", "B"}, {"B003", "B"}, {"B004", "B"}, {"B025", "B"}, {"C001", "C"}, {"C012", "C"},
      {"D001", "D"}, {"D083", "D"}, {"E001", "E"}, {"FA00", "F"}, {"FB00", "F"}, {"FC00", "F"},
      {"PA00", "P"}, {"PF00", "P"}, {"G001", "G"}, {"W099", "W"}, {"Z001", "Z"}, {"Z002", "Z"},
      {"Z004", "Z"}, {"Z005", "Z"},
  };
  // Each code must exist exactly once with the listed type. The values are bound as $1 and $2, and
  // the code is printed on failure.
  for (const auto& [code, type] : feeCodes) {
    EXPECT_EQ(
        Count("select count(*) from FeeCode where FeesNO = $1 and feetypeid = $2", {code, type}), 1)
        << code;
  }
  // The between test compares text, so it counts every FeesNO that sorts from C001 to C012. Twelve
  // rows are required there, while the list above names only the two ends of that range.
  EXPECT_EQ(Count("select count(*) from FeeCode where FeesNO between 'C001' and 'C012'"), 12);

  // Every setting of the server is there with its working value; the dates are live.
  using namespace vosk::settings;
  // Each key from vosk::settings carries a name and a defaultValue. The stored sysdes must equal
  // the default exactly and appear once.
  for (const auto& key : {kYSSTime,          kYSETime,          kBFFTime,          kQFFTime,
                          kPhonePath,        kRemoteHost,       kISHourRoom,       kPhoneFeeTime,
                          kHotelAutoISYS,    kSDAddRoomFei,     kPMAddRoomFei,     kWMAddRoomFei,
                          kNCRoom,           kClockBLRoom,      kClockBLTime,      kClockRoomAuto,
                          kClockTime,        kYDSISDel,         kYDSDelTime,       kYDGISDel,
                          kYDGDelTime,       kDJSISDel,         kDJSDelTime,       kDJGISDel,
                          kDJGDelTime,       kDestineSOverTime, kDestineGOverTime, kMaxQinJieTime,
                          kDiningAllOKCheck, kDiningSibieBegin, kDiningSibieEnd,   kDiningSibieBStr,
                          kDiningSibieEStr,  kMaxTZPrice,       kUpdatePath,       kUpdateDate,
                          kUpdateISauto}) {
    // A key that is missing, stored twice or holding another value all give a count other than 1.
    EXPECT_EQ(Count("select count(*) from sysinfo where sysname = $1 and sysdes = $2",
                    {key.name, key.defaultValue}),
              1)
        << key.name;
  }
  // The day of the load (a load just before midnight is checked just after it).
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = 'YSDate' and "
                  "sysdes in (to_char(current_date, 'YYYY-MM-DD'), "
                  "to_char(current_date - 1, 'YYYY-MM-DD'))"),
            1);
  // Only the shape is checked. The C++ "\\d" reaches SQL as \d, so a value like 2024-05-01 passes,
  // whatever the date.
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname in ('BFDate', 'QFDate') "
                  "and sysdes ~ '^\\d{4}-\\d{2}-\\d{2}$'"),
            2);
  // kMaxLogDatePage is named through its key, PhoneDay by a literal. Both must hold digits only.
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname in ($1, $2) and sysdes ~ '^\\d+$'",
                  {kMaxLogDatePage.name, "PhoneDay"}),
            2);
  // The bracket class matches any character outside 0x01 to 0x7e, so the corporate name must
  // contain at least one non-ASCII character.
  EXPECT_EQ(Count("select count(*) from sysinfo where sysname = $1 and sysdes ~ '[^\\x01-\\x7e]'",
                  {kCorpName.name}),
            1);
}

}  // namespace
