#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "time/Clock.h"

namespace vosk {

// What a line means to whoever reads the system journal: an error is a failure, or something
// the operator must act on (the program ending, the connection lost, an audit cut off); a
// warning is something odd the server worked around; a notice is a normal event worth telling
// apart from the routine (a stop that was asked for, even in the middle of an audit).
enum class LogLevel { kInfo, kNotice, kWarning, kError };

// The server's log: lines "yyyy-mm-dd hh:nn:ss <text>" in the audit page's memo, each text
// also as a YSlogText row, and the memo saved whole to "log.txt" beside the program.
class ServerLog : public QObject {
  Q_OBJECT

 public:
  using DatabaseSink = std::function<void(const QString& text)>;

  ServerLog(platform::Clock& clock, QString programDir, QObject* parent = nullptr);

  // Where WriteLog inserts the text (an insert into YSlogText); its failures are swallowed.
  void SetDatabaseSink(DatabaseSink sink) { sink_ = std::move(sink); }

  // A failure line ("内部错误代码:…") is an error whatever level it is written at.
  void WriteLog(const QString& text, LogLevel level = LogLevel::kInfo);
  // "内部错误代码:<code>  <message>", the failure line of a guarded step; a few steps log
  // their code with another number of blanks.
  void WriteFailure(const QString& code, const QString& message, int blanks = 2);

  const QStringList& Lines() const { return lines_; }
  void Clear();

  QString FilePath() const;
  QString ProgramDir() const { return programDir_; }
  // Writes every memo line to log.txt, replacing it. Throws std::runtime_error when the file
  // cannot be written.
  void Save();
  // Creates an empty log.txt when there is none, then replaces the memo with its lines followed
  // by the lines written since the last save: what start-up logged before the file was read
  // stays in the memo and reaches the file at the next save.
  void Load();

  // The night audit's journal of that business date ("yyyy-MM-dd") has a new or changed row,
  // stored: what shows the journal reads it again.
  void NotifyJournal(const QString& ysdate) { emit JournalChanged(ysdate); }

 signals:
  void LineAdded(const QString& line, vosk::LogLevel level);
  void LinesReplaced();
  void JournalChanged(const QString& ysdate);

 private:
  // The file's lines, then those not saved yet, become the memo.
  void TakeInFile();

  platform::Clock& clock_;
  QString programDir_;
  DatabaseSink sink_;
  QStringList lines_;
  // How many of the last lines are not in the file yet.
  qsizetype unsaved_ = 0;
  bool loaded_ = false;
};

QString FailureText(const QString& code, const QString& message, int blanks = 2);

// Writes lines to a text file as the log files hold them: UTF-8, CR LF line ends.
// Throws std::runtime_error with the reason when it cannot.
void WriteLogFile(const QString& path, const QStringList& lines);
QStringList ReadLogFile(const QString& path);

}  // namespace vosk
