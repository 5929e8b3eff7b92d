#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "FromProgramFolder.h"
#include "TestDatabase.h"
#include "db/Database.h"

namespace {

// The card database is a database of its own: its schema file loads into an empty database
// and gives the card postings the starting values they add to.
TEST(GuestCardSchemaTest, LoadsIntoAnEmptyDatabaseAndStartsCardTotalsAtZero) {
  ASSERT_NE(std::getenv("PGHOST"), nullptr) << "run the tests through scripts/test";
  const std::string name = "guestcard_" + std::to_string(getpid());
  platform::Database maintenance("dbname=postgres");
  maintenance.Open();
  maintenance.Exec("drop database if exists " + name + " with (force)");
  maintenance.Exec("create database " + name + " template template0");
  const std::string command = "psql -X -q -v ON_ERROR_STOP=1 -1 -d " + name + " -f '" +
                              VOSK_SOURCE_DIR + "/db/guestcard/schema.sql'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  {
    platform::Database db("dbname=" + name);
    db.Open();
    db.Exec("insert into SysConfig (ID, I, S) values (78, 4660, null), (79, null, 'secret12')");
    db.Exec("insert into Card (CardID, Password) values ('000000000000000000123', 'A1B2C3')");
    db.Exec(
        "update card set amount=amount+$1,LJamount=Ljamount+$2,SSamount=SSamount+$3 "
        "where cardid=$4",
        {"100.1234", "100.1234", "90", "000000000000000000123"});
    auto card = db.Query("select * from Card");
    EXPECT_EQ(card.Field(0, "Status").Text(), "0");
    EXPECT_EQ(card.Field(0, "Amount").Text(), "100.1234");
    EXPECT_EQ(card.Field(0, "XFamount").Text(), "0.0000");
    EXPECT_EQ(card.Field(0, "Integral").Text(), "0");
    db.Exec(
        "insert into cardlog (id, cardid, SID, optype, opamount, FullAmount, opmanid, stationid, "
        "billcode, SPARE1) values (0, '000000000000000000123', -1, 4, 90, 100.1234, 'op', 1, '', "
        "'')");
    EXPECT_EQ(db.Query("select max(id) as mid from cardlog").Field(0, "mid").Int(), 0);
    EXPECT_THROW(db.Exec("insert into cardlog (id) values (0)"), platform::DbError);
  }
  maintenance.Exec("drop database " + name + " with (force)");

  // The hotel database has a table Card of its own but none of the card database's others.
  testing_support::TestDatabase hotel;
  EXPECT_EQ(hotel.Admin()
                .Query("select count(*) from information_schema.tables "
                       "where table_name in ('sysconfig', 'cardlog')")
                .Field(0, 0)
                .Int(),
            0);
}

}  // namespace
