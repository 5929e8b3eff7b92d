#include "FrfWriter.h"

#include <QStringEncoder>
#include <fstream>
#include <stdexcept>

namespace testing_support {

namespace {

class Out {
 public:
  explicit Out(FrfLayout layout) : layout_(layout) {}

  void U8(std::uint8_t v) { bytes.append(static_cast<char>(v)); }
  void U16(std::uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void I32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8((u >> (8 * i)) & 0xFF);
  }

  void Str(const QString& text) { RawStr(Gbk(text)); }

  void RawStr(const QByteArray& b) {
    if (layout_ == FrfLayout::V23) {
      U16(static_cast<std::uint16_t>(b.size()));
      bytes += b;
      U8(0);
    } else if (layout_ == FrfLayout::V23Counted32) {
      I32(static_cast<std::int32_t>(b.size()));
      bytes += b;
    } else {
      bytes += b;
      U8(0);
    }
  }

  void Lines(const QStringList& lines) {
    if (layout_ != FrfLayout::V23) {
      Str(lines.join(QChar('\r')));
      return;
    }
    U16(static_cast<std::uint16_t>(lines.size()));
    if (lines.isEmpty()) U8(0);
    for (int i = 0; i < lines.size(); ++i) {
      const QByteArray b = Gbk(lines[i]);
      U16(static_cast<std::uint16_t>(b.size()));
      bytes += b;
      U8(i + 1 == lines.size() ? 0 : 13);
    }
  }

  static QByteArray Gbk(const QString& text) {
    QStringEncoder gbk("GBK");
    return gbk.encode(text);
  }

  bool V23() const { return layout_ == FrfLayout::V23; }

  QByteArray bytes;

