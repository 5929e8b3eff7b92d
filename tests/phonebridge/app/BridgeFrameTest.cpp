/*
 * Checks the bridge's ini helpers, its connection text for the shared login and its database
 * helpers, the last against a test database. FileText and WriteFile compare and write raw bytes,
 * so line ends, byte-order marks and encodings are checked exactly. Parsed runs a connection text
 * through libpq's own parser, so each assertion is about what libpq would see. BridgeFrameDbTest
 * opens a fresh connection for each test that needs a database.
 */
#include "BridgeFrame.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>

#include "LoginPassword.h"
#include "TestDatabase.h"

using namespace vosk;

namespace {

// A file that cannot be opened gives an empty array, so tests that need to tell a missing file
// apart check QFile::exists instead.
QByteArray FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  // An ASSERT in a void helper returns from the helper only; the calling test goes on after the
  // failure is recorded.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// A connection text as libpq reads it.
std::map<std::string, std::string> Parsed(const std::string& conninfo) {
  char* error = nullptr;
  // On failure libpq returns null and allocates the error text, which is then released with
  // PQfreemem.
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  std::map<std::string, std::string> values;
  if (!options) {
    ADD_FAILURE() << "libpq cannot read it: " << (error ? error : "");
    PQfreemem(error);
    return values;
  }
  // The option array ends at the entry whose keyword is null; only options that were given a value
  // are kept, so an absent port shows as a count of 0.
  for (auto* o = options; o->keyword; ++o)
    if (o->val) values[o->keyword] = o->val;
  PQconninfoFree(options);
  return values;
}

}  // namespace

TEST(IniValue, AMissingFileGivesDefaultsAndWritingCreatesAFileAPersonCanRead) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("LoginPhone.ini");
  EXPECT_EQ(ReadIniValue(ini, "Server", "RemoteHost", "127.0.0.1"), "127.0.0.1");
  // A path whose folder does not exist still gives the default instead of failing.
  EXPECT_EQ(ReadIniValue(dir.filePath("no/such/folder.ini"), "Server", "Time", "2"), "2");

  ASSERT_TRUE(WriteIniValue(ini, "Server", "RemoteHost", "10.0.0.5"));
  ASSERT_TRUE(WriteIniValue(ini, "Server", "Time", "5"));
  // A new file gets LF line ends, one section header, and the keys in the order they were first
  // written.
  EXPECT_EQ(FileText(ini), "[Server]\nRemoteHost=10.0.0.5\nTime=5\n");
  EXPECT_EQ(ReadIniValue(ini, "Server", "RemoteHost", "127.0.0.1"), "10.0.0.5");
  EXPECT_EQ(ReadIniValue(ini, "Other", "RemoteHost", "d"), "d");

  // Writing does not create missing folders; it returns false.
  EXPECT_FALSE(WriteIniValue(dir.filePath("no/such/folder.ini"), "Server", "Time", "3"));
}

TEST(IniValue, AFileAPersonWroteKeepsItsOtherLinesAndItsLineEnds) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("LoginPhone.ini");
  WriteFile(ini,
            "; set by the installer\r\n[other]\r\nTime=9\r\n\r\n[SERVER]\r\n remotehost = "
            "10.1.1.1 \r\nISAutoLink=1\r\n\r\n[last]\r\nx=1\r\n");
  EXPECT_EQ(ReadIniValue(ini, "Server", "RemoteHost", ""), "10.1.1.1");
  EXPECT_EQ(ReadIniValue(ini, "Server", "Time", "2"), "2");  // another section's key

  ASSERT_TRUE(WriteIniValue(ini, "Server", "RemoteHost", "10.2.2.2"));
  ASSERT_TRUE(WriteIniValue(ini, "Server", "Time", "4"));
  ASSERT_TRUE(WriteIniValue(ini, "New", "Minimize", "0"));
  EXPECT_EQ(FileText(ini),
            "; set by the installer\r\n[other]\r\nTime=9\r\n\r\n[SERVER]\r\nRemoteHost=10.2.2.2\r\n"
            "ISAutoLink=1\r\nTime=4\r\n\r\n[last]\r\nx=1\r\n\r\n[New]\r\nMinimize=0\r\n");
}

