// Paradox 7 tables (.db), read by a reader of our own. A header (its size given at 0x02)
// describes the fields; the records sit in data blocks of 1 to 32 KB that are chained from the
// first block, each starting with 6 bytes: next block, previous block, and the offset of its
// last record. Numbers are big-endian with the sign bit flipped so that an all-zero field can
// mean null; alpha fields are in the table's code page.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "store/FileNames.h"
#include "store/NameMatch.h"
#include "store/ScanPlan.h"
#include "store/Store.h"
#include "store/TextCodec.h"

namespace platform::store {

namespace {

// Field type codes as stored in the header's field list; TypeOf maps them to column types and
// ExpectedSize to their fixed widths.
enum PxType : unsigned char {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kCurrency = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoInc = 0x16,
};

// offset is the field's byte position inside a record, found by summing the sizes of the fields
// before it.
struct PxField {
  std::string name;
  unsigned char type = 0;
  std::size_t size = 0;
  std::size_t offset = 0;
};

// Header facts that Scan needs: blockSize in bytes, fileBlocks as the header counts them,
// firstBlock as a one-based block number, and codePage, which stays 936 unless an extended header
// names another.
struct PxTable {
  std::filesystem::path file;
  std::uint64_t fileSize = 0;
  std::size_t recordSize = 0;
  std::size_t headerSize = 0;
  std::size_t blockSize = 0;
  unsigned fileBlocks = 0;
  unsigned firstBlock = 0;
  int codePage = 936;
  std::vector<PxField> fields;
};

std::string Where(const std::filesystem::path& file, const std::string& what) {
  return file.string() + ": " + what;
}

[[noreturn]] void Fail(StoreErrorKind kind, const std::filesystem::path& file,
                       const std::string& what) {
  throw StoreError(kind, Where(file, what));
}

// Paradox header integers are little-endian, unlike the big-endian field values.
unsigned Le16(const unsigned char* p) {
  return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Unknown type codes become Other, and PxReader reads them as null.
ColumnType TypeOf(unsigned char t) {
  switch (t) {
    case kAlpha:
      return ColumnType::Text;
    case kDate:
    case kTime:
    case kTimestamp:
      return ColumnType::DateTime;
    case kShort:
      return ColumnType::Integer;
    case kLong:
    case kAutoInc:
      return ColumnType::Long;
    case kCurrency:
      return ColumnType::Money;
    case kNumber:
      return ColumnType::Double;
    case kLogical:
      return ColumnType::Boolean;
    default:
      return ColumnType::Other;
  }
}

// Zero means any width is allowed, as for alpha fields and unknown types.
std::size_t ExpectedSize(unsigned char t) {
  switch (t) {
    case kShort:
      return 2;
    case kDate:
    case kLong:
    case kAutoInc:
    case kTime:
      return 4;
    case kCurrency:
    case kNumber:
    case kTimestamp:
      return 8;
    case kLogical:
      return 1;
    default:
      return 0;
  }
}

// Checks the fixed part of the header, then reads the whole header to lay out the fields and
// decode their names; every inconsistency throws StoreError, and the stream is left positioned
// after the header.
PxTable ReadHeader(const std::filesystem::path& file, std::ifstream& in) {
  PxTable t;
  t.file = file;
  in.seekg(0, std::ios::end);
  t.fileSize = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  if (t.fileSize == 0) Fail(StoreErrorKind::CannotOpen, file, "the file is empty");
  // The first 0x78 bytes are read even for older versions, whose field list starts at 0x58.
  unsigned char fixed[0x78];
  if (t.fileSize < sizeof fixed || !in.read(reinterpret_cast<char*>(fixed), sizeof fixed))
    Fail(StoreErrorKind::CannotOpen, file, "too short for a Paradox table");
  t.recordSize = Le16(fixed + 0x00);
  t.headerSize = Le16(fixed + 0x02);
  const unsigned fileType = fixed[0x04];
  const unsigned maxTableSize = fixed[0x05];
  t.fileBlocks = Le16(fixed + 0x0C);
  t.firstBlock = Le16(fixed + 0x0E);
  const unsigned fieldCount = Le16(fixed + 0x21);
  const unsigned version = fixed[0x39];
  // Refuses the file unless the file type, record size, field count, block size in KB (1 to 32),
  // version and header size all fall in the accepted ranges.
  if ((fileType != 0 && fileType != 2) || t.recordSize == 0 || fieldCount == 0 ||
      maxTableSize < 1 || maxTableSize > 32 || version < 3 || version > 0x0C ||
      t.headerSize < 0x58 || t.headerSize > t.fileSize)
    Fail(StoreErrorKind::CannotOpen, file, "not a Paradox table");
  const bool extended = version >= 5;  // Paradox 4 and later: the header carries 0x58-0x77 too
  const std::uint32_t encryption = extended ? Le32(fixed + 0x5C) : Le32(fixed + 0x25);
  // Only zero and this one marker value are read as unprotected; any other value stops the open.
  if (encryption != 0 && encryption != 0xFF00FF00u)
    Fail(StoreErrorKind::CannotOpen, file, "the table is password-protected");
  if (extended && Le16(fixed + 0x6A) != 0) t.codePage = static_cast<int>(Le16(fixed + 0x6A));
  // The block size is given in KB: a value of 4 gives 4096-byte blocks, so a 2048-byte header plus
  // three blocks makes a 14336-byte file.
  t.blockSize = maxTableSize * 0x400u;
  if ((t.fileSize - t.headerSize) % t.blockSize != 0)
    Fail(StoreErrorKind::CannotOpen, file,
         "the file ends inside a block; it may still be being written");
  // A copy cut short at a block boundary lacks blocks the header counts: seen here, before any
  // record is handed out, as the same "not readable yet" as a file that ends inside a block.
  if (t.fileBlocks > (t.fileSize - t.headerSize) / t.blockSize)
    Fail(StoreErrorKind::CannotOpen, file,
         "the file lacks blocks its header counts; it may still be being written");
  // Each block starts with 6 bytes of links, so at least one record must fit after them.
  if (t.recordSize > t.blockSize - 6)
    Fail(StoreErrorKind::CannotOpen, file, "not a Paradox table (records larger than blocks)");

  std::vector<unsigned char> header(t.headerSize);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size())))
    Fail(StoreErrorKind::CannotOpen, file, "the header is incomplete");
  std::size_t pos = extended ? 0x78 : 0x58;
  std::size_t offset = 0;
  for (unsigned i = 0; i < fieldCount; ++i, pos += 2) {
    if (pos + 2 > header.size()) Fail(StoreErrorKind::Damaged, file, "the field list is cut short");
    PxField f;
    f.type = header[pos];
    f.size = header[pos + 1];
    f.offset = offset;
    offset += f.size;
    const std::size_t expected = ExpectedSize(f.type);
    // An impossible width would misplace every later field's offset, so the table is refused
    // rather than read wrongly.
    if (f.size == 0 || (expected && f.size != expected))
      Fail(StoreErrorKind::Damaged, file, "a field has an impossible size");
    t.fields.push_back(f);
  }
  // The summed widths must equal the header's record size, or records would be cut at the wrong
  // places.
  if (offset != t.recordSize)
    Fail(StoreErrorKind::Damaged, file, "the fields do not add up to the record size");
  // Then a pointer, one pointer per field, the table name in a fixed area, and the field names
  // one after the other, each ending with a zero byte.
  pos += 4 + 4 * fieldCount + (version >= 0x0C ? 261 : 79);
  CodePageDecoder decoder(t.codePage);
  for (PxField& f : t.fields) {
    // Names follow one another, each ending in a zero byte; a name that runs to the end of the
    // header is an error.
    std::size_t end = pos;
    while (end < header.size() && header[end] != 0) ++end;
    if (end >= header.size()) Fail(StoreErrorKind::Damaged, file, "the field names are cut short");
    f.name = decoder.Decode(
        std::string_view(reinterpret_cast<const char*>(header.data() + pos), end - pos));
    pos = end + 1;
  }
  return t;
}

