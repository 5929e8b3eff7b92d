#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace testing_support {

// A case's readable description as a test name: "a rank cannot be written" becomes
// "ARankCannotBeWritten". Parameterised tests are selected by name, so the name must say what
// the case is and stay the same from one build to the next.
inline std::string CaseName(std::string_view description) {
  std::string name;
  bool wordStart = true;
  for (char ch : description) {
    const auto c = static_cast<unsigned char>(ch);
    if (!std::isalnum(c)) {
      // "stay's" is one word, not "Stay" and "S".
      if (c != '\'') wordStart = true;
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(c)) : ch;
    wordStart = false;
  }
  return name;
}

}  // namespace testing_support