// The bytes of the GBK name are compared as written, so an untouched line must keep its encoding;
// a value added to a GBK file is encoded in GBK, one added to a UTF-8 file in UTF-8.
TEST(IniValue, ChineseTextsInGbkOrUtf8AreReadAndTheLinesNotWrittenKeepTheirBytes) {
  QTemporaryDir dir;
  QStringEncoder gbk("GBK");
  // Written on Windows: GBK, a byte-order mark before the first section, CRLF.
  const QString ini = dir.filePath("Update.ini");
  const QByteArray hotel = gbk.encode(QString::fromUtf8("上海宾馆"));
  WriteFile(ini, "\xEF\xBB\xBF[hotel]\r\nname=" + hotel + "\r\n[login]\r\nlastupdate=1\r\n");
  EXPECT_EQ(ReadIniValue(ini, "hotel", "name", ""), QString::fromUtf8("上海宾馆"));
  ASSERT_TRUE(WriteIniValue(ini, "login", "lastupdate", "2"));
  ASSERT_TRUE(WriteIniValue(ini, "login", "updatepath", QString::fromUtf8("/mnt/共享/")));
  EXPECT_EQ(FileText(ini), "\xEF\xBB\xBF[hotel]\r\nname=" + hotel +
                               "\r\n[login]\r\nlastupdate=2\r\nupdatepath=" +
                               gbk.encode(QString::fromUtf8("/mnt/共享/")) + "\r\n");
  EXPECT_EQ(ReadIniValue(ini, "login", "updatepath", ""), QString::fromUtf8("/mnt/共享/"));

  // Written on Linux: UTF-8 stays UTF-8.
  const QString utf8 = dir.filePath("utf8.ini");
  WriteFile(utf8, "[hotel]\nname=上海宾馆\n");
  ASSERT_TRUE(WriteIniValue(utf8, "hotel", "city", QString::fromUtf8("上海")));
  EXPECT_EQ(FileText(utf8), "[hotel]\nname=上海宾馆\ncity=上海\n");
  EXPECT_EQ(ReadIniValue(utf8, "hotel", "name", ""), QString::fromUtf8("上海宾馆"));
}

TEST(BridgeIni, KeysAndTheirDefaults) {
  QTemporaryDir dir;
  BridgeIni ini(dir.filePath("LoginPhone.ini"));
  EXPECT_EQ(ini.RemoteHost(), "127.0.0.1");
  EXPECT_EQ(ini.Time(), "2");
  EXPECT_FALSE(ini.AutoLink());
  EXPECT_EQ(ini.Minimize(), "0");
  // Reading the defaults leaves no file behind.
  EXPECT_FALSE(QFile::exists(ini.Path()));  // reading creates nothing

  ASSERT_TRUE(ini.SetAutoLink(true));
  // AutoLink is stored as "1" or "0" under Server/ISAutoLink.
  EXPECT_EQ(ReadIniValue(ini.Path(), "Server", "ISAutoLink", ""), "1");
  EXPECT_TRUE(ini.AutoLink());
  ASSERT_TRUE(ini.SetAutoLink(false));
  EXPECT_EQ(ReadIniValue(ini.Path(), "Server", "ISAutoLink", ""), "0");

  ASSERT_TRUE(ini.WriteTimeIfWhole("7"));
  // Empty text, letters, a decimal, trailing letters and a full-width digit are each refused, and
  // Time stays "7".
  for (const char* text : {"", "abc", "2.5", "7x", "１"}) {
    EXPECT_FALSE(ini.WriteTimeIfWhole(QString::fromUtf8(text))) << text;
    EXPECT_EQ(ini.Time(), "7") << text;
  }
}

TEST(SharedLoginConnInfo, TheSharedLoginOverTcpWithEveryValueQuoted) {
  // PGPORT is saved under another name so it can be put back at the end.
  qputenv("PGPORT_SAVED", qgetenv("PGPORT"));
  qputenv("PGPORT", "6543");
  LoginValues values;
  values.seed = "harbour";
  values.number = 7301;
  // An address cannot add settings of its own: it stays one host name.
  const QString hostile = "10.0.0.1 dbname=postgres user='x\\' password=";
  auto info = Parsed(SharedLoginConnInfo(hostile, values));
  EXPECT_EQ(info["host"], hostile.toStdString());
  EXPECT_EQ(info["port"], "6543");
  EXPECT_EQ(info["dbname"], "ziduvev");
  EXPECT_EQ(info["user"], "vosk");
  EXPECT_EQ(info["password"], DeriveLoginPassword(values));

  // The login's values are read from "VoskLogin.ini" beside the program, as the server reads them.
  QTemporaryDir dir;
  // Without VoskLogin.ini the default login values are used; with it, Number=07301 is read as the
  // number 7301.
  EXPECT_EQ(Parsed(SharedLoginConnInfo("db.hotel", dir.path()))["password"], DeriveLoginPassword());
  WriteFile(dir.filePath("VoskLogin.ini"), "[login]\nSeed=harbour\nNumber=07301\n");
  EXPECT_EQ(Parsed(SharedLoginConnInfo("db.hotel", dir.path()))["password"],
            DeriveLoginPassword(values));

  qunsetenv("PGPORT");
  // Without PGPORT the text names no port, so libpq falls back to its own default.
  EXPECT_EQ(Parsed(SharedLoginConnInfo("db.hotel", values)).count("port"), 0u);
  qputenv("PGPORT", qgetenv("PGPORT_SAVED"));
  qunsetenv("PGPORT_SAVED");
}

