/*
 * Turns doubles and date-times into typed parameter texts.
 */
#include "db/DbParam.h"

#include <cstdio>

namespace platform {

DbParam::DbParam(double value) : type_(kFloat8) {
  char buf[40];
  // With %.17g there are enough digits to read back the same double.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  text_ = buf;
}

DbParam::DbParam(const DateTime& value) : type_(kTimestamp) {
  char buf[8];
  // Milliseconds as three digits: 7 becomes ".007".
  std::snprintf(buf, sizeof buf, ".%03d", value.Millisecond());
  text_ = value.ToText() + buf;
}

}  // namespace platform
