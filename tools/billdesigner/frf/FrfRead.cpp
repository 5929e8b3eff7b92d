/*
 * Parses a template file into a Template: a header, then tagged records (pages, variables, a
 * data-manager tail, objects) until the bytes run out. Parser owns one ByteReader and the
 * TextLayout that decides how strings and memo lines are spelled, and every failure is a thrown
 * Refusal. The file-local Parse turns a Refusal into a LoadResult message, together with how far
 * the reader got. Read picks the layout from the first byte; for version 23 it may try both
 * layouts and keeps the one that read the file, or else the one that got further. Object pages are
 * checked only after every record is read, once the page count is known.
 */
#include "FrfAddIns.h"
#include "FrfBytes.h"
#include "FrfMessages.h"
#include "FrfTemplate.h"

namespace frf {

namespace {

constexpr std::uint8_t kFirstVersion = 21;
constexpr std::uint8_t kLastVersion = 23;

constexpr std::uint8_t kTagPage = 0xFF;
constexpr std::uint8_t kTagVariables = 0xFE;
constexpr std::uint8_t kTagDataManager = 0xFD;

// Where an object sits in the file, for the page checks made once all pages are known.
struct PlacedObject {
  qsizetype at;
  const ReportObject* object;
};

class Parser {
 public:
  // ByteReader keeps a reference to `bytes`, so they must outlive the Parser.
  Parser(const QByteArray& bytes, TextLayout layout) : in_(bytes), layout_(layout) {}

  qsizetype Position() const { return in_.Position(); }

  Template Parse(bool hasVersionByte) {
    Template report;
    report.layout = layout_;
    report.header.hasVersionByte = hasVersionByte;
    // Without a version byte the first byte belongs to printToDefault, and the version is taken as
    // kFirstVersion.
    report.header.version = hasVersionByte ? in_.U8() : kFirstVersion;
    report.header.printToDefault = in_.U16();
    report.header.doublePass = in_.U16();
    report.header.printerName = String();
    // Offsets of the object records' tags, in record order, for CheckPages.
    std::vector<qsizetype> objectAt;
    while (!in_.AtEnd()) {
      const qsizetype at = in_.Position();
      const std::uint8_t tag = in_.U8();
      if (tag == kTagPage) {
        report.records.emplace_back(ReadPage());
      } else if (tag == kTagVariables) {
        report.records.emplace_back(ReadVariables());
      } else if (tag == kTagDataManager) {
        // The data-manager tail takes every remaining byte, so the loop ends after it.
        report.records.emplace_back(DataManagerTail{in_.Bytes(in_.Left())});
      } else if (tag <= static_cast<std::uint8_t>(ObjectType::Line) ||
                 tag == static_cast<std::uint8_t>(ObjectType::AddIn)) {
        report.records.emplace_back(ReadObject(static_cast<ObjectType>(tag), at));
        objectAt.push_back(at);
      } else {
        throw Refusal{Message(messages::kUnknownTag).arg(at).arg(tag)};
      }
    }
    CheckPages(report, objectAt);
    return report;
  }

 private:
  // Only Counted16 reads object names, scripts and visibility and the modern page and memo forms;
  // Counted32NoZero is read like the older layout apart from its strings.
  bool Modern() const { return layout_ == TextLayout::Counted16; }

  // Three spellings: bytes up to a 0 byte; a u16 count, the bytes, then a 0 byte; or an i32 count
  // and the bytes with no 0 byte.
  QByteArray String() {
    switch (layout_) {
      case TextLayout::Terminated:
        return in_.UpTo('\0');
      case TextLayout::Counted16: {
        const QByteArray value = in_.Bytes(in_.U16());
        in_.Expect(0);
        return value;
      }
      case TextLayout::Counted32NoZero: {
        const qsizetype countAt = in_.Position();
        const std::int32_t count = in_.I32();
        // Checked before Bytes so that a huge count gets the absurd-count message with its offset
        // instead of the cut-short one.
        in_.CheckCount(count, countAt);
        return in_.Bytes(count);
      }
    }
    return {};
  }

  Lines TextLines() {
    if (!Modern()) {
      const QByteArray joined = String();
      // The older layouts join lines with '\r' in one string; an empty string means no lines, not
      // one empty line.
      return joined.isEmpty() ? Lines{} : joined.split('\r');
    }
    const qsizetype countAt = in_.Position();
    const std::uint16_t count = in_.U16();
    // A count of 0 is followed by a lone 0 byte; otherwise each line is a u16 length and its
    // bytes, then '\r' between lines and 0 after the last.
    if (count == 0) {
      in_.Expect(0);
      return {};
    }
    in_.CheckCount(count, countAt, 3);  // a length and a separator each
    Lines lines;
    for (int i = 0; i < count; ++i) {
      lines.append(in_.Bytes(in_.U16()));
      in_.Expect(i + 1 < count ? '\r' : 0);
    }
    return lines;
  }

