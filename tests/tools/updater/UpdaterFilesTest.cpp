/*
 * Tests three updater helpers. WholeNumber parses an optionally signed 64-bit number from a
 * string. FileInFolder joins a folder and a file name with exactly one slash. UpdateIni reads its
 * defaults when Update.ini is absent, and on writing creates or appends the [login] section while
 * keeping the file's line endings.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BridgeFrame.h"
#include "UpdateIni.h"
#include "UpdatePackage.h"

using namespace vosk;

namespace {

// A missing file reads as "<missing>", so a comparison shows its absence instead of an empty file.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Leading zeros and a plus sign are accepted. The largest 64-bit value is accepted and one more is
// rejected. Any space, dot, inner letter or full-width digit makes the whole text invalid.
TEST(UpdaterFiles, AWholeNumberIsDigitsAfterAnOptionalSign) {
  const struct {
    const char* text;
    std::optional<qint64> number;
  } cases[] = {
      {"20050921", 20050921},
      {"020240101", 20240101},
      {"+7", 7},
      {"-3", -3},
      {"9223372036854775807", 9223372036854775807LL},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"setup", std::nullopt},
      {"2024-01-01", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"1.5", std::nullopt},
      {"9223372036854775808", std::nullopt},
      {"１２", std::nullopt},  // full-width digits
  };
  for (const auto& c : cases) EXPECT_EQ(WholeNumber(QString::fromUtf8(c.text)), c.number) << c.text;
}

TEST(UpdaterFiles, TheSharePathIsAFolderJoinedWithExactlyOneSlash) {
  const struct {
    const char* folder;
    const char* path;
  } cases[] = {
      {"/mnt/share/", "/mnt/share/20240101.exe"},
      {"/mnt/share", "/mnt/share/20240101.exe"},
      {"/mnt/share//", "/mnt/share/20240101.exe"},
      {"/", "/20240101.exe"},
      {"share", "share/20240101.exe"},
      {"", "20240101.exe"},
  };
  // An empty folder gives the bare file name, and a relative folder stays relative.
  for (const auto& c : cases)
    EXPECT_EQ(FileInFolder(QString::fromUtf8(c.folder), QStringLiteral("20240101.exe")),
              QString::fromUtf8(c.path))
        << c.folder;
}

TEST(UpdaterFiles, AMissingIniGivesTheDefaultsAndWritingCreatesItsSection) {
  QTemporaryDir dir;
  UpdateIni ini(dir.path());
  EXPECT_EQ(ini.Path(), dir.filePath("Update.ini"));
  EXPECT_EQ(ini.UpdatePath(), "/mnt/vosk-update/");
  EXPECT_EQ(ini.LastUpdate(), "20050921");
  EXPECT_FALSE(QFile::exists(ini.Path()));  // reading creates nothing

  // Writing to a missing file creates it with LF line endings.
  ASSERT_TRUE(ini.SetLastUpdate("20240101"));
  EXPECT_EQ(FileBytes(ini.Path()), "[login]\nlastupdate=20240101\n");

  // A file without the section gets it; a Windows share path is read as it stands.
  QTemporaryDir other;
  QFile file(other.filePath("Update.ini"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[client]\r\nupdatepath=\\\\127.0.0.1\\\r\n");
  file.close();
  UpdateIni existing(other.path());
  // updatepath is set only under [client], not under [login], so the default path still applies.
  EXPECT_EQ(existing.UpdatePath(), "/mnt/vosk-update/");  // another section's key
  ASSERT_TRUE(existing.SetLastUpdate("7"));
  // The [login] section is appended after a blank line, using the CRLF endings the file already
  // has.
  EXPECT_EQ(FileBytes(existing.Path()),
            "[client]\r\nupdatepath=\\\\127.0.0.1\\\r\n\r\n[login]\r\nlastupdate=7\r\n");
  // Read through ReadIniValue, the value keeps its backslashes exactly as written.
  EXPECT_EQ(ReadIniValue(existing.Path(), "client", "updatepath", ""), "\\\\127.0.0.1\\");
}
