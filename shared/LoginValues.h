#pragma once

#include <string_view>

namespace vosk {

// The values from which the server and both bridges derive the shared login's password at run
// time. One definition compiled into all three programs: a program built with other values
// derives another password and cannot connect as the shared login.
inline constexpr std::string_view LoginSeed = "kestrel";
inline constexpr int LoginNumber = 40917;  // the build number; the bridges show it in captions

// The role the bridges connect as.
inline constexpr std::string_view kSharedLoginName = "vosk";

}  // namespace vosk
