#include "GroupArrivals.h"

#include "AuditText.h"
#include "GbkText.h"
#include "MoneyText.h"

namespace vosk {

namespace {

// GResRoomList holds 199 bytes of GBK.
constexpr int kRoomListBytes = 199;

}  // namespace

QString GetAgreementRoomPrice(JobContext& ctx, const QString& account, const QString& roomType) {
  platform::ResultSet agreed =
      ctx.Query("select BRoomPrice from ARRoomPrice where ARAccount = $1 and Roomtypeid = $2",
                {account, roomType});
  if (agreed.RowCount() > 0) {
    platform::DbField price = agreed.Field(0, "BRoomPrice");
    return price.IsNull() ? QStringLiteral("0") : MoneyText(price.Text());
  }
  platform::ResultSet listed =
      ctx.Query("select price from Roomtype where Roomtypeid = $1", {roomType});
  if (listed.RowCount() > 0 && !listed.Field(0, "price").IsNull())
    return MoneyText(listed.Field(0, "price").Text());
  return QStringLiteral("0");
}

void ListGroupReservedRooms(JobContext& ctx) {
  ctx.Guard(
      "102",
      [&] {
        platform::ResultSet groups =
            ctx.Query("select GAccount from GOrder where State = 'I' order by GAccount");
        for (int g = 0; g < groups.RowCount(); ++g) {
          QString account = TextOf(groups, g, "GAccount");
          platform::ResultSet types = ctx.Query(
              "select t.roomtype as name, t.Roomtypeid as type, "
              "  sum(coalesce(r.DroomNum, 0)) as rooms "
              "from GResRoom r join Roomtype t on t.Roomtypeid = r.roomtype "
              "where r.GAccount = $1 group by t.roomtype, t.Roomtypeid order by t.Roomtypeid",
              {account});
          QString list;
          long long total = 0;
          for (int t = 0; t < types.RowCount(); ++t) {
            long long rooms = types.Field(t, "rooms").Int();
            if (rooms <= 0) continue;
            list += TextOf(types, t, "name") + "(" + QString::number(rooms) + "/" +
                    GetAgreementRoomPrice(ctx, account, TextOf(types, t, "type")) + ") ";
            total += rooms;
          }
          ctx.Quietly([&] {
            ctx.ExecSql("update GOrder set GResRoomList = $1, roomNum = $2 where GAccount = $3",
                        {CutGbk(list, kRoomListBytes), total, account});
          });
        }
      },
      4);
}

void MarkArrivals(JobContext& ctx) {
  ctx.Guard("10207", [&] {
    ctx.ExecSql(
        "update room set ifcome = 1 where roomno in "
        "(select roomno from roomchart where Type in ('R', 'C') and SDate = $1)",
        {platform::DbDate{ctx.Today()}});
  });
  ctx.Guard("10208A", [&] {
    // Arrival dates within today, as the "yyyy-mm-dd" texts compare.
    platform::DbParams day = {platform::DbDate{ctx.Today()},
                              platform::DbDate{ctx.Today().AddDays(1)}};
    auto count = [&](const char* sql) {
      return ctx.Query(QString::fromUtf8(sql) + " and arvDate >= $1 and arvDate < $2", day)
          .Field(0, 0)
          .Int();
    };
    long long stays =
        count("select count(*) from Sorder where State in ('R', 'C') and GAccount is null");
    long long groups = count("select count(*) from Gorder where State in ('R', 'C')");
    long long rooms = count("select count(*) from Sorder where State in ('R', 'C')");
    ctx.ExecSql(
        "update HotelYSReport set sk_come_num = $1, tt_come_num = $2, rm_come_num = $3 "
        "where ysdate = $4",
        {stays, groups, rooms, platform::DbDate{ctx.YsDate()}});
  });
}

}  // namespace vosk
