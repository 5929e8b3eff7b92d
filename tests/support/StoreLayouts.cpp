/*
 * Describes the Access, dBase and Paradox tables that the fixtures write, and fills their rows
 * with deterministic sample values. The layout functions only list file, table and columns with
 * their types and widths, built through the one-letter column helpers. The Sample*Row functions
 * walk a column list and derive each cell from the row number n and the column index, so the same
 * n always yields the same row. SampleText, SampleDate and IsNullCell are shared by all three,
 * which moves nulls, Chinese text and negative numbers to different columns from row to row.
 */
#include "StoreLayouts.h"

#include <cmath>

namespace testing_support {

using platform::DateTime;
using platform::store::Money;
using platform::store::Value;

namespace {

// Text columns default to 50 characters. The other helpers leave the length to JetColumn's
// default.
JetColumn T(std::string name, int length = 50) {
  return {std::move(name), JetType::Text, length};
}
JetColumn D(std::string name) {
  return {std::move(name), JetType::DateTime};
}
JetColumn M(std::string name) {
  return {std::move(name), JetType::Money};
}
JetColumn L(std::string name) {
  return {std::move(name), JetType::Long};
}
JetColumn I(std::string name) {
  return {std::move(name), JetType::Integer};
}
// The password stays empty unless a fourth argument is given.
AccessLayout A(std::string file, std::string table, std::vector<JetColumn> columns,
               std::string password = {}) {
  return {std::move(file), std::move(table), std::move(columns), std::move(password)};
}
JetColumn F(std::string name) {
  return {std::move(name), JetType::Double};
}

// Texts in a handful of shapes: digits, Latin letters, Chinese, mixed.
std::string SampleText(int n, int column, int length) {
  static const char* const kWords[] = {"8001",         "张三",   "Room 1203", "被叫默认",
                                       "0086-21-5555", "李四Li", "O",         "上海市徐汇区"};
  // The word is chosen by n + column, so neighbouring columns of one row get different words.
  // Every third combination also has n appended; for example, n = 2 and column = 1 give "被叫默认2".
  std::string text = kWords[(n + column) % 8];
  if ((n + column) % 3 == 0) text += std::to_string(n);
  // Keep within the column: count characters, not bytes.
  std::string cut;
  // length counts UTF-8 characters, not bytes. The lead byte tells how many bytes a character
  // takes (F0 and up four, E0 three, C0 two, else one), and only whole characters are copied. With
  // length 4, "被叫默认2" becomes "被叫默认", which is twelve bytes.
  int chars = 0;
  for (std::size_t i = 0; i < text.size() && chars < length; ++chars) {
    std::size_t len = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xF0)
      len = 4;
    else if (b >= 0xE0)
      len = 3;
    else if (b >= 0xC0)
      len = 2;
    cut += text.substr(i, len);
    i += len;
  }
  return cut;
}

DateTime SampleDate(int n, int column) {
  // Starts from 2007-03-05 and shifts by n - 3 + column days. It then adds the minute of the day
  // (n * 37 + column) % 1440 and n seconds. For example, n = 1 and column = 2 give 2007-03-05
  // 00:39:01, and n = 0 and column = 0 give 2007-03-02 00:00:00.
  return DateTime(2007, 3, 5)
      .AddDays(n - 3 + column)
      .AddMilliseconds((n * 37 + column) % 1440 * 60000LL + n * 1000LL);
}

bool IsNullCell(int n, int column) {
  // In each row one column in five is null: the one where n + column leaves 4 modulo 5. The null
  // therefore moves one column left per row (column 4 for n = 0, column 3 for n = 1).
  return (n + column) % 5 == 4;
}
bool IsEmptyText(int n, int column) {
  // One cell in seven is an empty text, a case kept apart from null. Where both hold,
  // SampleAccessRow checks null first, so that cell is null.
  return (n + column) % 7 == 6;
}

}  // namespace

