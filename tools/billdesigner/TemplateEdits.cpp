/*
 * Translates between a template's stored fields and what the designer draws or edits: paper and
 * margins in designer pixels, labels for bands and boxes, colours, memo text, fonts, alignment
 * bits and frame widths. Each setter, such as ApplyFont, WithHorizontal, WithVertical or
 * StoredFrameWidth, starts from the stored value and replaces only its own bits, so other flags
 * pass through unchanged. New text objects and lines start from NewObject, get a free name from
 * UniqueName, and copy their look from the nearest object of the same type that Nearest finds.
 * InsertPosition gives the caller the record index at which to insert them.
 */
#include "TemplateEdits.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <limits>

namespace billdesigner {

namespace {

// The stored "no colour" value; its high byte is non-zero, so StoredColor's high-byte test rejects
// it too.
constexpr std::int32_t kNoColor = 0x1FFFFFFF;
// Mask for the two low bits that hold the horizontal choice; the unused value 3 reads as Left in
// HorizontalOf.
constexpr std::int32_t kHorizontalBits = 3;
// Vertical flags; when both are set, VerticalOf checks kBottom first, so bottom wins.
constexpr std::int32_t kMiddle = 8;
constexpr std::int32_t kBottom = 16;
// Bits of TextFields::fontStyle; ApplyFont clears only these three and keeps any other bits.
constexpr std::uint16_t kStyleItalic = 1, kStyleBold = 2, kStyleUnderline = 4;
// Text flags a new text object takes over from its neighbour: word wrap and word break.
constexpr std::uint16_t kWrapFlags = 2 | 4;
// Used both for a stored size of 0 or less (StoredFont) and for a new text object that has no
// neighbour to copy.
constexpr int kDefaultFontSize = 10;
constexpr std::uint16_t kGb2312 = 134;

// The record as an object, or nullptr when the variant holds any other kind of record.
const frf::ReportObject* AsObject(const frf::Record& record) {
  return std::get_if<frf::ReportObject>(&record);
}

// The object of the given type nearest to `at`: of `page` when it has one, else the file's first.
const frf::ReportObject* Nearest(const frf::Template& report, frf::ObjectType type, int page,
                                 QPoint at) {
  // best is only ever taken from `page`; first may come from any page and is the fallback, so an
  // empty page still copies the file's first object of that type, and nullptr comes back only when
  // the type is absent.
  const frf::ReportObject* best = nullptr;
  const frf::ReportObject* first = nullptr;
  double bestDistance = std::numeric_limits<double>::max();
  for (const frf::Record& record : report.records) {
    const frf::ReportObject* object = AsObject(record);
    if (!object || object->type != type) continue;
    if (!first) first = object;
    if (object->page != page) continue;
    const double distance =
        std::hypot(double(object->common.x - at.x()), double(object->common.y - at.y()));
    // Strict less-than, so on equal distances the earlier record wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = object;
    }
  }
  return best ? best : first;
}

// Sets only type, page, name and position; size, frame and text stay at ReportObject's defaults
// for the caller to fill in.
frf::ReportObject NewObject(const frf::Template& report, frf::ObjectType type,
                            const QByteArray& prefix, int page, QPoint at) {
  frf::ReportObject object;
  object.type = type;
  object.page = static_cast<std::uint8_t>(page);
  // The name is free only among the records already in `report`, so each new object must be
  // inserted before the next one is made, or both get the same name.
  object.common.name = UniqueName(report, prefix);
  object.common.x = at.x();
  object.common.y = at.y();
  return object;
}

}  // namespace

// Example: 2100 tenths of a millimetre gives 2100 * 91 / 254 ≈ 752.4 pixels.
double PaperPixels(std::int32_t tenthsOfMillimetre) {
  return tenthsOfMillimetre * kPixelsPerInch / 254.0;
}

QSizeF PaperSize(const frf::Page& page) {
  double width = PaperPixels(page.width);
  double height = PaperPixels(page.height);
  // The stored width and height are put in the order that orientation 1 (landscape) or 0 asks for.
  // Example: 2100 by 2970 with orientation 1 gives about 752 by 1064, which is swapped to 1064 by
  // 752.
  if ((page.orientation == 1) != (width > height)) std::swap(width, height);
  return {width, height};
}

// Each margin is measured in from its own edge of the already turned paper, so a margin of 0 puts
// the rectangle's edge on the paper's edge.
QRectF MarginRect(const frf::Page& page) {
  const QSizeF paper = PaperSize(page);
  return QRectF(QPointF(PaperPixels(page.marginLeft), PaperPixels(page.marginTop)),
                QPointF(paper.width() - PaperPixels(page.marginRight),
                        paper.height() - PaperPixels(page.marginBottom)));
}

