/*
 * Holds the table of add-in classes the reader can parse, each with the fields it stores after the
 * common ones, and looks entries up by stored class name or by kind. The reader uses FindAddIn
 * both to refuse unknown classes and to learn how many bytes and strings to read.
 */
#include "FrfAddIns.h"

#include <iterator>

namespace frf {

namespace {

// Order matters: LayoutOf returns the first entry of a kind, so RichText resolves to the first
// rich-text class.
constexpr AddInLayout kAddIns[] = {
    {"TfrShapeView", AddInKind::Shape, false, 1, 0, false},
    {"TfrBarCodeView", AddInKind::BarCode, false, 24, 0, false},
    {"TfrCheckBoxView", AddInKind::CheckBox, false, 0, 0, false},
    {"TfrRoundRectView", AddInKind::RoundRect, true, 14, 0, false},
    {"TfrRichView", AddInKind::RichText, false, 0, 0, true},
    {"TfrRxRichView", AddInKind::RichText, false, 0, 0, true},
    {"TfrChartView", AddInKind::Chart, false, 1 + 48, 3, false},
    {"TfrFramedMemoView", AddInKind::FramedMemo, true, 8, 0, false},
};

bool SameName(const QByteArray& stored, const char* name) {
  return stored.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0;
}

}  // namespace

const AddInLayout* FindAddIn(const QByteArray& className) {
  for (const AddInLayout& layout : kAddIns)
    if (SameName(className, layout.className)) return &layout;
  return nullptr;
}

const AddInLayout& LayoutOf(AddInKind kind) {
  for (const AddInLayout& layout : kAddIns)
    if (layout.kind == kind) return layout;
  // A kind found in no entry falls back to the first entry.
  return kAddIns[0];
}

bool IsOleClass(const QByteArray& className) {
  return SameName(className, "TfrOLEView");
}

}  // namespace frf
