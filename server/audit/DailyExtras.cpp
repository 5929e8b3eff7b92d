#include "DailyExtras.h"

#include <QHash>
#include <optional>
#include <vector>

#include "AuditText.h"
#include "CashierTriggers.h"
#include "GbkText.h"
#include "MoneyText.h"
#include "SetOrRows.h"

namespace vosk {

namespace {

// disReason holds 49 bytes of GBK.
constexpr int kReasonBytes = 49;

// The posting goes to the group when the stay's group pays that fee for its members: a
// select-list expression over the stay s and the fee code column given.
QString GroupPays(const char* feeCode) {
  return QStringLiteral(
             "case when exists (select 1 from GARFee g where coalesce(s.GAccount, '') <> '' "
             "and g.GARAccount = s.GAccount and g.FeesNO = %1) then s.GAccount end")
      .arg(feeCode);
}

// "(0430)": the days an item was charged on, as its posting lists them.
QString DayMark(const platform::DateTime& day) {
  return QString::fromStdString(day.DateText()).mid(5).remove('-');
}

}  // namespace

void PostDailyExtras(JobContext& ctx) {
  ctx.Guard("11150", [&] {
    // The items with their fee codes and the stay's first posting under each code, read
    // together; a one-time item of a stay already audited is left out.
    platform::ResultSet items = ctx.Query(
        "select s.SAccount, s.RoomNO, k.XMAmount, o.FeesNO, " + GroupPays("o.FeesNO") +
        " as desAcc, p.AutoID as posted, p.disReason from Sorder s "
        "join SKFeeName k on k.SAccount = s.SAccount "
        "left join OtherFeeName o on o.XMIDS = k.XMIDS "
        "left join lateral (select c.AutoID, c.disReason from Cashier c "
        "  where c.Account = s.SAccount and c.FeesNO = o.FeesNO order by c.AutoID limit 1) p "
        "  on true "
        "where s.State = 'I' and k.XMIDS <> 1 "
        "and (coalesce(k.IsDay, 0) = 1 or coalesce(s.ISYS, 0) = 0) "
        "order by s.SAccount, k.ctid");
    QString day = DayMark(ctx.YsDate());
    struct Posting {
      QString autoId;
      QString reason;
    };
    // Postings made in this run, for a second item of a stay under the same code.
    QHash<QString, Posting> postedNow;
    for (int i = 0; i < items.RowCount(); ++i) {
      QString account = TextOf(items, i, "SAccount");
      bool coded = !items.Field(i, "FeesNO").IsNull();
      QString key = account + '\n' + TextOf(items, i, "FeesNO");
      Posting posting =
          postedNow.value(key, Posting{TextOf(items, i, "posted"), TextOf(items, i, "disReason")});
      if (!coded || posting.autoId.isEmpty()) {
        posting.reason = "(" + day + ")";
        platform::ResultSet inserted = ctx.Query(
            "insert into Cashier (FeesNO, RoomNO, Account, desAcc, amount, operator, disReason) "
            "values ($1, $2, $3, $4, $5, 'admin', $6) returning AutoID",
            {coded ? platform::DbParam(TextOf(items, i, "FeesNO")) : platform::DbParam(nullptr),
             TextOf(items, i, "RoomNO"), account,
             items.Field(i, "desAcc").IsNull() ? platform::DbParam(nullptr)
                                               : platform::DbParam(TextOf(items, i, "desAcc")),
             items.Field(i, "XMAmount").Text(), posting.reason});
        posting.autoId = TextOf(inserted, 0, "AutoID");
        if (coded) postedNow.insert(key, posting);
        continue;
      }
      // The row keeps what it held before tonight in ZZAmount, and lists tonight among its
      // days as long as the column has room.
      posting.reason = posting.reason.endsWith(')') ? posting.reason.chopped(1) + ";" + day + ")"
                                                    : posting.reason + "(" + day + ")";
      posting.reason = CutGbk(posting.reason, kReasonBytes);
      ctx.ExecSql(
          "update Cashier set ZZAmount = amount, amount = amount + $1, disReason = $2 "
          "where AutoID = $3",
          {items.Field(i, "XMAmount").Text(), posting.reason, posting.autoId});
      postedNow.insert(key, posting);
    }
  });
}

void PostServiceCharge(JobContext& ctx) {
  ctx.Guard("11151", [&] {
    // Tonight's charge is the rate of all the stay's room charges so far, less what earlier
    // nights posted for them: the total never runs ahead of the rate, night after night.
    platform::ResultSet stays = ctx.Query(
        "select s.SAccount, s.RoomNO, k.FeesNO, " + GroupPays("k.FeesNO") +
        " as desAcc, round(k.XMAmount * (select coalesce(sum(c.amount), 0) from Cashier c "
        "   join FeeCode f on f.FeesNO = c.FeesNO where c.Account = s.SAccount "
        "   and f.feetypeid = 'B' and c.FeesNO <> 'B004') / 100, 2) "
        " - (select coalesce(sum(c.amount), 0) from Cashier c "
        "   where c.Account = s.SAccount and c.FeesNO = k.FeesNO) as charge "
        "from Sorder s join lateral ("
        "  select x.XMAmount, o.FeesNO from SKFeeName x "
        "  left join OtherFeeName o on o.XMIDS = x.XMIDS "
        "  where x.SAccount = s.SAccount and x.XMIDS = 1 order by x.ctid limit 1) k on true "
        "where s.State = 'I' order by s.SAccount");
    // A stay's values: FeesNO, RoomNO, Account, desAcc, amount, operator.
    auto valuesOf = [&](int i) {
      auto nullable = [&](std::string_view column) {
        return stays.Field(i, column).IsNull() ? std::nullopt
                                               : std::optional(TextOf(stays, i, column));
      };
      return std::vector<std::optional<QString>>{
          nullable("FeesNO"), TextOf(stays, i, "RoomNO"), TextOf(stays, i, "SAccount"),
          nullable("desAcc"), MoneyText(stays.Field(i, "charge").Text()), QStringLiteral("admin")};
    };
    // All in one insert, which moves the orders' totals itself with the totals trigger off;
    // stay by stay (the trigger on) only when that is refused, so that the step stops at the
    // first stay that cannot be charged, as it always has.
    if (DoneAsOneSet(ctx, [&] {
          TextRows all({"FeesNO", "RoomNO", "Account", "desAcc", "amount", "operator"});
          for (int i = 0; i < stays.RowCount(); ++i) all.Add(valuesOf(i));
          if (all.Count() == 0) return;
          InThisUnitWithCashierTotalsTriggerOff(ctx, [&] {
            const QString moves = CashierTotalsMovedBy(
                "select Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate, 1 as sign from added");
            if (all.InsertInto(ctx, "Cashier", moves) != all.Count()) throw SetMismatch();
          });
        }))
      return;
    for (int i = 0; i < stays.RowCount(); ++i) {
      platform::DbParams params;
      for (const std::optional<QString>& value : valuesOf(i))
        params.push_back(value ? platform::DbParam(*value) : platform::DbParam(nullptr));
      ctx.ExecSql(
          "insert into Cashier (FeesNO, RoomNO, Account, desAcc, amount, operator) "
          "values ($1, $2, $3, $4, $5, $6)",
          params);
    }
  });
}

}  // namespace vosk
