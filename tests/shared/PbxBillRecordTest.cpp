#include "PbxBillRecord.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "PbxBillWriter.h"

using namespace vosk;
using testing_support::PbxBillFields;

namespace {

PbxBillRecord Parse(const PbxBillFields& fields) {
  const auto bytes = testing_support::EncodePbxBillRecord(fields);
  return ParsePbxBillRecord(bytes);
}

std::string Path(const QTemporaryDir& dir, const char* name) {
  return dir.filePath(QString::fromLatin1(name)).toStdString();
}

void WriteBytes(const std::string& path, std::size_t size, unsigned char value = 0) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << std::string(size, char(value));
}

TEST(DecodeBcdNumber, Cases) {
  struct Case {
    const char* what;
    std::vector<unsigned char> field;
    int byteCount;
    const char* expected;
  };
  const Case cases[] = {
      {"end mark first", {0xF0, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0}, 10, ""},
      {"end mark in the second nibble", {0x0F, 0x12, 0, 0, 0, 0, 0, 0, 0, 0}, 10, "0"},
      {"00852 loses its leading zeros, zeros further on stay",
       {0x00, 0x85, 0x20, 0x01, 0x23, 0x4F, 0xFF, 0xFF, 0xFF, 0xFF},
       10,
       "852001234"},
      {"zero byte inside an extension", {0x80, 0x01, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}, 10, "8001"},
      {"twenty zero nibbles, no end mark", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, "0"},
      {"twenty digits, no end mark",
       {0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34, 0x56, 0x78, 0x90},
       10,
       "12345678901234567890"},
      {"nibble A shows as a colon", {0x8A, 0x1F, 0, 0, 0, 0, 0, 0, 0, 0}, 10, "8:1"},
      {"nibbles A to E", {0xAB, 0xCD, 0xEF, 0x12, 0, 0, 0, 0, 0, 0}, 10, ":;<=>"},
      {"bytes after the end mark are ignored",
       {0x12, 0x3F, 0x45, 0x67, 0, 0, 0, 0, 0, 0},
       10,
       "123"},
      {"only byteCount bytes are read", {0x12, 0x34, 0x56}, 2, "1234"},
      {"no bytes", {0x12}, 0, ""},
      {"negative byte count", {0x12}, -3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeBcdNumber(c.field.data(), c.byteCount).toStdString(), c.expected);
  }
  EXPECT_EQ(DecodeBcdNumber(nullptr, 10), QString());
}

TEST(DecodeBcdNumber, WriterRoundTrip) {
  for (const char* number : {"8001", "852", "13800138000", "12345678901234567890", "8:1;"}) {
    const auto field = testing_support::EncodeBcdDigits(number);
    EXPECT_EQ(DecodeBcdNumber(field.data(), int(field.size())).toStdString(), number);
  }
}

TEST(PbxBillRecord, ReadsEveryField) {
  PbxBillFields fields;
  fields.answerTime = {24, 2, 29, 23, 59, 58};
  fields.endTime = {24, 3, 1, 0, 0, 3};
  fields.callSeconds = 5;
  fields.callingNumber = "8001";
  fields.calledNumber = "00852123";
  fields.classByte = 225;
  fields.callType = 3;
  fields.unusedByte = 0xFF;  // the skipped bytes must not leak into any field
  const PbxBillRecord record = Parse(fields);
  ASSERT_TRUE(record.HasValidTimes());
  EXPECT_EQ(*record.AnswerTime.dateTime, platform::DateTime(2024, 2, 29, 23, 59, 58));
  EXPECT_EQ(*record.EndTime.dateTime, platform::DateTime(2024, 3, 1, 0, 0, 3));
  EXPECT_EQ(record.CallSeconds, 5);
  EXPECT_EQ(record.CallingNumber, QStringLiteral("8001"));
  EXPECT_EQ(record.CalledNumber, QStringLiteral("852123"));
  EXPECT_EQ(record.ClassByte, 225);
  EXPECT_EQ(record.CallType, 3);

  for (std::int32_t seconds : {-1, -86400, 0x7FFFFFFF, int(0x80000000), 0x01020304}) {
    fields.callSeconds = seconds;
    EXPECT_EQ(Parse(fields).CallSeconds, seconds);
  }
}

