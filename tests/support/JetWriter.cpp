/*
 * Builds a Jet database file page by page in memory for tests. The constructor reserves the
 * header, first map and catalog pages and lays out the MSysObjects columns, and AddTable gives
 * each table a definition page plus fixed offsets or variable indexes per column. AddRow packs a
 * row with PackRow and EncodeText, then PutRow places it from the end of the table's last data
 * page. Save, on its first call, adds one catalog row per table, writes every table's usage and
 * free-space map rows, fills each definition page and then page 0, and writes all pages in order.
 * After that first call no row may be added.
 */
#include "JetWriter.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "store/OleDate.h"
#include "store/TextCodec.h"

namespace testing_support {

using platform::store::JetLayout;
using platform::store::JetVersion;
using platform::store::Value;
using platform::store::ValueType;

namespace {

// Type byte written into each column entry of a table definition; the trailing 0 is only reached
// for a value outside the enum.
std::uint8_t TypeCode(JetType t) {
  switch (t) {
    case JetType::Boolean:
      return 0x01;
    case JetType::Byte:
      return 0x02;
    case JetType::Integer:
      return 0x03;
    case JetType::Long:
      return 0x04;
    case JetType::Money:
      return 0x05;
    case JetType::Single:
      return 0x06;
    case JetType::Double:
      return 0x07;
    case JetType::DateTime:
      return 0x08;
    case JetType::Text:
      return 0x0A;
    case JetType::Memo:
      return 0x0C;
    case JetType::Ole:
      return 0x0B;
  }
  return 0;
}

// Bytes a column takes in the row's fixed area. Boolean takes 0 because its value lives only in
// the null mask (see PackRow), and -1 marks Text, Memo and Ole as variable columns.
int FixedSize(JetType t) {
  switch (t) {
    case JetType::Boolean:
      return 0;
    case JetType::Byte:
      return 1;
    case JetType::Integer:
      return 2;
    case JetType::Long:
    case JetType::Single:
      return 4;
    case JetType::Money:
    case JetType::Double:
    case JetType::DateTime:
      return 8;
    default:
      return -1;  // variable
  }
}

// Little-endian writers: Put16 and Put32 overwrite bytes at p, which must already have room, while
// Append16 grows the vector. Example: Put16 with 0x1234 stores 34 12.
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Append16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies the value's bytes in host order, so the output is little-endian only on a little-endian
// host.
template <typename T>
void AppendRaw(std::vector<std::uint8_t>& out, T v) {
  std::uint8_t b[sizeof v];
  std::memcpy(b, &v, sizeof v);
  out.insert(out.end(), b, b + sizeof v);
}

}  // namespace

// Column layout as both rows and the definition page need it: a fixed column has varIndex -1 and
// its fixedOffset, a variable one has its varIndex and fixedOffset 0.
struct JetWriter::Column {
  std::string name;
  JetType type;
  int length;
  bool compressed;
  int number;       // position among all columns
  int varIndex;     // among variable columns, or -1
  int fixedOffset;  // within the fixed area, or 0
};

// A table's definition page, its columns and its data pages in allocation order; rows counts only
// rows not marked deleted and ends up in the definition page.
struct JetWriter::Table {
  std::string name;
  bool system = false;
  std::uint32_t definitionPage = 0;
  std::vector<Column> columns;
  int varColumns = 0;
  int fixedBytes = 0;
  std::uint32_t rows = 0;
  std::vector<std::uint32_t> dataPages;
};

// Pages 0 to 2 exist from the start, so the catalog's definition sits at page 2 and PutMapRow can
// take page 1 as its first map page; tables_[0] is the catalog, laid out the same way AddTable
// lays out a table.
JetWriter::JetWriter(JetOptions options)
    : options_(std::move(options)), pageSize_(JetLayout::PageSize(options_.version)) {
  pages_.assign(3, std::vector<std::uint8_t>(pageSize_, 0));  // header, global map, catalog
  tables_.emplace_back();
  Table& catalog = tables_.back();
  catalog.name = "MSysObjects";
  catalog.system = true;
  catalog.definitionPage = 2;
  const std::vector<JetColumn> columns = {
      {"Id", JetType::Long},
      {"ParentId", JetType::Long},
      {"Name", JetType::Text, 128},
      {"Type", JetType::Integer},
      {"DateCreate", JetType::DateTime},
      {"DateUpdate", JetType::DateTime},
      {"Flags", JetType::Long},
      {"Connect", JetType::Memo},
      {"Database", JetType::Memo},
      {"ForeignName", JetType::Text, 128},
      {"LvProp", JetType::Ole},
  };
  // Fixed offsets accumulate in column order: Id 0, ParentId 4, Type 8, DateCreate 10, DateUpdate
  // 18, Flags 26, so fixedBytes is 30; Name, Connect, Database, ForeignName and LvProp get
  // variable indexes 0 to 4.
  int fixedOffset = 0;
  for (const JetColumn& c : columns) {
    Column col{c.name, c.type, c.length, c.compressed, static_cast<int>(catalog.columns.size()),
               -1,     0};
    if (FixedSize(c.type) >= 0) {
      col.fixedOffset = fixedOffset;
      fixedOffset += FixedSize(c.type);
    } else {
      col.varIndex = catalog.varColumns++;
    }
    catalog.columns.push_back(col);
  }
  catalog.fixedBytes = fixedOffset;
}

JetWriter::~JetWriter() = default;

// Appends a zeroed page and returns its index in pages_, so page numbers grow by one per call in
// call order.
std::uint32_t JetWriter::AllocatePage() {
  pages_.emplace_back(pageSize_, 0);
  return static_cast<std::uint32_t>(pages_.size() - 1);
}

// Table numbers start at 1, as 0 is the catalog. Example: columns Long, Text, Double give fixed
// offsets 0 and 4, fixedBytes 12, and varIndex 0 for the Text column. Names are not checked for
// duplicates.
int JetWriter::AddTable(const std::string& name, const std::vector<JetColumn>& columns) {
  Table t;
  t.name = name;
  t.definitionPage = AllocatePage();
  int fixedOffset = 0;
  for (const JetColumn& c : columns) {
    Column col{c.name, c.type, c.length, c.compressed, static_cast<int>(t.columns.size()), -1, 0};
    if (FixedSize(c.type) >= 0) {
      col.fixedOffset = fixedOffset;
      fixedOffset += FixedSize(c.type);
    } else {
      col.varIndex = t.varColumns++;
    }
    t.columns.push_back(col);
  }
  t.fixedBytes = fixedOffset;
  tables_.push_back(std::move(t));
  return static_cast<int>(tables_.size() - 1);
}

// at() throws for a table number that AddTable never returned.
std::size_t JetWriter::DataPages(int table) const {
  return tables_.at(static_cast<std::size_t>(table)).dataPages.size();
}

// Jet 3 text goes out in the configured code page. Jet 4 text is UTF-16LE, and the compressed form
// is returned only when the column allows it, the text is not empty and the packed result is
// shorter.
std::vector<std::uint8_t> JetWriter::EncodeText(const Column& c, const std::string& utf8) const {
  std::vector<std::uint8_t> out;
  if (options_.version == JetVersion::Jet3) {
    const std::string bytes = platform::store::EncodeCodePage(options_.codePage, utf8);
    out.assign(bytes.begin(), bytes.end());
    return out;
  }
  const std::u16string units = platform::store::Utf8ToUtf16(utf8);
  std::vector<std::uint8_t> plain;
  for (char16_t u : units) Append16(plain, u);
  if (!c.compressed || units.empty()) return plain;
  // Unicode compression: one byte per character where the high byte is 0, two bytes
  // elsewhere, switching at each 00 byte. Two-byte runs must not contain a 00 low byte, which
  // would read as a switch.
  std::vector<std::uint8_t> packed = {0xFF, 0xFE};
  // Packing starts in one-byte mode after the FF FE marker. Example: "AB" packs to FF FE 41 42, 4
  // bytes against 4 plain, so plain wins; "ABC" gives 5 against 6 and is packed.
  bool oneByte = true;
  for (char16_t u : units) {
    // A NUL unit counts as wide, so it is never written as a lone 00 byte, which would read as a
    // switch.
    const bool small = u != 0 && u < 0x100;
    if (small != oneByte) {
      packed.push_back(0);
      oneByte = small;
    }
    if (small) {
      packed.push_back(static_cast<std::uint8_t>(u));
    } else {
      // A wide unit whose low byte is 00 cannot go into a two-byte run, so the whole text falls
      // back to plain.
      if ((u & 0xFF) == 0) return plain;
      Append16(packed, u);
    }
  }
  return packed.size() < plain.size() ? packed : plain;
}

// Row layout: column count (one byte in Jet 3, two in Jet 4), the fixed area, variable data in
// column order, then the end-of-data offset, the variable offsets from last to first, their count,
// and last the null mask. Offsets count from the row's start.
std::vector<std::uint8_t> JetWriter::PackRow(const Table& t,
                                             const std::vector<Value>& cells) const {
  if (cells.size() != t.columns.size())
    throw std::invalid_argument("row of table " + t.name + " has the wrong number of cells");
  const bool jet3 = options_.version == JetVersion::Jet3;
  const std::size_t columnCount = t.columns.size();
  std::vector<std::uint8_t> row;
  if (jet3) {
    row.push_back(static_cast<std::uint8_t>(columnCount));
  } else {
    Append16(row, static_cast<std::uint32_t>(columnCount));
  }
  const std::size_t fixedStart = row.size();
  row.resize(fixedStart + static_cast<std::size_t>(t.fixedBytes), 0);
  // One bit per column, set when the column holds a value; for Boolean the bit is the value
  // itself, so false and null both leave it clear.
  std::vector<std::uint8_t> nullMask((columnCount + 7) / 8, 0);
  std::vector<std::size_t> varOffsets;

  for (const Column& c : t.columns) {
    const Value& v = cells[static_cast<std::size_t>(c.number)];
    const bool present = !v.IsNull();
    bool bit = present;
    if (c.type == JetType::Boolean) bit = present && v.AsBoolean();
    if (bit) nullMask[static_cast<std::size_t>(c.number) / 8] |= 1 << (c.number % 8);
    if (c.varIndex >= 0) {
      // Each variable column records its start even when null, so a null one gets the next
      // column's offset and reads as zero length.
      varOffsets.push_back(row.size());
      if (!present) continue;
      // Every variable column, Memo and Ole included, is encoded from the cell's text.
      std::vector<std::uint8_t> data = EncodeText(c, v.AsText());
      if (c.type == JetType::Memo) {
        // Twelve-byte memo header: the first four bytes hold the data length with bit 31 set, the
        // other eight stay zero. Example: 10 data bytes give 0x8000000A.
        std::vector<std::uint8_t> memo(12, 0);
        Put32(memo.data(), static_cast<std::uint32_t>(data.size()) | 0x80000000u);
        data.insert(data.begin(), memo.begin(), memo.end());
      } else if (!jet3 ? data.size() > static_cast<std::size_t>(c.length) * 2 + 2
                       : data.size() > static_cast<std::size_t>(c.length)) {
        // Jet 4 allows two bytes per declared character plus two, so a 50-character column takes
        // at most 102 bytes; Jet 3 allows the length in bytes.
        throw std::invalid_argument("text too long for column " + c.name);
      }
      row.insert(row.end(), data.begin(), data.end());
      continue;
    }
    // A null fixed column keeps its zero bytes and a clear mask bit.
    if (!present) continue;
    std::vector<std::uint8_t> bytes;
    switch (c.type) {
      case JetType::Boolean:
        break;
      case JetType::Byte:
        bytes.push_back(static_cast<std::uint8_t>(v.AsLong()));
        break;
      case JetType::Integer:
        AppendRaw(bytes, static_cast<std::int16_t>(v.AsLong()));
        break;
      case JetType::Long:
        AppendRaw(bytes, static_cast<std::int32_t>(v.AsLong()));
        break;
      case JetType::Money:
        AppendRaw(bytes, v.AsMoney().units);
        break;
      case JetType::Single:
        AppendRaw(bytes, static_cast<float>(v.AsDouble()));
        break;
      case JetType::Double:
        AppendRaw(bytes, v.AsDouble());
        break;
      case JetType::DateTime:
        // Stores the value OleDaysFromDateTime returns, as raw bytes.
        AppendRaw(bytes, platform::store::OleDaysFromDateTime(v.AsDateTime()));
        break;
      default:
        break;
    }
    // The slot sits after the column count, so fixedStart is 1 in Jet 3 and 2 in Jet 4.
    std::copy(bytes.begin(), bytes.end(),
              row.begin() + static_cast<std::ptrdiff_t>(fixedStart +
                                                        static_cast<std::size_t>(c.fixedOffset)));
  }

  // The offset table exists only when there are variable columns. Example in Jet 4: two variable
  // columns starting at 14 and 20 with data ending at 25 append 25, 20, 14, 2, two bytes each.
  if (t.varColumns > 0) {
    const std::size_t eod = row.size();
    if (jet3) {
      // Jet 3 offsets are single bytes, which is why its rows must stay under 256 bytes.
      row.push_back(static_cast<std::uint8_t>(eod));
      for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
        row.push_back(static_cast<std::uint8_t>(*it));
      row.push_back(static_cast<std::uint8_t>(varOffsets.size()));
    } else {
      Append16(row, static_cast<std::uint32_t>(eod));
      for (auto it = varOffsets.rbegin(); it != varOffsets.rend(); ++it)
        Append16(row, static_cast<std::uint32_t>(*it));
      Append16(row, static_cast<std::uint32_t>(varOffsets.size()));
    }
  }
  row.insert(row.end(), nullMask.begin(), nullMask.end());
  if (jet3 && row.size() > 256)
    throw std::invalid_argument("Jet 3 rows of this writer must stay under 256 bytes");
  return row;
}

// Places a row in the table's last data page, starting a new page when the free count at bytes 2-3
// is less than the row plus its two-byte slot. Rows stack down from the page end, and slots grow
// up after the row count at countOffset (8 in Jet 3, 12 in Jet 4).
void JetWriter::PutRow(Table& t, const std::vector<std::uint8_t>& row, bool deleted) {
  const bool jet3 = options_.version == JetVersion::Jet3;
  const std::size_t countOffset = jet3 ? 8 : 12;
  auto freeSpace = [&](const std::vector<std::uint8_t>& page) {
    return static_cast<std::size_t>(page[2] | (page[3] << 8));
  };
  if (t.dataPages.empty() || freeSpace(pages_[t.dataPages.back()]) < row.size() + 2) {
    const std::uint32_t number = AllocatePage();
    std::vector<std::uint8_t>& page = pages_[number];
    // New data page: bytes 0-1 as written here, free space after the header and first count field,
    // and the owning definition page at bytes 4-7.
    page[0] = 0x01;
    page[1] = 0x01;
    Put16(&page[2], static_cast<std::uint32_t>(pageSize_ - countOffset - 2));
    Put32(&page[4], t.definitionPage);
    t.dataPages.push_back(number);
    // The size check runs after allocation; a row that would not fit even an empty page throws
    // here.
    if (row.size() + 2 > pageSize_ - countOffset - 2)
      throw std::invalid_argument("row too large for one page");
  }
  std::vector<std::uint8_t>& page = pages_[t.dataPages.back()];
  const std::size_t count =
      static_cast<std::size_t>(page[countOffset] | (page[countOffset + 1] << 8));
  // The new row ends where the previous one starts: at the page end for the first row, otherwise
  // at the last slot's value masked by 0x1FFF. Example: on a 4096-byte page a 40-byte first row
  // goes to 4056 and a following 30-byte row to 4026.
  const std::size_t end = count == 0
                              ? pageSize_
                              : static_cast<std::size_t>(page[countOffset + 2 * count] |
                                                         (page[countOffset + 2 * count + 1] << 8)) &
                                    0x1FFF;
  const std::size_t start = end - row.size();
  std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(start));
  // Slot number count+1 holds the start, with 0x4000 added for a deleted row.
  Put16(&page[countOffset + 2 + 2 * count],
        static_cast<std::uint32_t>(start | (deleted ? 0x4000 : 0)));
  Put16(&page[countOffset], static_cast<std::uint32_t>(count + 1));
  // Free space drops by the row plus its slot.
  Put16(&page[2], static_cast<std::uint32_t>(freeSpace(page) - row.size() - 2));
  // Deleted rows take space but do not count toward the row total written to the definition.
  if (!deleted) ++t.rows;
}