 private:
  FrfLayout layout_;
};

void Put(Out& out, const FrfPageSpec& p) {
  out.U8(0xFF);
  for (std::int32_t v : {p.paperSize, p.width, p.height}) out.I32(v);
  for (std::int32_t v : p.margins) out.I32(v);
  out.U8(p.orientation);
  if (!out.V23()) out.bytes += p.reserved;
  out.U16(p.printToPrevPage);
  out.U16(p.useMargins);
  out.I32(p.columns);
  out.I32(p.columnGap);
}

void Put(Out& out, const FrfTextSpec& t) {
  out.Str(t.fontName);
  out.I32(t.size);
  out.U16(t.style);
  out.I32(t.color);
  out.I32(t.alignment);
  out.U16(t.charset);
  out.U16(t.highlightStyle);
  out.I32(t.highlightFontColor);
  out.I32(t.highlightFillColor);
  out.Str(t.highlightCondition);
}

void Put(Out& out, const FrfObjectSpec& o) {
  out.U8(o.tag);
  if (o.tag == 10) out.RawStr(o.className);
  out.U8(o.page);
  if (out.V23()) out.Str(o.name);
  for (std::int32_t v : {o.x, o.y, o.dx, o.dy}) out.I32(v);
  out.U16(o.flags);
  out.U16(o.frameType);
  out.I32(o.frameWidth);
  out.I32(o.frameColor);
  out.U16(o.frameStyle);
  out.I32(o.fillColor);
  out.I32(o.format);
  out.Str(o.formatString);
  out.Lines(o.memo);
  if (out.V23()) {
    out.Lines(o.script);
    out.U16(o.visible);
  }
  if (o.text) Put(out, *o.text);
  if (o.dataFlag) {
    out.U8(*o.dataFlag);
    const std::int32_t end = static_cast<std::int32_t>(out.bytes.size() + 4 + o.data.size());
    out.I32(o.endOffset.value_or(end));
    out.bytes += o.data;
  }
  if (o.subReportPage) out.I32(*o.subReportPage);
  out.bytes += o.tail;
  for (const QString& s : o.strings) out.Str(s);
}

void Put(Out& out, const FrfVariablesSpec& v) {
  out.U8(0xFE);
  out.I32(static_cast<std::int32_t>(v.entries.size()));
  for (const FrfVariableSpec& e : v.entries) {
    out.U8(e.kind);
    out.I32(e.format);
    for (const QString* s : {&e.dataset, &e.field, &e.name}) {
      const QByteArray b = Out::Gbk(*s);
      out.U8(static_cast<std::uint8_t>(b.size()));
      out.bytes += b;
    }
  }
  out.Lines(v.list);
}

void Put(Out& out, const FrfDataManagerSpec& d) {
  out.U8(0xFD);
  out.bytes += d.bytes;
}

void Put(Out& out, const FrfRawSpec& r) {
  out.bytes += r.bytes;
}

FrfObjectSpec AddIn(const char* className) {
  FrfObjectSpec o;
  o.tag = 10;
  o.className = className;
  return o;
}

// Bytes 1, 2, 3, ... so that a shifted or swapped field shows.
QByteArray Counting(int count, int from) {
  QByteArray b;
  for (int i = 0; i < count; ++i) b.append(static_cast<char>(from + i));
  return b;
}

}  // namespace

FrfObjectSpec FrfTextObject(std::int32_t x, std::int32_t y, const QStringList& memo) {
  FrfObjectSpec o;
  o.tag = 0;
  o.x = x;
  o.y = y;
  o.memo = memo;
  o.text = FrfTextSpec{};
  return o;
}

FrfObjectSpec FrfPicture(std::uint8_t kind, const QByteArray& image) {
  FrfObjectSpec o;
  o.tag = 1;
  o.dataFlag = kind;
  o.data = image;
  return o;
}

FrfObjectSpec FrfBand(std::uint16_t bandType, std::int32_t y) {
  FrfObjectSpec o;
  o.tag = 2;
  o.frameType = bandType;
  o.y = y;
  o.dx = 0;
  return o;
}

FrfObjectSpec FrfSubReport(std::int32_t page) {
  FrfObjectSpec o;
  o.tag = 3;
  o.subReportPage = page;
  return o;
}

FrfObjectSpec FrfLine(std::int32_t x, std::int32_t y, std::int32_t dx) {
  FrfObjectSpec o;
  o.tag = 4;
  o.x = x;
  o.y = y;
  o.dx = dx;
  o.dy = 0;
  return o;
}

FrfObjectSpec FrfShape() {
  FrfObjectSpec o = AddIn("TfrShapeView");
  o.tail = Counting(1, 2);
  return o;
}

FrfObjectSpec FrfBarCode() {
  FrfObjectSpec o = AddIn("TfrBarCodeView");
  o.tail = Counting(24, 1);
  return o;
}

FrfObjectSpec FrfCheckBox() {
  return AddIn("TfrCheckBoxView");
}

FrfObjectSpec FrfRoundRect() {
  FrfObjectSpec o = AddIn("TfrRoundRectView");
  o.text = FrfTextSpec{};
  o.tail = Counting(14, 1);
  return o;
}

FrfObjectSpec FrfRichText(const QByteArray& className, const QByteArray& rtf) {
  FrfObjectSpec o = AddIn(className.constData());
  o.dataFlag = 1;
  o.data = rtf;
  return o;
}

FrfObjectSpec FrfChart() {
  FrfObjectSpec o = AddIn("TfrChartView");
  o.tail = Counting(49, 1);
  o.strings = {QStringLiteral("合计"), QString(), QStringLiteral("金额")};
  return o;
}

FrfObjectSpec FrfFramedMemo() {
  FrfObjectSpec o = AddIn("TfrFramedMemoView");
  o.text = FrfTextSpec{};
  o.tail = Counting(8, 1);
  return o;
}

QByteArray FrfBytes(const FrfFileSpec& file) {
  Out out(file.layout);
  std::uint8_t version = 23;
  if (file.layout == FrfLayout::V21) version = 21;
  if (file.layout == FrfLayout::V22) version = 22;
  if (file.layout != FrfLayout::NoVersionByte) out.U8(file.versionByte.value_or(version));
  out.U16(file.printToDefault);
  out.U16(file.doublePass);
  out.Str(file.printerName);
  for (const FrfRecordSpec& record : file.records)
    std::visit([&out](const auto& r) { Put(out, r); }, record);
  return out.bytes;
}

void WriteFrfFile(const std::filesystem::path& path, const FrfFileSpec& file) {
  const QByteArray bytes = FrfBytes(file);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.constData(), bytes.size());
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace testing_support
