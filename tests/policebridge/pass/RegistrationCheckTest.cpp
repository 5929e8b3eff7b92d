#include "RegistrationCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace vosk::police {
namespace {

// Keys on 2024-05-01 (tomorrow 2024-05-02): whether they can be real, and how much of a key
// that cannot is sound. Only what no real key holds is refused: a character that is no text,
// and a day that does not exist or lies after tomorrow where the key carries its day.
TEST(RegistrationCheckTest, KeysThatCannotBeReal) {
  struct Case {
    const char* key;
    KeyDay day;
    const char* policeID;
    qsizetype sound;  // -1: the key can be real
  };
  constexpr KeyDay kId = KeyDay::kAfterPoliceId;
  constexpr KeyDay kDashed = KeyDay::kDashedFirst;
  const Case cases[] = {
      {"310101202405010001", kId, "310101", -1},
      {"310101202405020001", kId, "310101", -1},  // tomorrow
      {"310101199912319999", kId, "310101", -1},
      // Forms no layout fixes: another prefix than PoliceID, a PoliceID with a blank at its end,
      // blanks after the key, any serial.
      {"3101150123202612160001", kId, "3101150999", -1},
      {"3101150123202612160001", kId, "3101150123 ", -1},
      {"3101150123202405010005 ", kId, "3101150123", -1},
      {"31011501232024050100007", kId, "3101150123", -1},
      {"310101202405010Í01", kId, "310101", -1},
      {"3101012024Í5010001", kId, "310101", -1},  // no day of eight digits after the PoliceID
      {"3101010001", kId, "310101", -1},
      {"3101012024050", kId, "310101", -1},
      {"", kId, "310101", -1},
      {"202405010001", kId, "", -1},
      // What no real key holds.
      {"310101202405030001", kId, "310101", 6},  // after tomorrow
      {"310101302405010001", kId, "310101", 6},
      {"310101202402300001", kId, "310101", 6},  // 30 February
      {"310101202415010001", kId, "310101", 6},
      {"31010120240501", kId, "310101", -1},
      {"31010120240500001", kId, "310101", 13},
      {"31010�202405010001", kId, "", 5},
      {"2024-04-300003", kDashed, "", -1},
      {"2024-04-30A2 ", kDashed, "", -1},
      {"2024/04/300003", kDashed, "", -1},  // not the dashed form: no day read from it
      {"2024-04-30", kDashed, "", -1},
      {"2024-05-030001", kDashed, "", 0},
      {"2024-04-31", kDashed, "", 0},
      {"2024-04-30003", kDashed, "", 11},
      {"P20261216-0002", KeyDay::kNone, "", -1},
      {"P20261216A003", KeyDay::kNone, "", -1},
      {"P202450112345", KeyDay::kNone, "", 5},
  };
  const platform::DateTime tomorrow(2024, 5, 2);
  for (const Case& c : cases) {
    const KeyCheck check =
        CheckKey(c.day, QString::fromUtf8(c.key), QString::fromUtf8(c.policeID), tomorrow);
    EXPECT_EQ(check.fault.isEmpty(), c.sound < 0)
        << c.key << " " << c.policeID << ": " << check.fault.toStdString();
    EXPECT_EQ(check.sound, c.sound < 0 ? QString::fromUtf8(c.key).size() : c.sound)
        << c.key << " " << c.policeID;
  }
}

// Fields a damaged byte has garbled, and real ones that look unusual.
TEST(RegistrationCheckTest, FieldsThatCannotBeReal) {
  using R = PoliceRegistration;
  struct Case {
    const char* label;
    QString R::*field;
    QString value;
    bool real;
  };
  const Case cases[] = {
      {"a Chinese name", &R::name, QStringLiteral("买买提·艾力"), true},
      {"an apostrophe", &R::name, QStringLiteral("O'Brien"), true},
      {"a rare character of the private-use area", &R::name, QStringLiteral("王\uE000"), true},
      {"a character beyond the basic plane", &R::name, QStringLiteral("𠮷野"), true},
      {"a control character", &R::name, QStringLiteral("张\u0001三"), false},
      {"a replacement character", &R::chineseName, QStringLiteral("约\uFFFD"), false},
      {"an unpaired surrogate", &R::surname, QString(QChar(0xDC6C)) + "mith", false},
      {"an unassigned code point", &R::givenName, QStringLiteral("J\u0378hn"), false},
      {"an identity card number", &R::idNumber, QStringLiteral("31010119800115001X"), true},
      {"a Hong Kong number", &R::idNumber, QStringLiteral("A123456(7)"), true},
      {"an officer's number", &R::idNumber, QStringLiteral("南字第123456号"), true},
      {"a Latin-1 letter", &R::idNumber, QStringLiteral("31010119800115Ï011"), true},
      {"a control character in a number", &R::idNumber, QStringLiteral("3101\u001001"), false},
      // The rooms of the hotels' room maps.
      {"a room with a hash", &R::policeRoom, QStringLiteral("2#801"), true},
      {"a room with an underscore", &R::policeRoom, QStringLiteral("8_01"), true},
      {"a room with a Roman numeral", &R::policeRoom, QStringLiteral("Ⅱ-801"), true},
      {"a room with an ampersand", &R::policeRoom, QStringLiteral("8-01&02"), true},
      {"a room with a plus", &R::policeRoom, QStringLiteral("801+"), true},
      {"a room with a control character", &R::policeRoom, QStringLiteral("8\u000101"), false},
      {"a sex code", &R::sexCode, QStringLiteral("男"), true},
      {"a document kind", &R::idDocumentKind, QStringLiteral("1\u0080"), false},
      {"a date with a time", &R::birthDate, QStringLiteral("1980/1/1 00:00:00"), true},
      {"a date in Chinese", &R::birthDate, QStringLiteral("1980年1月1日"), true},
      {"zeros for no date", &R::birthDate, QStringLiteral("0000-00-00"), true},
      {"a birth date tomorrow", &R::birthDate, QStringLiteral("2024-05-02"), true},
      {"a birth date after tomorrow", &R::birthDate, QStringLiteral("2024-05-03"), false},
      {"30 February", &R::birthDate, QStringLiteral("19800230"), false},
      {"month 15", &R::birthDate, QStringLiteral("1980-15-01"), false},
      {"an entry date after tomorrow", &R::entryDate, QStringLiteral("3024-04-28"), false},
      {"a stay permitted until next year", &R::stayUntil, QStringLiteral("2025-06-30"), true},
      {"a stay permitted until 31 June", &R::stayUntil, QStringLiteral("2024-06-31"), false},
      {"a region code", &R::regionCode, QStringLiteral("31\u0000104"), false},
      {"a nationality", &R::nationality, QStringLiteral("US\u00C1"), true},
      {"an address may break its lines", &R::address, QStringLiteral("徐汇区\r\n漕溪路"), true},
  };
  const platform::DateTime tomorrow(2024, 5, 2);
  for (const Case& c : cases) {
    PoliceRegistration r;
    r.*c.field = c.value;
    const QString fault = CheckFields(r, tomorrow);
    EXPECT_EQ(fault.isEmpty(), c.real) << c.label << ": " << fault.toStdString();
  }
  EXPECT_EQ(CheckFields(PoliceRegistration(), tomorrow), QString());
}

TEST(RegistrationCheckTest, PrintableLogText) {
  EXPECT_EQ(Printable(QStringLiteral("31Í\u0001\\x\uFFFD")),
            QStringLiteral("31Í\\u0001\\u005cx\\ufffd"));
}

}  // namespace
}  // namespace vosk::police
