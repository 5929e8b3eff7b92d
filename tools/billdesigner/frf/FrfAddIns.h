#pragma once

#include <QByteArray>

#include "FrfTemplate.h"

// The add-in objects this reader knows and what each stores after the common fields. Their
// records carry no length, so an add-in missing here cannot be skipped: its file is refused.
namespace frf {

struct AddInLayout {
  const char* className;  // as the report component registers it
  AddInKind kind;
  bool textFields;  // the text object's fields follow the common ones
  int tailBytes;    // fixed bytes after those
  int strings;      // strings after the fixed bytes
  bool endOffset;   // flag byte, absolute end offset, then the data (rich text)
};

// The layout for a stored class name, compared ignoring case; nullptr when not known.
const AddInLayout* FindAddIn(const QByteArray& className);
// The layout for a kind (the first class name of that kind).
const AddInLayout& LayoutOf(AddInKind kind);
// The OLE container's data has no length, so a file holding one cannot be read.
bool IsOleClass(const QByteArray& className);

}  // namespace frf
