#pragma once

#include <QListWidget>
#include <memory>

#include "BridgeForm.h"
#include "PoliceBridgeEnvironment.h"
#include "PolicePass.h"

namespace vosk {

// The police bridge's one window: it holds the hotel connection, the settings read at connect
// and the timers, and runs one import pass at every tick of Timer1.
// The controls (BridgeWindowControls) are its public members; Label8 shows the region.
class TMainPoliceForm : public BridgeForm, private police::PolicePassHost {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "公安户籍系统接口程序";
  static constexpr const char* kIniFile = "LoginPolice.ini";
  static constexpr int kPassIntervalMs = 10'000;
  static constexpr int kAlarmIntervalMs = 8'000;
  static constexpr int kAlarmFrequencyHz = 300;
  static constexpr int kAlarmBeepMs = 300;
  static constexpr int kTestBeepMs = 1'000;
  // ImageList1: the alarm glyph, the tray icon.
  enum Image { kImageTray = 1 };

  explicit TMainPoliceForm(PoliceBridgeEnvironment env, QWidget* parent = nullptr);
  ~TMainPoliceForm() override;

  // Event handlers (the frame's are BridgeForm's).
  void FormShow() override;
  void Button1Click();
  void Timer1Timer();
  void Timer2Timer();
  void SpeedButton1Click();

  int PoliceType() const { return settings_.policeType; }
  const QString& YSSTime() const { return settings_.yssTime; }
  bool PolicePathSet() const { return settings_.policePathSet; }
  QString StatusText() const { return SBarPanel->text(); }
  // The registrations the hotel database refused, held for the next pass.
  QStringList HeldLines() const;
  bool AlarmOn() const { return Timer2.isActive(); }
  // Guests taken up since the window was shown.
  int TotalCount() const override { return totalCount_; }

 private:
  void BuildWindow();

  // PolicePassHost.
  void SetStatus(const QString& text) override;
  void SetStoreAlarm(bool on) override;
  void RestoreWindow() override { showNormal(); }
  void Beep(int durationMs) override;
  void AddToTotal(int guests) override { totalCount_ += guests; }
  int IntervalMinutes() const override { return SEdit1->value(); }
  void SetPassIntervalMs(int ms) override { Timer1.setInterval(ms); }
  void SetPassTimerOn(bool on) override;
  void Log(const QString& line) override;
  void ShowHeld(const QStringList& lines) override;

  QLabel* Label9 = nullptr;
  QListWidget* HeldList = nullptr;

  platform::Clock* localClock_;
  std::function<void(const QString& text)> statusChanged_;
  std::function<std::unique_ptr<police::RegistrationSink>(platform::Database& db)> makeTakeUp_;
  platform::SystemClock systemClock_;
  police::PolicePassSettings settings_;
  std::unique_ptr<police::RegistrationSink> takeUp_;
  std::unique_ptr<police::PolicePass> pass_;
  int totalCount_ = 0;
};

}  // namespace vosk
