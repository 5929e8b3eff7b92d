#include "db/PendingWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>

namespace guestcard {

namespace {

constexpr std::size_t kWrittenFrom = field::kWritableFrom;
constexpr std::size_t kWrittenLength = kCardSize - field::kWritableFrom;
constexpr const char* kFileName = "GuestCardPending.dat";
constexpr const char* kLineTag = "v1";
constexpr std::size_t kHostWidth = 64;

std::string WrittenDigest(const CardBytes& card) {
  return CardDigest(card.data() + kWrittenFrom, kWrittenLength);
}

std::string BlockADigest(const CardBytes& card) {
  return CardDigest(card.data() + field::kBlockA, field::kBlockWidth);
}

std::string Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return std::string(name).substr(0, kHostWidth);
}

std::string Hex(const std::string& text) {
  return HexText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    return std::nullopt;
  std::string text(hex.size() / 2, '\0');
  HexBytes(hex, reinterpret_cast<std::uint8_t*>(text.data()), text.size());
  return text;
}

std::optional<std::int64_t> Number(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Encode(const PendingWrite& p) {
  const CardPosting& q = p.posting;
  const std::string fields[] = {
      kLineTag,
      std::to_string(static_cast<int>(q.kind)),
      Hex(q.cardId),
      std::to_string(q.amountFen),
      std::to_string(q.paidFen),
      std::to_string(q.points),
      std::to_string(q.station),
      Hex(q.operatorId),
      Hex(q.billCode),
      Hex(q.spare1),
      std::to_string(p.oldFen),
      std::to_string(p.oldPoints),
      std::to_string(p.newFen),
      std::to_string(p.newPoints),
      Hex(p.oldImage),
      Hex(p.newImage),
      Hex(p.oldBlock),
      Hex(p.newBlock),
      Hex(p.host),
      Hex(p.time),
  };
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
  return line;
}

std::optional<PendingWrite> Decode(const std::string& line) {
  std::vector<std::string_view> parts;
  std::string_view rest = line;
  for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, tab));
    rest.remove_prefix(tab + 1);
  }
  parts.push_back(rest);
  if (parts.size() != 20 || parts[0] != kLineTag) return std::nullopt;
  std::optional<std::int64_t> numbers[] = {Number(parts[1]),  Number(parts[3]),  Number(parts[4]),
                                           Number(parts[5]),  Number(parts[6]),  Number(parts[10]),
                                           Number(parts[11]), Number(parts[12]), Number(parts[13])};
  std::optional<std::string> texts[] = {FromHex(parts[2]),  FromHex(parts[7]),  FromHex(parts[8]),
                                        FromHex(parts[9]),  FromHex(parts[14]), FromHex(parts[15]),
                                        FromHex(parts[16]), FromHex(parts[17]), FromHex(parts[18]),
                                        FromHex(parts[19])};
  for (const auto& n : numbers)
    if (!n) return std::nullopt;
  for (const auto& t : texts)
    if (!t) return std::nullopt;
  PendingWrite p;
  CardPosting& q = p.posting;
  q.kind = static_cast<CardPosting::Kind>(*numbers[0]);
  q.amountFen = *numbers[1];
  q.paidFen = *numbers[2];
  q.points = static_cast<std::uint16_t>(*numbers[3]);
  q.station = static_cast<std::int32_t>(*numbers[4]);
  p.oldFen = *numbers[5];
  p.oldPoints = *numbers[6];
  p.newFen = *numbers[7];
  p.newPoints = *numbers[8];
  q.cardId = *texts[0];
  q.operatorId = *texts[1];
  q.billCode = *texts[2];
  q.spare1 = *texts[3];
  p.oldImage = *texts[4];
  p.newImage = *texts[5];
  p.oldBlock = *texts[6];
  p.newBlock = *texts[7];
  p.host = *texts[8];
  p.time = *texts[9];
  return p;
}

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Writes all of the text and waits for the disk.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return ::fsync(fd) == 0;
}

}  // namespace

PendingWrite MakePending(const CardPosting& posting, const CardBytes& before,
                         const CardBytes& after, const GuestRecord& oldRecord,
                         const GuestRecord& newRecord, const CardKey& key) {
  const CardBytes undone = WithBlockACheck(before, key);
  PendingWrite p;
  p.posting = posting;
  p.oldFen = YuanToFen(oldRecord.Balance()).value_or(0);
  p.oldPoints = oldRecord.Points();
  p.newFen = YuanToFen(newRecord.Balance()).value_or(0);
  p.newPoints = newRecord.Points();
  p.oldImage = WrittenDigest(undone);
  p.newImage = WrittenDigest(after);
  p.oldBlock = BlockADigest(undone);
  p.newBlock = BlockADigest(after);
  p.host = HostName();
  p.time = Now();
  return p;
}

CardShows WhatTheCardShows(const PendingWrite& pending, const CardBytes& card, const CardKey& key) {
  // A card that still holds the state before in the form before the check: records made before
  // the check was written back name that form, later ones the form a torn write is undone with.
  const CardBytes checked = WithBlockACheck(card, key);
  if (pending.oldBlock != pending.newBlock) {
    const std::string block = BlockADigest(card);
    if (block == pending.newBlock) return CardShows::kNew;
    if (block == pending.oldBlock || BlockADigest(checked) == pending.oldBlock)
      return CardShows::kOld;
    return CardShows::kNeither;
  }
  const std::string written = WrittenDigest(card);
  if (written == pending.newImage) return CardShows::kNew;
  if (written == pending.oldImage || WrittenDigest(checked) == pending.oldImage)
    return CardShows::kOld;
  return CardShows::kNeither;
}

PendingFile::PendingFile(std::string path) : path_(std::move(path)) {}

std::string PendingFile::DefaultPath() {
  const char* path = std::getenv("GUESTCARD_PENDING");
  return path && *path ? path : kFileName;
}

std::vector<PendingWrite> PendingFile::Read() const {
  std::vector<PendingWrite> records;
  for (const std::string& line : Lines(path_))
    if (std::optional<PendingWrite> p = Decode(line)) records.push_back(std::move(*p));
  return records;
}

bool PendingFile::Add(const PendingWrite& pending) const {
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, Encode(pending) + "\n");
  return ::close(fd) == 0 && written;
}

bool PendingFile::Remove(const PendingWrite& pending) const {
  std::vector<std::string> lines = Lines(path_);
  const std::string line = Encode(pending);
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (*it != line) continue;
    lines.erase(it);
    return Rewrite(lines);
  }
  return true;
}

// The new contents go to a file beside and replace the old one at once, so that a crash leaves
// one or the other.
bool PendingFile::Rewrite(const std::vector<std::string>& lines) const {
  if (lines.empty()) return std::remove(path_.c_str()) == 0 || errno == ENOENT;
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string next = path_ + ".new";
  const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  if (::close(fd) != 0 || !written || std::rename(next.c_str(), path_.c_str()) != 0) {
    std::remove(next.c_str());
    return false;
  }
  return true;
}

}  // namespace guestcard