// Throws once Save has run, because Save has already written the catalog, maps and definitions.
void JetWriter::AddRowFlagged(int table, const std::vector<Value>& cells, bool deleted) {
  if (saved_) throw std::logic_error("the file was saved already");
  Table& t = tables_.at(static_cast<std::size_t>(table));
  PutRow(t, PackRow(t, cells), deleted);
}

void JetWriter::AddRow(int table, const std::vector<Value>& cells) {
  AddRowFlagged(table, cells, false);
}

void JetWriter::AddDeletedRow(int table, const std::vector<Value>& cells) {
  AddRowFlagged(table, cells, true);
}

// Stores a map row and returns its reference, the page number shifted left 8 plus the row's slot
// index. The first map page is page 1, reserved by the constructor, and a page takes at most 255
// rows. Example: the third row on page 1 returns 0x102.
std::uint32_t JetWriter::PutMapRow(std::vector<std::uint32_t>& mapPages,
                                   const std::vector<std::uint8_t>& row) {
  const bool jet3 = options_.version == JetVersion::Jet3;
  const std::size_t countOffset = jet3 ? 8 : 12;
  auto fits = [&](std::uint32_t number) {
    const std::vector<std::uint8_t>& page = pages_[number];
    return static_cast<std::size_t>(page[2] | (page[3] << 8)) >= row.size() + 2 &&
           (page[countOffset] | (page[countOffset + 1] << 8)) < 255;
  };
  if (mapPages.empty() || !fits(mapPages.back())) {
    // Page 1 is used only the first time; each later full page is replaced by a newly allocated
    // one.
    const std::uint32_t number = mapPages.empty() ? 1 : AllocatePage();
    std::vector<std::uint8_t>& page = pages_[number];
    page[0] = 0x01;
    page[1] = 0x01;
    Put16(&page[2], static_cast<std::uint32_t>(pageSize_ - countOffset - 2));
    mapPages.push_back(number);
    // A map row that does not fit an empty page throws.
    if (!fits(number)) throw std::invalid_argument("usage map too large");
  }
  const std::uint32_t number = mapPages.back();
  std::vector<std::uint8_t>& page = pages_[number];
  const std::size_t count =
      static_cast<std::size_t>(page[countOffset] | (page[countOffset + 1] << 8));
  // Reuse the data-row placement: a map row is a row of no table.
  Table scratch;
  // The scratch table has no definition page, so PutRow only places the row and its row count is
  // thrown away.
  scratch.dataPages.push_back(number);
  PutRow(scratch, row, false);
  // count was read before PutRow, so it is the new row's slot index.
  return (number << 8) | static_cast<std::uint32_t>(count);
}

