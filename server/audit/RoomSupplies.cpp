#include "RoomSupplies.h"

#include "AuditText.h"

namespace vosk {

void CountRoomSupplies(JobContext& ctx) {
  // The day's count is stored whole or not at all: a count that stopped half-way would be
  // counted again, in full, by the next audit.
  bool counted = ctx.Guard("11901", [&] {
    ctx.InTransaction([&] {
      platform::DbDate ysDate{ctx.YsDate()};
      auto& rows = ctx.Db().ADOS;
      auto& room = ctx.Db().ADOS1;
      auto& supplies = ctx.Db().ADOS2;
      rows.Open(
          "select RoomXHGoodsID, RoomXHGoodsName, ISOne from RoomXHGoods order by RoomXHGoodsID");
      for (; !rows.Eof(); rows.Next()) {
        ctx.ExecSql(
            "insert into RoomYSXHGoods (YSDate, RoomXHGoodsID, RoomXHGoodsName, RoomXHNum, ISOne) "
            "values ($1, $2, $3, 0, $4)",
            {ysDate, TextOf(rows, "RoomXHGoodsID"), TextOf(rows, "RoomXHGoodsName"),
             rows.Field("ISOne").Int() != 0 ? 1 : 0});
      }
      rows.Open("select roomno, ISOneYP, ISXiYP from MRoomState where ISMYS = 0");
      for (; !rows.Eof(); rows.Next()) {
        room.Open("select roomtypeid from Room where RoomNO = $1", {TextOf(rows, "roomno")});
        if (room.Eof() || room.Field("roomtypeid").IsNull()) continue;
        bool oneTimeUsed = rows.Field("ISOneYP").Int() != 0;
        bool otherUsed = rows.Field("ISXiYP").Int() != 0;
        supplies.Open(
            "select t.RoomXHGoodsID, t.RoomXHNum, g.isone from RoomTypeXHGoods t "
            "join RoomXHGoods g on g.RoomXHGoodsID = t.RoomXHGoodsID where t.Roomtypeid = $1",
            {TextOf(room, "roomtypeid")});
        for (; !supplies.Eof(); supplies.Next()) {
          bool used = supplies.Field("isone").Int() != 0 ? oneTimeUsed : otherUsed;
          if (!used) continue;
          ctx.ExecSql(
              "update RoomYSXHGoods set RoomXHNum = RoomXHNum + $1 where YSDate = $2 and "
              "RoomXHGoodsID = $3",
              {static_cast<long long>(supplies.Field("RoomXHNum").Int()), ysDate,
               TextOf(supplies, "RoomXHGoodsID")});
        }
      }
      rows.Close();
      room.Close();
      supplies.Close();
    });
  });
  // Records are marked counted only when the count went through; otherwise the next audit
  // counts them.
  if (counted)
    ctx.Guard("11902", [&] { ctx.ExecSql("update MRoomState set ISMYS = 1 where ISMYS = 0"); });
}

}  // namespace vosk