QString BandTypeName(int bandType) {
  static const std::array<const char*, 22> kNames = {
      "报表标题", "报表合计", "页头",     "页脚",       "主项头",   "主项数据", "主项脚", "明细头",
      "明细数据", "明细脚",   "子明细头", "子明细数据", "子明细脚", "覆盖",     "栏头",   "栏脚",
      "分组头",   "分组脚",   "交叉头",   "交叉数据",   "交叉脚",   "无"};
  // Negative types and types from 22 up get the numbered fallback label instead of an out-of-range
  // index.
  if (bandType >= 0 && bandType < int(kNames.size())) return QString::fromUtf8(kNames[bandType]);
  return QStringLiteral("带区 %1").arg(bandType);
}

QString BoxLabel(const frf::ReportObject& object) {
  switch (object.type) {
    case frf::ObjectType::Text:
      return QStringLiteral("文本");
    case frf::ObjectType::Picture:
      return QStringLiteral("图片");
    case frf::ObjectType::Band:
      // For a band, common.frameType holds the band type.
      return BandTypeName(object.common.frameType);
    case frf::ObjectType::SubReport:
      // The file counts pages from 0; the label counts from 1.
      return QStringLiteral("子报表 (第%1页)").arg(object.subReportPage + 1);
    case frf::ObjectType::Line:
      return QStringLiteral("线");
    case frf::ObjectType::AddIn:
      return frf::DecodeText(object.className);
  }
  // Reached only for an ObjectType value outside the listed cases.
  return {};
}

QColor StoredColor(std::int32_t color) {
  if (color == kNoColor || (std::uint32_t(color) >> 24) != 0) return {};
  // Red is the low byte. Example: 0x000080FF gives red 255, green 128, blue 0.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QString MemoText(const frf::Lines& memo) {
  QStringList lines;
  for (const QByteArray& line : memo) lines << frf::DecodeText(line);
  // An empty memo gives an empty string.
  return lines.join(QLatin1Char('\n'));
}

frf::Lines MemoLines(const QString& text, QString* unencodable) {
  frf::Lines lines;
  // Empty text gives no lines, not one empty line, so an empty memo stays empty after a round trip
  // through MemoText.
  if (text.isEmpty()) return lines;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // Line ends of "\r\n" lose their carriage return. A trailing "\n" still yields a final empty
    // line: "a\n" becomes "a" and "".
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    lines << frf::EncodeText(line, unencodable);
  }
  return lines;
}

QFont StoredFont(const frf::TextFields& text) {
  QFont font(frf::DecodeText(text.fontName));
  // A stored size of 0 or less shows as 10 points.
  font.setPointSize(text.fontSize > 0 ? text.fontSize : kDefaultFontSize);
  font.setItalic(text.fontStyle & kStyleItalic);
  font.setBold(text.fontStyle & kStyleBold);
  font.setUnderline(text.fontStyle & kStyleUnderline);
  return font;
}

void ApplyFont(frf::TextFields& text, const QFont& font, QString* unencodable) {
  const QByteArray name = frf::EncodeText(font.family(), unencodable);
  // The name is replaced only when its encoding differs, so an unchanged family keeps the stored
  // bytes.
  if (name != text.fontName) text.fontName = name;
  // pointSize() is -1 for a font sized in pixels; the stored size is then kept.
  if (font.pointSize() > 0) text.fontSize = font.pointSize();
  std::uint16_t style = text.fontStyle & ~(kStyleItalic | kStyleBold | kStyleUnderline);
  if (font.italic()) style |= kStyleItalic;
  if (font.bold()) style |= kStyleBold;
  if (font.underline()) style |= kStyleUnderline;
  text.fontStyle = style;
}

HAlign HorizontalOf(std::int32_t alignment) {
  // 0 and 3 both read as Left.
  switch (alignment & kHorizontalBits) {
    case 1:
      return HAlign::Right;
    case 2:
      return HAlign::Centre;
    default:
      return HAlign::Left;
  }
}

VAlign VerticalOf(std::int32_t alignment) {
  if (alignment & kBottom) return VAlign::Bottom;
  if (alignment & kMiddle) return VAlign::Middle;
  return VAlign::Top;
}

std::int32_t WithHorizontal(std::int32_t alignment, HAlign align) {
  // The early return keeps the stored bits when nothing changes, so a stored 3 stays 3 when Left
  // is picked. Example: 19 (3 | 16) set to Centre gives (19 & ~3) | 2 = 18.
  if (HorizontalOf(alignment) == align) return alignment;
  const std::int32_t bits = align == HAlign::Right ? 1 : align == HAlign::Centre ? 2 : 0;
  return (alignment & ~kHorizontalBits) | bits;
}

std::int32_t WithVertical(std::int32_t alignment, VAlign align) {
  // Both vertical bits are cleared before one is set. Example: 24 (both set, reads Bottom) set to
  // Middle gives 8, while Bottom returns 24 unchanged.
  if (VerticalOf(alignment) == align) return alignment;
  const std::int32_t bits = align == VAlign::Bottom   ? kBottom
                            : align == VAlign::Middle ? kMiddle
                                                      : 0;
  return (alignment & ~(kMiddle | kBottom)) | bits;
}

