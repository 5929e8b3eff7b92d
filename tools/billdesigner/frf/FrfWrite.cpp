/*
 * Serializes a Template into file bytes and, separately, finds what the template's layout cannot
 * hold. Emitter writes the header and then each record through std::visit into a ByteWriter,
 * picking string and line encodings by the template's TextLayout. WriteCheck walks the same texts,
 * pages and class names and keeps the first problem as a message. Emitter narrows counts with
 * plain casts and checks nothing, so Write relies on Unwritable having returned empty.
 */
#include <limits>
#include <utility>

#include "FrfAddIns.h"
#include "FrfBytes.h"
#include "FrfMessages.h"
#include "FrfTemplate.h"

namespace frf {

namespace {

// Pages of layouts other than Counted16 carry these extra bytes after the orientation.
constexpr qsizetype kReservedPageBytes = 6;
// A variable's texts have a one-byte count.
constexpr qsizetype kShortStringBytes = 255;
// 65535 bounds both a Counted16 text's byte count and a line list's count.
constexpr qsizetype kCounted16Bytes = std::numeric_limits<std::uint16_t>::max();

class Emitter {
 public:
  explicit Emitter(TextLayout layout) : layout_(layout) {}

  QByteArray Emit(const Template& report) {
    const Header& h = report.header;
    // A file without the version byte starts directly with the two flags.
    if (h.hasVersionByte) out_.U8(h.version);
    out_.U16(h.printToDefault);
    out_.U16(h.doublePass);
    String(h.printerName);
    for (const Record& record : report.records)
      std::visit([this](const auto& r) { Put(r); }, record);
    return out_.Result();
  }

 private:
  // Only Counted16 counts here. Counted32NoZero files therefore get no object name, script or
  // visible field, keep the page's reserved bytes, and have their lines joined as one string.
  bool Modern() const { return layout_ == TextLayout::Counted16; }

  // For the text "AB": Terminated writes 2 bytes and a 0 (3 bytes), Counted16 writes a u16 count
  // of 2, the bytes and a 0 (5 bytes), and Counted32NoZero writes an i32 count and the bytes (6
  // bytes).
  void String(const QByteArray& value) {
    switch (layout_) {
      case TextLayout::Terminated:
        out_.Bytes(value);
        out_.U8(0);
        break;
      case TextLayout::Counted16:
        out_.U16(static_cast<std::uint16_t>(value.size()));
        out_.Bytes(value);
        out_.U8(0);
        break;
      case TextLayout::Counted32NoZero:
        out_.I32(static_cast<std::int32_t>(value.size()));
        out_.Bytes(value);
        break;
    }
  }

  // Outside Counted16 the lines become one string joined by CR. In Counted16, ["a","bc"] gives
  // count 2, then 1,"a",CR, then 2,"bc",0. The last line ends with 0 and the others with CR.
  void TextLines(const Lines& lines) {
    if (!Modern()) {
      String(lines.join('\r'));
      return;
    }
    out_.U16(static_cast<std::uint16_t>(lines.size()));
    // An empty list still ends with a single 0 byte after its zero count.
    if (lines.isEmpty()) out_.U8(0);
    for (qsizetype i = 0; i < lines.size(); ++i) {
      out_.U16(static_cast<std::uint16_t>(lines[i].size()));
      out_.Bytes(lines[i]);
      out_.U8(i + 1 < lines.size() ? '\r' : 0);
    }
  }

  // 0xFF, 0xFE and 0xFD mark page, variables and data-manager records. An object record instead
  // starts with its ObjectType byte.
  void Put(const Page& page) {
    out_.U8(0xFF);
    out_.I32(page.paperSize);
    out_.I32(page.width);
    out_.I32(page.height);
    out_.I32(page.marginLeft);
    out_.I32(page.marginTop);
    out_.I32(page.marginRight);
    out_.I32(page.marginBottom);
    out_.U8(page.orientation);
    // Fixed is given the width 6 whatever reserved holds.
    if (!Modern()) out_.Fixed(page.reserved, kReservedPageBytes);
    out_.U16(page.printToPrevPage);
    out_.U16(page.useMargins);
    out_.I32(page.columns);
    out_.I32(page.columnGap);
  }

