/*
 * Checks that WriteOperationLog stores a message in logText cut to at most 250 GBK bytes without
 * splitting a character, and fills the row's fixed columns. It also checks that a failed insert
 * does not throw and that the connection still works afterwards.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "OperationLog.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

namespace vosk::police {
namespace {

// Returns the first field of the first row of the result as a QString.
QString Text(platform::Database& db, const std::string& sql) {
  return QString::fromStdString(db.Query(sql).Field(0, 0).Text());
}

TEST(WriteOperationLog, CutsTheMessageTo250GbkBytesWithoutSplittingACharacter) {
  testing_support::TestDatabase tdb;
  platform::Database db(tdb.ConnInfo());
  db.Open();
  // Takes two bytes in GBK, so 125 copies fill exactly 250 bytes.
  const QString han(QStringLiteral("客"));
  struct Case {
    const char* label;
    QString message;
    QString stored;
  };
  // Last case: 1 + 125×2 = 251 bytes, and keeping 250 would halve the last character, so only 1 +
  // 124×2 = 249 bytes remain.
  const Case cases[] = {
      {"quote kept", QStringLiteral("O'Brien 入住"), QStringLiteral("O'Brien 入住")},
      {"250 bytes whole", QString(250, 'a'), QString(250, 'a')},
      {"251 bytes", QString(251, 'a'), QString(250, 'a')},
      {"125 double-byte characters whole", han.repeated(125), han.repeated(125)},
      {"126 double-byte characters", han.repeated(126), han.repeated(125)},
      {"the 250th byte would split a character", "a" + han.repeated(125), "a" + han.repeated(124)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Emptying the table first means each case reads only its own row.
    db.Exec("delete from logText");
    WriteOperationLog(db, c.message, QStringLiteral("S801"));
    EXPECT_EQ(Text(db, "select logname from logText"), c.stored);
    EXPECT_LE(
        QByteArray(QStringEncoder("GBK").encode(Text(db, "select logname from logText"))).size(),
        250);
    EXPECT_EQ(Text(db,
                   "select concat_ws('|', operator, operator2, SAccountA, SAccountB, LRoomA, "
                   "LRoomB, logtime is not null) from logText"),
              "admin||S801||||t");
  }
}

TEST(WriteOperationLog, ARefusedInsertDoesNotReachTheCaller) {
  testing_support::TestDatabase tdb;
  platform::Database db(tdb.ConnInfo());
  db.Open();
  // Renaming the table on the admin connection makes the insert fail.
  tdb.Admin().Exec("alter table logText rename to logText_gone");
  EXPECT_NO_THROW(WriteOperationLog(db, QStringLiteral("x"), QStringLiteral("S801")));
  // The connection serves the next statement.
  EXPECT_EQ(Text(db, "select count(*) from logText_gone"), "0");
}

}  // namespace
}  // namespace vosk::police