// Fills a definition page: a header from offset 8 (35 bytes in Jet 3, 55 in Jet 4) with the row
// count, type byte, column counts and both map references, then one entry per column (18 or 25
// bytes), then the names. It must run after all rows are placed, since it records t.rows.
void JetWriter::WriteTableDefinition(const Table& t, std::uint32_t usageRow,
                                     std::uint32_t freeRow) {
  const bool jet3 = options_.version == JetVersion::Jet3;
  std::vector<std::uint8_t>& page = pages_[t.definitionPage];
  page[0] = 0x02;
  page[1] = 0x01;
  if (jet3) {
    page[2] = 'V';
    page[3] = 'C';
  }
  std::vector<std::uint8_t> d;  // from offset 8
  const std::size_t headerSize = jet3 ? 35 : 55;
  d.assign(headerSize, 0);
  const std::size_t rows = jet3 ? 4 : 8;
  Put32(&d[rows], t.rows);
  const std::size_t typeAt = jet3 ? 12 : 32;
  d[typeAt] = t.system ? 0x53 : 0x4E;
  Put16(&d[typeAt + 1], static_cast<std::uint32_t>(t.columns.size()));
  Put16(&d[typeAt + 3], static_cast<std::uint32_t>(t.varColumns));
  Put16(&d[typeAt + 5], static_cast<std::uint32_t>(t.columns.size()));
  // index counts stay 0
  Put32(&d[typeAt + 15], usageRow);
  Put32(&d[typeAt + 19], freeRow);

  for (const Column& c : t.columns) {
    std::vector<std::uint8_t> e(jet3 ? 18 : 25, 0);
    const bool fixed = c.varIndex < 0;
    const bool text = c.type == JetType::Text || c.type == JetType::Memo;
    // Size field: FixedSize for fixed columns, the declared length for Text (doubled in Jet 4),
    // and 0 for Memo and Ole.
    int size = fixed ? FixedSize(c.type) : 0;
    if (c.type == JetType::Text) size = jet3 ? c.length : c.length * 2;
    e[0] = TypeCode(c.type);
    if (jet3) {
      Put16(&e[1], static_cast<std::uint32_t>(c.number));
      Put16(&e[3], static_cast<std::uint32_t>(fixed ? 0 : c.varIndex));
      Put16(&e[5], static_cast<std::uint32_t>(c.number));
      if (text) {
        Put16(&e[7], 0x0409);
        Put16(&e[9], static_cast<std::uint32_t>(options_.codePage));
      }
      // Bit 0 marks a fixed column; bit 1 is set on every column.
      e[13] = static_cast<std::uint8_t>((fixed ? 0x01 : 0) | 0x02);
      Put16(&e[14], static_cast<std::uint32_t>(c.fixedOffset));
      Put16(&e[16], static_cast<std::uint32_t>(size));
    } else {
      Put16(&e[5], static_cast<std::uint32_t>(c.number));
      Put16(&e[7], static_cast<std::uint32_t>(fixed ? 0 : c.varIndex));
      Put16(&e[9], static_cast<std::uint32_t>(c.number));
      if (text) Put16(&e[11], 0x0409);
      e[15] = static_cast<std::uint8_t>((fixed ? 0x01 : 0) | 0x02);
      // EncodeText packs text only in columns whose compressed flag is set here.
      e[16] = (text && c.compressed) ? 0x01 : 0x00;
      Put16(&e[21], static_cast<std::uint32_t>(c.fixedOffset));
      Put16(&e[23], static_cast<std::uint32_t>(size));
    }
    d.insert(d.end(), e.begin(), e.end());
  }
  // Names follow all entries: in Jet 3 as a one-byte length and code-page bytes, in Jet 4 as a
  // two-byte byte count and UTF-16LE.
  for (const Column& c : t.columns) {
    if (jet3) {
      const std::string name = platform::store::EncodeCodePage(options_.codePage, c.name);
      d.push_back(static_cast<std::uint8_t>(name.size()));
      d.insert(d.end(), name.begin(), name.end());
    } else {
      const std::u16string name = platform::store::Utf8ToUtf16(c.name);
      Append16(d, static_cast<std::uint32_t>(name.size() * 2));
      for (char16_t u : name) Append16(d, u);
    }
  }
  // The whole definition must fit one page; the 8 counts the page bytes before d.
  if (8 + d.size() > pageSize_)
    throw std::invalid_argument("table definition of " + t.name + " too large");
  // The first four bytes of d hold the definition length including those 8 bytes.
  Put32(&d[0], static_cast<std::uint32_t>(8 + d.size()));
  std::copy(d.begin(), d.end(), page.begin() + 8);
  // Only Jet 4 stores free space here, because Jet 3 keeps the two letters written above at bytes
  // 2-3.
  if (!jet3) Put16(&page[2], static_cast<std::uint32_t>(pageSize_ - 8 - d.size() - 8));
}

