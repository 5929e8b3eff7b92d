// The runtime folder a program started without $XDG_RUNTIME_DIR makes itself, as Qt then
// takes it: without a warning.
#include "RuntimeFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace {

QStringList qtMessages;

void NoteMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
  qtMessages.append(text);
}

// The process's environment as the case found it, put back afterwards.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) value_ = qgetenv(name);
  }
  ~SavedVariable() {
    if (value_)
      qputenv(name_, *value_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> value_;
};

int Mode(const QString& path) {
  struct stat info {};
  if (lstat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return static_cast<int>(info.st_mode & 07777);
}

TEST(RuntimeFolder, AProgramWithoutOneGetsAPrivateFolderThatQtTakesWithoutAWarning) {
  const QString name = QStringLiteral("runtime-") + QString::number(getuid());
  struct Case {
    const char* label;
    // What the temporary folder holds under the name beforehand.
    std::function<void(const QDir& tmp)> before;
    bool sameName;  // the folder made is tmp/runtime-<uid> itself, or another beside it
  };
  const Case cases[] = {
      {"nothing yet", [](const QDir&) {}, true},
      {"the user's folder, open to others",
       [&](const QDir& tmp) {
         ASSERT_TRUE(tmp.mkdir(name));
         ASSERT_EQ(chmod(QFile::encodeName(tmp.filePath(name)).constData(), 0755), 0);
       },
       true},
      {"a link to a folder",
       [&](const QDir& tmp) {
         ASSERT_TRUE(tmp.mkdir(QStringLiteral("elsewhere")));
         ASSERT_TRUE(QFile::link(tmp.filePath(QStringLiteral("elsewhere")), tmp.filePath(name)));
       },
       false},
      {"a file",
       [&](const QDir& tmp) {
         QFile file(tmp.filePath(name));
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
       },
       false},
  };
  SavedVariable runtime("XDG_RUNTIME_DIR");
  SavedVariable temp("TMPDIR");
  for (const char* empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (empty ? ", set empty" : ", not set"));
      QTemporaryDir tmp;
      ASSERT_TRUE(tmp.isValid());
      c.before(QDir(tmp.path()));
      qputenv("TMPDIR", QFile::encodeName(tmp.path()));
      if (empty)
        qputenv("XDG_RUNTIME_DIR", empty);
      else
        qunsetenv("XDG_RUNTIME_DIR");

      const QString folder = vosk::UseRuntimeFolderWhenUnset();
      EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
      EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(tmp.path()).absolutePath());
      if (c.sameName)
        EXPECT_EQ(QFileInfo(folder).fileName(), name);
      else
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(name + QLatin1Char('-')))
            << folder.toStdString();
      EXPECT_EQ(Mode(folder), 0700) << folder.toStdString();
      EXPECT_TRUE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());

      qtMessages.clear();
      const QtMessageHandler previous = qInstallMessageHandler(NoteMessage);
      const QString qtFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
      qInstallMessageHandler(previous);
      EXPECT_EQ(qtFolder, folder);
      EXPECT_TRUE(qtMessages.isEmpty()) << qtMessages.join('\n').toStdString();
    }
  }
}

TEST(RuntimeFolder, AFolderTheEnvironmentNamesIsKept) {
  SavedVariable runtime("XDG_RUNTIME_DIR");
  SavedVariable temp("TMPDIR");
  QTemporaryDir tmp;
  qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  qputenv("XDG_RUNTIME_DIR", "/run/user/4711");
  EXPECT_EQ(vosk::UseRuntimeFolderWhenUnset(), QStringLiteral("/run/user/4711"));
  EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), "/run/user/4711");
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
