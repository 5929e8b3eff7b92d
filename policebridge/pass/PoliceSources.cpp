/*
 * Holds the fixed table of the police database kinds 0 to 5 and looks a kind up in it. Each kind
 * has a file, a password default, a status rule and one or more table parts, whose columns map
 * onto registration fields. ReadField turns a column's text into a field's text as a part's
 * FieldRead asks. CompareSerialKeys orders keys whose last column is an unpadded serial. The table
 * is built once, in a function-local static, and handed out by reference, so the PoliceSource and
 * SourcePart pointers given out stay valid for the whole run.
 */
#include "PoliceSources.h"

#include "store/Filter.h"

namespace vosk::police {

namespace {

using R = PoliceRegistration;
// The birth dates of kinds 3 and 4 are stored as eight bare digits.
constexpr FieldRead kCompact = FieldRead::CompactDate;

// binguan is an ordinary local, but it is read only when the static below is first initialised;
// kinds 0 and 1 each get their own copy of its two parts.
const std::vector<PoliceSource>& Sources() {
  // Kinds 0 and 1 share one layout: domestic guests in dengji, then foreign guests in Foreigner.
  const std::vector<SourcePart> binguan = {
      {.kind = RegistrationKind::kDomestic01,
       .table = "dengji",
       .keyColumns = {"dj_lvkedaima"},
       .keyDay = KeyDay::kAfterPoliceId,
       .keySetting = "PoliceLastMa",
       .keyNone = "00000",
       .reseedWhenNew = true,
       .notEmpty = {"dj_xingming", "dj_lvkedaima"},
       .fields = {{&R::name, "dj_xingming"},
                  {&R::idNumber, "dj_zhengjianhaoma"},
                  {&R::sexCode, "dj_xingbie"},
                  {&R::birthDate, "dj_chushengriqi"},
                  {&R::regionCode, "dj_shengshixian"},
                  {&R::address, "dj_xiangzhi"},
                  {&R::policeRoom, "dj_ruzhufanghao"}}},
      {.kind = RegistrationKind::kForeign01,
       .table = "Foreigner",
       .keyColumns = {"f_lvkedaima"},
       .keyDay = KeyDay::kAfterPoliceId,
       .keySetting = "PoliceLastWJMa",
       .keyNone = "0000",
       .notEmpty = {"f_lastname", "f_lvkedaima"},
       .fields = {{&R::idNumber, "f_idnumber"},
                  {&R::sexCode, "f_xingbie"},
                  {&R::birthDate, "f_birth"},
                  {&R::policeRoom, "f_room"},
                  {&R::idDocumentKind, "f_idtype"},
                  {&R::surname, "f_lastname"},
                  {&R::givenName, "f_firstname"},
                  {&R::chineseName, "f_name"},
                  {&R::nationality, "f_guoji"},
                  {&R::entryDate, "f_rujingriqi"},
                  {&R::stayUntil, "f_tingliuqizhi"}}},
  };
  // The fields in order are kind, region label, file in PolicePath, password default, status rule
  // and parts. Kind 3 has no keySetting, so it keys on dayPrefix plus the day rather than on a
  // kept key. Kind 5 takes its region code from the first six characters of the identity number.
  static const std::vector<PoliceSource> sources = {
      {0, "上海市", "binguan.mdb", nullptr, StatusRule::EveryOpenedPass, binguan},
      {1, "江苏省苏州市", "binguan.mdb", nullptr, StatusRule::EveryOpenedPass, binguan},
      {2,
       "浙江省",
       "hotel.mdb",
       "wobra",
       StatusRule::WhenRead,
       {{.kind = RegistrationKind::kKind2,
         .table = "jb_tab",
         .keyColumns = {"lsh_rq", "zklsh"},
         // The day of the registration, "yyyy-mm-dd", and the police program's serial.
         .keyDay = KeyDay::kDashedFirst,
         .keySetting = "PoliceLastMa",
         .keyNone = "00000",
         .seed = KeySeed::YesterdayLocal,
         .notEmpty = {"xm"},
         .orderColumn = "rzsj",
         .serialLast = true,
         .takenOnlyColumn = "zjlx",
         .takenOnlyValue = "11",
         .fields = {{&R::name, "xm"},
                    {&R::idNumber, "sfzh"},
                    {&R::sexCode, "xb"},
                    {&R::birthDate, "csrq"},
                    {&R::regionCode, "jg"},
                    {&R::address, "zz"},
                    {&R::policeRoom, "fh"},
                    {&R::idDocumentKind, "zjlx"}}}}},
      {3,
       "广东省",
       "MainBase.mdb",
       nullptr,
       StatusRule::EveryOpenedPass,
       {{.kind = RegistrationKind::kKind3,
         .table = "T_CH_PRE",
         .keyColumns = {"PNUMBER"},
         .dayPrefix = "P",
         .fields = {{&R::name, "NAME"},
                    {&R::idNumber, "IDCODE"},
                    {&R::sexCode, "SEX"},
                    {&R::birthDate, "BDATE", kCompact},
                    {&R::regionCode, "XZQH"},
                    {&R::address, "ADDRESS"},
                    {&R::policeRoom, "NOROOM"},
                    {&R::idDocumentKind, "IDNAME"}}}}},
      {4,
       "江苏省南京市",
       "DataBase.mdb",
       nullptr,
       StatusRule::WhenRead,
       {{.kind = RegistrationKind::kKind4,
         .table = "LKJL_GN",
         .keyColumns = {"LKBM"},
         .keyDay = KeyDay::kAfterPoliceId,
         .keySetting = "PoliceLastMa",
         .keyNone = "00000",
         .notEmpty = {"XM", "ZJHM"},
         .fields = {{&R::name, "XM"},
                    {&R::idNumber, "ZJHM"},
                    {&R::sexCode, "XB"},
                    {&R::birthDate, "CSRQ", kCompact},
                    {&R::regionCode, "SSQDM"},
                    {&R::address, "XXDZ"},
                    {&R::policeRoom, "RZFH"},
                    // The layout names no document kind; a table that has one in ZJLX, as
                    // the other layouts call it, gives it to the take-up.
                    {&R::idDocumentKind, "ZJLX", FieldRead::AsIs, true}}}}},
      {5,
       "福建省",
       "hotel.mdb",
       "mubrel",
       StatusRule::WhenRead,
       {{.kind = RegistrationKind::kKind5,
         .table = "INLANDFAREREGISTER",
         .keyColumns = {"SNO"},
         .keyDay = KeyDay::kAfterPoliceId,
         .keySetting = "PoliceLastMa",
         .keyNone = "00000",
         .notEmpty = {"SNAME", "SPAPERNO"},
         .fields = {{&R::name, "SNAME"},
                    {&R::idNumber, "SPAPERNO"},
                    {&R::sexCode, "SSEX"},
                    {&R::birthDate, "DBORNDATE", FieldRead::DashedDate},
                    {&R::regionCode, "SPAPERNO", FieldRead::First6},
                    {&R::address, "SHOMEADDRESS"},
                    {&R::policeRoom, "SROOMNO"}}}}},
  };
  // Function-local static initialisation runs once and is thread-safe in C++11, so every caller
  // sees the same objects.
  return sources;
}

// Only ASCII 0 to 9 count, and the empty text is not all digits, so an empty serial compares as
// text and an empty compact date is rejected.
bool AllDigits(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A month or day of one digit gets its leading zero.
QString TwoDigits(const QString& part) {
  // For example, "3" becomes "03"; the empty text and longer texts are returned unchanged.
  return part.size() == 1 ? QLatin1Char('0') + part : part;
}

}  // namespace

// This is a linear search over six entries, and a kind outside the table, such as 6 or -1, gives
// null.
const PoliceSource* PoliceSourceOf(int kind) {
  for (const PoliceSource& source : Sources())
    if (source.kind == kind) return &source;
  return nullptr;
}

QString RegionOf(int kind) {
  const PoliceSource* source = PoliceSourceOf(kind);
  // The region labels are stored as UTF-8 literals, so they are converted as such.
  return source ? QString::fromUtf8(source->region) : QString();
}

QString ReadField(const QString& text, FieldRead read) {
  switch (read) {
    case FieldRead::AsIs:
      return text;
    case FieldRead::CompactDate: {
      // Eight digits or no date: with a digit missing the day would be read into the month.
      const QString digits = text.trimmed();
      // For example, " 19800105 " is trimmed to "19800105" and becomes "1980-01-05", while
      // "1980015" gives the empty text.
      if (digits.size() != 8 || !AllDigits(digits)) return QString();
      return digits.mid(0, 4) + QLatin1Char('-') + digits.mid(4, 2) + QLatin1Char('-') +
             digits.mid(6, 2);
    }
    case FieldRead::DashedDate: {
      // For "1980-1-5", first is 4 and second is 6, so month is "1" and day is "5", and the result
      // is "1980-01-05".
      const qsizetype first = text.indexOf(QLatin1Char('-'));
      const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('-'), first + 1);
      const QString month = first < 0    ? QString()
                            : second < 0 ? text.mid(first + 1)
                                         : text.mid(first + 1, second - first - 1);
      // The day is cut at ten characters past the second dash.
      const QString day = second < 0 ? QString() : text.mid(second + 1, 10);
      return text.left(4) + QLatin1Char('-') + TwoDigits(month) + QLatin1Char('-') + TwoDigits(day);
    }
    case FieldRead::First6:
      // For example, "310104198001051234" gives "310104".
      return text.left(6);
  }
  // This is reached only by a value outside the declared enumerators; the text is returned as it
  // is.
  return text;
}

int CompareSerialKeys(const QString& headA, const QString& serialA, const QString& headB,
                      const QString& serialB) {
  // Texts compare as the police database's filters compare them.
  const auto textOrder = [](const QString& a, const QString& b) {
    // Both texts go through the store's own value comparison as UTF-8, so keys order the same way
    // here as in the police database's filters.
    return platform::store::CompareValues(platform::store::Value::Text(a.toStdString()),
                                          platform::store::Value::Text(b.toStdString()));
  };
  // The serials matter only when the heads are equal.
  if (const int head = textOrder(headA, headB)) return head;
  // A serial with any non-digit, such as "12A", or an empty serial falls back to plain text order.
  if (!AllDigits(serialA) || !AllDigits(serialB)) return textOrder(serialA, serialB);
  // As numbers of any length: without leading zeros, the longer is the greater.
  const auto significant = [](const QString& digits) {
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == QLatin1Char('0')) ++first;
    return QStringView(digits).sliced(first);
  };
  const QStringView numberA = significant(serialA);
  const QStringView numberB = significant(serialB);
  // For "9" against "10", the lengths are 1 and 2, so the result is -1, and "9" comes first.
  if (numberA.size() != numberB.size()) return numberA.size() < numberB.size() ? -1 : 1;
  // With equal lengths and no leading zeros, digit-by-digit order is numeric order.
  return numberA.compare(numberB);
}

}  // namespace vosk::police
