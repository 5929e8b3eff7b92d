/*
 * Holds the shared simulator code. Each driver call goes through Begin, which re-reads reader.ini,
 * appends the call's line to calls.log, counts it, and then uses the settings to decide whether
 * the call fails and whether the card is there. The card's memory is the file card.bin, which
 * ReadMemory and WriteMemory access by offset. WriteMemory first applies the write delay, the
 * protected ranges and the lost and torn switches. CheckPsc keeps the remaining tries in
 * reader.ini through StoreSetting, so the count carries over between processes. Log counts are
 * held per process, but CatchUpWithLog first adds the lines other processes appended, so numbering
 * runs across every process sharing the folder.
 */
#include "Simulator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace guestcard::sim {

namespace {

// Strips spaces, tabs and carriage returns from both ends; text that is all blanks gives an empty
// string.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// Base-10 strtol: text with no leading number reads as 0, so an empty or non-numeric value turns a
// switch off.
long ToLong(const std::string& value) {
  return std::strtol(value.c_str(), nullptr, 10);
}

// "1,3": numbers.
std::vector<long> ParseNumbers(const std::string& value) {
  // Empty pieces are skipped, so "1,,3" gives 1 and 3.
  std::vector<long> numbers;
  std::istringstream in(value);
  std::string part;
  while (std::getline(in, part, ','))
    if (!Trim(part).empty()) numbers.push_back(ToLong(Trim(part)));
  return numbers;
}

// "0-31,100-101,200": inclusive ranges; a single number is a range of one byte.
std::vector<std::pair<int, int>> ParseRanges(const std::string& value) {
  std::vector<std::pair<int, int>> ranges;
  std::istringstream in(value);
  std::string part;
  while (std::getline(in, part, ',')) {
    part = Trim(part);
    if (part.empty()) continue;
    const auto dash = part.find('-');
    // With no dash, substr takes the whole part, so "200" gives (200,200) and "100-101" gives
    // (100,101).
    const int from = static_cast<int>(ToLong(part.substr(0, dash)));
    const int to =
        dash == std::string::npos ? from : static_cast<int>(ToLong(part.substr(dash + 1)));
    ranges.emplace_back(from, to);
  }
  return ranges;
}

std::string FilePath(const char* name) {
  return SimFolder() + "/" + name;
}

// The name is the text up to the first space; a line without arguments is all name.
std::string NameOf(std::string_view line) {
  return std::string(line.substr(0, line.find(' ')));
}

}  // namespace

std::string SimFolder() {
  // An empty variable counts as unset.
  const char* folder = std::getenv("GUESTCARD_SIM_DIR");
  return folder != nullptr && *folder != '\0' ? folder : ".";
}

Settings ReadSettings(const std::string& path) {
  Settings s;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Everything after a # is dropped, even in the middle of a value. Lines without = and unknown
    // keys are ignored, and a missing file leaves every default.
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Trim(std::string_view(line).substr(0, equals));
    const std::string value = Trim(std::string_view(line).substr(equals + 1));
    if (key == "ready")
      s.ready = ToLong(value) != 0;
    else if (key == "status_text")
      s.statusText = value;
    else if (key == "present")
      s.present = ToLong(value) != 0;
    else if (key == "remove_after")
      s.removeAfter = ToLong(value);
    else if (key == "fail_call")
      s.failCall = ToLong(value);
    else if (key == "fail_name")
      s.failName = value;
    else if (key == "psc") {
      std::vector<std::uint8_t> code;
      // Only an even number of digits is parsed, so a trailing odd digit is dropped ("ABC" reads
      // as the one byte AB); a non-hex digit keeps the default code.
      if (ParseHex(value.c_str(), value.size() & ~std::size_t{1}, code)) s.psc = code;
    } else if (key == "psc_errors")
      s.pscErrors = static_cast<int>(ToLong(value));
    else if (key == "write_needs_psc")
      s.writeNeedsPsc = ToLong(value) != 0;
    else if (key == "protected")
      s.protectedBytes = ParseRanges(value);
    else if (key == "mifare_auth")
      s.mifareAuth = ToLong(value) != 0;
    else if (key == "torn_write")
      s.tornWrites = ParseNumbers(value);
    else if (key == "torn_bytes")
      s.tornBytes = ParseNumbers(value);
    else if (key == "lost_write")
      s.lostWrite = ToLong(value);
    else if (key == "write_delay_ms")
      s.writeDelayMs = ToLong(value);
  }
  return s;
}