TEST(SharedLoginConnInfo, AFailedConnectionSaysNothingOfThePassword) {
  const std::string password = DeriveLoginPassword();
  const char* tcpHost = std::getenv("PG_TCP_HOST");
  // A server that refuses the login, and an address where no server listens.
  for (const char* address : {tcpHost ? tcpHost : "127.0.0.1", "127.0.0.2"}) {
    platform::Database db(SharedLoginConnInfo(address, LoginValues{}, "ziduvev", "vosk_nobody"));
    try {
      db.Open();
      ADD_FAILURE() << address << " accepted an unknown login";
    } catch (const platform::DbError& e) {
      const std::string message = e.what();
      EXPECT_FALSE(message.empty());
      // Neither the derived password nor the keyword that would carry it may appear in the error
      // text.
      EXPECT_EQ(message.find(password), std::string::npos) << message;
      EXPECT_EQ(message.find("password="), std::string::npos) << message;
    }
  }
}

// tdb is declared before db, so it is constructed first and its ConnInfo is ready when db is
// built.
class BridgeFrameDbTest : public ::testing::Test {
 protected:
  BridgeFrameDbTest() { db.Open(); }
  testing_support::TestDatabase tdb;
  platform::Database db{tdb.ConnInfo()};
};

TEST_F(BridgeFrameDbTest, ReadSysInfoGivesTheValueTheDefaultWithoutARowAndPassesErrorsOn) {
  tdb.Admin().Exec("delete from sysinfo where sysname in ('PhonePath', 'Nothing', 'NullOne')");
  tdb.Admin().Exec(
      "insert into sysinfo (sysname, sysdes) values ('PhonePath', '/srv/calls/'), ('NullOne', "
      "null)");
  EXPECT_EQ(ReadSysInfo(db, "PhonePath", "/"), "/srv/calls/");
  EXPECT_EQ(ReadSysInfo(db, "Nothing", "x"), "x");
  EXPECT_EQ(ReadSysInfo(db, "Nothing", ""), "");
  // A row whose value is null gives an empty text, not the default.
  EXPECT_EQ(ReadSysInfo(db, "NullOne", "x"), "");
  // A name is a parameter, never part of the statement.
  EXPECT_EQ(ReadSysInfo(db, "x' or sysname = 'PhonePath", "d"), "d");

  db.Close();
  // A closed connection makes ReadSysInfo throw rather than return the default.
  EXPECT_THROW(ReadSysInfo(db, "PhonePath", "/"), platform::DbError);
}

TEST_F(BridgeFrameDbTest, ServerTimeTextOfEachKind) {
  // The 900 ms are dropped, not rounded: 07:05:59.900 shows as 59 seconds.
  const platform::DateTime at(2024, 3, 9, 7, 5, 59, 900);
  const std::pair<int, const char*> cases[] = {
      {1, "07:05"},
      {2, "2024-03-09"},
      {3, "2024-03-09 07:05"},
      {4, "2024-03-09 07:05:59"},
      {5, "20240309"},
      {6, "240309"},
      {0, ""},
      {7, ""},
  };
  for (auto [kind, expected] : cases) EXPECT_EQ(ServerTimeText(db, kind, at), expected) << kind;
  // Kind 6 keeps two digits of the year: 2009 becomes "09".
  EXPECT_EQ(ServerTimeText(db, 6, platform::DateTime(2009, 12, 31, 23, 59, 59)), "091231");
}

TEST_F(BridgeFrameDbTest, WithoutAGivenTimeTheServersClockCounts) {
  const std::string before =
      tdb.Admin()
          .Query("select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS') as t")
          .Field(0, 0)
          .Text();
  const QString text = ServerTimeText(db, 4);
  ServerClock clock(db);
  const platform::DateTime now = clock.Now();
  const std::string after =
      tdb.Admin()
          .Query("select to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS') as t")
          .Field(0, 0)
          .Text();
  // The fixed-width "YYYY-MM-DD HH24:MI:SS" text sorts in time order, so comparing strings
  // brackets the server's clock between the two readings.
  EXPECT_GE(text.toStdString(), before);
  EXPECT_LE(text.toStdString(), after);
  EXPECT_GE(now.ToText(), before);
  EXPECT_LE(now.ToText(), after);
}