TEST(PbxBillRecord, TimeStampValidity) {
  struct Case {
    std::array<unsigned char, 6> raw;
    bool valid;
  };
  const Case cases[] = {
      {{24, 5, 1, 12, 0, 7}, true},      {{0, 1, 1, 0, 0, 0}, true},
      {{255, 12, 31, 23, 59, 59}, true}, {{24, 2, 29, 0, 0, 0}, true},
      {{23, 2, 29, 0, 0, 0}, false},     {{24, 4, 31, 0, 0, 0}, false},
      {{24, 13, 1, 0, 0, 0}, false},     {{24, 0, 1, 0, 0, 0}, false},
      {{24, 1, 0, 0, 0, 0}, false},      {{24, 1, 32, 0, 0, 0}, false},
      {{24, 1, 1, 24, 0, 0}, false},     {{24, 1, 1, 0, 60, 0}, false},
      {{24, 1, 1, 0, 0, 60}, false},     {{255, 255, 255, 255, 255, 255}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.raw.begin(), c.raw.end())));
    PbxBillFields fields;
    fields.endTime = c.raw;
    const PbxBillRecord record = Parse(fields);
    EXPECT_TRUE(record.AnswerTime.dateTime.has_value());
    EXPECT_EQ(record.EndTime.dateTime.has_value(), c.valid);
    EXPECT_EQ(record.HasValidTimes(), c.valid);
    // The raw parts stay readable either way.
    EXPECT_EQ(record.EndTime.year, 2000 + c.raw[0]);
    EXPECT_EQ(record.EndTime.month, c.raw[1]);
    EXPECT_EQ(record.EndTime.day, c.raw[2]);
    EXPECT_EQ(record.EndTime.hour, c.raw[3]);
    EXPECT_EQ(record.EndTime.minute, c.raw[4]);
    EXPECT_EQ(record.EndTime.second, c.raw[5]);
    if (c.valid) {
      EXPECT_EQ(*record.EndTime.dateTime, platform::DateTime(2000 + c.raw[0], c.raw[1], c.raw[2],
                                                             c.raw[3], c.raw[4], c.raw[5]));
    }
  }
}

TEST(ReadPbxBillFile, FileRules) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string bill = Path(dir, "0501.BIL");

  WriteBytes(bill, 237);  // two records and a byte
  PbxBillFile file = ReadPbxBillFile(QString::fromStdString(bill));
  EXPECT_EQ(file.status, PbxFileStatus::NotMultiple);
  EXPECT_EQ(file.fileSize, 237);
  EXPECT_EQ(file.totalRecords, 0);
  EXPECT_TRUE(file.records.empty());
  EXPECT_FALSE(file.error.isEmpty());
  // The rule holds for a reader that only wants what was appended.
  EXPECT_EQ(ReadPbxBillFile(QString::fromStdString(bill), 2).status, PbxFileStatus::NotMultiple);

  WriteBytes(bill, 0);
  file = ReadPbxBillFile(QString::fromStdString(bill));
  EXPECT_EQ(file.status, PbxFileStatus::Ok);
  EXPECT_EQ(file.totalRecords, 0);
  EXPECT_TRUE(file.records.empty());

  file = ReadPbxBillFile(QString::fromStdString(Path(dir, "missing.BIL")));
  EXPECT_EQ(file.status, PbxFileStatus::OpenFailed);
  EXPECT_FALSE(file.error.isEmpty());
  EXPECT_TRUE(file.records.empty());

  file = ReadPbxBillFile(dir.path());  // a folder is no bill file
  EXPECT_NE(file.status, PbxFileStatus::Ok);
  EXPECT_TRUE(file.records.empty());
}

