#pragma once

#include <QString>

#include "PoliceRegistration.h"
#include "time/DateTime.h"

namespace vosk::police {

// Where a record key carries the day of its registration, as far as the start key the bridge
// seeds fixes it. Nothing else of a key's form is fixed: police programs add blanks at the end,
// serials of any length and other characters, and their keys need not begin with the hotel's
// PoliceID.
enum class KeyDay {
  kNone,
  // "yyyymmdd" right after the hotel's PoliceID, when the key begins with that PoliceID.
  kAfterPoliceId,
  // "yyyy-mm-dd" at the start, when the key begins with that form.
  kDashedFirst,
};

// What the key check found.
struct KeyCheck {
  QString fault;  // empty: the key can be real
  // How many of the key's first characters are sound: the true key of a damaged one begins
  // with them. The whole key when it can be real.
  qsizetype sound = 0;
};

// Checks a record key for what no real key holds: a character that is no text (a control
// character, an unpaired surrogate, a replacement or unassigned character), and a day that does
// not exist or lies after `tomorrow` where the key carries its day.
KeyCheck CheckKey(KeyDay day, const QString& key, const QString& policeID,
                  const platform::DateTime& tomorrow);

// Checks the fields of a registration for what no real registration holds; empty when they can
// be real, else what is wrong:
// - every field but the address is valid text (as for keys above; private-use characters, with
//   which police programs write rare characters of names, are text; an address may hold line
//   breaks);
// - a birth date or an entry date in a date's form is a real date, not after `tomorrow`; a
//   stay-until date in a date's form is a real date.
// Texts in no date form pass, as the take-up stores them as no date; empty fields pass.
QString CheckFields(const PoliceRegistration& registration, const platform::DateTime& tomorrow);

// The text with every character that would garble a log line written as \uXXXX.
QString Printable(const QString& text);

}  // namespace vosk::police
