#include "ServerLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace vosk {

QString FailureText(const QString& code, const QString& message, int blanks) {
  return QStringLiteral("内部错误代码:") + code + QString(blanks, ' ') + message;
}

void WriteLogFile(const QString& path, const QStringList& lines) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
  QByteArray data;
  for (const QString& line : lines) {
    data += line.toUtf8();
    data += "\r\n";
  }
  if (file.write(data) != data.size() || !file.commit())
    throw std::runtime_error(("cannot write " + path + ": " + file.errorString()).toStdString());
}

QStringList ReadLogFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

ServerLog::ServerLog(platform::Clock& clock, QString programDir, QObject* parent)
    : QObject(parent), clock_(clock), programDir_(std::move(programDir)) {}

void ServerLog::WriteLog(const QString& text, LogLevel level) {
  QString line = QString::fromStdString(clock_.Now().ToText()) + ' ' + text;
  lines_.append(line);
  ++unsaved_;
  if (text.startsWith(QStringLiteral("内部错误代码"))) level = LogLevel::kError;
  emit LineAdded(line, level);
  if (!sink_) return;
  try {
    sink_(text);
  } catch (...) {
    // The memo line stays; the row is lost with the connection.
  }
}

void ServerLog::WriteFailure(const QString& code, const QString& message, int blanks) {
  WriteLog(FailureText(code, message, blanks), LogLevel::kError);
}

void ServerLog::Clear() {
  lines_.clear();
  unsaved_ = 0;
  emit LinesReplaced();
}

QString ServerLog::FilePath() const {
  return QDir(programDir_).filePath(QStringLiteral("log.txt"));
}

void ServerLog::TakeInFile() {
  QStringList lines = QFile::exists(FilePath()) ? ReadLogFile(FilePath()) : QStringList();
  lines_ = lines + lines_.mid(lines_.size() - unsaved_);
  loaded_ = true;
  emit LinesReplaced();
}

void ServerLog::Save() {
  // Before the file has been loaded the memo holds only the newest lines: the file's lines go
  // before them first, or a save at start-up (the connection lost) would wipe the month.
  if (!loaded_) TakeInFile();
  WriteLogFile(FilePath(), lines_);
  unsaved_ = 0;
}

void ServerLog::Load() {
  if (!QFile::exists(FilePath())) WriteLogFile(FilePath(), {});
  TakeInFile();
}

}  // namespace vosk