TEST(ReadPbxBillFile, ReadsFromARecordIndexOn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString bill = QString::fromStdString(Path(dir, "0501.BIL"));
  std::vector<PbxBillFields> calls(3);
  for (int i = 0; i < 3; ++i) calls[i].callSeconds = 10 + i;
  testing_support::WritePbxBillFile(bill.toStdString(), calls);

  PbxBillFile file = ReadPbxBillFile(bill);
  ASSERT_EQ(file.status, PbxFileStatus::Ok);
  EXPECT_EQ(file.fileSize, 354);
  EXPECT_EQ(file.totalRecords, 3);
  EXPECT_EQ(file.firstRecord, 0);
  ASSERT_EQ(file.records.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file.records[i].CallSeconds, 10 + i);

  // What a pass sees after the exchange appended two calls to a file it had read.
  PbxBillFields late;
  late.callSeconds = 99;
  testing_support::AppendPbxBillFile(bill.toStdString(), {late, late});
  file = ReadPbxBillFile(bill, 3);
  ASSERT_EQ(file.status, PbxFileStatus::Ok);
  EXPECT_EQ(file.totalRecords, 5);
  EXPECT_EQ(file.firstRecord, 3);
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0].CallSeconds, 99);

  struct Case {
    std::int64_t start;
    std::int64_t first;
    std::size_t count;
  };
  for (const Case c : {Case{-4, 0, 5}, Case{4, 4, 1}, Case{5, 5, 0}, Case{9, 5, 0}}) {
    file = ReadPbxBillFile(bill, c.start);
    EXPECT_EQ(file.status, PbxFileStatus::Ok) << c.start;
    EXPECT_EQ(file.firstRecord, c.first) << c.start;
    EXPECT_EQ(file.records.size(), c.count) << c.start;
  }
}

// Random records and fields: nothing crashes, the numbers hold only what BCD can give, and the
// stamps are valid exactly when their text parses as a real date and time.
TEST(PbxBillRecord, Fuzz) {
  std::mt19937 random(20240501);
  auto byte = [&] { return static_cast<unsigned char>(random() & 0xFF); };
  auto checkNumber = [](const QString& number, int maxLength) {
    EXPECT_LE(number.size(), maxLength);
    for (QChar c : number) EXPECT_TRUE(c >= u'0' && c <= u'>') << number.toStdString();
    if (number.size() > 1) {
      EXPECT_NE(number[0], u'0') << number.toStdString();
    }
  };
  auto checkStamp = [](const PbxTimeStamp& stamp) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", stamp.year, stamp.month,
                  stamp.day, stamp.hour, stamp.minute, stamp.second);
    const auto parsed = platform::DateTime::Parse(text);
    EXPECT_EQ(stamp.dateTime.has_value(), parsed.has_value()) << text;
    if (parsed && stamp.dateTime) {
      EXPECT_EQ(*stamp.dateTime, *parsed) << text;
    }
  };

  int valid = 0;
  for (int i = 0; i < 5000; ++i) {
    testing_support::PbxRecordBytes bytes;
    for (auto& b : bytes) b = byte();
    // Keep half the stamps near real dates so that both outcomes are exercised.
    if (i % 2 == 0) {
      const unsigned char plausible[6] = {24, 12, 31, 23, 59, 59};
      for (int k = 0; k < 6; ++k) {
        bytes[8 + k] = static_cast<unsigned char>(random() % (plausible[k] + 2));
        bytes[14 + k] = static_cast<unsigned char>(random() % (plausible[k] + 2));
      }
    }
    const PbxBillRecord record = ParsePbxBillRecord(bytes);
    checkNumber(record.CallingNumber, 20);
    checkNumber(record.CalledNumber, 20);
    checkStamp(record.AnswerTime);
    checkStamp(record.EndTime);
    valid += record.HasValidTimes();

    std::vector<unsigned char> field(random() % 14);
    for (auto& b : field) b = (random() % 4 == 0) ? 0 : byte();
    checkNumber(DecodeBcdNumber(field.data(), int(field.size())), int(2 * field.size()));
  }
  EXPECT_GT(valid, 100);
}

TEST(ReadPbxBillFile, FuzzSizesAndBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::mt19937 random(118);
  for (int i = 0; i < 300; ++i) {
    // A new file each time: truncating one makes ext4 flush it to disk.
    const std::string bill = Path(dir, ("fuzz" + std::to_string(i) + ".BIL").c_str());
    const std::size_t size = (i % 3 == 0) ? 118 * (random() % 6) : random() % 700;
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    std::ofstream(bill, std::ios::binary) << bytes;
    const PbxBillFile file = ReadPbxBillFile(QString::fromStdString(bill), random() % 4);
    if (size % 118 == 0) {
      ASSERT_EQ(file.status, PbxFileStatus::Ok) << size;
      EXPECT_EQ(file.totalRecords, std::int64_t(size / 118));
      EXPECT_EQ(std::int64_t(file.records.size()), file.totalRecords - file.firstRecord);
    } else {
      ASSERT_EQ(file.status, PbxFileStatus::NotMultiple) << size;
      EXPECT_TRUE(file.records.empty());
    }
  }
}

}  // namespace
