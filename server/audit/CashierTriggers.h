#pragma once

#include "JobContext.h"

namespace vosk {

// The database's own triggers on Cashier keep the order totals. Stamping and purging rows must
// not move them, so the work runs with the triggers off, and the switch-off, the work and the
// switch-on form one transaction: no failure and no crash can leave the triggers off. Only the
// user triggers are switched; the system's own would need a superuser.
template <typename Work>
void WithCashierTriggersOff(JobContext& ctx, Work&& work) {
  ctx.InTransaction([&] {
    ctx.ExecSql("alter table Cashier disable trigger user");
    work();
    ctx.ExecSql("alter table Cashier enable trigger user");
  });
}

inline void EnableCashierTriggers(JobContext& ctx) {
  ctx.ExecSql("alter table Cashier enable trigger user");
}

}  // namespace vosk
