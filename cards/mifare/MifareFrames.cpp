/*
 * Holds the port-free parts of the Mifare reader library: request framing, the reply check, a CRC
 * routine and a small INI editor for the load counter file. BuildRequest and ReplyIsGood share one
 * frame shape, E7 ... check E8, where the check is the exclusive-or of every byte before it.
 * SetIniValue and GetIniNumber work on the whole text, split into lines. A caller therefore reads
 * the file, edits the string and writes the string back.
 */
#include "MifareFrames.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

namespace mifare {

// The length byte is data.size() cut to 8 bits. The check covers E7 through the last data byte. E7
// 01 C1 08 00 00 gives E7^01^C1^08 = 2F.
Bytes BuildRequest(std::uint8_t cls, std::uint8_t p1, std::uint8_t p2, const Bytes& data) {
  Bytes frame;
  frame.reserve(data.size() + 8);
  for (std::uint8_t b : {std::uint8_t{0xE7}, std::uint8_t{0x01}, cls, p1, p2,
                         static_cast<std::uint8_t>(data.size())})
    frame.push_back(b);
  for (auto b : data) frame.push_back(b);
  std::uint8_t check = 0;
  for (auto b : frame) check ^= b;
  frame.push_back(check);
  frame.push_back(0xE8);
  return frame;
}

bool ReplyIsGood(const std::uint8_t* bytes, std::size_t size) {
  // The size must equal the N byte at index 5 plus 8, so a read that carries extra bytes after E8
  // is rejected.
  if (size < 8 || bytes[0] != 0xE7 || size != bytes[5] + 8u || bytes[size - 1] != 0xE8)
    return false;
  std::uint8_t check = 0;
  for (std::size_t i = 0; i + 2 < size; ++i) check ^= bytes[i];
  return check == bytes[size - 2];
}

// A reflected CRC-16 with polynomial 0xA001, starting value 0 and no final exclusive-or, which is
// the CRC-16/ARC form. An empty input gives 0.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

namespace {

// Only spaces, tabs and CR are trimmed, so a CRLF line from getline loses its CR. An all-blank
// line becomes empty.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A trimmed line that starts with [ and ends with ] is a section. Its name is trimmed too, so [
// LoadCount ] matches LoadCount.
bool IsSection(const std::string& line, std::string* name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  if (name) *name = Trim(t.substr(1, t.size() - 2));
  return true;
}

// Section and key names match without regard to case.
bool SameName(const std::string& a, const std::string& b) {
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// The key of a "key=value" line, empty when the line is none.
std::string KeyOf(const std::string& line) {
  const auto eq = line.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// Walks the lines once. Inside the matching section, each line that is not a header moves
// sectionEnd past itself, and the first line with a matching key is replaced. The next header ends
// the walk, and later duplicates of the key stay as they are. In the output every line, the last
// included, ends in a newline.
std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  const std::string entry = key + "=" + value;
  bool inSection = false, done = false;
  std::size_t sectionEnd = lines.size();
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    std::string name;
    if (IsSection(lines[i], &name)) {
      if (inSection) {
        sectionEnd = i;
        break;
      }
      inSection = SameName(name, section);
      if (inSection) sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    sectionEnd = i + 1;
    if (SameName(KeyOf(lines[i]), key)) {
      lines[i] = entry;
      done = true;
    }
  }
  if (!done) {
    // When the section is absent, a new section holding the entry is appended. When the section
    // exists, the entry goes right after its last line, blank lines included, and before the next
    // header.
    if (sectionEnd == lines.size() && !inSection) {
      lines.push_back("[" + section + "]");
      lines.push_back(entry);
    } else {
      lines.insert(lines.begin() + static_cast<long>(sectionEnd), entry);
    }
  }
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Unlike SetIniValue, this checks every section of that name in the file. strtol takes the leading
// number, so Count=12abc gives 12 and Count=-5 gives -5. A value with no digits gives fallback.
long GetIniNumber(const std::string& text, const std::string& section, const std::string& key,
                  long fallback) {
  bool inSection = false;
  for (const auto& line : Lines(text)) {
    std::string name;
    if (IsSection(line, &name)) {
      inSection = SameName(name, section);
    } else if (inSection && SameName(KeyOf(line), key)) {
      const std::string v = Trim(line.substr(line.find('=') + 1));
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      return end != v.c_str() ? n : fallback;
    }
  }
  return fallback;
}

}  // namespace mifare
