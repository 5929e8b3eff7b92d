#pragma once

#include <string>

namespace testing_support {

// Several statements as one command, for fixtures that seed a few tables at once.
inline std::string Script(const std::string& statements) {
  return "do $seed$ begin " + statements + "; end $seed$";
}

}  // namespace testing_support