// Some files recur with other tables or columns (bill.mdb, binguan.mdb, hotel.mdb), so the file
// name alone does not pick a layout.
std::vector<AccessLayout> AccessLayouts() {
  return {
      A("bill.mdb", "bill",
        {T("phone"), D("startdate"), D("starttime"), T("Dialnumber"), T("Duration", 8), M("charge"),
         I("typecode")}),
      A("Today.mdb", "bill",
        {T("PhoneNum"), D("CallingDate"), D("CallingTime"), T("DialedNum"), T("HoldOnTime"),
         M("TotalPrice")},
        "today"),
      A("log.mdb", "wesun",
        {T("ds"), D("s_date"), D("s_time"), T("code"), T("u_time"), M("c_charge")}),
      A("Mar2007.mdb", "Users",
        {T("CallingExt"), T("OrigDate", 8), T("OrigTime", 6), T("CalledParty"), T("Duration"),
         M("Cost")}),
      A("Ticket.mdb", "TicketForm",
        {T("分机"), D("话终时间"), T("被叫号码"), T("时长"), M("话费")}),
      A("bill.mdb", "bill", {T("PN"), D("StartTime"), T("CalledNum"), T("Duration"), M("TCost")}),
      A("hwt.mdb", "ZJHD", {T("ZJH"), D("SDATE"), D("STIME"), T("BJH"), L("SEC"), M("HF")}),
      A("PhoneCur.mdb", "Tab_Phone",
        {T("F_CallAddr"), D("F_Date"), T("F_Resp"), L("F_Long"), M("F_Moneny"), T("F_Memo")}),
      A("Tele9000.mdb", "telephonebill",
        {T("extension"), D("datestring"), D("timestring"), T("dialednumber"),
         D("durationtotalseconds"), M("totalcharge")}),
      A("HuaDan.mdb", "JianKong",
        {T("Calling"), D("PhoneDate"), T("BeginTime"), T("Called"), T("CostTime"), M("Pay")}),
      A("xyzfxjf.MDB", "hd", {T("OWNER"), D("CALLDATE"), T("TELCODE"), T("TIMELEN"), M("BASEFEE")}),
      A("telrecord.mdb", "telrecord",
        {T("extnum"), D("datetime"), T("dial"), T("duration", 8), T("type", 1)}, "palidrun"),
      A("Record.mdb", "临时话单表",
        {T("端口ID"), D("起始时间"), T("被叫号码"), D("通话时间"), M("话费")}),
      A("2007_SH.mdb", "CityCheck",
        {T("CallingNum"), D("PhoneDate"), D("BeginTime"), T("CalledNum"), T("CostTime"),
         M("Total")}),
      A("2007_GN.mdb", "CountryCheck",
        {T("CallingNum"), D("PhoneDate"), D("BeginTime"), T("CalledNum"), T("CostTime"),
         M("Total")}),
      A("2007_GJ.mdb", "AbroadCheck",
        {T("CallingNum"), D("PhoneDate"), D("BeginTime"), T("CalledNum"), T("CostTime"),
         M("Total")}),
      A("MTMS_RCD.MDB", "话单",
        {T("部门"), D("拨号日期"), T("拨号号码"), T("通话时长", 8), M("价格")}),
      A("20073.mdb", "bill",
        {T("symbolic"), F("starttime"), T("passivity"), T("timelen"), M("addupfee")}),
      A("binguan.mdb", "dengji",
        {T("dj_lvkedaima", 20), T("dj_xingming"), T("dj_xingbie", 1), T("dj_chushengriqi", 10),
         T("dj_zhengjianleixing", 2), T("dj_zhengjianhaoma", 18), T("dj_shengshixian", 6),
         T("dj_xiangzhi", 100), T("dj_ruzhufanghao", 10)}),
      A("binguan.mdb", "Foreigner",
        {T("f_lvkedaima", 20), T("f_lastname"), T("f_firstname"), T("f_name"), T("f_idnumber", 20),
         T("f_idtype", 2), T("f_xingbie", 1), T("f_birth", 10), T("f_guoji", 3), D("f_rujingriqi"),
         D("f_tingliuqizhi"), T("f_room", 10)}),
      A("hotel.mdb", "jb_tab",
        {T("xm"), T("sfzh", 18), T("xb", 1), T("csrq", 10), T("jg", 6), T("zz", 100), T("fh", 10),
         T("lsh_rq", 10), T("zklsh", 10), T("zjlx", 2), D("rzsj"), L("xh")},
        "wobra"),
      A("MainBase.mdb", "T_CH_PRE",
        {T("NAME"), T("IDCODE", 18), T("SEX", 1), T("BDATE", 8), T("XZQH", 6), T("ADDRESS", 100),
         T("NOROOM", 10), T("PNUMBER", 30), T("IDNAME", 20)}),
      A("DataBase.mdb", "LKJL_GN",
        {T("XM"), T("ZJHM", 18), T("XB", 1), T("CSRQ", 8), T("SSQDM", 6), T("XXDZ", 100),
         T("RZFH", 10), T("LKBM", 30)}),
      A("hotel.mdb", "INLANDFAREREGISTER",
        {T("SNAME"), T("SPAPERNO", 18), T("SSEX", 1), T("DBORNDATE", 10), T("SHOMEADDRESS", 100),
         T("SROOMNO", 10), T("SNO", 30)},
        "mubrel"),
  };
}

