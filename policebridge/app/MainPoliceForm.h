#pragma once

#include <QListWidget>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "BridgeFrame.h"
#include "BridgeWindow.h"
#include "PoliceBridgeEnvironment.h"
#include "PolicePass.h"

namespace vosk {

// The police bridge's one window: it holds the hotel connection, the settings read at connect
// and the timers, and runs one import pass at every tick of Timer1.
// The controls (BridgeWindowControls) are its public members; Label8 shows the region.
class TMainPoliceForm : public QMainWindow,
                        public BridgeWindowControls,
                        private police::PolicePassHost {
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
  enum Image { kImageAlarmGlyph = 0, kImageTray = 1 };

  explicit TMainPoliceForm(PoliceBridgeEnvironment env, QWidget* parent = nullptr);
  ~TMainPoliceForm() override;

  // Event handlers.
  void FormCreate();
  void FormShow();
  void Button1Click();
  void CheckBox1Click();
  void SEdit1Change(const QString& text);
  void Timer1Timer();
  void Timer2Timer();
  void SpeedButton1Click();
  bool FormCloseQuery();

  platform::Database& MainConnection() { return *mainConnection_; }
  bool Connected() const { return connected_; }
  int PoliceType() const { return settings_.policeType; }
  const QString& YSSTime() const { return settings_.yssTime; }
  QString StatusText() const { return SBarPanel->text(); }
  // The registrations the hotel database refused, held for the next pass.
  QStringList HeldLines() const;
  bool AlarmOn() const { return Timer2.isActive(); }
  // Guests taken up since the window was shown.
  int TotalCount() const override { return totalCount_; }
  BridgeIni& Ini() { return ini_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void Message(const QString& text);
  platform::Clock& ServerNowClock();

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

  PoliceBridgeEnvironment env_;
  BridgeIni ini_;
  // One object for the life of the window: each connect reconstructs it in place.
  std::optional<platform::Database> mainConnection_;
  std::unique_ptr<ServerClock> serverClock_;
  platform::SystemClock systemClock_;
  police::PolicePassSettings settings_;
  std::unique_ptr<police::RegistrationSink> takeUp_;
  std::unique_ptr<police::PolicePass> pass_;
  int totalCount_ = 0;
  bool connected_ = false;
  bool shown_ = false;
};

}  // namespace vosk
