// What holds for every kind of store, whatever it reads and however it keeps its calls: each
// kind's store is written here, in its own layout, with the calls a test gives.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "AccessSources.h"
#include "DatabaseSources.h"
#include "DbaseWriter.h"
#include "JetWriter.h"
#include "ParadoxWriter.h"
#include "PassFixture.h"
#include "StoreLayouts.h"
#include "store/OleDate.h"

namespace vosk::phone::testing {
namespace {

using platform::DateTime;
using platform::store::Money;
using platform::store::Value;
namespace fs = std::filesystem;

// A call as a store keeps it.
struct Call {
  DateTime start;
  std::string number;
  std::string extension = "T801";
  std::string charge = "1.20";
  int seconds = 60;
};

Value S(const std::string& text) {
  return Value::Text(text);
}
Value At(const DateTime& t) {
  return Value::Date(t);
}
// A time alone, as Access and Paradox keep it: on 1899-12-30.
Value TimeOf(const DateTime& t) {
  return Value::Date(DateTime(1899, 12, 30).AddMilliseconds(t.TimeOfDay().count()));
}
// A charge as money; one of more decimals than money keeps (a damaged byte) as the double it is.
Value Charge(const std::string& amount) {
  if (const std::optional<Money> money = Money::Parse(amount)) return Value::Currency(*money);
  return Value::Double(std::stod(amount));
}
// A length as a time of day: on 1899-12-30.
Value Length(int seconds) {
  return Value::Date(DateTime(1899, 12, 30).AddMilliseconds(seconds * 1000LL));
}
// "hh:nn:ss"; hours beyond a day as they are.
std::string Hms(int seconds) {
  return QString("%1:%2:%3")
      .arg(seconds / 3600, 2, 10, QChar('0'))
      .arg(seconds / 60 % 60, 2, 10, QChar('0'))
      .arg(seconds % 60, 2, 10, QChar('0'))
      .toStdString();
}
std::string Digits(const DateTime& t, bool seconds) {
  std::string d = t.DateText() + t.TimeText();
  std::erase_if(d, [](char c) { return c == '-' || c == ':'; });
  return seconds ? d : d.substr(0, 12);
}
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
QString Padded(const std::string& text, int width) {
  return Q(text).leftJustified(width, ' ');
}
QString Right(const std::string& text, int width) {
  return Q(text).rightJustified(width, ' ');
}

using Cells = std::map<std::string, Value>;
// A row of a table in the layout `columns`: the cells named, null in the other columns.
template <typename Columns>
std::vector<Value> ByName(const Columns& columns, const Cells& cells) {
  std::vector<Value> row;
  for (const auto& c : columns) row.push_back(cells.contains(c.name) ? cells.at(c.name) : Value());
  return row;
}

class StoreKinds;
// Writes the store of each kind, holding the fixture's calls.
using KindWriter = std::function<void(StoreKinds&)>;
const std::map<int, KindWriter>& KindWriters();

class StoreKinds : public PassFixture {
 public:
  using PassFixture::Admin;
  using PassFixture::WriteStore;
  // An Access file of the store folder in the layout of its table, a row of each call.
  void WriteAccess(const std::string& file, const std::string& table, const char* column,
                   const std::function<Cells(const Call&)>& cells, const std::string& password = {},
                   bool empty = false) {
    for (const auto& layout : testing_support::AccessLayouts()) {
      if (layout.table != table) continue;
      if (std::ranges::none_of(layout.columns, [&](const auto& c) { return c.name == column; }))
        continue;
      testing_support::JetWriter writer(testing_support::JetOptions{.password = password});
      const int number = writer.AddTable(table, layout.columns);
      for (const Call& call : calls_) {
        if (empty) break;
        writer.AddRow(number, ByName(layout.columns, cells(call)));
      }
      writer.Save((store_ + QString::fromStdString(file)).toStdString());
      return;
    }
    FAIL() << "no layout " << table;
  }
  // A Paradox table of the store folder in its layout, a row of each call.
  void WriteParadox(const std::string& table, const std::function<Cells(const Call&)>& cells) {
    for (const auto& layout : testing_support::ParadoxLayouts()) {
      if (layout.table != table) continue;
      std::vector<std::vector<Value>> rows;
      for (const Call& call : calls_) rows.push_back(ByName(layout.columns, cells(call)));
      testing_support::WriteParadoxTable(StoreFile((table + ".db").c_str()), table, layout.columns,
                                         rows);
    }
  }
  // A text file of the store folder, a line of each call.
  void WriteLines(const QString& file, const std::function<QString(const Call&)>& line) {
    QString text;
    for (const Call& call : calls_) text += line(call) + "\n";
    WriteStore(file, text);
  }
  fs::path StoreFile(const char* name) { return (store_ + name).toStdString(); }

