#pragma once

#include <string>
#include <string_view>

namespace vosk {

// The values from which the server and both bridges derive the shared login's password at run
// time. One definition compiled into all three programs: a program built with other values
// derives another password and cannot connect as the shared login.
inline constexpr std::string_view LoginSeed = "kestrel";
inline constexpr int LoginNumber = 40917;  // the build number; the bridges show it in captions

// The values in force: the built-in ones unless the installation sets its own in
// "VoskLogin.ini" beside the program ([login] Seed=..., Number=...), so that a hotel can keep
// the key of its superuser login out of the shipped programs. All three programs must agree.
struct LoginValues {
  std::string seed{LoginSeed};
  int number = LoginNumber;
  // True when the file set both values; otherwise a built-in value derives the password.
  bool setByFile = false;
};
inline constexpr std::string_view kLoginValuesFile = "VoskLogin.ini";
// Reads the file; a missing file, key or unreadable number keeps the built-in value.
LoginValues ReadLoginValues(const std::string& iniPath);

// The hotel database the programs work on: "ziduvev" unless $VOSK_DATABASE names another
// (the services' configuration file may set it).
inline constexpr std::string_view kHotelDatabase = "ziduvev";
std::string HotelDatabaseName();

// A libpq connection value in single quotes, so that blanks or "=" in it stay part of it.
std::string QuotedConnValue(std::string_view value);

// The role the bridges connect as.
inline constexpr std::string_view kSharedLoginName = "vosk";

}  // namespace vosk
