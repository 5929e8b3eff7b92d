#include "RoomChargeRoll.h"

#include "AuditText.h"
#include "MoneyText.h"

namespace vosk {

namespace {

void RemoveDuplicateRunningRows(JobContext& ctx) {
  ctx.Guard("11401A", [&] {
    auto& stays = ctx.Db().ADOS;
    auto& running = ctx.Db().ADOS1;
    stays.Open("select SAccount from Sorder where State in ('I', 'K') order by SAccount");
    for (; !stays.Eof(); stays.Next()) {
      running.Open(
          "select AutoID from Cashier where FeesNO = 'B002' and Account = $1 order by AutoID",
          {TextOf(stays, "SAccount")});
      if (running.RecordCount() < 2) continue;
      for (running.Next(); !running.Eof(); running.Next())
        ctx.ExecSql("delete from Cashier where AutoID = $1", {TextOf(running, "AutoID")});
    }
    stays.Close();
    running.Close();
  });
}

void RollRunningRows(JobContext& ctx) {
  ctx.Guard("11401", [&] {
    auto& rows = ctx.Db().ADOS;
    auto& stay = ctx.Db().ADOS1;
    rows.Open(
        "select AutoID, Account, desAcc, amount, ISCheckOut, ZhangTaoID from Cashier "
        "where FeesNO = 'B002' order by AutoID");
    for (; !rows.Eof(); rows.Next()) {
      QString account = TextOf(rows, "Account");
      QString roomNo;
      try {
        stay.Open("select RoomNO from Sorder where SAccount = $1 and State in ('I', 'K')",
                  {account});
        if (stay.Eof()) continue;  // a group account or a stay that has left
        roomNo = TextOf(stay, "RoomNO");
        QString checkedOut = rows.Field("ISCheckOut").Int() == 1 ? "1" : "0";
        QString billFolder = TextOf(rows, "ZhangTaoID");
        if (billFolder.isEmpty()) billFolder = "0";
        QString ysDate = DateText(ctx.YsDate());

        QString columns = "FeesNO, Account, amount, operator, RoomNo, ISZDZ, FFDate, disReason";
        QString values = "'B001', $1, $2, 'admin', $3, 1, $4, $5";
        platform::DbParams params{account, MoneyText(rows.Field("amount").Text()), roomNo,
                                  platform::DbDate{ctx.YsDate()},
                                  ysDate + QStringLiteral("日房费")};
        auto add = [&](const char* column, platform::DbParam value) {
          params.push_back(std::move(value));
          columns += QStringLiteral(", ") + column;
          values += QStringLiteral(", $%1").arg(params.size());
        };
        QString desAcc = TextOf(rows, "desAcc");
        if (!desAcc.isEmpty()) add("desAcc", desAcc);
        if (billFolder != "0") {
          add("ZhangTaoID", billFolder);
          add("ISCheckOut", checkedOut);
        }
        // The day's row and the reset go together: a running row rolled but not reset would be
        // rolled, and charged, again the next night.
        ctx.InTransaction([&] {
          ctx.ExecSql(QStringLiteral("insert into Cashier (%1) values (%2)").arg(columns, values),
                      params);
          ctx.ExecSql(
              "update Cashier set amount = 0, ISCheckOut = 0, ZhangTaoID = 0, RoomNO = $1 "
              "where AutoID = $2",
              {roomNo, TextOf(rows, "AutoID")});
        });
      } catch (const std::exception& e) {
        ctx.WriteLog(QStringLiteral("内部错误代码:11401-A  ") + account +
                     QStringLiteral("房间号：") + roomNo + QStringLiteral("自动滚房费出错") +
                     QString::fromUtf8(e.what()));
      }
    }
    rows.Close();
    stay.Close();
  });
}

}  // namespace

void RollRoomCharges(JobContext& ctx) {
  RemoveDuplicateRunningRows(ctx);
  RollRunningRows(ctx);
}

void SyncCountedAmounts(JobContext& ctx) {
  ctx.Guard("11410", [&] {
    ctx.ExecSql(
        "update Cashier set ZZAmount = amount "
        "where FeesNo in ('Z004', 'B004', 'C002', 'C001') and amount <> ZZAmount");
  });
}

}  // namespace vosk
