#pragma once

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <optional>

#include "DbHelpers.h"
#include "ServerEnvironment.h"
#include "ServerLog.h"

namespace vosk {

// The audit-log page " 夜 审 ": the current audit date, the night audit's journal of a business
// date (each step with its state, time taken and rows; a failed one in red with its error), the
// log memo, and the buttons that clear the log and report an audit error by e-mail.
class AuditLogPage : public QWidget {
  Q_OBJECT

 public:
  // hotelName gives the hotel name as the settings page shows it.
  AuditLogPage(DbHelpers& helpers, ServerLog& log, ShowMessage showMessage, OpenUrl openUrl,
               std::function<QString()> hotelName, QWidget* parent = nullptr);

  // Shows the stored audit date and the journal of the latest audited date.
  void Fill();

  // The step titles the journal grid shows, from the journal row's place and code.
  void SetStepTitles(std::function<QString(int seq, const QString& code)> titles) {
    stepTitles_ = std::move(titles);
  }
  // Whether this program runs a night audit now: a step the journal calls running while none
  // runs was cut off. Unset, a running step is taken to run.
  void SetAuditRunning(std::function<bool()> running) { auditRunning_ = std::move(running); }
  // Reads the journal of that business date back into the grid (the latest date in the journal
  // when none is given): one query. False when it could not be read; the grid then says so.
  bool ShowJournal(std::optional<QDate> day = std::nullopt);

  // Empties the log and its file; the YSlogText rows stay.
  void Button1Click();
  // Reads the audit date again.
  void Button2Click();
  // Opens an error report in the desktop's mail program.
  void Button5Click();

  QLabel* Label12 = nullptr;
  QLineEdit* P3_EdYSDate = nullptr;
  QPushButton* Button2 = nullptr;
  // The business date whose journal the grid shows, and the grid.
  QDateEdit* P3_JournalDate = nullptr;
  QTableWidget* P3_Journal = nullptr;
  enum JournalColumn { kCode, kTitle, kState, kStarted, kSeconds, kRows, kAttempt, kError };
  // The rows the grid shows at the window's size without scrolling, at the least.
  static constexpr int kJournalRowsShown = 15;
  QPlainTextEdit* P3_MemoLog = nullptr;
  // Button3 (hidden) runs the night audit: the window connects it.
  QPushButton *Button1 = nullptr, *Button5 = nullptr, *Button3 = nullptr;

 private:
  void FitJournalColumns();

  DbHelpers& helpers_;
  ServerLog& log_;
  ShowMessage showMessage_;
  OpenUrl openUrl_;
  std::function<QString()> hotelName_;
  std::function<QString(int, const QString&)> stepTitles_;
  std::function<bool()> auditRunning_;
};

// The mailto link of an error report, each value percent-encoded on its own: a "%", "&", "=",
// "+" or "#" in a value reaches the mail program as typed.
QUrl MailLink(const QString& to, const QString& copyTo, const QString& subject,
              const QString& body);

}  // namespace vosk