  // A pass of the kind over its store, written afresh with calls_, at 2007-03-05 12:00 after
  // the sysinfo rows given ("(name, value), …").
  void Run(int kind, const std::string& sysinfo) {
    Admin().Exec("delete from PhoneItem");
    Admin().Exec("delete from Ibrecord");
    Admin().Exec("delete from sysinfo where sysname like 'Phone%'");
    Admin().Exec("insert into sysinfo values " + sysinfo);
    Rewrite(kind);
    SetNow(DateTime(2007, 3, 5, 12, 0, 0));
    host_ = RecordingHost();
    pass_.emplace(MakePass(kind, Services()));
    RegisterAccessSources(*pass_);
    RegisterDatabaseSources(*pass_, outside_);
    pass_->Run();
  }
  // The kind's store written afresh with calls_.
  void Rewrite(int kind) {
    QDir(store_).removeRecursively();
    QDir().mkpath(store_);
    KindWriters().at(kind)(*this);
  }
  // The same pass again, ten minutes later.
  void RunAgain() {
    SetNow(DateTime(2007, 3, 5, 12, 10, 0));
    pass_->Run();
  }
  std::string Posted() {
    return Text("select coalesce(string_agg(PhoneNO, ',' order by PhoneNO), '') from PhoneItem");
  }

  // The calls the stores hold.
  std::vector<Call> calls_;
  std::optional<CollectionPass> pass_;

