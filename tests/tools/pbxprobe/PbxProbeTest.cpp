#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "FromProgramFolder.h"
#include "PbxBillWriter.h"

using testing_support::PbxBillFields;

namespace {

const std::string kRule77(77, '-');
const std::string kRule78(78, '=');
const std::string kHeading =
    "PbxProbe: the calls of test.bil\n" + kRule77 + "\n" +
    "应答时间           话终时间             时长  主叫号     被叫号码     话费类型\n" + kRule78 +
    "\n";
const std::string kPrompt = "Press \"Enter\" key to exit.\n";

struct ProbeRun {
  bool finished = false;
  int exitCode = -1;
  std::string out;
};

class PbxProbeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString File(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

  std::string ReadFile(const char* name) const {
    QFile file(File(name));
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
  }

  void WriteFile(const char* name, const std::string& bytes) const {
    QFile file(File(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
  }

  void Start(QProcess& probe) const {
    probe.setWorkingDirectory(dir_.path());
    probe.start(QString::fromUtf8(PBXPROBE_PATH), {});
    ASSERT_TRUE(probe.waitForStarted(10000));
  }

  // Runs the lister in the test's folder; pressEnter feeds the Enter it waits for at the end.
  ProbeRun RunProbe(bool pressEnter = true) const {
    QProcess probe;
    Start(probe);
    if (pressEnter) {
      probe.write("\n");
      probe.closeWriteChannel();
    }
    ProbeRun run;
    run.finished = probe.waitForFinished(10000);
    if (!run.finished) {
      probe.kill();
      probe.waitForFinished();
    }
    run.exitCode = probe.exitCode();
    run.out = probe.readAllStandardOutput().toStdString();
    return run;
  }

  QTemporaryDir dir_;
};

// "test.txt" is GBK: the one Chinese character of a record line is 秒, C3 EB.
std::string Gbk(std::string utf8) {
  for (std::size_t at; (at = utf8.find("秒")) != std::string::npos;)
    utf8.replace(at, std::string("秒").size(), "\xC3\xEB");
  return utf8;
}

TEST_F(PbxProbeTest, ListsEveryRecordAsTheTableSays) {
  std::vector<PbxBillFields> calls(4);
  // A local call, every field plain.
  calls[0].answerTime = {24, 5, 1, 12, 0, 7};
  calls[0].endTime = {24, 5, 1, 12, 1, 7};
  calls[0].callSeconds = 60;
  calls[0].callingNumber = "8001";
  calls[0].calledNumber = "13800138000";
  // International: the leading zeros of 00852 are not shown; five-digit seconds take more
  // than their four places; an extension that ends early.
  calls[1].answerTime = {24, 12, 31, 23, 59, 58};
  calls[1].endTime = {25, 1, 1, 0, 3, 23};
  calls[1].callSeconds = 12345;
  calls[1].callingNumber = "801";
  calls[1].calledNumber = "00852123456";
  calls[1].callType = 3;
  calls[1].classByte = 225;
  // No called number at all, negative seconds, an extension of zeros.
  calls[2].answerTime = {0, 1, 1, 0, 0, 0};
  calls[2].endTime = {0, 1, 1, 0, 0, 0};
  calls[2].callSeconds = -5;
  calls[2].callingNumber = "0000";
  calls[2].calledNumber = "";
  calls[2].callType = 2;
  calls[2].classByte = 1;
  // Twenty digits (wider than the column), the nibble A, and stamps that are no real time.
  calls[3].answerTime = {24, 13, 1, 24, 0, 0};
  calls[3].endTime = {99, 0, 0, 0, 60, 0};
  calls[3].callSeconds = 0;
  calls[3].callingNumber = "8:1";
  calls[3].calledNumber = "12345678901234567890";
  calls[3].callType = 255;
  calls[3].classByte = 255;
  calls[3].unusedByte = 0xFF;
  testing_support::WritePbxBillFile(File("test.bil").toStdString(), calls);

  const std::string lines[] = {
      "24-05-01 12:00:07 2024-05-01 12:01:07   60秒 8001     13800138000    0    0",
      "24-12-31 23:59:58 2025-01-01 00:03:23 12345秒 801       852123456    3  225",
      "00-01-01 00:00:00 2000-01-01 00:00:00   -5秒 0 " + std::string(15, ' ') + "    2    1",
      "24-13-01 24:00:00 2099-00-00 00:60:00    0秒 8:1 12345678901234567890  255  255",
  };
  const ProbeRun run = RunProbe();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0);
  std::string screen = kHeading;
  std::string saved;
  for (const std::string& line : lines) {
    screen += line + "\n";
    saved += Gbk(line) + "\r\n";
  }
  EXPECT_EQ(run.out, screen + kPrompt);
  EXPECT_EQ(ReadFile("test.txt"), saved);
}

TEST_F(PbxProbeTest, EmptyFileListsTheHeadingOnly) {
  WriteFile("test.bil", "");
  WriteFile("test.txt", "an older listing\r\n");
  const ProbeRun run = RunProbe();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.out, kHeading + kPrompt);
  EXPECT_EQ(ReadFile("test.txt"), "");
}

TEST_F(PbxProbeTest, SizeNotAMultipleOf118IsAFormatError) {
  testing_support::WritePbxBillFile(File("test.bil").toStdString(), {PbxBillFields{}, {}});
  QFile bil(File("test.bil"));
  ASSERT_TRUE(bil.open(QIODevice::Append));
  ASSERT_EQ(bil.write("x", 1), 1);  // 237 bytes
  bil.close();
  WriteFile("test.txt", "an older listing\r\n");
  const ProbeRun run = RunProbe();
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.out, "Format error!\n" + kPrompt);
  EXPECT_EQ(ReadFile("test.txt"), "");
}

TEST_F(PbxProbeTest, MissingFileEndsAtOnceWithoutWaiting) {
  WriteFile("test.txt", "an older listing\r\n");
  const ProbeRun run = RunProbe(/*pressEnter=*/false);
  ASSERT_TRUE(run.finished) << "waited for Enter";
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile("test.txt"), "an older listing\r\n");
}

TEST_F(PbxProbeTest, WaitsForEnterAfterThePrompt) {
  testing_support::WritePbxBillFile(File("test.bil").toStdString(), {PbxBillFields{}});
  QProcess probe;
  Start(probe);
  std::string out;
  while (out.find(kPrompt) == std::string::npos && probe.waitForReadyRead(10000))
    out += probe.readAllStandardOutput().toStdString();
  ASSERT_NE(out.find(kPrompt), std::string::npos) << out;
  EXPECT_FALSE(probe.waitForFinished(200)) << "ended without Enter";
  probe.write("\n");
  ASSERT_TRUE(probe.waitForFinished(10000));
  EXPECT_EQ(probe.exitCode(), 0);
  EXPECT_NE(ReadFile("test.txt"), "<missing>");
}

}  // namespace