// Big-endian integer with the sign bit flipped; all zero bytes mean null.
std::optional<std::int64_t> ReadFlippedInt(const unsigned char* p, std::size_t n) {
  std::uint64_t raw = 0;
  for (std::size_t i = 0; i < n; ++i) raw = (raw << 8) | p[i];
  // The all-zero pattern is checked before the flip, so it means null rather than the most
  // negative value.
  if (raw == 0) return std::nullopt;
  const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
  // Flipping the top bit restores two's complement: for 2 bytes, 5 is stored as 0x8005 and -1 as
  // 0x7FFF, which becomes 0xFFFF and then 0xFFFF - 0x10000 = -1.
  raw ^= sign;
  if (raw & sign) return static_cast<std::int64_t>(raw) - static_cast<std::int64_t>(sign << 1);
  return static_cast<std::int64_t>(raw);
}

// Big-endian double: positive values have the sign bit flipped, negative ones every bit.
std::optional<double> ReadFlippedDouble(const unsigned char* p) {
  unsigned char b[8];
  bool zero = true;
  for (int i = 0; i < 8; ++i) zero = zero && p[i] == 0;
  if (zero) return std::nullopt;
  for (int i = 0; i < 8; ++i) b[i] = p[i];
  // A set top bit marks a positive value: 1.0 is stored as 0xBF F0 00... and reads back as 0x3F F0
  // 00.... Otherwise every bit is inverted, so -1.0, stored as 0x40 0F FF..., returns to 0xBF F0
  // 00....
  if (b[0] & 0x80) {
    b[0] ^= 0x80;
  } else {
    for (unsigned char& c : b) c = static_cast<unsigned char>(~c);
  }
  std::uint64_t bits = 0;
  for (unsigned char c : b) bits = (bits << 8) | c;
  double d;
  // Copies the assembled big-endian bits into the double's representation.
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Day 1 is 0001-01-01.
const std::chrono::sys_days kDayZero =
    std::chrono::sys_days(std::chrono::year(1) / 1 / 1) - std::chrono::days(1);
// Time-only fields carry this date, with their value as the time of day.
const std::chrono::sys_days kTimeOnlyDay(std::chrono::year(1899) / 12 / 30);

// Turns one field of a raw record into a Value. It keeps a reference to the table, so the PxTable
// must outlive the reader, as the local one in Scan does.
class PxReader {
 public:
  explicit PxReader(const PxTable& t) : table_(t), decoder_(t.codePage) {}

  Value Read(const PxField& f, const unsigned char* record) {
    const unsigned char* p = record + f.offset;
    switch (f.type) {
      case kAlpha: {
        // Alpha values are padded with zero bytes, which are trimmed before decoding.
        std::size_t n = f.size;
        while (n > 0 && p[n - 1] == 0) --n;
        if (n == 0) return Value();  // Paradox keeps no empty text apart from a blank field
        return Value::Text(decoder_.Decode(std::string_view(reinterpret_cast<const char*>(p), n)));
      }
      case kShort:
      case kLong:
      case kAutoInc: {
        auto v = ReadFlippedInt(p, f.size);
        return v ? Value::Long(*v) : Value();
      }
      case kLogical: {
        // Zero is null; otherwise the flipped top bit leaves 0 for false and any other value for
        // true.
        if (p[0] == 0) return Value();
        return Value::Boolean((p[0] ^ 0x80) != 0);
      }
      case kNumber: {
        auto v = ReadFlippedDouble(p);
        return v ? Value::Double(*v) : Value();
      }
      case kCurrency: {
        auto v = ReadFlippedDouble(p);
        if (!v) return Value();
        auto money = Money::FromDouble(*v);
        // Bad throws, so an amount outside Money's range stops the whole scan with BadValue.
        if (!money) Bad(f, "not an amount");
        return Value::Currency(*money);
      }
      case kDate: {
        auto v = ReadFlippedInt(p, 4);
        if (!v) return Value();
        // Day v lands at kDayZero plus v days, so v = 1 is 0001-01-01; day numbers outside 1 to
        // 3652059 are refused.
        if (*v < 1 || *v > 3652059) Bad(f, "not a date");
        return Value::Date(DateTime::FromDays(kDayZero + std::chrono::days(*v)));
      }
      case kTime: {
        auto v = ReadFlippedInt(p, 4);
        if (!v) return Value();
        // The value is milliseconds since midnight: 43200000 reads as 12:00.
        if (*v < 0 || *v >= 86400000) Bad(f, "not a time of day");
        return Value::Date(DateTime::FromDays(kTimeOnlyDay, std::chrono::milliseconds(*v)));
      }
      case kTimestamp: {
        auto v = ReadFlippedDouble(p);
        if (!v) return Value();
        const double ms = std::round(*v);
        // Counts milliseconds from kDayZero; the negated range test also refuses NaN. For example,
        // 86400000 + 3600000 splits into day 1 and 3600000 ms, which is 0001-01-01 01:00.
        if (!(ms >= 86400000.0 && ms < 3652060.0 * 86400000.0)) Bad(f, "not a date-time");
        const auto total = static_cast<std::int64_t>(ms);
        return Value::Date(DateTime::FromDays(kDayZero + std::chrono::days(total / 86400000),
                                              std::chrono::milliseconds(total % 86400000)));
      }
      default:
        return Value();
    }
  }

 private:
  // Throws BadValue and names the file and field, so the caller sees which column held the bad
  // value.
  [[noreturn]] void Bad(const PxField& f, const std::string& what) const {
    Fail(StoreErrorKind::BadValue, table_.file, "field " + f.name + ": " + what);
  }
  const PxTable& table_;
  CodePageDecoder decoder_;
};

// Each table is a .db file in one folder. Every call opens the file again and parses its header,
// so no file stays open between calls.
class ParadoxStore : public Store {
 public:
  explicit ParadoxStore(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec))
      Fail(StoreErrorKind::CannotOpen, folder_, "no such folder");
  }

  std::vector<std::string> TableNames() override { return TableNamesWithExtension(folder_, ".db"); }

  // The stream is local, so the file is closed once the column list is built.
  std::vector<ColumnInfo> Columns(std::string_view table) override {
    std::ifstream in;
    return ColumnsOf(Open(table, in));
  }

  // Follows the block chain from firstBlock and reads, in each block, only the fields the plan
  // selects, giving each row to the sink. Returns the number of rows delivered, which can be fewer
  // than all rows when the sink stops the scan early.
  std::size_t Scan(const ScanRequest& request, const RowHandler& onRow) override {
    std::ifstream in;
    const PxTable table = Open(request.table, in);
    const ScanPlan plan = MakeScanPlan(ColumnsOf(table), request);
    RowSink sink(plan, onRow);
    PxReader reader(table);
    // values is filled in plan order: plan.sources[i] is the table field behind output column i.
    std::vector<Value> values(plan.names.size());
    std::vector<unsigned char> block(table.blockSize);
    // Counts from the file size; ReadHeader has already made sure it divides evenly and covers
    // fileBlocks.
    const std::uint64_t blocksInFile = (table.fileSize - table.headerSize) / table.blockSize;
    unsigned next = table.firstBlock;
    // The chain must not visit more blocks than the file holds: a damaged link cannot loop.
    for (std::uint64_t visited = 0; next != 0; ++visited) {
      // Block numbers are one-based and zero ends the chain, so a link past the last block, or a
      // chain longer than the file, is damage.
      if (visited >= blocksInFile || next > blocksInFile)
        Fail(StoreErrorKind::Damaged, table.file, "the block chain is broken");
      // Block n starts at headerSize + (n - 1) * blockSize: with a 2048-byte header and 4096-byte
      // blocks, block 3 is at 10240.
      in.seekg(static_cast<std::streamoff>(table.headerSize + (next - 1) * table.blockSize));
      if (!in.read(reinterpret_cast<char*>(block.data()),
                   static_cast<std::streamsize>(block.size())))
        Fail(StoreErrorKind::CannotOpen, table.file, "a block cannot be read");
      next = Le16(block.data());
      // The last-record offset is read as signed; a negative value marks a block with no records.
      const auto lastOffset = static_cast<std::int16_t>(Le16(block.data() + 4));
      if (lastOffset < 0) continue;  // an empty block
      // The offset points at the last record's start: with 50-byte records, an offset of 100 means
      // 3 records.
      const std::size_t count = static_cast<std::size_t>(lastOffset) / table.recordSize + 1;
      if (static_cast<std::size_t>(lastOffset) % table.recordSize != 0 ||
          6 + count * table.recordSize > table.blockSize)
        Fail(StoreErrorKind::Damaged, table.file, "a block holds an impossible record count");
      for (std::size_t r = 0; r < count; ++r) {
        const unsigned char* record = block.data() + 6 + r * table.recordSize;
        for (std::size_t i = 0; i < plan.sources.size(); ++i)
          values[i] = reader.Read(table.fields[plan.sources[i]], record);
        // A false from Offer stops the scan at once, and the rows already delivered are counted.
        if (!sink.Offer(values)) return sink.Delivered();
      }
    }
    return sink.Delivered();
  }

 private:
  // Finds the .db file ignoring case; a missing file is MissingTable, while a file that cannot be
  // opened or parsed is CannotOpen or Damaged.
  PxTable Open(std::string_view table, std::ifstream& in) {
    auto file = FindFileIgnoringCase(folder_, std::string(table) + ".db");
    if (!file)
      throw StoreError(StoreErrorKind::MissingTable,
                       Where(folder_, "no table " + std::string(table)));
    in.open(*file, std::ios::binary);
    if (!in) Fail(StoreErrorKind::CannotOpen, *file, "cannot be opened");
    PxTable t = ReadHeader(*file, in);
    // Resets the stream's state flags before later seeks and reads in Scan.
    in.clear();
    return t;
  }

  static std::vector<ColumnInfo> ColumnsOf(const PxTable& t) {
    std::vector<ColumnInfo> out;
    for (const PxField& f : t.fields)
      out.push_back({f.name, TypeOf(f.type), static_cast<int>(f.size)});
    return out;
  }

  std::filesystem::path folder_;
};

}  // namespace

// Throws CannotOpen at once if the folder is not a directory; tables are opened only when asked
// for.
std::unique_ptr<Store> OpenParadoxStore(const std::filesystem::path& folder) {
  return std::make_unique<ParadoxStore>(folder);
}

}  // namespace platform::store
