#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>
#include <vector>

// Bill template files (".frf") written field by field from a plain description, for the tests of
// the template reader and writer; it shares no code with them. Texts are given as QString and
// written in GBK.
namespace testing_support {

// How a file spells its version byte and its texts.
enum class FrfLayout {
  NoVersionByte,  // older than the version byte: read as 21
  V21,
  V22,
  V23,
  V23Counted32  // one 2.21 build: version byte 23, the 22 layout, i32-counted strings, no 0 byte
};

struct FrfPageSpec {
  std::int32_t paperSize = 9;
  std::int32_t width = 2100, height = 2970;
  std::int32_t margins[4] = {0, 0, 0, 0};
  std::uint8_t orientation = 0;
  QByteArray reserved = QByteArray(6, '\0');  // below version 23 only
  std::uint16_t printToPrevPage = 0, useMargins = 0;
  std::int32_t columns = 1, columnGap = 0;
};

struct FrfTextSpec {
  QString fontName = QStringLiteral("宋体");
  std::int32_t size = 10;
  std::uint16_t style = 0;
  std::int32_t color = 0;
  std::int32_t alignment = 0;
  std::uint16_t charset = 134;
  std::uint16_t highlightStyle = 0;
  std::int32_t highlightFontColor = 0, highlightFillColor = 0x1FFFFFFF;
  QString highlightCondition;
};

// One object. After the common fields come, in this order and each only when given: the text
// fields, a flag byte with an absolute end offset and `data`, a sub-report's page, `tail`,
// `strings`. The helpers below fill them in as each kind stores them.
struct FrfObjectSpec {
  std::uint8_t tag = 0;  // 0 text, 1 picture, 2 band, 3 sub-report, 4 line, 10 add-in
  QByteArray className;  // add-ins
  std::uint8_t page = 0;
  QString name;  // version 23
  std::int32_t x = 0, y = 0, dx = 100, dy = 20;
  std::uint16_t flags = 0, frameType = 0;
  std::int32_t frameWidth = 1, frameColor = 0;
  std::uint16_t frameStyle = 0;
  std::int32_t fillColor = 0x1FFFFFFF, format = 0;
  QString formatString;
  QStringList memo, script;   // script: version 23
  std::uint16_t visible = 1;  // version 23

  std::optional<FrfTextSpec> text;
  std::optional<std::uint8_t> dataFlag;  // picture kind, rich text flag
  QByteArray data;
  std::optional<std::int32_t> endOffset;  // written instead of the true one (a damaged file)
  std::optional<std::int32_t> subReportPage;
  QByteArray tail;
  QStringList strings;
};

FrfObjectSpec FrfTextObject(std::int32_t x, std::int32_t y, const QStringList& memo);
FrfObjectSpec FrfPicture(std::uint8_t kind, const QByteArray& image);
FrfObjectSpec FrfBand(std::uint16_t bandType, std::int32_t y);
FrfObjectSpec FrfSubReport(std::int32_t page);
FrfObjectSpec FrfLine(std::int32_t x, std::int32_t y, std::int32_t dx);
// Add-ins by their class names: shape, barcode, check box, round rectangle, rich text (two
// classes), chart, framed memo.
FrfObjectSpec FrfShape();
FrfObjectSpec FrfBarCode();
FrfObjectSpec FrfCheckBox();
FrfObjectSpec FrfRoundRect();
FrfObjectSpec FrfRichText(const QByteArray& className, const QByteArray& rtf);
FrfObjectSpec FrfChart();
FrfObjectSpec FrfFramedMemo();

struct FrfVariableSpec {
  std::uint8_t kind = 3;
  std::int32_t format = 0;
  QString dataset, field, name;
};

struct FrfVariablesSpec {
  std::vector<FrfVariableSpec> entries;
  QStringList list;
};

struct FrfDataManagerSpec {
  QByteArray bytes;
};

// Bytes written as they stand (an unknown record, a cut).
struct FrfRawSpec {
  QByteArray bytes;
};

using FrfRecordSpec =
    std::variant<FrfPageSpec, FrfObjectSpec, FrfVariablesSpec, FrfDataManagerSpec, FrfRawSpec>;

struct FrfFileSpec {
  FrfLayout layout = FrfLayout::V23;
  std::optional<std::uint8_t> versionByte;  // instead of the layout's
  std::uint16_t printToDefault = 0, doublePass = 1;
  QString printerName;
  std::vector<FrfRecordSpec> records;
};

QByteArray FrfBytes(const FrfFileSpec& file);
void WriteFrfFile(const std::filesystem::path& path, const FrfFileSpec& file);

}  // namespace testing_support
