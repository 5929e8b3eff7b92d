#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "frf/FrfTemplate.h"

// What the designer does to a template, apart from the window: the page's size on the screen,
// the names it shows, and the edits it makes. Each edit touches only the fields it is about, so
// that everything else in the file stays as it was read.
namespace billdesigner {

// Object positions are designer pixels, about 91 per inch; the paper is in tenths of a millimetre.
constexpr double kPixelsPerInch = 91.0;
double PaperPixels(std::int32_t tenthsOfMillimetre);

// The paper's size in designer pixels, turned for landscape.
QSizeF PaperSize(const frf::Page& page);
// The printable area inside the margins; a margin of 0 (the printer's default) draws none.
QRectF MarginRect(const frf::Page& page);

// The band type's name, as the designer labels the band's strip.
QString BandTypeName(int bandType);
// The label of an object drawn as a box (picture, sub-report, add-in).
QString BoxLabel(const frf::ReportObject& object);

// A stored colour (0x00BBGGRR) as the screen shows it; none (0x1FFFFFFF) and the desktop's own
// colours (high byte set) come out invalid, and the caller uses its default.
QColor StoredColor(std::int32_t color);

// The text object's memo as one text, its lines joined by line feeds, and back; `unencodable`
// gets the characters GBK cannot hold (see frf::EncodeText).
QString MemoText(const frf::Lines& memo);
frf::Lines MemoLines(const QString& text, QString* unencodable = nullptr);

// The text object's font as the screen shows it, and a chosen font put back into the fields.
QFont StoredFont(const frf::TextFields& text);
void ApplyFont(frf::TextFields& text, const QFont& font, QString* unencodable = nullptr);

// Alignment: the low two bits say left (0), right (1) or centre (2); 8 middle, 16 bottom.
enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };
HAlign HorizontalOf(std::int32_t alignment);
VAlign VerticalOf(std::int32_t alignment);
std::int32_t WithHorizontal(std::int32_t alignment, HAlign align);
std::int32_t WithVertical(std::int32_t alignment, VAlign align);
int QtAlignment(std::int32_t alignment);

// A frame width as stored (whole pixels up to 10, thousandths above) in pixels, and a width in
// pixels as stored, in the form the stored value had where it can.
double FrameWidthPixels(std::int32_t stored);
std::int32_t StoredFrameWidth(double pixels, std::int32_t previous);

// Where a new object goes in the file: after the last page or object, before the variables and
// the data manager's data.
std::size_t InsertPosition(const frf::Template& report);

// A name no object of the template has yet: prefix and the smallest free number.
QByteArray UniqueName(const frf::Template& report, const QByteArray& prefix);

// New objects on `page` at `at`, with the file's defaults: a text object takes the font of the
// nearest text object (of its page, else of the file, else "宋体" 10, GB2312), a line the frame
// of the nearest line.
frf::ReportObject NewTextObject(const frf::Template& report, int page, QPoint at);
frf::ReportObject NewLine(const frf::Template& report, int page, QPoint at);

constexpr QSize kNewTextSize{100, 20};
constexpr int kNewLineLength = 100;

// Only text objects and lines may be deleted.
bool CanDelete(const frf::ReportObject& object);

}  // namespace billdesigner
