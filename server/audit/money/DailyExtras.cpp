#include "DailyExtras.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

#include "AuditText.h"
#include "CashierTriggers.h"
#include "GbkText.h"
#include "MoneyText.h"
#include "PostingKey.h"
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

// The reason of a posting that adds tonight: tonight joins the days listed, as long as the
// column has room.
QString WithNight(const QString& reason, const QString& day) {
  return CutGbk(
      reason.endsWith(')') ? reason.chopped(1) + ";" + day + ")" : reason + "(" + day + ")",
      kReasonBytes);
}

// What tonight's items come to, one entry per row they touch: a new row (no autoId) or the
// stay's first posting under the code. The items of a stay under one code all go to one row,
// in their order; each adds its amount and tonight to the reason, and the row keeps in ZZAmount
// what it held before the last of them.
struct ExtraPosting {
  QString autoId;
  std::optional<QString> feesNo;
  QString roomNo;
  QString account;
  std::optional<QString> desAcc;
  QStringList amounts;
  QString reason;
};

std::vector<ExtraPosting> PlanExtras(const platform::ResultSet& items, const QString& day) {
  std::vector<ExtraPosting> plan;
  QHash<QString, std::size_t> byCode;
  for (int i = 0; i < items.RowCount(); ++i) {
    QString account = TextOf(items, i, "SAccount");
    bool coded = !items.Field(i, "FeesNO").IsNull();
    QString key = account + '\n' + TextOf(items, i, "FeesNO");
    QString amount = TextOf(items, i, "XMAmount");
    if (coded && byCode.contains(key)) {
      ExtraPosting& posting = plan[byCode.value(key)];
      posting.amounts << amount;
      posting.reason = WithNight(posting.reason, day);
      continue;
    }
    ExtraPosting posting;
    posting.autoId = coded ? TextOf(items, i, "posted") : QString();
    if (coded) posting.feesNo = TextOf(items, i, "FeesNO");
    posting.roomNo = TextOf(items, i, "RoomNO");
    posting.account = account;
    if (!items.Field(i, "desAcc").IsNull()) posting.desAcc = TextOf(items, i, "desAcc");
    posting.amounts << amount;
    posting.reason =
        posting.autoId.isEmpty() ? "(" + day + ")" : WithNight(TextOf(items, i, "disReason"), day);
    if (coded) byCode.insert(key, plan.size());
    plan.push_back(std::move(posting));
  }
  return plan;
}

// A planned row's amounts as the server adds them up, exactly: "total" all of them, "before"
// all but the last (what ZZAmount keeps).
constexpr const char* kAmountSums =
    "cross join lateral (select sum(a.amount::numeric) as total, "
    "  coalesce(sum(a.amount::numeric) filter (where a.n < jsonb_array_length(v.amounts)), 0) "
    "  as before from jsonb_array_elements_text(v.amounts) with ordinality a(amount, n)) t ";