// Rewrites the whole file, replacing every line whose key matches, or appending the key when none
// does. Other lines and comments are kept, but a replaced line loses its trailing comment. Returns
// whether the flush succeeded.
bool StoreSetting(const std::string& path, std::string_view key, const std::string& value) {
  std::vector<std::string> lines;
  {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string replacement = std::string(key) + "=" + value;
  bool replaced = false;
  for (auto& line : lines) {
    const auto equals = line.find('=');
    if (equals != std::string::npos && Trim(std::string_view(line).substr(0, equals)) == key) {
      line = replacement;
      replaced = true;
    }
  }
  if (!replaced) lines.push_back(replacement);
  std::ofstream out(path, std::ios::trunc);
  for (const auto& line : lines) out << line << '\n';
  return static_cast<bool>(out.flush());
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
  // Each byte becomes two upper-case digits (0x0A gives "0A"); a null pointer gives "null"
  // whatever the size.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (bytes == nullptr) return "null";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool ParseHex(const char* text, std::size_t digits, std::vector<std::uint8_t>& out) {
  out.clear();
  if (text == nullptr || digits % 2 != 0) return false;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < digits; i += 2) {
    // Checking the high digit for a terminator stops the loop at the end of the string; a
    // terminator in the low digit fails through value().
    if (text[i] == '\0') return false;
    const int high = value(text[i]);
    const int low = value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    // For example, "a1" gives 10 * 16 + 1 = 161.
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return true;
}

Simulator::Simulator(std::size_t memorySize, std::string writeName)
    : memorySize_(memorySize), writeName_(std::move(writeName)) {}

// Keeps the total line count, the count of write-function calls and a count per name; each log
// line must pass through here exactly once.
void Simulator::CountLine(std::string_view line) {
  ++lines_;
  const std::string name = NameOf(line);
  if (name == writeName_) ++writes_;
  ++byName_[name];
}

// Counts the lines other processes appended since this one last looked, or all of them again
// when the log was emptied or replaced.
void Simulator::CatchUpWithLog(const std::string& path) {
  struct stat st {};
  // A missing log counts as inode 0 and size 0, which resets the counts when this process had seen
  // a log before.
  if (::stat(path.c_str(), &st) != 0) {
    st.st_ino = 0;
    st.st_size = 0;
  }
  // A different inode or a smaller size means the log was replaced or truncated, so counting
  // restarts from the first line.
  if (st.st_ino != logInode_ || st.st_size < logSize_) {
    logInode_ = st.st_ino;
    logSize_ = 0;
    lines_ = 0;
    writes_ = 0;
    byName_.clear();
  }
  if (st.st_size == logSize_) return;
  std::ifstream in(path, std::ios::binary);
  in.seekg(logSize_);
  std::string line;
  while (std::getline(in, line)) {
    // A last line without its newline is left uncounted and logSize_ stays before it, so it is
    // read again on the next call.
    if (in.eof()) break;  // a line still being written counts once it is whole
    CountLine(line);
    logSize_ += static_cast<long long>(line.size()) + 1;
  }
}

Simulator::Call Simulator::Begin(const std::string& line) {
  Call call;
  // The settings are read again on every call, so each call sees the file as it is now.
  call.settings = ReadSettings(FilePath("reader.ini"));
  const std::string logPath = FilePath("calls.log");
  // Catching up before appending gives this call the number after every line other processes have
  // logged.
  CatchUpWithLog(logPath);
  const std::string text = line + "\n";
  const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    // logSize_ advances only after a complete write, so CatchUpWithLog does not count this line a
    // second time; the inode is taken here when this call created the log.
    if (::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && logInode_ == 0) logInode_ = st.st_ino;
      logSize_ += static_cast<long long>(text.size());
    }
    ::close(fd);
  }
  // The line is counted even when logging it failed, so numbering in this process still goes on.
  CountLine(line);

  const std::string name = NameOf(line);
  call.number = lines_;
  call.writeNumber = name == writeName_ ? writes_ : 0;
  // With fail_name set, only calls of that name are counted: fail_name=icc_write and fail_call=2
  // make the second icc_write fail, and other calls never fail. Without fail_name, fail_call=5
  // makes the fifth log line fail. A fail_call of 0 turns the switch off.
  const long counted = call.settings.failName.empty()
                           ? call.number
                           : (name == call.settings.failName ? byName_[name] : 0);
  call.fails = call.settings.failCall > 0 && counted == call.settings.failCall;

  struct stat card {};
  // The card is there only when present is on, card.bin has exactly memorySize_ bytes, and
  // remove_after has not passed. With remove_after=10, calls 1 to 10 see the card and call 11
  // onward do not.
  call.cardThere = call.settings.present && ::stat(FilePath("card.bin").c_str(), &card) == 0 &&
                   static_cast<std::size_t>(card.st_size) == memorySize_ &&
                   (call.settings.removeAfter <= 0 || call.number <= call.settings.removeAfter);
  return call;
}