// Writes page 0 in plain form and hands it to ToggleJetHeaderMask last. Jet 3 stores the password
// in the code page; Jet 4 stores UTF-16LE units XORed with a four-byte mask made from the creation
// date.
void JetWriter::WriteHeader() {
  const bool jet3 = options_.version == JetVersion::Jet3;
  std::vector<std::uint8_t>& page = pages_[0];
  page[0] = 0x00;
  page[1] = 0x01;
  std::memcpy(&page[4], "Standard Jet DB", 16);
  // The version field is 0 for Jet 3 and 1 for Jet 4.
  Put32(&page[JetLayout::kVersionOffset], jet3 ? 0 : 1);
  // Filler in the masked region, as Jet keeps random bytes there.
  for (std::size_t i = JetLayout::kMaskStart;
       i < JetLayout::kMaskStart + JetLayout::MaskSize(options_.version); ++i)
    page[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // Jet 4 always gets 1252 here; codePage only drives Jet 3 texts and names.
  Put16(&page[JetLayout::kCodePageOffset],
        static_cast<std::uint32_t>(jet3 ? options_.codePage : 1252));
  Put32(&page[JetLayout::kPageKeyOffset], 0);
  if (!jet3) Put16(&page[0x3A], 0x0409);
  std::uint8_t* pw = &page[JetLayout::kPasswordOffset];
  const std::size_t pwSize = JetLayout::PasswordSize(options_.version);
  std::memset(pw, 0, pwSize);
  if (jet3) {
    const std::string bytes = platform::store::EncodeCodePage(options_.codePage, options_.password);
    // A password longer than the field throws, and a shorter one keeps the memset's zero padding.
    if (bytes.size() > pwSize) throw std::invalid_argument("password too long");
    std::memcpy(pw, bytes.data(), bytes.size());
  } else {
    const std::u16string units = platform::store::Utf8ToUtf16(options_.password);
    if (units.size() * 2 > pwSize) throw std::invalid_argument("password too long");
    for (std::size_t i = 0; i < units.size(); ++i) Put16(pw + 2 * i, units[i]);
    Put32(&page[0x6E], 0x0409);  // general sort order
    const double created = platform::store::OleDaysFromDateTime(options_.created);
    std::memcpy(&page[JetLayout::kCreationDateOffset], &created, sizeof created);
    std::uint8_t mask[4];
    platform::store::JetPasswordMask(created, mask);
    // The XOR covers the whole field, padding included, so even an empty password leaves the mask
    // bytes in it.
    for (std::size_t i = 0; i < pwSize; ++i) pw[i] ^= mask[i % 4];
  }
  // Called only after every header field above is in place.
  platform::store::ToggleJetHeaderMask(page.data(), options_.version);
}

// The first call completes the file; saved_ then stays true, so later calls just write the same
// pages again, possibly to another path.
void JetWriter::Save(const std::filesystem::path& file) {
  if (!saved_) {
    saved_ = true;
    Table& catalog = tables_[0];
    const Value created = Value::Date(options_.created);
    std::vector<std::vector<Value>> entries;
    for (const Table& t : tables_) {
      // The catalog lists itself too, and only its own row gets Flags 0x80000002.
      const bool self = &t == &catalog;
      // Each entry: the definition page as Id, a fixed ParentId, the name, Type 1, both dates from
      // created, Flags, then null Connect, Database, ForeignName and LvProp.
      entries.push_back({Value::Long(t.definitionPage), Value::Long(0x0F000001),
                         Value::Text(t.name), Value::Long(1), created, created,
                         Value::Long(self ? static_cast<std::int32_t>(0x80000002u) : 0), Value(),
                         Value(), Value(), Value()});
    }
    // Catalog rows are placed only now, so the catalog's data pages are numbered after every user
    // table's.
    for (const auto& e : entries) PutRow(catalog, PackRow(catalog, e), false);

    std::vector<std::uint32_t> mapPages;
    for (Table& t : tables_) {
      // Map row: a zero byte, the first data page, then one bit per page from there. Example:
      // pages 5, 6 and 9 give a 6-byte row with bitmap byte 0x13. The free map gets the same start
      // and size with all bits clear, and a table with no data pages gets two 5-byte rows naming
      // page 0.
      std::vector<std::uint8_t> usage = {0x00, 0, 0, 0, 0};
      std::vector<std::uint8_t> free = usage;
      if (!t.dataPages.empty()) {
        const std::uint32_t first = t.dataPages.front();
        const std::uint32_t last = t.dataPages.back();
        Put32(&usage[1], first);
        Put32(&free[1], first);
        usage.resize(5 + (last - first) / 8 + 1, 0);
        free.resize(usage.size(), 0);
        for (std::uint32_t p : t.dataPages) usage[5 + (p - first) / 8] |= 1 << ((p - first) % 8);
      }
      // Both map rows go in before the definition, which stores their references; all tables share
      // the same map pages.
      const std::uint32_t usageRow = PutMapRow(mapPages, usage);
      const std::uint32_t freeRow = PutMapRow(mapPages, free);
      WriteTableDefinition(t, usageRow, freeRow);
    }
    WriteHeader();
  }
  // Page n lands at byte n times pageSize_ because pages are written in index order.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const auto& page : pages_)
    out.write(reinterpret_cast<const char*>(page.data()),
              static_cast<std::streamsize>(page.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testing_support