QJsonValue Nullable(const std::optional<QString>& text) {
  return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The plan in two statements: the new rows in one insert, in the order the items come in, and
// the postings of earlier nights in one update; each row then carries the key of tonight's
// posting (the business date `day`).
void PostPlannedExtras(JobContext& ctx, const std::vector<ExtraPosting>& plan,
                       const platform::DbDate& day) {
  QJsonArray added;
  QJsonArray updated;
  for (const ExtraPosting& posting : plan) {
    QJsonObject row{{"amounts", QJsonArray::fromStringList(posting.amounts)},
                    {"reason", posting.reason}};
    if (!posting.autoId.isEmpty()) {
      row.insert("autoid", posting.autoId);
      updated.append(row);
      continue;
    }
    row.insert("n", added.size());
    row.insert("feesno", Nullable(posting.feesNo));
    row.insert("roomno", posting.roomNo);
    row.insert("account", posting.account);
    row.insert("desacc", Nullable(posting.desAcc));
    added.append(row);
  }
  // Each statement reads its rows from one parameter, must touch every one of them and moves
  // the orders' totals itself, with the totals trigger off, as the trigger would for each row.
  auto touchAll = [&](const QJsonArray& rows, const QString& change, const char* moved) {
    if (rows.isEmpty()) return;
    const QString json = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    const QString sql =
        QStringLiteral(
            "with touched as (%1), %2 select count(*) as touched, %3 as totals "
            "from touched")
            .arg(change,
                 CashierTotalsMovedBy(
                     QStringLiteral(
                         "select Account, desAcc, FeesNO, %1 as amount, ISCheckOut, ZYSDate, "
                         "1 as sign from touched")
                         .arg(QLatin1String(moved))),
                 kCashierTotalsChanged);
    InThisUnitWithCashierTotalsTriggerOff(ctx, [&] {
      const platform::ResultSet counts = ctx.Query(sql, {json, day});
      if (counts.Field(0, "touched").Int() != rows.size()) throw SetMismatch();
      ctx.CountChanged(rows.size() + counts.Field(0, "totals").Int());
    });
  };
  const QString returning =
      QStringLiteral(" returning Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate");
  touchAll(added,
           "insert into Cashier (FeesNO, RoomNO, Account, desAcc, amount, ZZAmount, operator, "
           "disReason, " +
               QString(posting::kColumns) +
               ") select v.feesno, v.roomno, v.account, v.desacc, t.total, t.before, "
               "'admin', v.reason, " +
               posting::KeyValues("$2", posting::kExtras, "v.account") +
               " from json_to_recordset($1::json) as v(n integer, feesno text, "
               "roomno text, account text, desacc text, amounts jsonb, reason text) " +
               QString(kAmountSums) + "order by v.n" + returning,
           "amount");
  // A posting's amount grows by the items' total (a null amount stays null and moves nothing).
  touchAll(updated,
           "update Cashier c set ZZAmount = c.amount + t.before, amount = c.amount + t.total, "
           "disReason = v.reason, PostedFor = $2, PostedBy = '" +
               QString(posting::kExtras) +
               "', PostedAcc = c.Account from json_to_recordset($1::json) as v(autoid text, "
               "amounts jsonb, reason text) " +
               QString(kAmountSums) +
               "where c.AutoID = v.autoid::integer returning c.Account, c.desAcc, c.FeesNO, "
               "case when c.amount is null then 0 else t.total end as moved, c.ISCheckOut, "
               "c.ZYSDate",
           "moved");
}

}  // namespace

void PostDailyExtras(JobContext& ctx) {
  ctx.Guard("11150", [&] {
    // The items with their fee codes and the stay's first posting under each code, read
    // together; a one-time item of a stay already audited is left out, and so are the items
    // of a code the business date was charged under already.
    const platform::DbDate ysDate{ctx.YsDate()};
    platform::ResultSet items = ctx.Query(
        "select s.SAccount, s.RoomNO, k.XMAmount, o.FeesNO, " + GroupPays("o.FeesNO") +
            " as desAcc, p.AutoID as posted, p.disReason from Sorder s "
            "join SKFeeName k on k.SAccount = s.SAccount "
            "left join OtherFeeName o on o.XMIDS = k.XMIDS "
            "left join lateral (select c.AutoID, c.disReason from Cashier c "
            "  where c.Account = s.SAccount and c.FeesNO = o.FeesNO order by c.AutoID limit 1) p "
            "  on true "
            "where s.State = 'I' and k.XMIDS <> 1 "
            "and (coalesce(k.IsDay, 0) = 1 or coalesce(s.ISYS, 0) = 0) and not " +
            posting::Posted(posting::kExtras, "s.SAccount", "$1", "o.FeesNO") +
            " order by s.SAccount, k.ctid",
        {ysDate});
    QString day = DayMark(ctx.YsDate());
    // All the items in two statements; item by item only when that is refused, so that the
    // step stops at the first item that cannot be posted, as it always has.
    if (DoneAsOneSet(ctx, [&] { PostPlannedExtras(ctx, PlanExtras(items, day), ysDate); })) return;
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
            QStringLiteral("insert into Cashier (FeesNO, RoomNO, Account, desAcc, amount, "
                           "operator, disReason, %1) values ($1, $2, $3, $4, $5, 'admin', $6, "
                           "%2) returning AutoID")
                .arg(posting::kColumns, posting::KeyValues("$7", posting::kExtras, "$3")),
            {coded ? platform::DbParam(TextOf(items, i, "FeesNO")) : platform::DbParam(nullptr),
             TextOf(items, i, "RoomNO"), account,
             items.Field(i, "desAcc").IsNull() ? platform::DbParam(nullptr)
                                               : platform::DbParam(TextOf(items, i, "desAcc")),
             items.Field(i, "XMAmount").Text(), posting.reason, ysDate});
        posting.autoId = TextOf(inserted, 0, "AutoID");
        if (coded) postedNow.insert(key, posting);
        continue;
      }
      // The row keeps what it held before tonight in ZZAmount, and lists tonight among its
      // days as long as the column has room.
      posting.reason = WithNight(posting.reason, day);
      ctx.ExecSql(
          QStringLiteral("update Cashier set ZZAmount = amount, amount = amount + $1, "
                         "disReason = $2, PostedFor = $4, PostedBy = '%1', PostedAcc = Account "
                         "where AutoID = $3")
              .arg(posting::kExtras),
          {items.Field(i, "XMAmount").Text(), posting.reason, posting.autoId, ysDate});
      postedNow.insert(key, posting);
    }
  });
}