// Covers each dBase type the row builder handles: C, N with and without decimals, F, D and L. The
// fourth number is the decimal count.
DbaseLayout ClientdbLayout() {
  return {"Clientdb",
          {{"OPNO", 'C', 8},
           {"TPNO", 'C', 20},
           {"FEE6", 'N', 10, 2},
           {"START_DATE", 'C', 10},
           {"START_TIME", 'C', 10},
           {"END_DATE", 'C', 10},
           {"END_TIME", 'C', 10},
           {"CALLDAY", 'D', 8},
           {"SECONDS", 'N', 6},
           {"RATE", 'F', 12, 4},
           {"PAID", 'L', 1}}};
}

// The first table keeps its start time in a Number column and has the only AutoInc. The second
// covers Date, Time, Timestamp, Short, Long and Logical.
std::vector<ParadoxLayout> ParadoxLayouts() {
  return {
      {"bill",
       {{"ID", PxType::AutoInc},
        {"Fee", PxType::Number},
        {"Caller", PxType::Alpha, 10},
        {"StartTime", PxType::Number},
        {"Recver", PxType::Alpha, 20},
        {"TimeLength", PxType::Alpha, 10},
        {"total", PxType::Money}}},
      {"call",
       {{"Caller", PxType::Alpha, 10},
        {"StartDate", PxType::Date},
        {"StartTime", PxType::Time},
        {"Callee", PxType::Alpha, 20},
        {"TimeL", PxType::Time},
        {"Charge", PxType::Money},
        {"Line", PxType::Short},
        {"Seq", PxType::Long},
        {"Stamp", PxType::Timestamp},
        {"Paid", PxType::Logical}}},
  };
}

std::vector<Value> SampleAccessRow(const std::vector<JetColumn>& columns, int n) {
  std::vector<Value> row;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const JetColumn& c = columns[i];
    const int col = static_cast<int>(i);
    // Boolean cells are decided before the null check, so they are never null. They alternate with
    // n + column.
    if (c.type == JetType::Boolean) {
      row.push_back(Value::Boolean((n + col) % 2 == 0));
      continue;
    }
    if (IsNullCell(n, col)) {
      row.emplace_back();
      continue;
    }
    switch (c.type) {
      case JetType::Text:
      case JetType::Memo:
        // Memo ignores the column length and allows up to 200 characters.
        row.push_back(Value::Text(
            IsEmptyText(n, col) ? ""
                                : SampleText(n, col, c.type == JetType::Memo ? 200 : c.length)));
        break;
      case JetType::Byte:
        row.push_back(Value::Long((n * 13 + col) % 256));
        break;
      case JetType::Integer:
        // For non-negative n the values stay within -2..6, well inside a 16-bit Integer.
        row.push_back(Value::Long((n * 7 + col) % 9 - 2));
        break;
      case JetType::Long:
        // Steps of 100003 from -250000 stay negative up to n = 2 (-49994), then turn positive
        // (50009 at n = 3).
        row.push_back(Value::Long(n * 100003LL - 250000 + col));
        break;
      case JetType::Money:
        // This is the raw Money value: n = 0 gives -30000 + col, and n = 3 gives 7035 + col.
        row.push_back(Value::Currency(Money{n * 12345LL - 30000 + col}));
        break;
      case JetType::Single:
        // Halves have an exact binary form, as do the 1024ths added for the Double column below.
        row.push_back(Value::Double(n * 0.5 - 1));
        break;
      case JetType::Double:
        row.push_back(Value::Double(39140.25 + n * 0.5 + col / 1024.0));
        break;
      case JetType::DateTime:
        row.push_back(Value::Date(SampleDate(n, col)));
        break;
      case JetType::Boolean:
      case JetType::Ole:
        row.emplace_back();
        break;
    }
  }
  return row;
}