  Page ReadPage() {
    Page page;
    page.paperSize = in_.I32();
    page.width = in_.I32();
    page.height = in_.I32();
    page.marginLeft = in_.I32();
    page.marginTop = in_.I32();
    page.marginRight = in_.I32();
    page.marginBottom = in_.I32();
    page.orientation = in_.U8();
    // Six bytes that only the older layouts carry are kept as they are in page.reserved.
    if (!Modern()) page.reserved = in_.Bytes(6);
    page.printToPrevPage = in_.U16();
    page.useMargins = in_.U16();
    page.columns = in_.I32();
    page.columnGap = in_.I32();
    return page;
  }

  Variables ReadVariables() {
    Variables variables;
    const qsizetype countAt = in_.Position();
    const std::int32_t count = in_.I32();
    // Each entry takes at least 8 bytes: kind, format and three one-byte lengths. The check comes
    // before reserve, so the reservation is bounded by the file's size.
    in_.CheckCount(count, countAt, 1 + 4 + 3);
    variables.entries.reserve(count);
    for (std::int32_t i = 0; i < count; ++i) {
      Variable& v = variables.entries.emplace_back();
      v.kind = in_.U8();
      v.format = in_.I32();
      // One-byte lengths cap dataset, field and name at 255 bytes each.
      v.dataset = in_.Bytes(in_.U8());
      v.field = in_.Bytes(in_.U8());
      v.name = in_.Bytes(in_.U8());
    }
    variables.list = TextLines();
    return variables;
  }

  CommonFields ReadCommon() {
    CommonFields c;
    if (Modern()) c.name = String();
    c.x = in_.I32();
    c.y = in_.I32();
    c.dx = in_.I32();
    c.dy = in_.I32();
    c.flags = in_.U16();
    c.frameType = in_.U16();
    c.frameWidth = in_.I32();
    c.frameColor = in_.I32();
    c.frameStyle = in_.U16();
    c.fillColor = in_.I32();
    c.format = in_.I32();
    c.formatString = String();
    c.memo = TextLines();
    // Layouts that are not modern leave script and visible at their defaults.
    if (Modern()) {
      c.script = TextLines();
      c.visible = in_.U16();
    }
    return c;
  }

  TextFields ReadText() {
    TextFields t;
    t.fontName = String();
    t.fontSize = in_.I32();
    t.fontStyle = in_.U16();
    t.fontColor = in_.I32();
    t.alignment = in_.I32();
    t.charset = in_.U16();
    t.highlightStyle = in_.U16();
    t.highlightFontColor = in_.I32();
    t.highlightFillColor = in_.I32();
    t.highlightCondition = String();
    return t;
  }

  // The data after an absolute end offset: it must end after the offset field and inside the
  // file, or a damaged offset would make the reader go back and read the same records forever.
  QByteArray DataUpToOffset(const char* what) {
    // Example: with the field at offset 100, the position after it is 104. An end of 90 is
    // refused, an end of 104 gives empty data, and an end past the file's size is refused.
    const qsizetype fieldAt = in_.Position();
    const std::int32_t end = in_.I32();
    if (end < in_.Position())
      throw Refusal{Message(messages::kOffsetBack).arg(fieldAt).arg(Message(what)).arg(end)};
    if (end > in_.Size())
      throw Refusal{Message(messages::kOffsetPastEnd)
                        .arg(fieldAt)
                        .arg(Message(what))
                        .arg(end)
                        .arg(in_.Size())};
    // Leaves the reader exactly at `end`.
    return in_.Bytes(end - in_.Position());
  }

  ReportObject ReadObject(ObjectType type, qsizetype at) {
    ReportObject o;
    o.type = type;
    const AddInLayout* addIn = nullptr;
    if (type == ObjectType::AddIn) {
      // For an add-in the class name comes before the page byte; an OLE class is refused before
      // the lookup, which refuses any other unknown class.
      o.className = String();
      if (IsOleClass(o.className)) throw Refusal{Message(messages::kOle).arg(at)};
      addIn = FindAddIn(o.className);
      if (!addIn)
        throw Refusal{Message(messages::kUnknownClass).arg(DecodeText(o.className)).arg(at)};
      o.addIn = addIn->kind;
    }
    o.page = in_.U8();
    o.common = ReadCommon();
    switch (type) {
      case ObjectType::Text:
        o.text = ReadText();
        break;
      case ObjectType::Picture:
        o.pictureKind = in_.U8();
        o.pictureData = DataUpToOffset(messages::kPicture);
        break;
      case ObjectType::SubReport:
        o.subReportPage = in_.I32();
        break;
      case ObjectType::Band:
      case ObjectType::Line:
        break;
      case ObjectType::AddIn:
        // The add-in's fields are read in the layout's order: text fields, flag byte and offset
        // data, fixed tail bytes, then strings.
        if (addIn->textFields) o.text = ReadText();
        if (addIn->endOffset) {
          o.richFlag = in_.U8();
          o.richData = DataUpToOffset(messages::kRichText);
        }
        o.tail = in_.Bytes(addIn->tailBytes);
        for (int i = 0; i < addIn->strings; ++i) o.chartStrings.append(String());
        break;
    }
    return o;
  }

