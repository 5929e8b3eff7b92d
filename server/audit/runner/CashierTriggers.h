#pragma once

#include "JobContext.h"

namespace vosk {

// The database's own triggers on Cashier keep the order totals. Work that must not move them,
// or that moves them itself, runs with triggers off, and the switch-off, the work and the
// switch-on form one unit (a transaction, or a savepoint inside one): ALTER TABLE is undone
// with it, so no failure and no crash can leave the triggers off. `which` is "user" (all the
// user triggers; the system's own would need a superuser) or one trigger's name.
template <typename Work>
void SwitchedOffInThisUnit(JobContext& ctx, const char* which, Work&& work) {
  ctx.ExecSql(QStringLiteral("alter table Cashier disable trigger %1").arg(which));
  work();
  ctx.ExecSql(QStringLiteral("alter table Cashier enable trigger %1").arg(which));
}

template <typename Work>
void WithCashierTriggerSwitchedOff(JobContext& ctx, const char* which, Work&& work) {
  ctx.InTransaction([&] { SwitchedOffInThisUnit(ctx, which, work); });
}

// Stamping and purging rows must not move the totals: all user triggers off.
template <typename Work>
void WithCashierTriggersOff(JobContext& ctx, Work&& work) {
  WithCashierTriggerSwitchedOff(ctx, "user", std::forward<Work>(work));
}

// The totals trigger alone off around bulk work that moves the orders' totals itself, in a few
// statements, exactly as the trigger would row by row; other triggers on Cashier keep firing.
template <typename Work>
void WithCashierTotalsTriggerOff(JobContext& ctx, Work&& work) {
  WithCashierTriggerSwitchedOff(ctx, "cashier_totals", std::forward<Work>(work));
}

// The same inside a unit the caller already holds and takes back whole on any failure (the
// savepoint of a step's set form, DoneAsOneSet): no savepoint of its own.
template <typename Work>
void InThisUnitWithCashierTotalsTriggerOff(JobContext& ctx, Work&& work) {
  SwitchedOffInThisUnit(ctx, "cashier_totals", std::forward<Work>(work));
}

// Common table expressions, to follow others in a WITH list, that move the orders' totals as
// the totals trigger moves them for each posting of `moves`: a query giving, for every posting
// added (sign 1) or taken away (sign -1), its Account, desAcc, FeesNO, amount, ISCheckOut,
// ZYSDate and sign. The order is the desAcc, else the Account, in the table its first letter
// names (upper-cased; S, G, A, C, none for others); the balance moves by the amount, the
// spending too unless a payment ('A...') or a forfeited deposit (Z001, Z002), and a stay's open
// part the same unless the posting is in a partial settlement a night closed. A posting of 0 or
// null moves nothing and leaves the order alone; a null total counts as 0 once moved. The sums
// are numeric, as exact as the trigger's one row at a time.
inline QString CashierTotalsMovedBy(const QString& moves) {
  return QStringLiteral(
             "totals_moves as ("
             "  select case when coalesce(m.desAcc, '') <> '' then m.desAcc else m.Account end "
             "    as acc, m.sign * coalesce(m.amount, 0) as o, "
             "    coalesce(m.FeesNO, '') not like 'A%' "
             "      and coalesce(m.FeesNO, '') not in ('Z001', 'Z002') as spent, "
             "    not (coalesce(m.ISCheckOut, 0) = 1 and m.ZYSDate is not null) as open_part "
             "  from (%1) m), "
             "totals_by_order as (select acc, upper(left(acc, 1)) as kind, sum(o) as o, "
             "    sum(case when spent then o else 0 end) as y, "
             "    sum(case when open_part then o else 0 end) as ao, "
             "    sum(case when open_part and spent then o else 0 end) as ay "
             "  from totals_moves where coalesce(acc, '') <> '' and o <> 0 group by acc), "
             "totals_s as (update Sorder o set OAmount = coalesce(o.OAmount, 0) + t.o, "
             "    YAmount = coalesce(o.YAmount, 0) + t.y, AOAmount = coalesce(o.AOAmount, 0) + "
             "t.ao, "
             "    AYAmount = coalesce(o.AYAmount, 0) + t.ay "
             "  from totals_by_order t where t.kind = 'S' and o.SAccount = t.acc returning 1), "
             "totals_g as (update Gorder o set OAmount = coalesce(o.OAmount, 0) + t.o, "
             "    YAmount = coalesce(o.YAmount, 0) + t.y "
             "  from totals_by_order t where t.kind = 'G' and o.GAccount = t.acc returning 1), "
             "totals_a as (update AROrder o set OAmount = coalesce(o.OAmount, 0) + t.o, "
             "    YAmount = coalesce(o.YAmount, 0) + t.y "
             "  from totals_by_order t where t.kind = 'A' and o.ARAccount = t.acc returning 1), "
             "totals_c as (update Corder o set OAmount = coalesce(o.OAmount, 0) + t.o "
             "  from totals_by_order t where t.kind = 'C' and o.CAccount = t.acc returning 1)")
      .arg(moves);
}

// The orders whose totals the moves of CashierTotalsMovedBy changed, for the statement's last
// select: rows of other tables the statement changed, which the journal counts with the
// postings.
inline constexpr const char* kCashierTotalsChanged =
    "((select count(*) from totals_s) + (select count(*) from totals_g) + "
    "(select count(*) from totals_a) + (select count(*) from totals_c))";

// The moves of the rows an update changed, for CashierTotalsMovedBy: `changed` gives each row's
// new Account, desAcc, FeesNO, amount, ISCheckOut and ZYSDate and its old ones as was_account,
// was_desacc, was_feesno, was_amount, was_ischeckout and was_zysdate. A row whose watched
// columns all kept their values moves nothing, as the trigger then returns at once.
inline QString CashierRowsChanged(const QString& changed) {
  const QString was = QStringLiteral(
      "(was_Account, was_desAcc, was_FeesNO, was_amount, was_ISCheckOut, was_ZYSDate)");
  const QString now = QStringLiteral("(Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate)");
  return QStringLiteral(
             "select was_Account as Account, was_desAcc as desAcc, was_FeesNO as FeesNO, "
             "  was_amount as amount, was_ISCheckOut as ISCheckOut, was_ZYSDate as ZYSDate, "
             "  -1 as sign from %1 where %2 is distinct from %3 "
             "union all select Account, desAcc, FeesNO, amount, ISCheckOut, ZYSDate, 1 from %1 "
             "  where %2 is distinct from %3")
      .arg(changed, was, now);
}

inline void EnableCashierTriggers(JobContext& ctx) {
  ctx.ExecSql("alter table Cashier enable trigger user");
}

}  // namespace vosk
