/*
 * Tests frf reading and writing against bytes that testing_support::FrfBytes builds from specs,
 * across each text layout a bill file may use. The central rule is that Read followed by Write
 * gives back the input bytes unchanged, including odd raw values, cut files and single damaged
 * bytes. Edits must change only the bytes they must, and a longer memo must shift the end offsets
 * stored after it. Other tests check the values read, the Chinese error text for each refused
 * file, saving with a .bak backup, and the refusal of content a layout cannot hold.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "FrfTemplate.h"
#include "FrfWriter.h"

namespace {

using namespace testing_support;

// Pairs a layout the fixture writes with the TextLayout the reader must detect in it.
struct LayoutCase {
  const char* name;
  FrfLayout fixture;
  frf::TextLayout read;
};

const LayoutCase kLayouts[] = {
    {"no version byte", FrfLayout::NoVersionByte, frf::TextLayout::Terminated},
    {"21", FrfLayout::V21, frf::TextLayout::Terminated},
    {"22", FrfLayout::V22, frf::TextLayout::Terminated},
    {"23", FrfLayout::V23, frf::TextLayout::Counted16},
    {"2.21 build", FrfLayout::V23Counted32, frf::TextLayout::Counted32NoZero},
};

const QString kRoomTotal = QStringLiteral("房费合计");
// The GBK form of kRoomTotal, as GbkTextsConvertBothWays checks.
const QByteArray kRoomTotalGbk = QByteArray::fromHex("b7bfb7d1bacfbcc6");
const QByteArray kImage = QByteArray::fromHex("424d0000ff00010d0a1a00");
// An RTF body with the GBK bytes embedded, used as the rich text payload.
const QByteArray kRtf = QByteArray("{\\rtf1\\ansi\\ansicpg936 ") + kRoomTotalGbk + "\\par }";

// Every object kind the reader knows, each with texts where its kind stores them.
std::vector<std::pair<const char*, FrfObjectSpec>> EveryKind() {
  // A three-line memo with an empty middle line, plus a script and a format string, so every text
  // field is filled.
  FrfObjectSpec text = FrfTextObject(12, 34, {kRoomTotal, QString(), QStringLiteral("第三行")});
  text.name = QStringLiteral("Memo1");
  text.script = {QStringLiteral("if [金额] > 0 then"), QStringLiteral("  Visible := True")};
  text.formatString = QStringLiteral("#,##0.00");
  // A shape whose class name is all capitals must still be read and written back as it stands.
  FrfObjectSpec upperCase = FrfShape();
  upperCase.className = "TFRSHAPEVIEW";
  return {{"text", text},
          {"picture", FrfPicture(1, kImage)},
          {"empty picture", FrfPicture(0, {})},
          {"band", FrfBand(5, 40)},
          {"sub-report", FrfSubReport(1)},
          {"line", FrfLine(0, 60, 500)},
          {"shape", FrfShape()},
          {"shape, class name in capitals", upperCase},
          {"barcode", FrfBarCode()},
          {"check box", FrfCheckBox()},
          {"round rectangle", FrfRoundRect()},
          {"rich text", FrfRichText("TfrRichView", kRtf)},
          {"rich text (rx)", FrfRichText("TfrRxRichView", kRtf)},
          {"chart", FrfChart()},
          {"framed memo", FrfFramedMemo()}};
}

// Places the given records between two default pages; the vector is taken by value and its records
// are moved out.
FrfFileSpec TwoPages(FrfLayout layout, std::vector<FrfRecordSpec> between) {
  FrfFileSpec file;
  file.layout = layout;
  file.printerName = QStringLiteral("EPSON LQ-1600K");
  file.records.emplace_back(FrfPageSpec{});
  for (FrfRecordSpec& record : between) file.records.push_back(std::move(record));
  file.records.emplace_back(FrfPageSpec{});
  return file;
}

// Every kind of record, with the raw values a careless writer would normalise.
FrfFileSpec Full(FrfLayout layout) {
  FrfFileSpec file;
  file.layout = layout;
  // Without the version byte the first byte is this field's low byte, which must stay below 21.
  file.printToDefault = layout == FrfLayout::NoVersionByte ? 1 : 0xFFFF;
  file.doublePass = 0xFFFF;
  // A custom paper with a negative margin, reserved bytes and 0xFFFF flags, each of which must
  // come back exactly as written.
  FrfPageSpec custom;
  custom.paperSize = 256;
  custom.width = 2410;
  custom.height = 1397;
  custom.margins[0] = 50;
  custom.margins[3] = -7;
  custom.orientation = 1;
  custom.reserved = QByteArray::fromHex("010203040506");
  custom.useMargins = 0xFFFF;
  custom.columns = 2;
  custom.columnGap = 30;
  file.records.emplace_back(custom);
  for (auto& [name, object] : EveryKind()) {
    // These go into every object, and a round trip must write them back untouched.
    object.flags = 0x800F;
    object.visible = 0xFFFF;
    if (object.text) object.text->charset = 0;
    file.records.emplace_back(object);
  }
  file.records.emplace_back(FrfPageSpec{});
  FrfVariablesSpec variables;
  // The last entry is empty apart from a format of -1.
  variables.entries = {
      {1, 0x22C, QStringLiteral("帐单"), QStringLiteral("房号"), QStringLiteral("房号")},
      {2, 0, {}, QStringLiteral("[金额]*2"), QStringLiteral("双倍")},
      {0, -1, {}, {}, {}}};
  variables.list = {QStringLiteral("帐单"), QStringLiteral(" 房号"), QStringLiteral(" 双倍")};
  file.records.emplace_back(variables);
  file.records.emplace_back(FrfDataManagerSpec{QByteArray::fromHex("00ff0d0a00fefd01")});
  return file;
}

// A failed read records the failure and returns an empty Template so the test keeps running.
frf::Template MustRead(const QByteArray& bytes) {
  frf::LoadResult result = frf::Read(bytes);
  EXPECT_TRUE(result.report.has_value()) << result.error.toStdString();
  EXPECT_TRUE(result.error.isEmpty());
  return result.report.value_or(frf::Template{});
}

// The pointers point into report.records and are valid only while that vector is not resized.
std::vector<frf::ReportObject*> Objects(frf::Template& report) {
  std::vector<frf::ReportObject*> objects;
  for (frf::Record& record : report.records)
    if (auto* o = std::get_if<frf::ReportObject>(&record)) objects.push_back(o);
  return objects;
}

TEST(FrfTemplate, UnchangedLoadAndSaveGivesTheSameBytes) {
  // For each layout and each object kind alone between two pages, then for the full file: the
  // detected layout must match the table and Write must give the same bytes.
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    for (const auto& [kind, object] : EveryKind()) {
      SCOPED_TRACE(kind);
      const QByteArray bytes = FrfBytes(TwoPages(layout.fixture, {object}));
      const frf::Template report = MustRead(bytes);
      EXPECT_EQ(report.layout, layout.read);
      EXPECT_EQ(report.records.size(), 3u);
      EXPECT_EQ(frf::Write(report), bytes);
    }
    const QByteArray full = FrfBytes(Full(layout.fixture));
    const frf::Template report = MustRead(full);
    EXPECT_EQ(report.layout, layout.read);
    EXPECT_EQ(frf::Write(report), full);
  }
}

TEST(FrfTemplate, TheVariantOfOneBuildIsKnownAlsoWithAnEmptyPrinterName) {
  // The empty name's i32 count starts like a u16 count with its 0 byte.
  for (const QString& printer : {QString(), QStringLiteral("P")}) {
    FrfFileSpec file = TwoPages(FrfLayout::V23Counted32, {FrfTextObject(1, 2, {kRoomTotal})});
    file.printerName = printer;
    const QByteArray bytes = FrfBytes(file);
    frf::Template report = MustRead(bytes);
    // Both printer names must be read as the Counted32NoZero layout.
    EXPECT_EQ(report.layout, frf::TextLayout::Counted32NoZero) << printer.toStdString();
    ASSERT_EQ(Objects(report).size(), 1u);
    EXPECT_EQ(Objects(report).at(0)->common.memo, frf::Lines{kRoomTotalGbk});
    EXPECT_EQ(frf::Write(report), bytes);
  }
}

TEST(FrfTemplate, ReadsTheValuesWritten) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    FrfObjectSpec text = FrfTextObject(-12, 345, {kRoomTotal, QString(), QStringLiteral("x")});
    text.name = QStringLiteral("Memo1");
    text.dx = 230;
    text.dy = 19;
    text.flags = 2 | 8;
    text.frameType = frf::kFrameLeft | frf::kFrameTop;
    text.frameWidth = 2;
    text.frameColor = 0xFF;
    text.frameStyle = 3;
    text.fillColor = 0xFFFFFF;
    text.format = 0x22C;
    text.text->fontName = QStringLiteral("黑体");
    text.text->size = 14;
    text.text->style = 2 | 4;
    text.text->color = 0x123456;
    text.text->alignment = 2 | 8;
    text.text->highlightCondition = QStringLiteral("[金额] < 0");
    FrfObjectSpec band = FrfBand(16, 120);
    band.formatString = QStringLiteral("[帐单.\"房号\"]");
    band.flags = 0x40;
    FrfObjectSpec picture = FrfPicture(4, kImage);
    picture.page = 1;
    FrfVariablesSpec variables;
    variables.entries = {
        {3, 7, QStringLiteral("帐单"), QStringLiteral("金额"), QStringLiteral("合计")}};
    variables.list = {QStringLiteral("帐单"), QStringLiteral(" 合计")};
    FrfFileSpec file = TwoPages(
        layout.fixture, {band, text, picture, FrfSubReport(1), FrfRichText("TfrRxRichView", kRtf)});
    file.records.emplace_back(variables);
    file.records.emplace_back(FrfDataManagerSpec{"opaque"});

    // Records: 0 page, 1 band, 2 text, 3 picture, 4 sub-report, 5 rich text, 6 page, 7 variables,
    // 8 data manager's data.
    frf::Template report = MustRead(FrfBytes(file));
    // Without a version byte the reader reports 21, the same as V21; V23 and V23Counted32 both
    // report 23.
    EXPECT_EQ(report.header.hasVersionByte, layout.fixture != FrfLayout::NoVersionByte);
    EXPECT_EQ(report.header.version, layout.fixture == FrfLayout::V22             ? 22
                                     : layout.fixture == FrfLayout::V21           ? 21
                                     : layout.fixture == FrfLayout::NoVersionByte ? 21
                                                                                  : 23);
    EXPECT_EQ(frf::DecodeText(report.header.printerName), QStringLiteral("EPSON LQ-1600K"));
    EXPECT_EQ(report.PageCount(), 2);
    ASSERT_NE(report.PageAt(1), nullptr);
    // A default page spec has width 2100, and PageAt gives null outside 0 to PageCount() - 1.
    EXPECT_EQ(report.PageAt(1)->width, 2100);
    EXPECT_EQ(report.PageAt(2), nullptr);
    EXPECT_EQ(report.PageAt(-1), nullptr);

    const std::vector<frf::ReportObject*> objects = Objects(report);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(objects[0]->type, frf::ObjectType::Band);
    EXPECT_EQ(objects[0]->common.frameType, 16);  // group header
    EXPECT_EQ(objects[0]->common.y, 120);
    EXPECT_EQ(objects[0]->common.flags, 0x40);
    EXPECT_EQ(frf::DecodeText(objects[0]->common.formatString), QStringLiteral("[帐单.\"房号\"]"));

    const frf::ReportObject& t = *objects[1];
    EXPECT_EQ(t.type, frf::ObjectType::Text);
    // Only the V23 layout keeps object names; the others read an empty name.
    EXPECT_EQ(frf::DecodeText(t.common.name),
              layout.fixture == FrfLayout::V23 ? QStringLiteral("Memo1") : QString());
    EXPECT_EQ(t.common.x, -12);
    EXPECT_EQ(t.common.y, 345);
    EXPECT_EQ(t.common.dx, 230);
    EXPECT_EQ(t.common.dy, 19);
    // Combined bits read back as their sum: flags 2 | 8 as 10, style 2 | 4 as 6 and alignment 2 |
    // 8 as 10.
    EXPECT_EQ(t.common.flags, 10);
    EXPECT_EQ(t.common.frameType, frf::kFrameLeft | frf::kFrameTop);
    EXPECT_EQ(t.common.frameWidth, 2);
    EXPECT_EQ(t.common.frameColor, 0xFF);
    EXPECT_EQ(t.common.frameStyle, 3);
    EXPECT_EQ(t.common.fillColor, 0xFFFFFF);
    EXPECT_EQ(t.common.format, 0x22C);
    ASSERT_EQ(t.common.memo.size(), 3);
    EXPECT_EQ(t.common.memo[0], kRoomTotalGbk);
    EXPECT_EQ(frf::DecodeText(t.common.memo[0]), kRoomTotal);
    EXPECT_EQ(t.common.memo[1], QByteArray());
    EXPECT_EQ(t.common.memo[2], "x");
    ASSERT_TRUE(t.text.has_value());
    EXPECT_EQ(frf::DecodeText(t.text->fontName), QStringLiteral("黑体"));
    EXPECT_EQ(t.text->fontSize, 14);
    EXPECT_EQ(t.text->fontStyle, 6);
    EXPECT_EQ(t.text->fontColor, 0x123456);
    EXPECT_EQ(t.text->alignment, 10);
    // The charset reads as 134 though this test does not set it.
    EXPECT_EQ(t.text->charset, 134);
    EXPECT_EQ(frf::DecodeText(t.text->highlightCondition), QStringLiteral("[金额] < 0"));

    EXPECT_EQ(objects[2]->page, 1);
    EXPECT_EQ(objects[2]->pictureKind, 4);
    EXPECT_EQ(objects[2]->pictureData, kImage);
    EXPECT_EQ(objects[3]->subReportPage, 1);
    EXPECT_EQ(objects[4]->addIn, frf::AddInKind::RichText);
    EXPECT_EQ(objects[4]->className, "TfrRxRichView");
    EXPECT_EQ(objects[4]->richData, kRtf);

    const auto& vars = std::get<frf::Variables>(report.records[7]);
    ASSERT_EQ(vars.entries.size(), 1u);
    EXPECT_EQ(vars.entries[0].kind, 3);
    EXPECT_EQ(vars.entries[0].format, 7);
    EXPECT_EQ(frf::DecodeText(vars.entries[0].name), QStringLiteral("合计"));
    EXPECT_EQ(vars.list, (frf::Lines{frf::EncodeText(QStringLiteral("帐单")),
                                     frf::EncodeText(QStringLiteral(" 合计"))}));
    EXPECT_EQ(std::get<frf::DataManagerTail>(report.records[8]).bytes, "opaque");
  }
}

TEST(FrfTemplate, GbkTextsConvertBothWays) {
  EXPECT_EQ(frf::EncodeText(kRoomTotal), kRoomTotalGbk);
  EXPECT_EQ(frf::DecodeText(kRoomTotalGbk), kRoomTotal);
}

TEST(FrfTemplate, MovingATextObjectChangesOnlyItsPosition) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    FrfFileSpec file = Full(layout.fixture);
    // Inserted after the custom page and the first EveryKind object, so Objects(report).at(1) is
    // this text object.
    file.records.insert(file.records.begin() + 2, FrfTextObject(10, 20, {kRoomTotal}));
    const QByteArray before = FrfBytes(file);
    frf::Template report = MustRead(before);
    frf::ReportObject& moved = *Objects(report).at(1);
    ASSERT_EQ(moved.common.x, 10);
    moved.common.x = 300;
    moved.common.y = -4;
    // The written bytes must equal a fixture built with the new position, keep the same length and
    // differ only within an 8-byte span.
    const QByteArray after = frf::Write(report);

    auto& spec = std::get<FrfObjectSpec>(file.records[2]);
    spec.x = 300;
    spec.y = -4;
    EXPECT_EQ(after, FrfBytes(file));
    ASSERT_EQ(after.size(), before.size());
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < after.size(); ++i) {
      if (after[i] == before[i]) continue;
      if (first < 0) first = i;
      last = i;
    }
    EXPECT_GE(first, 0);
    EXPECT_LT(last - first, 8);
  }
}

TEST(FrfTemplate, AChangedMemoShiftsTheOffsetsAfterIt) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    FrfFileSpec file =
        TwoPages(layout.fixture, {FrfTextObject(0, 0, {QStringLiteral("a")}), FrfPicture(1, kImage),
                                  FrfRichText("TfrRichView", kRtf)});
    frf::Template report = MustRead(FrfBytes(file));
    // The longer memo grows the text record, so the picture's and rich text's end offsets after it
    // must be rewritten; the reread checks their payloads are still found.
    const frf::Lines longer = {kRoomTotalGbk, "second line"};
    Objects(report).at(0)->common.memo = longer;
    const QByteArray written = frf::Write(report);

    std::get<FrfObjectSpec>(file.records[1]).memo = {kRoomTotal, QStringLiteral("second line")};
    EXPECT_EQ(written, FrfBytes(file));
    frf::Template reread = MustRead(written);
    EXPECT_EQ(Objects(reread).at(0)->common.memo, longer);
    EXPECT_EQ(Objects(reread).at(1)->pictureData, kImage);
    EXPECT_EQ(Objects(reread).at(2)->richData, kRtf);
  }
}

// The file's length after each record (and anything after the data manager's tag), where a cut
// leaves a whole file.
std::vector<qsizetype> RecordEnds(FrfFileSpec file) {
  // ends[0] is the length with no records, and each later entry adds one more record; the spec is
  // taken by value and its record list rebuilt for each count.
  std::vector<qsizetype> ends;
  const std::vector<FrfRecordSpec> records = file.records;
  for (std::size_t count = 0; count <= records.size(); ++count) {
    file.records.assign(records.begin(), records.begin() + count);
    ends.push_back(FrfBytes(file).size());
  }
  return ends;
}

TEST(FrfTemplate, EveryCutIsRefusedUnlessItFallsBetweenRecords) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const FrfFileSpec file = Full(layout.fixture);
    const QByteArray bytes = FrfBytes(file);
    const std::vector<qsizetype> ends = RecordEnds(file);
    const qsizetype tailStarts = ends[ends.size() - 2] + 1;  // the tail runs to the end
    // Between the sub-report and the second page, the sub-report points at a missing page.
    std::size_t subReport = 0;
    // Finds the first object spec with a non-zero subReportPage.
    while (!std::holds_alternative<FrfObjectSpec>(file.records[subReport]) ||
           !std::get<FrfObjectSpec>(file.records[subReport]).subReportPage)
      ++subReport;
    const qsizetype subReportIn = ends[subReport + 1];
    const qsizetype secondPageIn = ends[ends.size() - 3];
    // Every cut length from 0 up to one byte short of the whole file is read. A cut on a record
    // end, or anywhere in the tail, with the pages present must read and write back exactly the
    // cut bytes; every other cut must be refused with the bill-file error prefix.
    for (qsizetype length = 0; length < bytes.size(); ++length) {
      const QByteArray cut = bytes.left(length);
      const frf::LoadResult result = frf::Read(cut);
      const bool whole =
          length >= tailStarts || std::find(ends.begin(), ends.end(), length) != ends.end();
      const bool pagesThere = length < subReportIn || length >= secondPageIn;
      // The 2.21 build's empty printer name, cut after two bytes of its count, leaves a whole
      // version 23 header.
      const bool otherHeader = layout.fixture == FrfLayout::V23Counted32 && length == 1 + 4 + 3;
      if ((whole && pagesThere) || otherHeader) {
        ASSERT_TRUE(result.report) << length << ": " << result.error.toStdString();
        EXPECT_EQ(frf::Write(*result.report), cut) << length;
      } else {
        ASSERT_FALSE(result.report) << length;
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("帐单文件"))) << length;
      }
    }
  }
}

TEST(FrfTemplate, AnyDamagedByteIsRefusedOrWrittenBackAsItWas) {
  for (const LayoutCase& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    const QByteArray bytes = FrfBytes(Full(layout.fixture));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
      // Each byte is set in turn to four values. A damaged file may still read, but then Write
      // must give back exactly the damaged bytes.
      for (const char damage : {'\x00', '\x0d', '\x7f', '\xff'}) {
        QByteArray damaged = bytes;
        damaged[at] = damage;
        const frf::LoadResult result = frf::Read(damaged);
        if (result.report)
          ASSERT_EQ(frf::Write(*result.report), damaged) << at;
        else
          ASSERT_FALSE(result.error.isEmpty()) << at;
      }
    }
  }
}

struct Damage {
  const char* name;
  QByteArray bytes;
  const char* says;
};

// A one-page file in the default layout, with the given records after the page.
FrfFileSpec OnePage(std::vector<FrfRecordSpec> after) {
  FrfFileSpec file;
  file.records.emplace_back(FrfPageSpec{});
  for (FrfRecordSpec& record : after) file.records.push_back(std::move(record));
  return file;
}

FrfObjectSpec WithEndOffset(FrfObjectSpec object, std::int32_t end) {
  object.endOffset = end;
  return object;
}

FrfObjectSpec OnPage(FrfObjectSpec object, std::uint8_t page) {
  object.page = page;
  return object;
}

TEST(FrfTemplate, DamagedAndUnknownFilesAreRefused) {
  // The length of a file holding only the page, so the next record's tag starts at this offset.
  const qsizetype pictureAt = FrfBytes(OnePage({})).size();
  // Where the picture's end offset field starts: after the tag, page, common fields and kind.
  const qsizetype offsetField = FrfBytes(OnePage({FrfPicture(1, {})})).size() - 4;
  FrfFileSpec v24 = OnePage({});
  v24.versionByte = 24;
  FrfFileSpec v255 = OnePage({});
  v255.versionByte = 255;
  FrfVariablesSpec variables;
  variables.entries = {{}};
  // The variables tag sits at pictureAt, so its entry count is the four bytes that follow it.
  QByteArray hugeVariables = FrfBytes(OnePage({variables}));
  QByteArray negativeVariables = hugeVariables;
  hugeVariables.replace(pictureAt + 1, 4, QByteArray::fromHex("ffffff7f"));
  negativeVariables.replace(pictureAt + 1, 4, QByteArray::fromHex("ffffffff"));
  QByteArray manyLines = FrfBytes(OnePage({FrfTextObject(0, 0, {QStringLiteral("a")})}));
  // Finds the single-line memo by its bytes; the next writes change its line count, and memoAt + 5
  // is the byte read as the separator, whose value 120 the message must report.
  const qsizetype memoAt = manyLines.indexOf(QByteArray::fromHex("0100010061"));
  manyLines[memoAt] = char(0x60);
  manyLines[memoAt + 1] = char(0xEA);  // 60000 lines
  QByteArray badSeparator = FrfBytes(OnePage({FrfTextObject(0, 0, {QStringLiteral("a")})}));
  badSeparator[memoAt + 5] = 'x';
  // The Counted32 layout with a non-empty printer name; the memo's four-byte count is overwritten
  // with a large value.
  FrfFileSpec counted32 = OnePage({FrfTextObject(0, 0, {QStringLiteral("a")})});
  counted32.layout = FrfLayout::V23Counted32;
  counted32.printerName = QStringLiteral("P");
  QByteArray hugeString = FrfBytes(counted32);
  hugeString.replace(hugeString.indexOf(QByteArray::fromHex("0100000061")), 4,
                     QByteArray::fromHex("00000010"));

  // Each damaged file must be refused, with an error containing the given fragment of the reader's
  // Chinese message.
  const std::vector<Damage> cases = {
      {"empty file", {}, "帐单文件是空的"},
      {"version 24", FrfBytes(v24), "帐单文件版本不支持：24"},
      {"version 255", FrfBytes(v255), "帐单文件版本不支持：255"},
      {"tag 5", FrfBytes(OnePage({FrfRawSpec{"\x05"}})), "记录类型 5 无法识别"},
      {"tag 11", FrfBytes(OnePage({FrfRawSpec{"\x0b"}})), "记录类型 11 无法识别"},
      {"tag 252", FrfBytes(OnePage({FrfRawSpec{"\xfc"}})), "记录类型 252 无法识别"},
      {"unknown add-in", FrfBytes(OnePage({[] {
         FrfObjectSpec o = FrfShape();
         o.className = "TfrMapView";
         return o;
       }()})),
       "不认识的对象“TfrMapView”"},
      {"OLE object", FrfBytes(OnePage({[] {
         FrfObjectSpec o = FrfCheckBox();
         o.className = "tfroleview";
         o.tail = "ole data without length";
         return o;
       }()})),
       "OLE 对象"},
      {"picture offset backwards", FrfBytes(OnePage({WithEndOffset(FrfPicture(1, kImage), 3)})),
       "指向本记录之前或之内"},
      {"picture offset at its own record",
       FrfBytes(OnePage({WithEndOffset(FrfPicture(1, kImage), std::int32_t(pictureAt))})),
       "指向本记录之前或之内"},
      {"picture offset inside its own field",
       FrfBytes(OnePage({WithEndOffset(FrfPicture(1, kImage), std::int32_t(offsetField + 3))})),
       "指向本记录之前或之内"},
      {"negative picture offset", FrfBytes(OnePage({WithEndOffset(FrfPicture(1, kImage), -1)})),
       "指向本记录之前或之内"},
      {"picture offset past the end",
       FrfBytes(OnePage({WithEndOffset(FrfPicture(1, kImage), 0x7FFFFFFF)})), "超出文件末尾"},
      {"rich text offset backwards",
       FrfBytes(OnePage({WithEndOffset(FrfRichText("TfrRichView", kRtf), 0)})),
       "RTF 文本的结束位置 0 指向本记录之前或之内"},
      {"rich text offset past the end",
       FrfBytes(OnePage({WithEndOffset(FrfRichText("TfrRichView", kRtf), 100000)})),
       "超出文件末尾"},
      {"object on a missing page", FrfBytes(OnePage({OnPage(FrfLine(0, 0, 10), 1)})),
       "放在第 1 页上，而文件只有 1 页"},
      {"object before any page",
       FrfBytes(FrfFileSpec{FrfLayout::V23, {}, 0, 1, {}, {FrfLine(0, 0, 10)}}),
       "放在第 0 页上，而文件只有 0 页"},
      {"sub-report to a missing page", FrfBytes(OnePage({FrfSubReport(1)})), "子报表指向第 1 页"},
      {"sub-report to page -1", FrfBytes(OnePage({FrfSubReport(-1)})), "子报表指向第 -1 页"},
      {"variable count larger than the file", hugeVariables, "数量 2147483647 大于剩下的字节数"},
      {"negative variable count", negativeVariables, "数量 -1 大于"},
      {"line count larger than the file", manyLines, "数量 60000 大于剩下的字节数"},
      {"line separator damaged", badSeparator, "应为分隔字节 0，实为 120"},
      {"string count larger than the file", hugeString, "大于剩下的字节数"},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    const frf::LoadResult result = frf::Read(damage.bytes);
    EXPECT_FALSE(result.report.has_value());
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(damage.says)))
        << result.error.toStdString();
  }
}

class FrfFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  static QByteArray Contents(const QString& path) {
    QFile file(path);
    // The <missing> marker keeps an unreadable file from ever equalling expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  static void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir dir_;
};

TEST_F(FrfFileTest, SavingKeepsThePreviousFileAsABackup) {
  const QString path = Path("帐单 1.frf");
  const QByteArray first = FrfBytes(TwoPages(FrfLayout::V23, {FrfTextObject(1, 2, {kRoomTotal})}));
  Put(path, first);
  // An older backup is already there and must be replaced by the file as it was.
  Put(path + ".bak", "an older backup");
  frf::LoadResult loaded = frf::ReadFile(path);
  ASSERT_TRUE(loaded.report) << loaded.error.toStdString();
  Objects(*loaded.report).at(0)->common.x = 99;

  QString error;
  ASSERT_TRUE(frf::SaveFile(*loaded.report, path, &error)) << error.toStdString();
  EXPECT_EQ(Contents(path), frf::Write(*loaded.report));
  EXPECT_EQ(Contents(path + ".bak"), first);

  // A second save replaces the backup with the file as it was just before.
  const QByteArray second = Contents(path);
  Objects(*loaded.report).at(0)->common.y = 77;
  ASSERT_TRUE(frf::SaveFile(*loaded.report, path, &error)) << error.toStdString();
  EXPECT_EQ(Contents(path + ".bak"), second);
  // Only the bill and its backup remain, so the save leaves no other file behind.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  // A new file has no backup.
  ASSERT_TRUE(frf::SaveFile(*loaded.report, Path("new.frf"), &error)) << error.toStdString();
  EXPECT_FALSE(QFile::exists(Path("new.frf.bak")));
}

TEST_F(FrfFileTest, AFailedSaveLeavesTheTargetAsItWas) {
  const QByteArray original = FrfBytes(TwoPages(FrfLayout::V21, {FrfTextObject(1, 2, {"a"})}));
  const QString path = Path("bill.frf");
  Put(path, original);
  frf::Template report = MustRead(original);
  Objects(report).at(0)->common.x = 5;
  QString error;

  // The folder cannot hold files: its "folder" is a file (tests run as root, so permissions
  // would not stop the write).
  const QString underAFile = path + "/bill.frf";
  EXPECT_FALSE(frf::SaveFile(report, underAFile, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("帐单文件无法保存：") + underAFile))
      << error.toStdString();

  // The backup cannot be written.
  ASSERT_TRUE(QDir(dir_.path()).mkpath("bill.frf.bak/inside"));
  error.clear();
  EXPECT_FALSE(frf::SaveFile(report, path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("备份"))) << error.toStdString();
  EXPECT_EQ(Contents(path), original);

  // What the file's layout cannot hold is refused before anything is written.
  ASSERT_TRUE(QDir(Path("bill.frf.bak")).removeRecursively());
  // In the terminated V21 layout a zero byte inside a memo line is refused.
  Objects(report).at(0)->common.memo = {QByteArray("a\0b", 3)};
  error.clear();
  EXPECT_FALSE(frf::SaveFile(report, path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("0 字节"))) << error.toStdString();
  Objects(report).at(0)->common.memo = {};
  // Page 2 of a two-page file, whose pages are 0 and 1, is refused too.
  Objects(report).at(0)->page = 2;
  error.clear();
  EXPECT_FALSE(frf::SaveFile(report, path, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("第 2 页"))) << error.toStdString();
  EXPECT_EQ(Contents(path), original);
  // Neither refusal wrote the bill or made a backup.
  EXPECT_FALSE(QFile::exists(Path("bill.frf.bak")));
}

TEST(FrfTemplate, WhatTheLayoutCannotHoldIsNotWritten) {
  frf::Template report = MustRead(FrfBytes(TwoPages(FrfLayout::V23, {FrfTextObject(1, 2, {})})));
  // In V23 a memo line may be up to 65535 bytes and a memo up to 65535 lines; one more of either
  // is refused, with the number named.
  EXPECT_EQ(frf::Unwritable(report), QString());
  Objects(report).at(0)->common.memo = {QByteArray(65535, 'a')};
  EXPECT_EQ(frf::Unwritable(report), QString());
  Objects(report).at(0)->common.memo = {QByteArray(65536, 'a')};
  EXPECT_TRUE(frf::Unwritable(report).contains(QStringLiteral("65536"))) << "memo line";
  Objects(report).at(0)->common.memo = frf::Lines(65536, "a");
  EXPECT_TRUE(frf::Unwritable(report).contains(QStringLiteral("65536 行")));
  Objects(report).at(0)->common.memo = {};
  frf::ReportObject shape;
  shape.type = frf::ObjectType::AddIn;
  shape.addIn = frf::AddInKind::Shape;
  report.records.emplace_back(shape);
  EXPECT_EQ(frf::Unwritable(report), QString()) << "a new add-in takes its kind's class name";
  // A class name belonging to another kind is named in the refusal.
  shape.className = "TfrRichView";
  report.records.back() = shape;
  EXPECT_TRUE(frf::Unwritable(report).contains(QStringLiteral("TfrRichView"))) << "other kind";
  report.records.pop_back();
  // A 256-byte variable name is refused as too long for a short string.
  report.records.emplace_back(frf::Variables{{{1, 0, QByteArray(256, 'd'), {}, {}}}, {}});
  EXPECT_TRUE(frf::Unwritable(report).contains(QStringLiteral("256"))) << "short string";
}

TEST_F(FrfFileTest, MissingAndUnreadableFilesAreRefused) {
  // A missing file, a folder and an empty file each give their own error; the missing file's
  // message ends with its path.
  frf::LoadResult missing = frf::ReadFile(Path("none.frf"));
  EXPECT_FALSE(missing.report);
  EXPECT_EQ(missing.error, QStringLiteral("帐单文件不存在：") + Path("none.frf"));

  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.frf"));
  frf::LoadResult folder = frf::ReadFile(Path("folder.frf"));
  EXPECT_FALSE(folder.report);
  EXPECT_TRUE(folder.error.startsWith(QStringLiteral("帐单文件无法读取：")))
      << folder.error.toStdString();

  Put(Path("empty.frf"), {});
  EXPECT_EQ(frf::ReadFile(Path("empty.frf")).error, QStringLiteral("帐单文件是空的"));
}

}  // namespace