  static void CheckPages(const Template& report, const std::vector<qsizetype>& objectAt) {
    const int pages = report.PageCount();
    std::size_t next = 0;
    for (const Record& record : report.records) {
      const auto* o = std::get_if<ReportObject>(&record);
      if (!o) continue;
      // Parse pushed one offset for each object record in the same order, so the nth object pairs
      // with objectAt[n].
      const qsizetype at = objectAt[next++];
      // page is one unsigned byte, so only the upper bound can fail; subReportPage is an i32 and
      // is checked at both ends.
      if (o->page >= pages)
        throw Refusal{Message(messages::kNoSuchPage).arg(at).arg(o->page).arg(pages)};
      if (o->type == ObjectType::SubReport && (o->subReportPage < 0 || o->subReportPage >= pages))
        throw Refusal{
            Message(messages::kNoSuchSubReportPage).arg(at).arg(o->subReportPage).arg(pages)};
    }
  }

  ByteReader in_;
  TextLayout layout_;
};

struct Attempt {
  LoadResult result;
  qsizetype reached = 0;  // where the reader stopped
};

Attempt Parse(const QByteArray& bytes, TextLayout layout, bool hasVersionByte) {
  Parser parser(bytes, layout);
  try {
    // A successful read counts as having reached the end of the file.
    return {{parser.Parse(hasVersionByte), {}}, bytes.size()};
  } catch (const Refusal& refusal) {
    // Position is where the reader stood when the refusal was thrown, which Read uses to compare
    // the two layouts.
    return {{std::nullopt, refusal.message}, parser.Position()};
  }
}

// Files of one 2.21 build say version 23 but count their strings with an i32 and end them
// without a 0 byte: the byte after the printer name, the first string, shows it.
bool PrinterNameUnterminated(const QByteArray& bytes) {
  // The printer name starts after the version byte and two u16 fields.
  constexpr qsizetype kNameAt = 1 + 2 + 2;
  if (bytes.size() < kNameAt + 2) return false;
  // Read as a u16 count. In the normal layout the byte at `after` is the 0 that ends the name; in
  // the variant it falls inside or beyond the name. Example: a count of 4 expects 0 at offset 11.
  const qsizetype count = static_cast<unsigned char>(bytes[kNameAt]) |
                          static_cast<unsigned char>(bytes[kNameAt + 1]) << 8;
  const qsizetype after = kNameAt + 2 + count;
  // A short file, or `after` at or past the end, gives false and leaves the choice to the two
  // attempts in Read.
  return after < bytes.size() && bytes[after] != '\0';
}

}  // namespace

LoadResult Read(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {std::nullopt, Message(messages::kEmptyFile)};
  const auto version = static_cast<std::uint8_t>(bytes[0]);
  // Versions above 23 are refused. A first byte below 21 is taken to be no version byte at all,
  // and the file is read from offset 0.
  if (version > kLastVersion) return {std::nullopt, Message(messages::kVersion).arg(version)};
  if (version < kFirstVersion) return Parse(bytes, TextLayout::Terminated, false).result;
  // Versions 21 and 22 spell their strings with a 0 byte at the end.
  if (version < kLastVersion) return Parse(bytes, TextLayout::Terminated, true).result;
  if (PrinterNameUnterminated(bytes)) return Parse(bytes, TextLayout::Counted32NoZero, true).result;
  // A printer name of 0 or 1 bytes reads either way (the high bytes of its i32 count are the 0
  // byte the other spelling expects), so a file that does not read one way is tried the other;
  // when neither reads, the way that got further says what is wrong.
  Attempt normal = Parse(bytes, TextLayout::Counted16, true);
  if (normal.result.report) return std::move(normal.result);
  Attempt variant = Parse(bytes, TextLayout::Counted32NoZero, true);
  // On a tie the normal layout's message is kept.
  return variant.result.report || variant.reached > normal.reached ? std::move(variant.result)
                                                                   : std::move(normal.result);
}

}  // namespace frf