std::vector<Value> SampleDbaseRow(const std::vector<DbfColumn>& columns, int n) {
  std::vector<Value> row;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const DbfColumn& c = columns[i];
    const int col = static_cast<int>(i);
    // Only non-text columns become null. A C column in a null position gets an empty text instead.
    if (IsNullCell(n, col) && c.type != 'C') {
      row.emplace_back();
      continue;
    }
    switch (c.type) {
      // The text is cut to half the width in characters, for example 4 for OPNO's width of 8.
      case 'C': {
        // dBase pads with blanks, so a text cannot end with one.
        std::string text = IsNullCell(n, col) ? "" : SampleText(n, col, c.width / 2);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        row.push_back(Value::Text(text));
        break;
      }
      case 'N':
      case 'F':
        if (c.decimals == 0) {
          row.push_back(Value::Long(n * 37 - 50 + col));
        } else {
          // The value is rounded to the column's decimals: with 2 decimals, n = 1 gives -2.13 and
          // n = 0 gives -3.5. Unlike the integer case, it ignores the column index.
          const double scale = std::pow(10.0, c.decimals);
          row.push_back(Value::Double(std::round((n * 1.37 - 3.5) * scale) / scale));
        }
        break;
      case 'D':
        // D columns keep only the date part.
        row.push_back(Value::Date(SampleDate(n, col).Date()));
        break;
      case 'L':
        row.push_back(Value::Boolean(n % 2 == 1));
        break;
      default:
        row.emplace_back();
    }
  }
  return row;
}

std::vector<Value> SampleParadoxRow(const std::vector<PxColumn>& columns, int n) {
  std::vector<Value> row;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const PxColumn& c = columns[i];
    const int col = static_cast<int>(i);
    // AutoInc is never null. It counts n + 1, so row 0 holds 1.
    if (IsNullCell(n, col) && c.type != PxType::AutoInc) {
      row.emplace_back();
      continue;
    }
    const DateTime date = SampleDate(n, col);
    switch (c.type) {
      case PxType::Alpha:
        // Half the length in characters, since code page 936 stores a Chinese character in two
        // bytes. A 10-byte Caller gets at most 5.
        row.push_back(Value::Text(SampleText(n, col, c.length / 2)));
        break;
      case PxType::Short:
        // Odd rows are negative: 0, -1, 2, -3.
        row.push_back(Value::Long(n % 2 ? -n : n));
        break;
      case PxType::Long:
        row.push_back(Value::Long(n * 100003LL - 250000));
        break;
      case PxType::AutoInc:
        row.push_back(Value::Long(n + 1));
        break;
      case PxType::Number:
        row.push_back(Value::Double(n * 0.75 - 2));
        break;
      case PxType::Money:
        row.push_back(Value::Currency(Money{n * 12300LL - 30000}));
        break;
      case PxType::Date:
        row.push_back(Value::Date(date.Date()));
        break;
      case PxType::Time:
        // A Time cell is the time of day on the base date 1899-12-30, with the sample's own date
        // dropped.
        row.push_back(
            Value::Date(DateTime(1899, 12, 30).AddMilliseconds(date.TimeOfDay().count())));
        break;
      case PxType::Timestamp:
        row.push_back(Value::Date(date));
        break;
      case PxType::Logical:
        row.push_back(Value::Boolean(n % 2 == 0));
        break;
    }
  }
  return row;
}

}  // namespace testing_support
