#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "DbHelpers.h"
#include "ServerEnvironment.h"
#include "ServerLog.h"

namespace vosk {

// The audit-log page " 夜 审 ": the current audit date, the log memo, and the buttons that
// clear the log and report an audit error by e-mail.
class AuditLogPage : public QWidget {
  Q_OBJECT

 public:
  // hotelName gives the hotel name as the settings page shows it.
  AuditLogPage(DbHelpers& helpers, ServerLog& log, ShowMessage showMessage, OpenUrl openUrl,
               std::function<QString()> hotelName, QWidget* parent = nullptr);

  // Shows the stored audit date.
  void Fill();

  // Empties the log and its file; the YSlogText rows stay.
  void Button1Click();
  // Reads the audit date again.
  void Button2Click();
  // Opens an error report in the desktop's mail program.
  void Button5Click();

  QLabel* Label12 = nullptr;
  QLineEdit* P3_EdYSDate = nullptr;
  QPushButton* Button2 = nullptr;
  QPlainTextEdit* P3_MemoLog = nullptr;
  // Button3 (hidden) runs the night audit: the window connects it.
  QPushButton *Button1 = nullptr, *Button5 = nullptr, *Button3 = nullptr;

 private:
  DbHelpers& helpers_;
  ServerLog& log_;
  ShowMessage showMessage_;
  OpenUrl openUrl_;
  std::function<QString()> hotelName_;
};

// The mailto link of an error report, each value percent-encoded on its own: a "%", "&", "=",
// "+" or "#" in a value reaches the mail program as typed.
QUrl MailLink(const QString& to, const QString& copyTo, const QString& subject,
              const QString& body);

}  // namespace vosk
