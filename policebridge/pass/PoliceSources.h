#pragma once

#include <QString>
#include <vector>

#include "PoliceRegistration.h"
#include "RegistrationCheck.h"

namespace vosk::police {

// How a registration field is made from its column's text.
enum class FieldRead {
  AsIs,
  CompactDate,  // "yyyymmdd" to "yyyy-mm-dd"
  DashedDate,   // "yyyy-m-d" and the like to "yyyy-mm-dd"
  First6,       // the first six characters (the region part of an identity card number)
};

struct FieldSource {
  QString PoliceRegistration::*field;
  const char* column;
  FieldRead read = FieldRead::AsIs;
  bool optional = false;  // a table without the column gives the empty text
};

// Where the start key comes from while the stored key still means "none yet".
enum class KeySeed {
  PoliceIdServerDay,  // PoliceID + the server's day "yyyymmdd" + "0000"
  YesterdayLocal,     // the computer's yesterday "yyyy-mm-dd" + "0000"
};

// One table of a police database, and how its registrations are selected and handed on.
struct SourcePart {
  RegistrationKind kind;
  const char* table;
  // The record key: these columns' texts joined.
  std::vector<const char*> keyColumns;
  KeyDay keyDay = KeyDay::kNone;
  // The sysinfo row that keeps the key between passes, and its value for "none yet"; a part
  // without one (kind 3) reads the registrations of the server's day at every pass instead.
  const char* keySetting = nullptr;
  const char* keyNone = nullptr;
  KeySeed seed = KeySeed::PoliceIdServerDay;
  bool reseedWhenNew = false;       // PoliceISNew "1" seeds the key at every pass
  const char* dayPrefix = nullptr;  // no kept key: the key begins with this + "yyyymmdd"
  std::vector<const char*> notEmpty = {};
  const char* orderColumn = nullptr;  // null: in key order
  // The last key column is a serial that the police program need not pad: when both serials are
  // digits they compare as numbers ("9" before "10"); the columns before it compare as text.
  bool serialLast = false;
  // Only registrations whose column holds the value are taken up (the rest still move the key).
  const char* takenOnlyColumn = nullptr;
  const char* takenOnlyValue = nullptr;
  std::vector<FieldSource> fields;
};

// When a pass writes the status line.
enum class StatusRule { EveryOpenedPass, WhenRead };

// One kind of police database: its file in PolicePath, its password, its tables.
struct PoliceSource {
  int kind;
  const char* region;
  const char* file;
  // Kinds opened with the PolicePWS password: that setting's default; null opens without one.
  const char* passwordDefault;
  StatusRule status;
  std::vector<SourcePart> parts;
};

// The source of PoliceType, or null for a kind outside 0..5.
const PoliceSource* PoliceSourceOf(int kind);
// The region label of a kind; empty for a kind outside 0..5.
QString RegionOf(int kind);

QString ReadField(const QString& text, FieldRead read);

// Orders two record keys of a part with a serial last: `head` is the joined text of the columns
// before the serial. Negative, zero or positive as a comes before, with or after b.
int CompareSerialKeys(const QString& headA, const QString& serialA, const QString& headB,
                      const QString& serialB);

}  // namespace vosk::police
