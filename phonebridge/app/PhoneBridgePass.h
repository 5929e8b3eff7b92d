#pragma once

#include <QStringList>
#include <memory>
#include <optional>

#include "CollectionPass.h"
#include "MainPhoneForm.h"
#include "PassHost.h"
#include "RateTables.h"
#include "time/Clock.h"

namespace vosk {

// The services the bridge gives the pass's file sources: the PBX bill reader, and rating by
// the rate tables read at connect. `rates` is looked at for each call (empty until the
// connect read it) and must outlive the services.
phone::FileSourceServices BridgeFileServices(const std::optional<phone::RateTables>& rates);

// The phone bridge's collection pass in its window: the window is the pass's host (status
// line, alarm, pass timer, counters, trace buffer), the hotel's rate tables read at connect rate
// the bill-file calls, and the PBX bill reader feeds them.
class PhoneBridgePass : public phone::PassHost {
 public:
  PhoneBridgePass(TMainPhoneForm& form, platform::Clock& localClock);
  ~PhoneBridgePass() override;

  // At connect: the rate tables, read once for the life of the window.
  void LoadRates(platform::Database& db);
  // One tick of Timer1. An error no step of the pass handles is reported by the window, and
  // the pass timer stays off until the program is restarted.
  void Run();

  // PassHost.
  void SetStatus(const QString& text) override;
  void SetStoreAlarm(bool on) override;
  void RestoreWindow() override;
  void Beep() override;
  int TotalCount() const override;
  void AddToTotal(int calls) override;
  int IntervalMinutes() const override;
  void SetPassIntervalMs(int ms) override;
  void SetPassTimerOn(bool on) override;
  QStringList& TraceLines() override { return trace_; }
  void Log(const QString& line) override;

 private:
  phone::CollectionPass& Pass();

  TMainPhoneForm& form_;
  platform::Clock& localClock_;
  std::optional<phone::RateTables> rates_;
  std::unique_ptr<phone::CollectionPass> pass_;
  QStringList trace_;
};

}  // namespace vosk