  void Put(const Variables& variables) {
    out_.U8(0xFE);
    out_.I32(static_cast<std::int32_t>(variables.entries.size()));
    for (const Variable& v : variables.entries) {
      out_.U8(v.kind);
      out_.I32(v.format);
      for (const QByteArray* text : {&v.dataset, &v.field, &v.name}) {
        // Counts are cast to one byte; WriteCheck refuses any text over 255 bytes first.
        out_.U8(static_cast<std::uint8_t>(text->size()));
        out_.Bytes(*text);
      }
    }
    // The variables' category list follows the entries in the same record.
    TextLines(variables.list);
  }

  void Put(const DataManagerTail& tail) {
    out_.U8(0xFD);
    out_.Bytes(tail.bytes);
  }

  void Put(const ReportObject& o) {
    out_.U8(static_cast<std::uint8_t>(o.type));
    const AddInLayout* addIn = nullptr;
    if (o.type == ObjectType::AddIn) {
      addIn = &LayoutOf(o.addIn);
      // An empty class name is written as the add-in layout's own name, so a newly made add-in
      // still names its kind.
      String(o.className.isEmpty() ? QByteArray(addIn->className) : o.className);
    }
    out_.U8(o.page);
    Common(o.common);
    switch (o.type) {
      case ObjectType::Text:
        // A text object without text fields is written with the TextFields defaults.
        Text(o.text.value_or(TextFields{}));
        break;
      case ObjectType::Picture:
        out_.U8(o.pictureKind);
        DataWithOffset(o.pictureData);
        break;
      case ObjectType::SubReport:
        out_.I32(o.subReportPage);
        break;
      case ObjectType::Band:
      case ObjectType::Line:
        break;
      case ObjectType::AddIn:
        // The add-in's layout decides which parts follow the common fields: text fields, then flag
        // and data with an offset, then the fixed tail.
        if (addIn->textFields) Text(o.text.value_or(TextFields{}));
        if (addIn->endOffset) {
          out_.U8(o.richFlag);
          DataWithOffset(o.richData);
        }
        out_.Fixed(o.tail, addIn->tailBytes);
        // value(i) yields an empty text for a missing index, so the layout's number of strings is
        // always written.
        for (int i = 0; i < addIn->strings; ++i) String(o.chartStrings.value(i));
        break;
    }
  }

  void Common(const CommonFields& c) {
    if (Modern()) String(c.name);
    out_.I32(c.x);
    out_.I32(c.y);
    out_.I32(c.dx);
    out_.I32(c.dy);
    out_.U16(c.flags);
    out_.U16(c.frameType);
    out_.I32(c.frameWidth);
    out_.I32(c.frameColor);
    out_.U16(c.frameStyle);
    out_.I32(c.fillColor);
    out_.I32(c.format);
    String(c.formatString);
    TextLines(c.memo);
    if (Modern()) {
      TextLines(c.script);
      out_.U16(c.visible);
    }
  }

  void Text(const TextFields& t) {
    String(t.fontName);
    out_.I32(t.fontSize);
    out_.U16(t.fontStyle);
    out_.I32(t.fontColor);
    out_.I32(t.alignment);
    out_.U16(t.charset);
    out_.U16(t.highlightStyle);
    out_.I32(t.highlightFontColor);
    out_.I32(t.highlightFillColor);
    String(t.highlightCondition);
  }

  // The offset is where the next record starts, counted from the start of the file.
  void DataWithOffset(const QByteArray& data) {
    // Reserves an i32 and later fills it with the write position after the data, the offset at
    // which the next field starts. Read insists such an offset neither points backwards nor past
    // the end.
    const qsizetype at = out_.Placeholder();
    out_.Bytes(data);
    out_.FillI32(at, static_cast<std::int32_t>(out_.Position()));
  }

  TextLayout layout_;
  ByteWriter out_;
};

// Finds what the file's layout cannot hold, so that a save never writes a file that reads back
// otherwise (or not at all).
class WriteCheck {
 public:
  explicit WriteCheck(TextLayout layout) : layout_(layout) {}

