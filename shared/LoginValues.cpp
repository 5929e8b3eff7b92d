#include "LoginValues.h"

#include <cstdlib>

#include <cctype>
#include <charconv>
#include <fstream>

namespace vosk {

namespace {

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

bool SameIgnoringCase(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

LoginValues ReadLoginValues(const std::string& iniPath) {
  LoginValues values;
  std::ifstream file(iniPath);
  std::string line;
  bool inLogin = false;
  bool seedSet = false, numberSet = false;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      inLogin = SameIgnoringCase(Trim(line.substr(1, line.find(']') - 1)), "login");
      continue;
    }
    size_t eq = line.find('=');
    if (!inLogin || eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (SameIgnoringCase(key, "Seed") && !value.empty()) {
      values.seed = value;
      seedSet = true;
    } else if (SameIgnoringCase(key, "Number")) {
      int number = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (ec == std::errc() && end == value.data() + value.size() && number >= 0 &&
          number <= 99999) {
        values.number = number;
        numberSet = true;
      }
    }
  }
  values.setByFile = seedSet && numberSet;
  return values;
}

std::string HotelDatabaseName() {
  const char* name = std::getenv("VOSK_DATABASE");
  return name && *name ? std::string(name) : std::string(kHotelDatabase);
}

std::string QuotedConnValue(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace vosk
