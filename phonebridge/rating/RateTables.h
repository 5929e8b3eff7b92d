#pragma once

#include <QSet>
#include <QString>
#include <map>
#include <stdexcept>
#include <string>

#include "db/Database.h"
#include "store/Money.h"

namespace vosk::phone {

using platform::store::Money;

// A call that cannot be rated: its rate class has no usable PhoneFL row, its unit length is not
// above 0 (the division by it would fail), or the charge is out of range. Nothing is charged;
// the caller decides what becomes of the call (the bill-file source retries it, the other
// sources end the pass).
class RatingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One rate class (PhoneFL row): the first period and its charge, the unit length and the
// charge of every started unit. Seconds as the table holds them; amounts exact.
struct RateClass {
  int firTime = 0;
  Money firCount;
  int unitTime = 0;
  Money unitCount;
};

// The hotel's rate tables as they stood when the bridge connected. Rating reads only these;
// a change to the tables takes effect at the next connect. Values compare as exact,
// case-sensitive texts.
struct RateTables {
  std::map<int, RateClass> classes;  // PhoneFL by FLID
  QSet<QString> freeNumbers;         // PhoneFree: free numbers and free prefixes of 3-5 characters
  QString ipPrefix;                  // PhoneCTIP: the first row's prefix
  bool hasIpPrefix = false;          // PhoneCTIP has a row at all
  QSet<QString> zonePrefixes;        // PhoneQuJian: prefixes of 1-4 characters
  QSet<QString> extensions;          // phone.phoneNo: the hotel's own extensions
};

// Reads the five tables once. Null keys are left out; a null amount or length reads as 0, as
// the hotel's datasets read it. A PhoneFL row whose amount does not fit the exact money type
// (beyond ±922337203685476) is left out, so that calls of its class fail to rate rather than
// post a wrong price. "The first row" of PhoneCTIP is the first in the table's stored order.
// Database errors (DbError) reach the caller.
RateTables LoadRateTables(platform::Database& db);

}  // namespace vosk::phone
