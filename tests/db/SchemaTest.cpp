/*
 * Checks the hotel schema that TestDatabase provides against what the system's SQL relies on. It
 * covers column kinds, history tables matching their live tables, defaults and unique keys, the
 * Cashier triggers that keep order totals, how many rows the audit's lookups scan, and two views
 * and a procedure. kColumns lists columns by table with a Kind. Split breaks each group's names
 * apart, and Matches compares a Kind with information_schema's data_type and numeric_scale. Each
 * test gets its own fixture; Text returns a first field as text, and SqlState turns a statement's
 * outcome into a comparable string.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestDatabase.h"
#include "db/Database.h"

using platform::DbError;

namespace {

// One Kind covers a whole ColumnGroup; a table whose columns hold several kinds appears in several
// groups.
enum class Kind { kText, kInt, kMoney, kRate, kFlag, kDate, kTime };

// KindName is used only in failure messages. The final "?" is reached only by a value outside the
// seven enumerators.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kText:
      return "text";
    case Kind::kInt:
      return "integer";
    case Kind::kMoney:
      return "money numeric(19,4)";
    case Kind::kRate:
      return "rate numeric(19,2)";
    case Kind::kFlag:
      return "smallint flag";
    case Kind::kDate:
      return "date";
    case Kind::kTime:
      return "timestamp";
  }
  return "?";
}

// type is information_schema's data_type, and scale is numeric_scale with null replaced by -1.
// Money and rate differ only by scale; precision is not checked, so numeric(10,4) passes as
// kMoney. kTime rejects "timestamp with time zone". kText accepts text or character varying.
bool Matches(Kind kind, const std::string& type, long long scale) {
  switch (kind) {
    case Kind::kText:
      return type == "text" || type == "character varying";
    case Kind::kInt:
      return type == "integer";
    case Kind::kMoney:
      return type == "numeric" && scale == 4;
    case Kind::kRate:
      return type == "numeric" && scale == 2;
    case Kind::kFlag:
      return type == "smallint";
    case Kind::kDate:
      return type == "date";
    case Kind::kTime:
      return type == "timestamp without time zone";
  }
  return false;
}

// Columns the system's code reads or writes, by table, with the kind of value it stores.
struct ColumnGroup {
  // Written in the code's own mixed case; the lookups apply lower() because PostgreSQL folds
  // unquoted identifiers to lower case.
  const char* table;
  Kind kind;
  const char* columns;  // separated by blanks
};

using enum Kind;
// A column listed in two groups of different kinds would be checked twice, and one of the two
// checks would fail.
const ColumnGroup kColumns[] = {
    {"sysinfo", kText, "sysname sysdes"},
    {"YSlogText", kText, "logname"},
    {"YSlogText", kTime, "logtime"},
    {"logText", kText, "operator operator2 logname SAccountA SAccountB LRoomA LRoomB"},
    {"logText", kTime, "logtime"},
    {"LocalUser", kInt, "AutoID"},
    {"LocalUser", kText, "LoginUser UserIP UserPort UserPort1"},
    {"LocalUser", kTime, "LoginTime"},
    {"HotelYSOperator", kDate, "YSDate"},
    {"roomtype", kText, "Roomtypeid roomtype"},
    {"roomtype", kMoney, "price clocktoprice"},
    {"roomtype", kFlag, "IsSetOD"},
    {"room", kText, "RoomNO RoomState Roomtypeid floorid"},
    {"room", kFlag, "ifcome ifgo ifLong ifClock ifPing"},
    {"RoomChart", kText, "RoomNo RoomType Type Account GXAccount"},
    {"RoomChart", kDate, "SDate EDate"},
    {"roomhu", kText, "HAccount State RoomNO whyzy memo billID operator"},
    {"roomhu", kTime, "shdate beginDate endDate"},
    {"roomhu", kDate, "YSDate"},
    {"roomoo", kText, "BAccount State RoomNO"},
    {"roomoo", kFlag, "ISYWX"},
    {"roomoo", kDate, "YSDate"},
    {"roomoo", kTime, "endDate"},
    {"clockroompric", kText, "CRPID"},
    {"clockroompric", kInt, "QBTime BZTime ZXTime"},
    {"clockroompric", kMoney, "QBAmount BZAmount ZXAmount"},
    {"ChangeRoom", kText, "SAccount RoomNoOld RoomNoNew"},
    {"ChangeRoom", kTime, "opTime"},
    {"ChangeRoom", kDate, "CRYSDate"},
    {"checkresult", kInt, "checkID"},
    {"checkresult", kText, "waiterID result"},
    {"MRoomState", kFlag, "ISOneYP ISXiYP ISMYS"},
    {"RoomXHGoods", kInt, "RoomXHGoodsID"},
    {"RoomTypeXHGoods", kInt, "RoomXHGoodsID RoomXHNum"},
    {"RoomGoodS", kMoney, "RSAmount"},
    {"RoomAmendsSorder", kDate, "ysdate"},
    {"Sorder", kText,
     "SAccount State RoomNO RoomTypeID SKTypeID CRPID GAccount Account LAccount ARAccount "
     "AllClientName AllClientID GAXName origin ywuserID operator JZUser commisioninfo TOption memo "
     "SYSMemo"},
    {"Sorder", kInt, "RZTypeID GResRoomID SJRZDay RZDayS ZCNum ydjNum"},
    {"Sorder", kMoney,
     "TPrice topprice EDRoomPrice roomPrice discount OAmount YAmount AOAmount AYAmount TJ_XFZE "
     "TJ_FFei YJAmount"},
    {"Sorder", kTime, "arvDate offDate opTime"},
    {"Sorder", kDate, "LBFeeTime"},
    {"Sorder", kFlag, "ISYS ISDestine ISHisGZ ISNCRoom ISBM ISDEL"},
    {"Gorder", kText,
     "GAccount State GName gaxname ARAccount GResRoomList DJRoomNOList commisioninfo ywuserID "
     "JZUser memo"},
    {"Gorder", kTime, "arvDate offDate opTime"},
    {"Gorder", kInt, "roomNum"},
    {"Gorder", kMoney, "OAmount YAmount"},
    {"Gorder", kFlag, "ISDestine ISYS ISDEL"},
    {"GResRoom", kInt, "AutoID DroomNum"},
    {"GResRoom", kText, "GAccount roomtype"},
    {"YDSorder", kDate, "InTime"},
    {"YDGorder", kDate, "InTime"},
    {"HisSorder", kText, "ChangeRoom waiterID result AllClientID"},
    {"HisSorder", kDate, "InTime"},
    {"HisGOrder", kText, "HisGPrice RoomNOList"},
    {"HisGOrder", kDate, "InTime"},
    {"XOrder", kFlag, "ISYX ISYS"},
    {"InternetInterface", kText, "SAccount"},
    {"FeeCode", kText, "FeesNO feetypeid CZFeesNO"},
    {"FeeCode", kFlag, "ISGZ"},
    {"feetype", kText, "FeeTypeID"},
    {"paytype", kText, "payType typedesc"},
    {"department", kText, "depID deptName"},
    {"operator", kText, "operator depID"},
    {"Cashier", kInt, "AutoID ZhangTaoID NowAddZCNum"},
    {"Cashier", kText,
     "Account FeesNO payType desAcc TAccount TAccDesc operator RoomNO CashierID disReason "
     "PostedBy PostedAcc"},
    {"Cashier", kMoney, "amount ZZAmount"},
    {"Cashier", kTime, "starttime"},
    {"Cashier", kDate, "ysdate FFDate ZYSDate PostedFor"},
    {"Cashier", kFlag, "ISYeSen ISZDZ ISCheckOut ARBalanceState"},
    {"ZhangYeSK", kInt, "FIDS"},
    {"ZhangYeSK", kMoney, "SZAmount"},
    {"ZhangYeSK", kDate, "ZYSDate"},
    {"ZhangYeJie", kInt, "ZhangTaoID"},
    {"PartCheckOutMain", kFlag, "isys"},
    {"OtherFeeName", kInt, "XMIDS"},
    {"SKFeeName", kMoney, "XMAmount"},
    {"SKFeeName", kFlag, "IsDay"},
    {"GARFee", kText, "GARAccount FeesNO"},
    {"sibie", kInt, "sibieid"},
    {"sibie", kText, "SibieSTime SibieETime"},
    {"sibie", kFlag, "ISUse"},
    {"desk", kText, "deskno deskstate caccount"},
    {"desk", kFlag, "isqj"},
    {"desk", kTime, "SQJTime"},
    {"deskOO", kFlag, "ISYX IsHand"},
    {"deskOO", kTime, "AutoFreeOO FreeOOTime"},
    {"Corder", kText,
     "CAccount State deskNo waiterID GAXName billno ywuserID origin operator Account paytype"},
    {"Corder", kDate, "STime InTime"},
    {"Corder", kTime, "YTime BTime OTime"},
    {"Corder", kInt, "sibieid RenNum"},
    {"Corder", kMoney, "ZDdiscount OAmount AllAmount"},
    {"Corder", kFlag, "ISJZ ISYS"},
    {"COrderItem", kText, "CAccount MenuNO"},
    {"COrderItem", kMoney, "amount"},
    {"COrderDesk", kText, "CAccount"},
    {"HisCOrderitem", kDate, "ysdate"},
    {"MainPos", kText, "MainPosID MainPosName"},
    {"MainFun", kText, "MainFunID MainFunName"},
    {"Porder", kText, "PAccount State Account MainPosID"},
    {"POrderItem", kText, "PAccount MainPosID"},
    {"POrderItem", kMoney, "amount"},
    {"HisPorder", kMoney, "XFAmount"},
    {"HisPorder", kDate, "InTime"},
    {"HisPorderItem", kDate, "ysdate"},
    {"Forder", kText, "FAccount MainFunID State deskNo GAXName"},
    {"Forder", kMoney, "Fdiscount TPrice"},
    {"Forder", kTime, "STime OTime"},
    {"ARType", kText, "ARTypeID"},
    {"AROrder", kText, "ARAccount corp ACtype"},
    {"AROrder", kMoney, "OAmount YAmount XFZMoney FFMoney NowComm"},
    {"AROrder", kInt, "NoShowNum CancelYDNum ZRZNum KHRow"},
    {"AROrder", kFlag, "ISYS"},
    {"ARBalance", kInt, "ARBalanceID"},
    {"ARBalance", kMoney, "ARJAmount"},
    {"ARRoomPrice", kMoney, "BRoomPrice"},
    {"commision", kText, "SGAccount ARAccount ARName State CommDesc billno memos operator YJDesc"},
    {"commision", kFlag, "ISDR"},
    {"commision", kMoney, "DayAmount YJAmount"},
    {"commision", kDate, "YJDate PostedFor"},
    {"origin", kText, "origin origineDesc"},
    {"ywuser", kText, "ywuserID OPName"},
    {"ywuser", kFlag, "ISYX"},
    {"VCardType", kInt, "VCardTypeID"},
    {"VCardType", kFlag, "ISWK"},
    {"VCardSK", kInt, "AutoID VCardTypeID"},
    {"VCardSK", kText, "Account VCState ZFOperator"},
    {"VCardSK", kFlag, "ISYSQ"},
    {"VCardSK", kDate, "ysdate"},
    {"Card", kText, "CardID labelID"},
    {"Card", kFlag, "ISYX"},
    {"CardXFItem", kFlag, "ISXF"},
    {"CardXFItem", kMoney, "Amount SJAmount"},
    {"CardXFItem", kDate, "ysdate"},
    {"SaleIncome", kDate, "YSDate"},
    {"client", kInt, "clientID AddUpDay AddUpNum"},
    {"client", kText,
     "CLName sex certificate certID provinceID addr countryID WNameX WNameM WNameZ PoliceID RoomNO "
     "SAccount"},
    {"client", kDate, "birthday enterDate OutDate"},
    {"client", kFlag, "ISRZ IsHis ISToday ISEdit ISSendOut"},
    {"client", kMoney, "AddUpamount"},
    {"clientHis", kInt, "clientID"},
    {"ClientMemo", kText, "memos2"},
    {"certificate", kText, "PLID certificate"},
    {"Police", kText, "PoliceRoomNO RoomNO"},
    {"LeaveWord", kTime, "ActiveDate"},
    {"Glean", kFlag, "ISYS"},
    {"Lost", kFlag, "ISYS"},
    {"GetGlean", kFlag, "ISYS"},
    {"Phone", kText, "PhoneNO RoomNO"},
    {"PhoneItem", kText, "SAccount FJH RoomNO PhoneNO THSC CallNO KeyTHSC"},
    {"PhoneItem", kTime, "HZSJ"},
    {"PhoneItem", kMoney, "THAmount"},
    {"PhoneItem", kInt, "THLX"},
    {"PhoneItem", kDate, "THDate"},
    {"PhoneFL", kInt, "FLID firTime unitTime"},
    {"PhoneFL", kMoney, "firCount unitCount"},
    {"PhoneFree", kText, "FreePhoneID"},
    {"PhoneCTIP", kText, "PhoneCTIPID"},
    {"PhoneQuJian", kText, "PhoneQuJianID"},
    {"HotelYSRoomDayBill", kText,
     "Account ClientName RoomNO DState DType RZType GAXNames ywuserID origin DJOperator"},
    {"HotelYSRoomDayBill", kMoney,
     "RoomPrice RoomFei JFFei ZhaoCanFei VodFei SFei DFei MFei POSPFFei HuiYuanFei AllFei "
     "HYXFKSou YDJZYS AllSou SAmount EAmount commision"},
    {"HotelYSRoomDayBill", kTime, "arvDate offDate"},
    {"HotelJZRoomDayBill", kText,
     "Account ClientName RoomNO DType RZType GAXNames JZUser ywuserID"},
    {"HotelJZRoomDayBill", kMoney, "RoomPrice RoomFei VodFei HuiYuanFei AllFei ZZFei AllSou"},
    {"HotelJZRoomDayBill", kFlag, "ISPartJZ"},
    {"HotelYSSorderJDReport", kMoney, "TPrice XJSou QTSou AllSou YSQAmount"},
    {"HotelYSSorderLDReport", kInt, "RZTypeID ZCNum"},
    {"HotelYSSorderWZReport", kText, "SAccount Roomtypeid RoomNO CName commisioninfo TOption memo"},
    {"HotelYSSorderZJReport", kText, "GAXName origin operator"},
    {"HotelYSSorderMBRReport", kMoney, "TPrice YAmount OAmount"},
    {"HotelYSSorderJTFReport", kText, "operator JZUser"},
    {"HotelYSRoomHuReport", kText, "HAccount billID whyzy"},
    {"RoomDayBill", kInt, "roomcount ocroomNum ooroomNum huroomNum"},
    {"RoomDayBill", kMoney, "AllPrice kefangfee"},
    {"DayBill", kText, "paytypeid Feetype roomtypeId RoomFeeS depID"},
    {"HotelOORoomDayBill", kInt, "OONum"},
    {"HotelHURoomDayBill", kText, "RoomList"},
    {"ReportDIYB11", kMoney, "RoomPrice"},
    {"HotelYSKongFangReport", kText, "roomtypeId roomtypeName roomnolist"},
    {"YSClientZCReport", kDate, "YSDate"},
    {"HotelYSARDayYReport", kMoney, "amount YEAmount"},
    {"HotelYSForderDayBill", kMoney, "Fdiscount TPrice ZFei XFei AFei ZRFei ZZFei"},
    {"HotelYSFLReport", kText, "ysID ysName CZL SYL"},
    {"HotelYSOriginReport", kInt, "CZNum"},
    {"HotelYSywuserReport", kMoney, "AVGPrice RoomFee AllFee"},
    {"HotelYSDiningDayBill", kMoney, "type1 type6 type11 type20 ZZA1 ZZAA Sou4"},
    {"HotelYSDiningDayBill", kFlag, "ISJZ"},
    {"HotelYSReportDingFKDayBill", kInt, "YID"},
    {"YJ_FKSR", kMoney, "ACan ECan MCan NCan"},
    {"YJ_FKSR", kDate, "SRDate"},
    {"RoomDayBillDesc", kMoney, "RoomPrice OtherFee"},
    {"HotelXJXYKDayBill", kMoney, "XJSou XJTui XJAll VCCK VQTLK VVISA VQTWK"},
    {"HotelXJXYKDayBill", kFlag, "ISBMXJ"},
    {"YSCWSSPHB", kMoney, "XMB1 XMB4"},
    {"YSCWSSPHB", kInt, "XMType"},
    {"VIPCardDayBill", kMoney, "XMB1 XMB8"},
    {"RoomYSXHGoods", kInt, "RoomXHGoodsID RoomXHNum"},
    {"HotelYSReport", kDate, "ysdate"},
    {"HotelYSReport", kInt, "rm_go_num AllRoomNum ClockNumS clockNum CZLJSJS ZCAllNum Ren_D3"},
    {"HotelYSReport", kRate, "CZL SKL TTL CBL DWCZL QMFCZL KFCZL"},
    {"HotelYSReport", kMoney, "YL_A HotelFei JZ_VODFei ZW_VodFei ZW_QYJFei CT_All Pos_F ZW_JTFei"},
    {"HotelYSShow", kText, "HYR_Code HYR_DW HYR_Express"},
    {"HotelYSShow", kInt, "HYR_BH"},
};

// operator>> splits on any run of whitespace, so extra blanks are harmless; empty text gives an
// empty vector.
std::vector<std::string> Split(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class SchemaTest : public ::testing::Test {
 protected:
  // tdb must be declared before db, because members are initialised in declaration order and db
  // binds to the connection tdb.Admin() returns.
  testing_support::TestDatabase tdb;
  platform::Database& db = tdb.Admin();

  // Reads row 0 without checking, so the query must return at least one row.
  std::string Text(const std::string& sql, const platform::DbParams& params = {}) {
    return db.Query(sql, params).Field(0, 0).Text();
  }
  // Only DbError is caught and turned into its SQLSTATE; "accepted" means the statement ran, and
  // any other exception propagates to the test.
  std::string SqlState(const std::string& sql) {
    try {
      db.Exec(sql);
    } catch (const DbError& e) {
      return e.SqlState();
    }
    return "accepted";
  }
};

TEST_F(SchemaTest, ColumnsExistWithTheKindOfValueTheSystemStores) {
  int checked = 0;
  for (const auto& group : kColumns) {
    for (const auto& column : Split(group.columns)) {
      // Table and column are bound as parameters and lowered to match the folded names. Only the
      // public schema is searched.
      auto rows = db.Query(
          "select data_type, coalesce(numeric_scale, -1) as scale from information_schema.columns "
          "where table_schema = 'public' and table_name = lower($1) and column_name = lower($2)",
          {group.table, column});
      // Missing columns are counted too, so checked measures the list rather than the schema.
      ++checked;
      if (rows.RowCount() != 1) {
        ADD_FAILURE() << group.table << "." << column << " is missing";
        // continue skips reading Field on an empty result.
        continue;
      }
      EXPECT_TRUE(
          Matches(group.kind, rows.Field(0, "data_type").Text(), rows.Field(0, "scale").Int()))
          << group.table << "." << column << " is " << rows.Field(0, "data_type").Text()
          << ", expected " << KindName(group.kind);
    }
  }
  // Guards against the list shrinking unnoticed. For example, if every columns string were blank,
  // the loop would check nothing and still pass.
  EXPECT_GT(checked, 500);
}

TEST_F(SchemaTest, HistoryTablesCarryTheLiveColumnsUnderTheSameNamesAndKinds) {
  // Each pair is a live table and a history table that must carry all of its columns.
  const std::pair<const char*, const char*> pairs[] = {
      {"Sorder", "YDSorder"},          {"Sorder", "HisSorder"},   {"Gorder", "YDGorder"},
      {"Gorder", "HisGOrder"},         {"Cashier", "HisCashier"}, {"Corder", "HisCOrder"},
      {"COrderItem", "HisCOrderitem"}, {"Porder", "HisPorder"},   {"POrderItem", "HisPorderItem"},
  };
  for (const auto& [live, history] : pairs) {
    // Returns one row per live column that is missing from the history table, has another
    // data_type there (text against varchar either way is allowed), or has another numeric scale.
    // For example, Sorder.OAmount at scale 4 against a history column at scale 2 is reported.
    // Extra columns in the history table are not checked.
    auto rows = db.Query(
        "select l.column_name, l.data_type, h.data_type as history_type "
        "from information_schema.columns l "
        "left join information_schema.columns h on h.table_schema = 'public' "
        "  and h.table_name = lower($2) and h.column_name = l.column_name "
        "where l.table_schema = 'public' and l.table_name = lower($1) and ("
        "  h.column_name is null or (h.data_type <> l.data_type and not ("
        "    l.data_type in ('text', 'character varying') and "
        "    h.data_type in ('text', 'character varying'))) "
        "  or coalesce(h.numeric_scale, -1) <> coalesce(l.numeric_scale, -1))",
        {live, history});
    // Every returned row is a separate failure, naming both types.
    for (int i = 0; i < rows.RowCount(); ++i) {
      ADD_FAILURE() << history << "." << rows.Field(i, "column_name").Text() << " is "
                    << rows.Field(i, "history_type").Text() << ", " << live << " has "
                    << rows.Field(i, "data_type").Text();
    }
    // A copied number must be stored as it is, so history tables generate nothing.
    EXPECT_EQ(Text("select count(*) from information_schema.columns where table_schema = 'public' "
                   "and table_name = lower($1) and is_identity = 'YES'",
                   {history}),
              "0")
        << history;
  }
  // The guest id list of a stay in history is never cut.
  EXPECT_EQ(Text("select data_type from information_schema.columns "
                 "where table_name = 'hissorder' and column_name = 'allclientid'"),
            "text");
}

TEST_F(SchemaTest, DefaultsAndKeysTheSystemReliesOn) {
  // A posting inserted with the few columns the jobs give belongs to the open day.
  db.Exec(
      "insert into Cashier (FeesNO, Account, amount, operator) values ('B003', 'S1', 10, 'admin')");
  // Reading row 0 of select * assumes Cashier held no rows before this insert.
  auto row = db.Query("select * from Cashier");
  // ZZAmount defaults to 0, which the scale-4 column prints as 0.0000.
  EXPECT_EQ(row.Field(0, "ZZAmount").Text(), "0.0000");
  EXPECT_TRUE(row.Field(0, "ysdate").IsNull());
  EXPECT_TRUE(row.Field(0, "desAcc").IsNull());
  EXPECT_TRUE(row.Field(0, "payType").IsNull());
  EXPECT_EQ(row.Field(0, "ISYeSen").Text(), "0");
  EXPECT_EQ(row.Field(0, "ISCheckOut").Text(), "0");
  EXPECT_FALSE(row.Field(0, "AutoID").IsNull());
  // 23502 is PostgreSQL's not_null_violation: an explicit null in ZZAmount is refused, so the
  // default cannot be bypassed.
  EXPECT_EQ(SqlState("insert into Cashier (Account, ZZAmount) values ('S1', null)"), "23502");

  // One report row per date; every counter, total and rate starts at 0.
  db.Exec("insert into HotelYSReport (ysdate) values ('2024-05-01')");
  // 23505 is unique_violation: a second report row for the same ysdate is refused.
  EXPECT_EQ(SqlState("insert into HotelYSReport (ysdate) values ('2024-05-01')"), "23505");
  // Every column except ysdate must be NOT NULL with a default written exactly as 0.
  EXPECT_EQ(
      Text("select count(*) from information_schema.columns where table_name = 'hotelysreport' "
           "and column_name <> 'ysdate' and not (is_nullable = 'NO' and column_default = '0')"),
      "0");
  // A floor on the column count, so the check above cannot pass on a nearly empty table.
  EXPECT_GE(std::stoi(Text("select count(*) from information_schema.columns "
                           "where table_name = 'hotelysreport'")),
            170);
  // Three kinds at their default show integer, money and rate scales: 0, 0.0000 and 0.00.
  EXPECT_EQ(Text("select AllRoomNum || ' ' || HotelFei || ' ' || CZL from HotelYSReport"),
            "0 0.0000 0.00");

  // A call read again is refused, whether it was posted to the stay or to the room only, and
  // whatever its duration; where the start is to the minute only (KeyTHSC holds the duration),
  // a call of another duration is another call.
  db.Exec(
      "insert into PhoneItem (SAccount, FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount) "
      "values ('S1', '8101', '101', '2024-05-01 10:00', '01088886666', '125', 3.00)");
  // The exact row again is refused.
  EXPECT_EQ(
      SqlState("insert into PhoneItem (SAccount, FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount) "
               "values ('S1', '8101', '101', '2024-05-01 10:00', '01088886666', '125', 3.00)"),
      "23505");
  // Leaving out SAccount and changing THAmount still collides, so neither is part of the call's
  // key.
  EXPECT_EQ(SqlState("insert into PhoneItem (FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount) "
                     "values ('8101', '101', '2024-05-01 10:00', '01088886666', '125', 2.50)"),
            "23505");
  // Dropping RoomNO and changing THSC to 126 still collides while KeyTHSC is left out.
  EXPECT_EQ(SqlState("insert into PhoneItem (FJH, HZSJ, PhoneNO, THSC) "
                     "values ('8101', '2024-05-01 10:00', '01088886666', '126')"),
            "23505");
  // A KeyTHSC of 126, which the first row lacks, makes it a new call.
  EXPECT_EQ(SqlState("insert into PhoneItem (FJH, HZSJ, PhoneNO, THSC, KeyTHSC) "
                     "values ('8101', '2024-05-01 10:00', '01088886666', '126', '126')"),
            "accepted");
  // Repeating that row, KeyTHSC included, is refused.
  EXPECT_EQ(SqlState("insert into PhoneItem (FJH, HZSJ, PhoneNO, THSC, KeyTHSC) "
                     "values ('8101', '2024-05-01 10:00', '01088886666', '126', '126')"),
            "23505");
  // 11:00 is a new minute, so this row is accepted without PhoneNO.
  EXPECT_EQ(
      SqlState("insert into PhoneItem (FJH, HZSJ, THSC) values ('8101', '2024-05-01 11:00', '5')"),
      "accepted");
  // The repeat collides although PhoneNO is absent in both rows, so the key does not treat a
  // missing PhoneNO as distinct, as a plain unique index over a nullable column would.
  EXPECT_EQ(
      SqlState("insert into PhoneItem (FJH, HZSJ, THSC) values ('8101', '2024-05-01 11:00', '5')"),
      "23505");
  // New calls carry no THDate; any stored call serves as the sample.
  EXPECT_TRUE(db.Query("select THLX, THDate from PhoneItem limit 1").Field(0, "THDate").IsNull());

  // The history keeps a posting's own number and refuses a second copy of it.
  db.Exec("insert into HisCashier (AutoID, Account, amount) values (4711, 'S1', 10)");
  // The copy keeps AutoID as given, and a second row with 4711 is refused even with another
  // amount.
  EXPECT_EQ(SqlState("insert into HisCashier (AutoID, Account, amount) values (4711, 'S1', 12)"),
            "23505");
  // The history's ZZAmount also defaults to 0.
  EXPECT_EQ(Text("select ZZAmount from HisCashier where AutoID = 4711"), "0.0000");

  // A system posting's key is taken once; the client programs' rows carry none, and moving a
  // posting to another account leaves its key as it was.
  const std::string posting =
      "insert into Cashier (Account, FeesNO, amount, PostedFor, PostedBy, PostedAcc) values ";
  // Same code, day and PostedBy under two PostedAcc values are both accepted, so PostedAcc belongs
  // to the key.
  db.Exec(posting +
          "('S1', 'B001', 10, '2024-04-30', '11401', 'S1'), "
          "('S2', 'B001', 10, '2024-04-30', '11401', 'S2')");
  // Same PostedAcc, code, day and PostedBy is refused, whatever the amount.
  EXPECT_EQ(SqlState(posting + "('S1', 'B001', 0, '2024-04-30', '11401', 'S1')"), "23505");
  // Changing PostedFor alone (here) or FeesNO alone (next check) makes a new key.
  EXPECT_EQ(SqlState(posting + "('S1', 'B001', 0, '2024-05-01', '11401', 'S1')"), "accepted");
  EXPECT_EQ(SqlState(posting + "('S1', 'Z004', 0, '2024-04-30', '11401', 'S1')"), "accepted");
  // Rows without Posted* columns never collide, even two identical rows in one statement.
  EXPECT_EQ(SqlState("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B001', 10), "
                     "('S1', 'B001', 10)"),
            "accepted");
  // Both rows move to A1 without a conflict, so Account itself is not part of the key.
  EXPECT_EQ(SqlState("update Cashier set Account = 'A1' where PostedAcc in ('S1', 'S2')"),
            "accepted");

  // Log times, flags stamped "where ... = 0" and point-of-sale totals.
  db.Exec("insert into YSlogText (logname) values ('x')");
  // logtime is filled in by default.
  EXPECT_FALSE(db.Query("select logtime from YSlogText").Field(0, 0).IsNull());
  db.Exec("insert into Sorder (SAccount) values ('S1')");
  // New stays start with ISYS 0, so statements that stamp rows "where ISYS = 0" reach them.
  EXPECT_EQ(Text("select ISYS || ' ' || SJRZDay || ' ' || OAmount from Sorder"), "0 0 0.0000");
  db.Exec("insert into HisPorder (PAccount) values ('P1')");
  // XFAmount has no default and stays null.
  EXPECT_TRUE(db.Query("select XFAmount from HisPorder").Field(0, 0).IsNull());
  // SAccount is unique in Sorder.
  EXPECT_EQ(SqlState("insert into Sorder (SAccount) values ('S1')"), "23505");
}

TEST_F(SchemaTest, CashierTriggersKeepOrderTotalsAndSwitchOffForTheTableOwner) {
  db.Exec("insert into Sorder (SAccount, State) values ('S1', 'X')");
  db.Exec("insert into Gorder (GAccount, State) values ('G1', 'I')");
  // Reads the stay's four totals as one string: OAmount, YAmount, AOAmount and AYAmount.
  auto stay = [&] {
    return Text(
        "select OAmount || ' ' || YAmount || ' ' || AOAmount || ' ' || AYAmount "
        "from Sorder where SAccount = 'S1'");
  };
  // A deposit, then its forfeit: the reservation balances.
  db.Exec(
      "insert into Cashier (Account, FeesNO, amount, payType) values ('S1', 'A001', -500, '1')");
  // The A001 deposit of -500 enters OAmount and AOAmount but neither YAmount nor AYAmount.
  EXPECT_EQ(stay(), "-500.0000 0.0000 -500.0000 0.0000");
  db.Exec("insert into Cashier (Account, FeesNO, amount) values ('S1', 'Z001', 500)");
  // Z001 of +500 brings both deposit totals back to zero.
  EXPECT_EQ(stay(), "0.0000 0.0000 0.0000 0.0000");
  // A charge counts as spending; moved to the group it counts there.
  db.Exec("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B001', 200)");
  // The B001 charge of 200 enters all four totals.
  EXPECT_EQ(stay(), "200.0000 200.0000 200.0000 200.0000");
  // Setting desAcc moves the amount off the stay and onto the group G1, where both OAmount and
  // YAmount become 200.
  db.Exec("update Cashier set desAcc = 'G1' where FeesNO = 'B001'");
  EXPECT_EQ(stay(), "0.0000 0.0000 0.0000 0.0000");
  EXPECT_EQ(Text("select OAmount || ' ' || YAmount from Gorder"), "200.0000 200.0000");
  db.Exec("delete from Cashier where FeesNO = 'B001'");
  // Deleting the posting takes it off the group's totals again.
  EXPECT_EQ(Text("select OAmount || ' ' || YAmount from Gorder"), "0.0000 0.0000");
  // A partial settlement closed by a night audit leaves the A totals only.
  db.Exec("insert into Cashier (Account, FeesNO, amount, ISCheckOut) values ('S1', 'D001', 30, 1)");
  db.Exec("update Cashier set ZYSDate = '2024-05-01' where FeesNO = 'D001'");
  // After ZYSDate is set, the 30 remains in OAmount and YAmount while AOAmount and AYAmount hold
  // 0.
  EXPECT_EQ(stay(), "30.0000 30.0000 0.0000 0.0000");

  // The night audit's switch, run by the table's owner without superuser rights.
  const std::string role = "schema_owner_" + std::to_string(getpid());
  db.Exec("create role " + role);
  // Ownership of Cashier lets the role switch its triggers without superuser rights.
  db.Exec("alter table Cashier owner to " + role);
  db.Exec("set role " + role);
  // "trigger user" disables only user-defined triggers, which the table owner may do.
  EXPECT_EQ(SqlState("alter table Cashier disable trigger user"), "accepted");
  db.Exec("reset role");
  db.Exec("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B001', 99)");
  // With the triggers off, the 99 posting leaves every total unchanged.
  EXPECT_EQ(stay(), "30.0000 30.0000 0.0000 0.0000");
  db.Exec("set role " + role);
  EXPECT_EQ(SqlState("alter table Cashier enable trigger user"), "accepted");
  db.Exec("reset role");
  db.Exec("insert into Cashier (Account, FeesNO, amount) values ('S1', 'B001', 1)");
  // Once re-enabled, only the new 1 is added (31 31 1 1); the 99 posted meanwhile is never
  // counted.
  EXPECT_EQ(stay(), "31.0000 31.0000 1.0000 1.0000");
  // A role that still owns objects cannot be dropped, so Cashier is handed back first.
  db.Exec("reassign owned by " + role + " to current_user");
  db.Exec("drop role " + role);
}

// The rows a statement's scans read (returned, or read and thrown away by a filter), from its
// plan as run.
TEST_F(SchemaTest, TheAuditsLookupsReadOnlyTheRowsTheyNeed) {
  // A hotel of 600 stays: their postings and running rows, a year of company bills already
  // described, the day's records among a year of counted ones.
  for (const char* sql :
       {"insert into Sorder (SAccount, State, Account) select 'S' || g, 'I', "
        "case when g <= 3 then 'G1' end from generate_series(1, 600) g",
        "insert into Cashier (Account, FeesNO, amount) select 'S' || g, f, 1 "
        "from generate_series(1, 600) g, unnest(array['B001', 'B002', 'C001', 'E001']) f",
        "insert into Cashier (Account, FeesNO, amount, desAcc, TAccDesc) "
        "select 'S' || g, 'A001', -1, 'A1', case when g > 2 then 'described' end "
        "from generate_series(1, 3000) g",
        "insert into RoomGoodS (RSAccount, RSAmount) select 'S' || g, g % 2 "
        "from generate_series(1, 3000) g",
        "insert into RoomAmendsSorder (RSAccount, RSAmount) select 'S' || g, g % 2 "
        "from generate_series(1, 3000) g",
        "insert into MRoomState (roomno, ISMYS) select g::text, case when g <= 5 then 0 else 1 "
        "end from generate_series(1, 3000) g",
        "insert into PhoneItem (FJH, PhoneNO, THLX) select g::text, '0' || g, "
        "case when g > 5 then 2 end from generate_series(1, 3000) g",
        "analyze"})
    db.Exec(sql);
  // Each lookup must scan at most 12 rows against thousands seeded. For example, the PhoneItem
  // update matches the five rows with no THLX (g at most 5).
  const char* lookups[] = {
      "select AutoID, desAcc, amount from Cashier where FeesNO = 'B002' and Account = 'S7' "
      "order by AutoID limit 1",
      "select AutoID from Cashier where FeesNO = 'B002' and Account = 'S7' order by AutoID",
      "select AutoID, Account, TAccount from Cashier where desAcc like 'A%' and TAccDesc is null "
      "order by AutoID",
      "select ARAccount from Sorder where Account = 'G1' order by SAccount",
      "delete from RoomGoodS where RSAmount = 0 and RSAccount = 'S8'",
      "delete from RoomAmendsSorder where RSAmount = 0 and RSAccount = 'S8'",
      "select roomno, ISOneYP, ISXiYP from MRoomState where ISMYS = 0",
      "update PhoneItem set THLX = 1 where (THLX is null or THLX = 0)",
  };
  for (const char* sql : lookups) {
    // EXPLAIN ANALYZE really runs the statement, so the deletes and the update are rolled back to
    // keep the seeded data the same for the next lookup.
    db.Begin();
    std::string plan = Text(std::string("explain (analyze, format json) ") + sql);
    db.Rollback();
    // "strict $.**" yields every nested JSON value, and only plan nodes whose type contains Scan
    // are kept. Each adds (Actual Rows + Rows Removed by Filter) × Actual Loops. For example, an
    // index scan returning 1 row in 1 loop adds 1, while a sequential scan keeping 1 of 2400 rows
    // adds 2400. Bitmap plans count both their index node and their heap node.
    long long read = db.Query(
                           "select coalesce(sum((coalesce((n ->> 'Actual Rows')::numeric, 0) + "
                           "coalesce((n ->> 'Rows Removed by Filter')::numeric, 0)) * "
                           "(n ->> 'Actual Loops')::numeric), 0) "
                           "from jsonb_path_query($1::jsonb, 'strict $.**') n "
                           "where jsonb_typeof(n) = 'object' and n ->> 'Node Type' like '%Scan%'",
                           {plan})
                         .Field(0, 0)
                         .Int();
    EXPECT_LE(read, 12) << sql << "\n" << plan;
  }
}

TEST_F(SchemaTest, ViewsAndProcedureAnswerAsTheAuditExpects) {
  db.Exec(
      "insert into roomtype (Roomtypeid, roomtype) values ('BZ', 'a'), ('DC', 'b'), ('TF', 'c')");
  db.Exec(
      "insert into room (RoomNO, Roomtypeid, RoomState) values ('101', 'BZ', 'oc'), "
      "('102', 'BZ', 'od'), ('103', 'BZ', 'vc'), ('104', 'BZ', 'hu'), ('201', 'DC', 'oo')");
  // The view returns a row for every room type, including TF, which has no rooms and so shows
  // zeros.
  auto counts = db.Query("select * from v_RoomTypeStateCount order by roomtypeID");
  ASSERT_EQ(counts.RowCount(), 3);
  // BZ has four rooms: 101, 102 and 104 each add one to the occount, odcount and hucount columns,
  // and 103 (vc) adds to no listed column. DC's only room is oo.
  const char* expected[][6] = {{"BZ", "4", "1", "1", "0", "1"},
                               {"DC", "1", "0", "0", "1", "0"},
                               {"TF", "0", "0", "0", "0", "0"}};
  const char* columns[] = {"roomtypeID", "roomcount", "occount", "odcount", "oocount", "hucount"};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(counts.Field(r, columns[c]).Text(), expected[r][c]) << r << c;
  }

  db.Exec(
      "insert into HisCOrder (CAccount, State, InTime) values ('C1', 'D', '2024-05-01'), "
      "('C2', 'D', '2024-05-01'), ('C3', 'D', '2024-04-30')");
  db.Exec(
      "insert into HisCOrderitem (CAccount, MenuNO, amount) values "
      "('C1', '10000001', 100), ('C1', '60000002', 6), ('C1', '00000001', 1), "
      "('C2', '10000003', 50), ('C3', '20000001', 999)");
  // The date is bound as a DbDate, so C3 of 2024-04-30 and its 999 are left out.
  auto sums = db.Query(
      "select sum(type1) as t1, sum(type2) as t2, sum(type6) as t6, sum(type7) as t7, "
      "count(*) as n from v_J008 where intime = $1",
      {platform::DbDate{platform::DateTime(2024, 5, 1)}});
  // For these menu numbers, 150 = 100 + 50 in type1 and 6 in type6. type7 is 157 = 100 + 6 + 1 +
  // 50, every item of C1 and C2.
  EXPECT_EQ(sums.Field(0, "t1").Number(), 150);
  EXPECT_EQ(sums.Field(0, "t2").Number(), 0);
  EXPECT_EQ(sums.Field(0, "t6").Number(), 6);
  EXPECT_EQ(sums.Field(0, "t7").Number(), 157);
  // One view row per order on that date, C1 and C2.
  EXPECT_EQ(sums.Field(0, "n").Int(), 2);
  // limit 0 fetches no rows, only the column names that HasColumn checks.
  auto view = db.Query("select * from v_J008 limit 0");
  for (const char* column :
       {"intime", "type1", "type2", "type3", "type4", "type5", "type6", "type7"}) {
    EXPECT_TRUE(view.HasColumn(column)) << column;
  }

  // The procedure must run with a literal account and with a bound parameter alike.
  EXPECT_NO_THROW(db.Exec("call SP_LRoomNo('S1')"));
  EXPECT_NO_THROW(db.Exec("call SP_LRoomNo($1)", {"S0007"}));
}

}  // namespace
