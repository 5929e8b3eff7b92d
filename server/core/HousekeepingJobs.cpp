#include "HousekeepingJobs.h"

#include <QSet>

namespace vosk::housekeeping {

namespace {

constexpr int kSecondLookMs = 2000;

QSet<QString> Column(platform::Dataset& ds, const char* field) {
  QSet<QString> values;
  for (; !ds.Eof(); ds.Next()) values.insert(QString::fromStdString(ds.Field(field).Text()));
  return values;
}

QSet<QString> InHouseRooms(platform::Dataset& ds) {
  ds.Open("select RoomNO from Sorder where State = 'I'");
  return Column(ds, "RoomNO");
}

QSet<QString> OccupiedRooms(platform::Dataset& ds) {
  ds.Open("select RoomNO from Room where RoomState in ('od', 'oc')");
  return Column(ds, "RoomNO");
}

bool RoomOccupied(JobContext& ctx, const QString& room) {
  return ctx.Helpers().QueryHasRows(
      "select 1 from Room where RoomNO = $1 and RoomState in ('od', 'oc')", {room});
}

bool StayInHouse(JobContext& ctx, const QString& room) {
  return ctx.Helpers().QueryHasRows("select 1 from Sorder where State = 'I' and RoomNO = $1",
                                    {room});
}

const char kArrivingToday[] =
    "select 1 from Sorder where State in ('R', 'C') and RoomNO = $1 and arvDate >= $2 "
    "and arvDate < $3";

// Runs the statement for each Cashier row the condition finds, one row at a time: a row that
// fails (a trigger refusing it) does not keep the others from their repair. Errors are ignored.
void EachCashierRow(JobContext& ctx, const char* condition, const char* statement) {
  ctx.Quietly([&] {
    auto& rows = ctx.Db().ADOS;
    rows.Open(std::string("select AutoID from Cashier where ") + condition);
    for (; !rows.Eof(); rows.Next()) {
      long long id = rows.Field("AutoID").Int();
      ctx.Quietly([&] { ctx.ExecSql(statement, {id}); });
    }
  });
}

}  // namespace

void DeleteExpiredReservationBlocks(JobContext& ctx) {
  ctx.Guard("11001-AAA", [&] {
    ctx.ExecSql("delete from RoomChart where Type = 'R' and SDate < $1", {ctx.Today().DateText()});
  });
}

void FreeOccupiedRoomsWithoutStay(JobContext& ctx) {
  ctx.Guard("11001", [&] {
    QSet<QString> inHouse = InHouseRooms(ctx.Db().ADOS);
    auto& rooms = ctx.Db().ADOS1;
    rooms.Open("select RoomNO from Room where RoomState in ('od', 'oc') order by RoomNO");
    for (; !rooms.Eof(); rooms.Next()) {
      QString room = QString::fromStdString(rooms.Field("RoomNO").Text());
      if (inHouse.contains(room)) continue;
      ctx.Wait(kSecondLookMs);
      if (!RoomOccupied(ctx, room) || StayInHouse(ctx, room)) continue;
      ctx.ExecSql(
          "update Room set RoomState = 'vd', ifgo = 0, ifLong = 0, ifClock = 0, ifPing = 0 "
          "where RoomNO = $1",
          {room});
      ctx.WriteLog(room +
                   QStringLiteral("号房间房态设置有误,没有登记单,但房态为入住状态,已自动修复"));
    }
  });
}

void OccupyRoomsOfStays(JobContext& ctx) {
  ctx.Guard("11002", [&] {
    QSet<QString> occupied = OccupiedRooms(ctx.Db().ADOS);
    auto& stays = ctx.Db().ADOS1;
    stays.Open("select RoomNO from Sorder where State = 'I' order by SAccount");
    for (; !stays.Eof(); stays.Next()) {
      QString room = QString::fromStdString(stays.Field("RoomNO").Text());
      if (occupied.contains(room)) continue;
      ctx.Wait(kSecondLookMs);
      if (!StayInHouse(ctx, room) || RoomOccupied(ctx, room)) continue;
      ctx.ExecSql("update Room set RoomState = 'od' where RoomNO = $1", {room});
      occupied.insert(room);
      ctx.WriteLog(room +
                   QStringLiteral("号房间房态设置有误,有登记单，但房态不在入住状态,已自动修复"));
    }
  });
}

void UpdateArrivalAndDepartureFlags(JobContext& ctx) {
  ctx.Guard("11AA0-1", [&] {
    platform::DateTime today = ctx.Today();
    ctx.ExecSql(
        "update Room set ifcome = 1 where RoomNO in (select RoomNO from Sorder "
        "where State in ('R', 'C') and RoomNO <> '' and arvDate >= $1 and arvDate < $2)",
        {today, today.AddDays(1)});
  });
  ctx.Guard("11AA0", [&] {
    auto& rooms = ctx.Db().ADOS;
    rooms.Open("select RoomNO from Room where ifcome = 1 order by RoomNO");
    for (; !rooms.Eof(); rooms.Next()) {
      QString room = QString::fromStdString(rooms.Field("RoomNO").Text());
      platform::DateTime today = ctx.Today();
      if (ctx.Helpers().QueryHasRows(kArrivingToday, {room, today, today.AddDays(1)})) continue;
      ctx.Wait(kSecondLookMs);
      today = ctx.Today();
      if (!ctx.Helpers().QueryHasRows("select 1 from Room where RoomNO = $1 and ifcome = 1",
                                      {room}) ||
          ctx.Helpers().QueryHasRows(kArrivingToday, {room, today, today.AddDays(1)}))
        continue;
      ctx.ExecSql("update Room set ifcome = 0 where RoomNO = $1", {room});
      ctx.WriteLog(room + QStringLiteral("号房间将到房设置有误,已自动修复"));
    }
  });
  ctx.Guard("11AA0-2", [&] {
    platform::DateTime today = ctx.Today();
    ctx.ExecSql(
        "update Room set ifgo = 1 where RoomState in ('oc', 'od') and RoomNO in "
        "(select RoomNO from Sorder where State = 'I' and offDate >= $1 and offDate < $2)",
        {today, today.AddDays(1)});
  });
}

void DeleteCashierRowsWithoutAccount(JobContext& ctx) {
  EachCashierRow(ctx, "Account is null or Account = ''", "delete from Cashier where AutoID = $1");
}

void ClearEmptyTransferTargets(JobContext& ctx) {
  EachCashierRow(ctx, "desAcc = ''", "update Cashier set desAcc = null where AutoID = $1");
}

void ClassifyPhoneCalls(JobContext& ctx) {
  ctx.Guard(QStringLiteral("PhoneItem类型确定出错"), [&] {
    const char* unclassified = "(THLX is null or THLX = 0)";
    ctx.ExecSql(QStringLiteral("update PhoneItem set THLX = 3 where %1 and PhoneNO like '00%'")
                    .arg(unclassified));
    ctx.ExecSql(QStringLiteral("update PhoneItem set THLX = 2 where %1 and PhoneNO like '0%'")
                    .arg(unclassified));
    ctx.ExecSql(QStringLiteral("update PhoneItem set THLX = 1 where %1").arg(unclassified));
  });
}

}  // namespace vosk::housekeeping