  // The page count is taken once for all objects. The loop stops after the first record that
  // produced a problem.
  QString Check(const Template& report) {
    String(report.header.printerName);
    const int pages = report.PageCount();
    for (const Record& record : report.records) {
      if (const auto* v = std::get_if<Variables>(&record)) {
        for (const Variable& entry : v->entries)
          for (const QByteArray* text : {&entry.dataset, &entry.field, &entry.name})
            Limit(*text, kShortStringBytes, messages::kAVariableText);
        TextLines(v->list);
      } else if (const auto* o = std::get_if<ReportObject>(&record)) {
        Object(*o, pages);
      }
      if (!problem_.isEmpty()) break;
    }
    return problem_;
  }

 private:
  // Only the first problem is kept, so the user sees the earliest one in file order.
  void Fail(QString problem) {
    if (problem_.isEmpty()) problem_ = std::move(problem);
  }

  void Limit(const QByteArray& text, qsizetype most, const char* what) {
    if (text.size() > most)
      Fail(Message(messages::kTooLong).arg(Message(what)).arg(text.size()).arg(most));
  }

  // Counted32NoZero texts pass unchecked here. Counted16 is limited to 65535 bytes, and Terminated
  // texts may not contain a 0 byte, which would end them early on reading.
  void String(const QByteArray& text) {
    if (layout_ == TextLayout::Counted16) Limit(text, kCounted16Bytes, messages::kAText);
    if (layout_ == TextLayout::Terminated && text.contains('\0'))
      Fail(Message(messages::kZeroByte).arg(Message(messages::kAText)));
  }

  void TextLines(const Lines& lines) {
    if (layout_ != TextLayout::Counted16) {
      String(lines.join('\r'));
      return;
    }
    // The line count itself must fit the u16 count.
    if (lines.size() > kCounted16Bytes)
      Fail(Message(messages::kTooManyLines).arg(lines.size()).arg(kCounted16Bytes));
    for (const QByteArray& line : lines) String(line);
  }

  void Object(const ReportObject& o, int pages) {
    String(o.className);
    // An empty class name is skipped, since Emitter replaces it with the layout's name. A stored
    // name must find a layout of the same kind as o.addIn.
    if (o.type == ObjectType::AddIn && !o.className.isEmpty()) {
      const AddInLayout* stored = FindAddIn(o.className);
      if (!stored || stored->kind != o.addIn)
        Fail(Message(messages::kSaveWrongClass).arg(DecodeText(o.className)));
    }
    String(o.common.name);
    String(o.common.formatString);
    TextLines(o.common.memo);
    TextLines(o.common.script);
    if (o.text) {
      String(o.text->fontName);
      String(o.text->highlightCondition);
    }
    // The chart strings are checked by the same string rules as every other text.
    for (const QByteArray& text : o.chartStrings) String(text);
    for (const auto& [characters, what] : {std::pair{&o.unstorableMemo, messages::kItsText},
                                           std::pair{&o.unstorableFont, messages::kItsFontName}})
      if (!characters->isEmpty())
        Fail(Message(messages::kUnstorable)
                 .arg(DecodeText(o.common.name), Message(what), *characters));
    // Pages are numbered from 0: with 2 pages, page 2 is refused.
    if (o.page >= pages) Fail(Message(messages::kSaveNoSuchPage).arg(o.page).arg(pages));
    // A sub-report's page must exist as well, by the same numbering.
    if (o.type == ObjectType::SubReport && (o.subReportPage < 0 || o.subReportPage >= pages))
      Fail(Message(messages::kSaveNoSuchSubReportPage).arg(o.subReportPage).arg(pages));
  }

  TextLayout layout_;
  QString problem_;
};

}  // namespace

// A fresh Emitter for each call, so no output carries over between templates.
QByteArray Write(const Template& report) {
  return Emitter(report.layout).Emit(report);
}

// Returns the first problem found, or an empty text when the template can be written.
QString Unwritable(const Template& report) {
  return WriteCheck(report.layout).Check(report);
}

}  // namespace frf
