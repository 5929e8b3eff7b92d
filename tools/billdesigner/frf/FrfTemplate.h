#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// A bill template of the report component's 2.x line (".frf", file versions 21 to 23), held as
// the file spells it: every number keeps its stored width and value (a true stored as 0xFFFF,
// odd flag bits) and every text keeps its bytes (GBK), so that a template loaded and saved
// unchanged comes out byte for byte as it went in. The designer edits the fields it knows and
// leaves the rest as read.
namespace frf {

// How the file spells its strings and text lines.
enum class TextLayout {
  Terminated,      // versions 21 and 22: bytes up to a 0 byte
  Counted16,       // version 23: u16 count, the bytes, a 0 byte
  Counted32NoZero  // files of one 2.21 build: version byte 23, i32 count, no 0 byte
};

// Text lines of a memo or a script, each line's bytes as stored (GBK).
using Lines = QList<QByteArray>;

struct Header {
  // False for a file older than the version byte (treated as version 21, read from offset 0).
  bool hasVersionByte = true;
  std::uint8_t version = 23;
  std::uint16_t printToDefault = 0;
  std::uint16_t doublePass = 0;
  QByteArray printerName;
};

struct Page {
  std::int32_t paperSize = 9;  // 9 = A4, 256 = custom
  std::int32_t width = 2100;   // tenths of a millimetre
  std::int32_t height = 2970;
  std::int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  std::uint8_t orientation = 0;  // 0 portrait, 1 landscape
  QByteArray reserved;           // the 6 bytes of versions below 23, as read
  std::uint16_t printToPrevPage = 0;
  std::uint16_t useMargins = 0;
  std::int32_t columns = 1;
  std::int32_t columnGap = 0;
};

enum class ObjectType : std::uint8_t {
  Text = 0,
  Picture = 1,
  Band = 2,
  SubReport = 3,
  Line = 4,
  AddIn = 10
};

// Frame type bits (for a band the same field holds the band type).
enum FrameBits : std::uint16_t { kFrameRight = 1, kFrameBottom = 2, kFrameLeft = 4, kFrameTop = 8 };

struct CommonFields {
  QByteArray name;                            // version 23 only
  std::int32_t x = 0, y = 0, dx = 0, dy = 0;  // designer pixels
  std::uint16_t flags = 0;
  std::uint16_t frameType = 0;  // frame bits, or the band type of a band
  std::int32_t frameWidth = 1;
  std::int32_t frameColor = 0;
  std::uint16_t frameStyle = 0;
  std::int32_t fillColor = 0x1FFFFFFF;  // none
  std::int32_t format = 0;
  QByteArray formatString;
  Lines memo;
  Lines script;               // version 23 only
  std::uint16_t visible = 1;  // version 23 only
};

// The fields of a text object; the round rectangle and the framed memo carry them too.
struct TextFields {
  QByteArray fontName;
  std::int32_t fontSize = 10;
  std::uint16_t fontStyle = 0;  // 1 italic, 2 bold, 4 underline
  std::int32_t fontColor = 0;
  std::int32_t alignment = 0;   // 1 right, 2 centre, 4 vertical, 8 middle, 16 bottom
  std::uint16_t charset = 134;  // stored in every version, read only from 23
  std::uint16_t highlightStyle = 0;
  std::int32_t highlightFontColor = 0;
  std::int32_t highlightFillColor = 0;
  QByteArray highlightCondition;
};

// Add-in objects this reader knows, by their class names (compared ignoring case).
enum class AddInKind { Shape, BarCode, CheckBox, RoundRect, RichText, Chart, FramedMemo };

struct ReportObject {
  ObjectType type = ObjectType::Text;
  QByteArray className;                // add-ins only, as stored
  AddInKind addIn = AddInKind::Shape;  // add-ins only
  std::uint8_t page = 0;
  CommonFields common;
  std::optional<TextFields> text;  // text objects, round rectangles, framed memos

  // Picture: kind (0 none, 1 bitmap, 2 metafile, 3 icon, 4 JPEG) and the image bytes; the
  // stored end offset is recomputed on writing.
  std::uint8_t pictureKind = 0;
  QByteArray pictureData;

  std::int32_t subReportPage = 0;  // sub-report: index of its page

  // Add-ins: rich text's flag and RTF bytes (its end offset is recomputed on writing); the
  // fixed tails of the others (shape 1 byte, barcode 24, round rectangle 14, framed memo 8,
  // chart 1 + 48) and the chart's three strings.
  std::uint8_t richFlag = 0;
  QByteArray richData;
  QByteArray tail;
  QList<QByteArray> chartStrings;

  // Characters of a text given to the designer that GBK cannot hold, for the memo and for the
  // font's name: the bytes hold "?" in their place, so a template with any is not written.
  QString unstorableMemo;
  QString unstorableFont;
};

struct Variable {
  std::uint8_t kind = 0;  // 0 none, 1 database field, 2 expression, 3 variable
  std::int32_t format = 0;
  QByteArray dataset, field, name;  // short strings, at most 255 bytes each
};

struct Variables {
  std::vector<Variable> entries;
  Lines list;  // category lines without a leading blank, variables with one
};

// The data manager's data: runs to the end of the file, kept as it is.
struct DataManagerTail {
  QByteArray bytes;
};

using Record = std::variant<Page, ReportObject, Variables, DataManagerTail>;

struct Template {
  Header header;
  TextLayout layout = TextLayout::Counted16;
  // In file order. Pages are numbered from 0 in the order they appear.
  std::vector<Record> records;

  int PageCount() const;
  // The page with the given number, or nullptr.
  const Page* PageAt(int index) const;
  Page* PageAt(int index);
};

struct LoadResult {
  std::optional<Template> report;
  QString error;  // why the file was refused, for the user; empty on success
};

// Reads a template. A file of another version, with an object of a class this reader does not
// know, with an offset that points backwards or past the end, with a page index that does not
// exist, or cut short, is refused with a message that says why.
LoadResult Read(const QByteArray& bytes);
LoadResult ReadFile(const QString& path);

// The file's bytes; offsets are recomputed. Writing a template that Read returned, unchanged,
// gives the bytes it was read from.
QByteArray Write(const Template& report);

// Why the template cannot be written in its file's layout (a text too long for its count, a 0
// byte inside a text of versions 21-22, an object on a page that does not exist, an add-in whose
// class name names another kind, a text the designer was given that GBK cannot hold), or empty
// when it can. Write assumes it can; SaveFile checks
// first.
QString Unwritable(const Template& report);

// Saves atomically (a temporary file renamed over the target), keeping the previous file as
// `path` + ".bak". False with a message when it could not be saved; the target is then as before.
bool SaveFile(const Template& report, const QString& path, QString* error);

// Texts as the hotel's machines stored them (GBK) and back. A character GBK cannot hold is
// encoded as "?"; `unencodable`, when given, gets each such character once, in text order.
QString DecodeText(const QByteArray& gbk);
QByteArray EncodeText(const QString& text, QString* unencodable = nullptr);

}  // namespace frf
