#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <memory>

#include "TimerSource.h"
#include "UpdaterEnvironment.h"

namespace vosk {

// The updater's small window: a status line and a bar that fills while it waits ten seconds,
// looks into the update share once, copies and starts at most one package and closes itself.
class TUpdaterMainForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr const char* kCaption = "自动更新";
  static constexpr int kClientWidth = 444;
  static constexpr int kClientHeight = 61;
  static constexpr int kBarMax = 30;
  // The filler stops here, and a package started moves the bar here at once.
  static constexpr int kBarFilled = 25;
  static constexpr int kBarDone = 27;   // past it: the closing line and the copy deleted
  static constexpr int kBarClose = 29;  // at it: the window closes
  // The status line above the bar: its place, and the height it has in a window of the size
  // above. A text that needs more lines makes the window that much higher.
  static constexpr int kLabelTop = 2;
  static constexpr int kLabelSide = 16;
  static constexpr int kBarHeight = 17;
  static constexpr int kLabelHeight = kClientHeight - kBarHeight - 2 * kLabelTop;

  explicit TUpdaterMainForm(UpdaterEnvironment env, QWidget* parent = nullptr);
  ~TUpdaterMainForm() override;

  // Event handlers.
  void FormShow();
  void Timer1Timer();  // filler
  void Timer2Timer();  // the search, once
  void Timer3Timer();  // finish

  // The local copy of the package started in this run; empty when none.
  const QString& LocalCopy() const { return localCopy_; }

  // Controls and timers, named as the window names them.
  QLabel* Label1 = nullptr;
  QProgressBar* PB1 = nullptr;
  std::unique_ptr<TimerSource> Timer1;
  std::unique_ptr<TimerSource> Timer2;
  std::unique_ptr<TimerSource> Timer3;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildWindow();
  // PB1 one step on, never past its range.
  void StepBar();
  // Copies and starts the lowest package above lastupdate; records it once it runs.
  void ApplyNextPackage();
  // Shows the status line whole: the window grows down to the lines its text needs, or goes
  // back to its own size, the bar at its bottom.
  void ShowText(const QString& text);
  // A refusal in the log and in the window, where it stays unless a package starts.
  void ShowRefusal(const QString& path, const QString& shownName, Distrust why);

  UpdaterEnvironment env_;
  QString localCopy_;
  bool shown_ = false;
  bool refusalShown_ = false;
};

}  // namespace vosk