 private:
  // Kind 3's bill file gives the calls; rating keeps the number and charges 1.20.
  FileSourceServices Services() {
    FileSourceServices services;
    services.readPbxFile = [this](const fs::path&) {
      PbxFileCalls file;
      for (const Call& c : calls_)
        file.calls.push_back({Q(c.extension), Q(c.number), c.start, c.seconds, 1, 1});
      return file;
    };
    services.rateByCallType = [](const QString& number, int, int, int) {
      return RatedCharge{"1.20", number};
    };
    services.rateByNumber = [](const QString& number, int) { return RatedCharge{"1.20", number}; };
    return services;
  }
  // The outside call-accounting database of kind 7: a table of the hotel's test database.
  OutsideConnector outside_ = [this](const platform::Database::ConnParams&) {
    auto db = std::make_unique<platform::Database>(tdb_.ConnInfo());
    db->Open();
    return db;
  };
  bool ibrecord_ = [this] {
    Admin().Exec(
        "create table Ibrecord (cgid varchar(20), Cdid varchar(40), CallDuration varchar(20), "
        "CallCost money, startdatetime varchar(30))");
    return true;
  }();
};

const std::map<int, KindWriter>& KindWriters() {
  static const std::map<int, KindWriter> writers = [] {
    std::map<int, KindWriter> kinds = {
        {0,
         [](StoreKinds& t) {
           t.WriteLines("20070305.txt", [](const Call& c) {
             return QString("%1;%2;%3;%4;%5;")
                 .arg(Q(c.start.ToText()), Q(c.extension), Q(c.number))
                 .arg(c.seconds)
                 .arg(Q(c.charge));
           });
         }},
        {1,
         [](StoreKinds& t) {
           t.WriteAccess("bill.mdb", "bill", "typecode", [](const Call& c) {
             return Cells{{"phone", S(c.extension)},       {"startdate", At(c.start.Date())},
                          {"starttime", TimeOf(c.start)},  {"Dialnumber", S(c.number)},
                          {"Duration", S(Hms(c.seconds))}, {"charge", Charge(c.charge)},
                          {"typecode", Value::Long(1)}};
           });
         }},
        {2,
         [](StoreKinds& t) {
           t.WriteAccess("Today.mdb", "bill", "CallingTime", [](const Call& c) {
             return Cells{{"PhoneNum", S(c.extension)},
                          {"CallingDate", At(c.start.Date())},
                          {"CallingTime", At(c.start)},
                          {"DialedNum", S(c.number)},
                          {"HoldOnTime", S(std::to_string(c.seconds))},
                          {"TotalPrice", Charge(c.charge)}};
           });
         }},
        {3, [](StoreKinds& t) { t.WriteStore("20070305.BIL", ""); }},
        {4,
         [](StoreKinds& t) {
           t.WriteAccess("log.mdb", "wesun", "u_time", [](const Call& c) {
             return Cells{{"ds", S(c.extension)},
                          {"s_date", At(c.start.Date())},
                          {"s_time", TimeOf(c.start)},
                          {"code", S(c.number)},
                          {"u_time", S(std::to_string(c.seconds))},
                          {"c_charge", Charge(c.charge)}};
           });
         }},
        {5,
         [](StoreKinds& t) {
           t.WriteAccess("Mar2007.mdb", "Users", "CallingExt", [](const Call& c) {
             const std::string digits = Digits(c.start, true);
             return Cells{{"CallingExt", S(c.extension)},
                          {"OrigDate", S(digits.substr(0, 8))},
                          {"OrigTime", S(digits.substr(8))},
                          {"CalledParty", S(c.number)},
                          {"Duration", S("1分")},
                          {"Cost", Charge(c.charge)}};
           });
         }},
        {7,
         [](StoreKinds& t) {
           for (const Call& c : t.calls_)
             t.Admin().Exec(
                 "insert into Ibrecord values ($1, $2, $3, $4::numeric, $5)",
                 {c.extension, c.number, std::to_string(c.seconds), c.charge, c.start.ToText()});
         }},
        {8,
         [](StoreKinds& t) {
           t.WriteLines("20070305.txt", [](const Call& c) {
             return Padded(c.extension, 8) + Q(Digits(c.start, false)) +
                    Right(std::to_string(c.seconds), 5) + Right(c.charge, 6) + Q(c.number);
           });
         }},
        {9,
         [](StoreKinds& t) {
           t.WriteLines("20070305.txt", [](const Call& c) {
             return Right(c.extension, 8) + Q(Digits(c.start, false)) +
                    Right(std::to_string(c.seconds), 5) + Right(c.charge, 6) + Q(c.number);
           });
         }},
        {10,
         [](StoreKinds& t) {
           t.WriteAccess("Ticket.mdb", "TicketForm", "分机", [](const Call& c) {
             return Cells{{"分机", S(c.extension)},
                          {"话终时间", At(c.start)},
                          {"被叫号码", S(c.number)},
                          {"时长", S(std::to_string(c.seconds))},
                          {"话费", Charge(c.charge)}};
           });
         }},
        {11,
         [](StoreKinds& t) {
           t.WriteLines("2007-03-05.txt", [](const Call& c) {
             return QString("%1;%2;%3;%4;%5;")
                 .arg(Q(c.start.ToText().substr(5)), Q(c.extension), Q(c.number))
                 .arg(c.seconds)
                 .arg(Q(c.charge));
           });
         }},
        {12,
         [](StoreKinds& t) {
           t.WriteAccess("bill.mdb", "bill", "PN", [](const Call& c) {
             return Cells{{"PN", S(c.extension)},
                          {"StartTime", At(c.start)},
                          {"CalledNum", S(c.number)},
                          {"Duration", S(std::to_string(c.seconds))},
                          {"TCost", Charge(c.charge)}};
           });
         }},
        {13,
         [](StoreKinds& t) {
           t.WriteAccess("hwt.mdb", "ZJHD", "ZJH", [](const Call& c) {
             return Cells{{"ZJH", S(c.extension)},         {"SDATE", At(c.start.Date())},
                          {"STIME", TimeOf(c.start)},      {"BJH", S(c.number)},
                          {"SEC", Value::Long(c.seconds)}, {"HF", Charge(c.charge)}};
           });
         }},
        {14,
         [](StoreKinds& t) {
           const testing_support::DbaseLayout layout = testing_support::ClientdbLayout();
           std::vector<testing_support::DbfRow> rows;
           for (const Call& c : t.calls_) {
             const DateTime end = c.start.AddMilliseconds(c.seconds * 1000LL);
             const auto dotted = [](const DateTime& t) {
               return Q(t.DateText()).replace('-', '.').toStdString();
             };
             rows.push_back({ByName(layout.columns, {{"OPNO", S(c.extension)},
                                                     {"TPNO", S(c.number)},
                                                     {"FEE6", Value::Double(std::stod(c.charge))},
                                                     {"START_DATE", S(dotted(c.start))},
                                                     {"START_TIME", S(c.start.TimeText())},
                                                     {"END_DATE", S(dotted(end))},
                                                     {"END_TIME", S(end.TimeText())}})});
           }
           testing_support::WriteDbaseTable(t.StoreFile("CLIENTDB.DBF"), layout.columns, rows);
         }},
        {15,
         [](StoreKinds& t) {
           t.WriteLines("a.txt", [](const Call& c) {
             return QString("%1\t%2\t%3\t%4\t\t\t\t%5\t")
                 .arg(Q(c.extension), Q(c.number), Q(c.start.ToText()))
                 .arg(c.seconds)
                 .arg(Q(c.charge));
           });
         }},
        {16,
         [](StoreKinds& t) {
           t.WriteAccess("PhoneCur.mdb", "Tab_Phone", "F_Memo", [](const Call& c) {
             return Cells{{"F_CallAddr", S(c.extension)}, {"F_Date", At(c.start)},
                          {"F_Resp", S(c.number)},        {"F_Long", Value::Long(c.seconds)},
                          {"F_Moneny", Charge(c.charge)}, {"F_Memo", S("主叫")}};
           });
         }},
        {17,
         [](StoreKinds& t) {
           t.WriteAccess("Tele9000.mdb", "telephonebill", "extension", [](const Call& c) {
             return Cells{{"extension", S(c.extension)},
                          {"datestring", At(c.start.Date())},
                          {"timestring", TimeOf(c.start)},
                          {"dialednumber", S(c.number)},
                          {"durationtotalseconds", Length(c.seconds)},
                          {"totalcharge", Charge(c.charge)}};
           });
         }},
        {18,
         [](StoreKinds& t) {
           t.WriteLines("HotelTxt.txt", [](const Call& c) {
             return "     " + Padded(c.extension, 16) + Q(c.start.ToText().substr(0, 16)) + " " +
                    Q(Hms(c.seconds)) + " x " + Q(c.number) + " y " + Q(c.charge) + " z";
           });
         }},
        {19,
         [](StoreKinds& t) {
           t.WriteAccess("HuaDan.mdb", "JianKong", "Calling", [](const Call& c) {
             return Cells{{"Calling", S(c.extension)},
                          {"PhoneDate", At(c.start.Date())},
                          {"BeginTime", S(c.start.TimeText())},
                          {"Called", S(c.number)},
                          {"CostTime", S(std::to_string(c.seconds))},
                          {"Pay", Charge(c.charge)}};
           });
         }},
        {20,
         [](StoreKinds& t) {
           t.WriteParadox("bill", [id = 0](const Call& c) mutable {
             return Cells{
                 {"ID", Value::Long(++id)},
                 {"Fee", Value::Double(std::stod(c.charge))},
                 {"Caller", S(c.extension)},
                 {"StartTime", Value::Double(platform::store::OleDaysFromDateTime(c.start))},
                 {"Recver", S(c.number)},
                 {"TimeLength", S(std::to_string(c.seconds))},
                 {"total", Charge(c.charge)}};
           });
         }},
        {21,
         [](StoreKinds& t) {
           t.WriteAccess("xyzfxjf.MDB", "hd", "OWNER", [](const Call& c) {
             return Cells{{"OWNER", S(c.extension)},
                          {"CALLDATE", At(c.start)},
                          {"TELCODE", S(c.number)},
                          {"TIMELEN", S(std::to_string(c.seconds))},
                          {"BASEFEE", Charge(c.charge)}};
           });
         }},
        {22,
         [](StoreKinds& t) {
           t.WriteAccess(
               "telrecord.mdb", "telrecord", "extnum",
               [](const Call& c) {
                 return Cells{{"extnum", S(c.extension)},
                              {"datetime", At(c.start)},
                              {"dial", S(c.number)},
                              {"duration", S(Hms(c.seconds))},
                              {"type", S("O")}};
               },
               "palidrun");
         }},
        {23,
         [](StoreKinds& t) {
           t.WriteLines("200703.txt", [](const Call& c) {
             return Padded(c.extension, 8) + Padded(c.number, 20) + Q(Digits(c.start, true)) +
                    Right(std::to_string(c.seconds), 6) + Right(c.charge, 10);
           });
         }},
        {24,
         [](StoreKinds& t) {
           t.WriteAccess("Record.mdb", "临时话单表", "端口ID", [](const Call& c) {
             return Cells{{"端口ID", S(c.extension)},
                          {"起始时间", At(c.start)},
                          {"被叫号码", S(c.number)},
                          {"通话时间", Length(c.seconds)},
                          {"话费", Charge(c.charge)}};
           });
         }},
        {25,
         [](StoreKinds& t) {
           const auto cells = [](const Call& c) {
             return Cells{{"CallingNum", S(c.extension)},
                          {"PhoneDate", At(c.start.Date())},
                          {"BeginTime", TimeOf(c.start)},
                          {"CalledNum", S(c.number)},
                          {"CostTime", S(std::to_string(c.seconds))},
                          {"Total", Charge("120")}};
           };
           t.WriteAccess("2007_SH.mdb", "CityCheck", "Total", cells);
           t.WriteAccess("2007_GN.mdb", "CountryCheck", "Total", cells, {}, true);
           t.WriteAccess("2007_GJ.mdb", "AbroadCheck", "Total", cells, {}, true);
         }},
        {26,
         [](StoreKinds& t) {
           t.WriteStore("20070304.txt", "");
           t.WriteLines("20070305.txt", [](const Call& c) {
             return QString("x,%1,,,,%2,%3,%4,,,,%5,0,")
                 .arg(Q(c.extension), Q(c.number), Q(c.start.ToText()))
                 .arg(c.seconds)
                 .arg(Q(c.charge));
           });
         }},
        {27,
         [](StoreKinds& t) {
           t.WriteAccess("MTMS_RCD.MDB", "话单", "部门", [](const Call& c) {
             return Cells{{"部门", S(c.extension)},
                          {"拨号日期", At(c.start)},
                          {"拨号号码", S(c.number)},
                          {"通话时长", S(Hms(c.seconds))},
                          {"价格", Charge(c.charge)}};
           });
         }},
        {28,
         [](StoreKinds& t) {
           t.WriteParadox("call", [](const Call& c) {
             return Cells{{"Caller", S(c.extension)},     {"StartDate", At(c.start.Date())},
                          {"StartTime", TimeOf(c.start)}, {"Callee", S(c.number)},
                          {"TimeL", Length(c.seconds)},   {"Charge", Charge(c.charge)}};
           });
         }},
        {29,
         [](StoreKinds& t) {
           t.WriteAccess("20073.mdb", "bill", "symbolic", [](const Call& c) {
             return Cells{
                 {"symbolic", S(c.extension)},
                 {"starttime", Value::Double(platform::store::OleDaysFromDateTime(c.start))},
                 {"passivity", S(c.number)},
                 {"timelen", S(std::to_string(c.seconds))},
                 {"addupfee", Value::Currency(Money{Money::Parse(c.charge)->units * 100})}};
           });
         }},
    };
    kinds[6] = kinds[16];
    return kinds;
  }();
  return writers;
}

// A PhoneLastTime set by hand (to skip a period) is a floor for every kind: whatever a kind
// reads (the lines after a time, a day, a month's file, a whole file, a table's newest records),
// no call that started before it is posted; a call that started at it is, unless the kind's own
// rule takes only the calls after the last collection. The same store read after a
// PhoneLastTime the bridge stored itself gives every call: what keeps the early call out is the
// floor.
TEST_F(StoreKinds, AHandSetFloorKeepsEarlierCallsOutOfEveryKind) {
  calls_ = {{DateTime(2007, 3, 5, 9, 0, 0), "8001"},
            {DateTime(2007, 3, 5, 10, 0, 0), "8002"},
            {DateTime(2007, 3, 5, 10, 30, 0), "8003"}};
  const std::set<int> afterOnly = {0, 7, 14};
  const char* const handSet = "('PhoneLastTime', '2007-03-05 10:00:00')";
  const char* const own =
      "('PhoneLastTime', '2007-03-05 10:00:00'), ('PhoneLastPass', '2007-03-05 10:00:00'), "
      "('PhoneReadFrom', '2006-01-01 00:00:00')";
  for (const auto& [kind, write] : KindWriters()) {
    SCOPED_TRACE(kind);
    Run(kind, handSet);
    EXPECT_FALSE(host_.alarm) << host_.log.join("\n").toStdString();
    EXPECT_EQ(Posted(), afterOnly.contains(kind) ? "8003" : "8002,8003")
        << host_.log.join("\n").toStdString();
    Run(kind, own);
    EXPECT_EQ(Posted(), "8001,8002,8003") << host_.log.join("\n").toStdString();
  }
}

// Values a store cannot hold for a real call are damage, not data: the record is skipped with
// one log line and counted on the status line, whichever kind of store gives it and whatever
// the kind does with it, and the calls around it are posted; read again by the next pass, it is
// not logged again. Kind 20's record number moves to the last record read whose values are
// real. Values that are only unusual (a call of more than a day, a dear one) are posted.
TEST_F(StoreKinds, ValuesThatCannotBeRealAreSkippedWithOneLogLine) {
  const DateTime at(2007, 3, 5, 10, 30, 0);
  const auto with = [&](const std::function<void(Call&)>& change) {
    Call bad{at.AddMilliseconds(60'000), "8002"};
    change(bad);
    return std::vector<Call>{{at, "8001"}, bad, {at.AddMilliseconds(120'000), "8003"}};
  };
  struct Case {
    int kind;
    std::vector<Call> calls;
    const char* says;  // in the log line; nullptr: the call is real and posted
  };
  const Case cases[] = {
      {0, with([](Call& c) { c.seconds = -5; }), "通话时长 -5 不可能"},
      {8, with([](Call& c) {
         c.extension =
             "T8\x01"
             "01";
       }),
       "分机号无法识别"},
      {15, with([](Call& c) { c.seconds = 24 * 3600 + 1; }), nullptr},
      {12, with([](Call& c) { c.number += "\x7F"; }), "被叫号码无法识别"},
      {3, with([](Call& c) { c.seconds = -1; }), "通话时长 -1 不可能"},
      {16, with([](Call& c) { c.charge = "10000.01"; }), nullptr},
      {16, with([](Call& c) { c.charge = "-0.0001"; }), "话费 -0.0001 不可能"},
      {27, with([](Call& c) { c.start = DateTime(2007, 3, 7); }), "起始时间 2007-03-07 00:00:00"},
      {14, with([](Call& c) { c.seconds = -30; }), "通话时长 -30秒 不可能"},
      {28, with([](Call& c) { c.charge = "-0.01"; }), "话费 -0.01 不可能"},
      // One byte of the charge damaged: rounded to the fen it would be 0.00.
      {28, with([](Call& c) { c.charge = "-0.000055"; }), "话费 -0.0001 不可能"},
      // A hundredth of the store's -0.4 rounds to no fen.
      {29, with([](Call& c) { c.charge = "-0.004"; }), "话费 -0.4 不可能"},
      // High bytes of the money damaged.
      {2, with([](Call& c) { c.charge = "650777868657.9744"; }), "话费 650777868657.9744 不可能"},
      {7, with([](Call& c) { c.start = DateTime(2030, 1, 1); }), "起始时间 2030-01-01"},
      // The IDs count up in the order of the calls; the highest is read first, so the impossible
      // record (ID 1) is the last one read.
      {20,
       {{DateTime(2030, 1, 1), "8002"}, {at, "8001"}, {at.AddMilliseconds(120'000), "8003"}},
       "起始时间 2030-01-01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.says ? c.says : "real");
    calls_ = c.calls;
    Run(c.kind, "('PhoneLastTime', '2007-03-05 10:00:00')");
    EXPECT_FALSE(host_.alarm);
    if (!c.says) {
      EXPECT_EQ(Posted(), "8001,8002,8003") << host_.log.join("\n").toStdString();
      EXPECT_TRUE(host_.log.isEmpty()) << host_.log.join("\n").toStdString();
      EXPECT_FALSE(host_.status.contains("未能入账")) << host_.status.toStdString();
      continue;
    }
    EXPECT_EQ(Posted(), "8001,8003") << host_.log.join("\n").toStdString();
    ASSERT_EQ(host_.log.size(), 1) << host_.log.join("\n").toStdString();
    EXPECT_TRUE(host_.log[0].contains("8002")) << host_.log[0].toStdString();
    EXPECT_TRUE(host_.log[0].contains(QString::fromUtf8(c.says))) << host_.log[0].toStdString();
    EXPECT_TRUE(host_.status.endsWith("未能入账1条")) << host_.status.toStdString();
    if (c.kind == 20) {
      EXPECT_EQ(Text("select sysdes from sysinfo where sysname = 'PhoneLastZIDS'"), "2");
    }
    RunAgain();
    EXPECT_EQ(Posted(), "8001,8003");
    EXPECT_EQ(host_.log.size(), 1) << host_.log.join("\n").toStdString();
    EXPECT_TRUE(host_.status.endsWith("未能入账1条")) << host_.status.toStdString();
  }
}

// A store repaired after a pass: a call refused for a damaged charge is posted once it reads
// whole; a call posted with a damaged duration (or charge) is not posted again with the
// repaired one, and the conflict is logged once with both values. Where the store gives the
// start to the minute only (kind 8), two calls of one minute to one number with their own
// durations are two calls.
TEST_F(StoreKinds, ARepairedStoreChargesEachCallOnce) {
  const DateTime at(2007, 3, 5, 10, 30, 0);
  const auto calls = [&](const std::function<void(Call&)>& change) {
    Call second{at.AddMilliseconds(61'000), "8002"};
    change(second);
    return std::vector<Call>{{at, "8001"}, second, {at.AddMilliseconds(120'000), "8003"}};
  };
  struct Case {
    int kind;
    std::vector<Call> damaged;
    std::vector<Call> repaired;
    const char* first;   // the calls as the damaged store posts them: number=duration=charge
    const char* after;   // and after the repaired store was read twice
    const char* logged;  // what the repaired store's passes log; "" nothing
  };
  const auto repaired = calls([](Call& c) { c.seconds = 65; });
  const Case cases[] = {
      {28, calls([](Call& c) { c.charge = "-0.000055"; }), repaired,
       "8001=00:01:00=1.20,8003=00:01:00=1.20",
       "8001=00:01:00=1.20,8002=00:01:05=1.20,8003=00:01:00=1.20", ""},
      {28, calls([](Call& c) { c.seconds = 4 * 3600 + 39 * 60 + 36; }), repaired,
       "8001=00:01:00=1.20,8002=04:39:36=1.20,8003=00:01:00=1.20",
       "8001=00:01:00=1.20,8002=04:39:36=1.20,8003=00:01:00=1.20",
       "已入账 (时长 04:39:36 话费 1.20), 再次读到的时长 00:01:05 话费 1.20 不同"},
      {28, calls([](Call& c) {
         c.seconds = 65;
         c.charge = "81.20";
       }),
       repaired, "8001=00:01:00=1.20,8002=00:01:05=81.20,8003=00:01:00=1.20",
       "8001=00:01:00=1.20,8002=00:01:05=81.20,8003=00:01:00=1.20",
       "已入账 (时长 00:01:05 话费 81.20), 再次读到的时长 00:01:05 话费 1.20 不同"},
      {0, calls([](Call& c) { c.seconds = 16776; }), repaired,
       "8001=60=1.20,8002=16776=1.20,8003=60=1.20", "8001=60=1.20,8002=16776=1.20,8003=60=1.20",
       "时长 16776 话费 1.20), 再次读到的时长 65"},
      {8, calls([](Call& c) { c.seconds = 20; }), calls([](Call& c) { c.seconds = 35; }),
       "8001=60=1.20,8002=20=1.20,8003=60=1.20",
       "8001=60=1.20,8002=20=1.20,8002=35=1.20,8003=60=1.20", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SCOPED_TRACE(c.first);
    const std::string posted =
        "select string_agg(PhoneNO || '=' || THSC || '=' || to_char(THAmount, 'FM990.00'), ',' "
        "order by PhoneNO, AutoID) from PhoneItem";
    calls_ = c.damaged;
    Run(c.kind, "('PhoneLastTime', '2007-03-05 10:00:00')");
    EXPECT_EQ(Text(posted), c.first) << host_.log.join("\n").toStdString();
    const qsizetype logged = host_.log.size();
    calls_ = c.repaired;
    Rewrite(c.kind);
    RunAgain();
    RunAgain();
    EXPECT_EQ(Text(posted), c.after) << host_.log.join("\n").toStdString();
    const QStringList added = host_.log.mid(logged);
    if (*c.logged == 0) {
      EXPECT_TRUE(added.isEmpty()) << added.join("\n").toStdString();
    } else {
      ASSERT_EQ(added.size(), 1) << added.join("\n").toStdString();
      EXPECT_TRUE(added[0].contains("8002") && added[0].contains(QString::fromUtf8(c.logged)))
          << added[0].toStdString();
      EXPECT_TRUE(host_.status.endsWith("未能入账1条")) << host_.status.toStdString();
    }
  }
}

}  // namespace
}  // namespace vosk::phone::testing
