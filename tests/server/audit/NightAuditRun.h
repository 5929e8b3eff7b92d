#pragma once

#include "AuditFixture.h"
#include "NightAudit.h"
#include "ServerState.h"

namespace testing_support {

// The window around a night audit: counts the timer switches, sends nothing.
class NightAuditHostStub : public vosk::NightAuditHost {
 public:
  void StopAuditTimer() override { ++stops; }
  void StartScheduler() override { ++starts; }
  void SendControl(const vosk::ClientAddress&, const QByteArray&) override {}
  int stops = 0;
  int starts = 0;
};

// Whole night audits over the audit fixture's database, at the times a test gives.
class NightAuditRunTest : public AuditTest {
 protected:
  vosk::ServerState state;
  NightAuditHostStub host;

  void RunNight(platform::DateTime at) {
    clock.Set(at);
    vosk::NightAudit(ctx, state, host).Run();
  }
};

}  // namespace testing_support
