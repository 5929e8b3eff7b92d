#pragma once

#include "JobContext.h"

namespace vosk {

// The database's own triggers on Cashier keep the order totals. Work that must not move them,
// or that moves them itself, runs with triggers off, and the switch-off, the work and the
// switch-on form one unit (a transaction, or a savepoint inside one): ALTER TABLE is undone
// with it, so no failure and no crash can leave the triggers off. `which` is "user" (all the
// user triggers; the system's own would need a superuser) or one trigger's name.
template <typename Work>
void WithCashierTriggerSwitchedOff(JobContext& ctx, const char* which, Work&& work) {
  ctx.InTransaction([&] {
    ctx.ExecSql(QStringLiteral("alter table Cashier disable trigger %1").arg(which));
    work();
    ctx.ExecSql(QStringLiteral("alter table Cashier enable trigger %1").arg(which));
  });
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

inline void EnableCashierTriggers(JobContext& ctx) {
  ctx.ExecSql("alter table Cashier enable trigger user");
}

}  // namespace vosk
