/*
 * Writes a non-indexed Paradox table through pxlib for tests. Columns become pxlib fields with a
 * type and size, and names and Alpha texts are encoded in code page 936. Each row's cells are
 * turned into pxval_t values and passed to PX_insert_record. OnError collects pxlib's messages
 * into a string that goes into any exception, and the document is deleted before throwing.
 */
#include "ParadoxWriter.h"

extern "C" {  // pxlib's header does not declare C linkage itself
#include <paradox.h>
}

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "store/TextCodec.h"

namespace testing_support {

using platform::store::Value;

namespace {

// The trailing Alpha is only reached for a value outside the enum.
char TypeCode(PxType t) {
  switch (t) {
    case PxType::Alpha:
      return pxfAlpha;
    case PxType::Short:
      return pxfShort;
    case PxType::Long:
      return pxfLong;
    case PxType::AutoInc:
      return pxfAutoInc;
    case PxType::Number:
      return pxfNumber;
    case PxType::Money:
      return pxfCurrency;
    case PxType::Date:
      return pxfDate;
    case PxType::Time:
      return pxfTime;
    case PxType::Timestamp:
      return pxfTimestamp;
    case PxType::Logical:
      return pxfLogical;
  }
  return pxfAlpha;
}

// Field length in bytes: Alpha uses the column's length, and Number, Money and Timestamp fall to
// the default 8.
int Size(const PxColumn& c) {
  switch (c.type) {
    case PxType::Alpha:
      return c.length;
    case PxType::Short:
      return 2;
    case PxType::Logical:
      return 1;
    case PxType::Long:
    case PxType::AutoInc:
    case PxType::Date:
    case PxType::Time:
      return 4;
    default:
      return 8;
  }
}

// Days as Paradox counts them: 0001-01-01 is day 1.
long Ordinal(const platform::DateTime& d) {
  using namespace std::chrono;
  // Example: 0001-01-02 is one day after 0001-01-01, so it gives 2.
  return static_cast<long>((d.Days() - sys_days(year(1) / 1 / 1)).count()) + 1;
}

struct ErrorText {
  std::string text;
};

// pxlib passes back the pointer given to PX_new3, so every message is appended to the same
// errors.text.
void OnError(pxdoc_t*, int, const char* message, void* data) {
  static_cast<ErrorText*>(data)->text += message;
}

}  // namespace

void WriteParadoxTable(const std::filesystem::path& file, const std::string& tableName,
                       const std::vector<PxColumn>& columns,
                       const std::vector<std::vector<Value>>& rows) {
  ErrorText errors;
  pxdoc_t* px = PX_new3(OnError, nullptr, nullptr, nullptr, &errors);
  // pxlib takes the field array and its names over and frees them with the document.
  auto* fields = static_cast<pxfield_t*>(calloc(columns.size(), sizeof(pxfield_t)));
  // Each name is encoded to code page 936 and copied with strdup, because pxlib frees the names
  // itself.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string name = platform::store::EncodeCodePage(936, columns[i].name);
    fields[i].px_fname = strdup(name.c_str());
    fields[i].px_ftype = TypeCode(columns[i].type);
    fields[i].px_flen = Size(columns[i]);
    fields[i].px_fdc = 0;
  }
  if (PX_create_file(px, fields, static_cast<int>(columns.size()), file.c_str(),
                     pxfFileTypNonIndexDB) < 0) {
    PX_delete(px);
    throw std::runtime_error("pxlib cannot create " + file.string() + ": " + errors.text);
  }
  PX_set_tablename(px, tableName.c_str());
  // Matches the 936 encoding used for names and texts.
  PX_set_value(px, "codepage", 936);

  // texts keeps each encoded string alive while pxlib reads it through v.value.str.val; values and
  // pointers are reused for every row.
  std::vector<std::string> texts(columns.size());
  std::vector<pxval_t> values(columns.size());
  std::vector<pxval_t*> pointers(columns.size());
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      pxval_t& v = values[i];
      std::memset(&v, 0, sizeof v);
      pointers[i] = &v;
      // at() throws on a row shorter than the columns, and extra cells past the last column are
      // ignored.
      const Value& cell = row.at(i);
      // A null cell goes to pxlib with isnull set and the rest of the value zeroed.
      v.isnull = cell.IsNull() ? 1 : 0;
      if (cell.IsNull()) continue;
      switch (columns[i].type) {
        case PxType::Alpha:
          texts[i] = platform::store::EncodeCodePage(936, cell.AsText());
          v.value.str.val = texts[i].data();
          v.value.str.len = static_cast<int>(texts[i].size());
          break;
        case PxType::Short:
        case PxType::Long:
        case PxType::AutoInc:
          v.value.lval = static_cast<long>(cell.AsLong());
          break;
        case PxType::Logical:
          v.value.lval = cell.AsBoolean() ? 1 : 0;
          break;
        case PxType::Number:
        case PxType::Money:
          v.value.dval = cell.AsDouble();
          break;
        case PxType::Date:
          v.value.lval = Ordinal(cell.AsDateTime());
          break;
        case PxType::Time:
          v.value.lval = static_cast<long>(cell.AsDateTime().TimeOfDay().count());
          break;
        case PxType::Timestamp:
          // Example: day 2 with a TimeOfDay count of 0 gives 172800000.
          v.value.dval = static_cast<double>(Ordinal(cell.AsDateTime())) * 86400000.0 +
                         static_cast<double>(cell.AsDateTime().TimeOfDay().count());
          break;
      }
    }
    if (PX_insert_record(px, pointers.data()) < 0) {
      PX_delete(px);
      throw std::runtime_error("pxlib cannot write a record: " + errors.text);
    }
  }
  // The file is closed before the document is freed.
  PX_close(px);
  PX_delete(px);
}

}  // namespace testing_support