// Goes through HorizontalOf and VerticalOf, so odd stored values draw as those functions read them
// (3 draws left, 24 draws bottom).
int QtAlignment(std::int32_t alignment) {
  int flags = 0;
  switch (HorizontalOf(alignment)) {
    case HAlign::Left:
      flags |= Qt::AlignLeft;
      break;
    case HAlign::Centre:
      flags |= Qt::AlignHCenter;
      break;
    case HAlign::Right:
      flags |= Qt::AlignRight;
      break;
  }
  switch (VerticalOf(alignment)) {
    case VAlign::Top:
      flags |= Qt::AlignTop;
      break;
    case VAlign::Middle:
      flags |= Qt::AlignVCenter;
      break;
    case VAlign::Bottom:
      flags |= Qt::AlignBottom;
      break;
  }
  return flags;
}

double FrameWidthPixels(std::int32_t stored) {
  // Example: 2 is 2 pixels and 1500 is 1.5 pixels.
  return stored <= 10 ? double(stored) : stored / 1000.0;
}

// A whole number keeps the whole-pixel form only if `previous` used it. Examples: 2.0 after 1
// gives 2, 2.0 after 1500 gives 2000, and 1.5 gives 1500 either way.
std::int32_t StoredFrameWidth(double pixels, std::int32_t previous) {
  // The tolerance lets a value such as 1.9999999999 from floating-point arithmetic count as whole.
  const bool whole = std::abs(pixels - std::round(pixels)) < 1e-9;
  if (whole && previous <= 10) return std::int32_t(std::lround(pixels));
  return std::int32_t(std::lround(pixels * 1000));
}

// The index just past the last Page or object record; any records after it stay after new objects.
// An empty record list gives 0.
std::size_t InsertPosition(const frf::Template& report) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < report.records.size(); ++i) {
    const frf::Record& record = report.records[i];
    if (std::holds_alternative<frf::Page>(record) || AsObject(record)) position = i + 1;
  }
  return position;
}

QByteArray UniqueName(const frf::Template& report, const QByteArray& prefix) {
  for (int n = 1;; ++n) {
    const QByteArray name = prefix + QByteArray::number(n);
    bool taken = false;
    for (const frf::Record& record : report.records) {
      const frf::ReportObject* object = AsObject(record);
      // The comparison ignores case, so an existing "memo1" blocks "Memo1". Example: with Memo1
      // and Memo3 present, Memo2 is returned.
      if (object && object->common.name.compare(name, Qt::CaseInsensitive) == 0) {
        taken = true;
        break;
      }
    }
    if (!taken) return name;
  }
}

frf::ReportObject NewTextObject(const frf::Template& report, int page, QPoint at) {
  frf::ReportObject object = NewObject(report, frf::ObjectType::Text, "Memo", page, at);
  object.common.dx = kNewTextSize.width();
  object.common.dy = kNewTextSize.height();
  frf::TextFields text;
  text.fontName = frf::EncodeText(QStringLiteral("宋体"));
  text.fontSize = kDefaultFontSize;
  text.charset = kGb2312;
  // Default flags; 2 is one of the kWrapFlags bits.
  object.common.flags = 2;
  if (const frf::ReportObject* neighbour = Nearest(report, frf::ObjectType::Text, page, at);
      neighbour && neighbour->text) {
    text.fontName = neighbour->text->fontName;
    text.fontSize = neighbour->text->fontSize;
    text.charset = neighbour->text->charset;
    // Only the wrap bits are copied; every other flag of the neighbour is dropped.
    object.common.flags = neighbour->common.flags & kWrapFlags;
    object.common.format = neighbour->common.format;
  }
  object.text = text;
  return object;
}

// A horizontal line: dy is 0 and dx is kNewLineLength. A neighbour lends only its frame fields,
// never its size.
frf::ReportObject NewLine(const frf::Template& report, int page, QPoint at) {
  frf::ReportObject object = NewObject(report, frf::ObjectType::Line, "Line", page, at);
  object.common.dx = kNewLineLength;
  object.common.dy = 0;
  object.common.frameType = frf::kFrameLeft | frf::kFrameTop | frf::kFrameRight | frf::kFrameBottom;
  if (const frf::ReportObject* neighbour = Nearest(report, frf::ObjectType::Line, page, at)) {
    object.common.frameType = neighbour->common.frameType;
    object.common.frameWidth = neighbour->common.frameWidth;
    object.common.frameColor = neighbour->common.frameColor;
    object.common.frameStyle = neighbour->common.frameStyle;
  }
  return object;
}

bool CanDelete(const frf::ReportObject& object) {
  return object.type == frf::ObjectType::Text || object.type == frf::ObjectType::Line;
}

}  // namespace billdesigner