void PostServiceCharge(JobContext& ctx) {
  ctx.Guard("11151", [&] {
    // Tonight's charge is the rate of all the stay's room charges so far, less what earlier
    // nights posted for them: the total never runs ahead of the rate, night after night. A
    // stay charged for the business date already is not charged again.
    const QString ysDate = DateText(ctx.YsDate());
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
            "where s.State = 'I' and not " +
            posting::Posted(posting::kService, "s.SAccount", "$1::date") + " order by s.SAccount",
        {ysDate});
    // A stay's values: FeesNO, RoomNO, Account, desAcc, amount, operator and the posting's key.
    auto valuesOf = [&](int i) {
      auto nullable = [&](std::string_view column) {
        return stays.Field(i, column).IsNull() ? std::nullopt
                                               : std::optional(TextOf(stays, i, column));
      };
      return std::vector<std::optional<QString>>{nullable("FeesNO"),
                                                 TextOf(stays, i, "RoomNO"),
                                                 TextOf(stays, i, "SAccount"),
                                                 nullable("desAcc"),
                                                 MoneyText(stays.Field(i, "charge").Text()),
                                                 QStringLiteral("admin"),
                                                 ysDate,
                                                 QString(posting::kService),
                                                 TextOf(stays, i, "SAccount")};
    };
    // All in one insert, which moves the orders' totals itself with the totals trigger off;
    // stay by stay (the trigger on) only when that is refused, so that the step stops at the
    // first stay that cannot be charged, as it always has.
    if (DoneAsOneSet(ctx, [&] {
          TextRows all({"FeesNO", "RoomNO", "Account", "desAcc", "amount", "operator", "PostedFor",
                        "PostedBy", "PostedAcc"});
          for (int i = 0; i < stays.RowCount(); ++i) all.Add(valuesOf(i));
          if (all.Count() == 0) return;
          InThisUnitWithCashierTotalsTriggerOff(ctx, [&] {
            const QString moves = CashierTotalsMovedBy(
                "select Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate, 1 as sign from "
                "added");
            if (all.InsertInto(ctx, "Cashier", moves, kCashierTotalsChanged) != all.Count())
              throw SetMismatch();
          });
        }))
      return;
    for (int i = 0; i < stays.RowCount(); ++i) {
      platform::DbParams params;
      for (const std::optional<QString>& value : valuesOf(i))
        params.push_back(value ? platform::DbParam(*value) : platform::DbParam(nullptr));
      ctx.ExecSql(
          "insert into Cashier (FeesNO, RoomNO, Account, desAcc, amount, operator, PostedFor, "
          "PostedBy, PostedAcc) values ($1, $2, $3, $4, $5, $6, $7::date, $8, $9)",
          params);
    }
  });
}

}  // namespace vosk