bool Simulator::ReadMemory(std::size_t offset, std::size_t length, unsigned char* out) const {
  // The check is written so that offset + length cannot overflow. On 256 bytes, offset 250 with
  // length 10 fails (10 > 6), while length 0 at offset 256 passes.
  if (out == nullptr || offset > memorySize_ || length > memorySize_ - offset) return false;
  const int fd = ::open(FilePath("card.bin").c_str(), O_RDONLY);
  if (fd < 0) return false;
  const ssize_t got = ::pread(fd, out, length, static_cast<off_t>(offset));
  ::close(fd);
  return got == static_cast<ssize_t>(length);
}

bool Simulator::WriteMemory(const Call& call, std::size_t offset, const unsigned char* bytes,
                            std::size_t length) const {
  if (bytes == nullptr || offset > memorySize_ || length > memorySize_ - offset) return false;
  const Settings& s = call.settings;
  // The delay comes before the protection check, so even a refused write waits; the release file
  // is polled every 10 ms.
  if (s.writeDelayMs > 0) {
    // A slow reader; a test lets it go on at once by creating the release file.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.writeDelayMs);
    struct stat release {};
    while (std::chrono::steady_clock::now() < end &&
           ::stat(FilePath("write.release").c_str(), &release) != 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const auto& [from, to] : s.protectedBytes) {
    // Any overlap refuses the whole write and nothing is written. For example, range (100,101)
    // against offset 96 with length 8 (bytes 96 to 103) gives 96 <= 101 and 104 > 100.
    if (static_cast<long>(offset) <= to && static_cast<long>(offset + length) > from) return false;
  }
  // Calls of other functions have writeNumber 0 and are never lost; a lost write reports success
  // without touching card.bin.
  if (s.lostWrite > 0 && call.writeNumber >= s.lostWrite) return true;
  const auto tear = std::find(s.tornWrites.begin(), s.tornWrites.end(), call.writeNumber);
  // Requiring writeNumber > 0 keeps calls of other functions from tearing even when torn_write
  // lists 0.
  const bool torn = call.writeNumber > 0 && tear != s.tornWrites.end();
  std::size_t count = length;
  if (torn) {
    // The tear's own byte count, else the last one given.
    const auto nth = static_cast<std::size_t>(tear - s.tornWrites.begin());
    // With torn_write=2,5 and torn_bytes=3, both tears write 3 bytes; with torn_bytes=3,0 the
    // second writes none. Negative counts act as 0, and with no torn_bytes nothing is written.
    const long bytes = s.tornBytes.empty() ? 0 : s.tornBytes[std::min(nth, s.tornBytes.size() - 1)];
    count = std::min(length, static_cast<std::size_t>(std::max(bytes, 0L)));
  }
  const int fd = ::open(FilePath("card.bin").c_str(), O_WRONLY);
  if (fd < 0) return false;
  const ssize_t put = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
  ::close(fd);
  // A torn write reports failure even though its first bytes reached the card.
  return !torn && put == static_cast<ssize_t>(count);
}

bool Simulator::CheckPsc(const Call& call, const std::vector<std::uint8_t>& code) const {
  const Settings& s = call.settings;
  // With no tries left, every code is refused and the counter is not touched.
  if (s.pscErrors <= 0) return false;
  // The presented code must match the leading bytes of psc; an empty code or one longer than psc
  // is wrong.
  const bool right = !code.empty() && code.size() <= s.psc.size() &&
                     std::equal(code.begin(), code.end(), s.psc.begin());
  // With psc_errors=3, a wrong code stores 2 and a right code stores 3; when the value would not
  // change (a right code at 3), the file is not rewritten.
  const int left = right ? kDefaultPscErrors : s.pscErrors - 1;
  if (left != s.pscErrors) StoreSetting(FilePath("reader.ini"), "psc_errors", std::to_string(left));
  return right;
}

}  // namespace guestcard::sim
