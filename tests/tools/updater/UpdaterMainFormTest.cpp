#include "UpdaterMainForm.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <string_view>

#include "BridgeFrame.h"
#include "UpdateIni.h"
#include "VirtualTimers.h"
#include "WaitFor.h"

using namespace vosk;
using testing_support::VirtualTimers;

namespace {

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
  file.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// A program folder, a share and the updater's window over them, on virtual time. Starts,
// messages and log lines are recorded; starts go to the real starter when realStarts is set.
class UpdaterFixture : public ::testing::Test {
 public:
  void SetUp() override { UseFolders("run"); }

  // A program folder and a share of their own, below the test's folder.
  void UseFolders(const QString& name) {
    ASSERT_TRUE(root_.isValid());
    programDir = root_.filePath(name + "/program files");
    share = root_.filePath(name + "/update share");
    ASSERT_TRUE(QDir().mkpath(programDir));
    ASSERT_TRUE(QDir().mkpath(share));
    marker = root_.filePath(name + "/started.txt");
  }

  // A package: a small shell program that adds its name to the marker file.
  void WritePackage(const QString& name, mode_t mode = 0755) {
    WriteFile(QDir(share).filePath(name),
              "#!/bin/sh\necho " + name.toUtf8() + " >> '" + QFile::encodeName(marker) + "'\n",
              mode);
  }

  void WriteIni(const QByteArray& text) {
    WriteFile(QDir(programDir).filePath("Update.ini"), text);
  }
  QString Ini() const { return QDir(programDir).filePath("Update.ini"); }
  QString LastUpdate() const { return ReadIniValue(Ini(), "login", "lastupdate", "<none>"); }

  std::unique_ptr<TUpdaterMainForm> Show() {
    UpdaterEnvironment env;
    env.programDir = programDir;
    env.makeTimer = time.Factory();
    env.showMessage = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    env.startDetached = [this](const QString& program, const QString& workingDir) {
      starts << program;
      EXPECT_EQ(workingDir, programDir);
      if (realStarts) return DefaultUpdaterEnvironment().startDetached(program, workingDir);
      return startSucceeds;
    };
    env.log = [this](const QString& line) { log << line; };
    env.trust = trust;
    auto form = std::make_unique<TUpdaterMainForm>(std::move(env));
    QObject::connect(form->PB1, &QProgressBar::valueChanged,
                     [this](int value) { highestBar = std::max(highestBar, value); });
    form->show();
    return form;
  }

  // The marker file once the started packages wrote it (they run as real processes and write
  // one whole line each).
  QByteArray MarkerOnceWritten() {
    testing_support::WaitFor([this] { return FileBytes(marker).endsWith('\n'); });
    return FileBytes(marker);
  }

  QString PackagesIn(const QString& folder) const {
    return QDir(folder).entryList({"*.exe"}, QDir::Files, QDir::Name).join(' ');
  }

  QTemporaryDir root_;
  QString programDir, share, marker;
  VirtualTimers time;
  QStringList starts, messages, log;
  bool realStarts = false;
  bool startSucceeds = true;
  int highestBar = 0;
  PackageTrust trust;
};

void Chown(const QString& path, uid_t owner) {
  ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), owner, owner), 0) << path.toStdString();
}

constexpr uid_t kNobody = 65534;

// Whether the window shows its whole status line: wrapped at the label's width, its lines take
// no more than the label's height and none is wider than the label; the label lies above the
// bar, the bar at the window's bottom, and the window keeps its width.
bool ShowsWhole(const TUpdaterMainForm& form) {
  const QLabel& label = *form.Label1;
  const QRect lines = label.fontMetrics().boundingRect(QRect(0, 0, label.width(), 1 << 20),
                                                       Qt::TextWordWrap, label.text());
  const int needed = label.heightForWidth(label.width());
  return needed >= 0 && needed <= label.height() && lines.width() <= label.width() &&
         label.geometry().top() >= 0 && label.geometry().bottom() < form.PB1->geometry().top() &&
         form.PB1->geometry().bottom() == form.height() - 1 && form.width() == 444;
}

TEST_F(UpdaterFixture, TheWindowBeforeAndAtShow) {
  UpdaterEnvironment env;
  env.programDir = programDir;
  env.makeTimer = time.Factory();
  TUpdaterMainForm form(env);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("自动更新"));
  EXPECT_EQ(form.size(), QSize(444, 61));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_EQ(form.windowType(), Qt::Tool);
  for (Qt::WindowType hint :
       {Qt::WindowStaysOnTopHint, Qt::CustomizeWindowHint, Qt::WindowTitleHint})
    EXPECT_TRUE(flags.testFlag(hint)) << hint;
  for (Qt::WindowType button :
       {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint})
    EXPECT_FALSE(flags.testFlag(button)) << button;
  EXPECT_EQ(form.Label1->objectName(), "Label1");
  EXPECT_EQ(form.Label1->text(), QString::fromUtf8("正在检查更新文件..."));
  EXPECT_EQ(form.PB1->objectName(), "PB1");
  EXPECT_EQ(form.PB1->minimum(), 0);
  EXPECT_EQ(form.PB1->maximum(), 30);
  EXPECT_EQ(form.PB1->value(), 0);
  EXPECT_EQ(form.PB1->geometry().bottom(), form.height() - 1);
  EXPECT_EQ(form.Timer1->IntervalMs(), 1'000);
  EXPECT_EQ(form.Timer2->IntervalMs(), 10'000);
  EXPECT_EQ(form.Timer3->IntervalMs(), 1'000);
  for (auto* timer : {form.Timer1.get(), form.Timer2.get(), form.Timer3.get()})
    EXPECT_FALSE(timer->IsActive());

  form.show();
  EXPECT_TRUE(form.Timer1->IsActive());
  EXPECT_TRUE(form.Timer2->IsActive());
  EXPECT_FALSE(form.Timer3->IsActive());
}

// Without a package the filler and the finishing timer both move the bar after the search; the
// window closes 21 s after it is shown, and its closing ends the program.
TEST_F(UpdaterFixture, WithoutAPackageTheWindowClosesTwentyOneSecondsAfterItIsShown) {
  WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "\nlastupdate=20240101\n");
  WritePackage("20240101.exe");  // not newer
  auto form = Show();

  time.Advance(9'999);
  EXPECT_EQ(form->PB1->value(), 9);
  EXPECT_FALSE(form->Timer3->IsActive());
  time.Advance(1);  // the search
  EXPECT_FALSE(form->Timer2->IsActive());
  EXPECT_TRUE(form->Timer3->IsActive());
  EXPECT_EQ(form->PB1->value(), 10);
  time.Advance(1'000);  // both timers tick in this second
  EXPECT_EQ(form->PB1->value(), 12);
  time.Advance(7'000);
  EXPECT_EQ(form->PB1->value(), 26);
  EXPECT_FALSE(form->Timer1->IsActive());
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("正在检查更新文件..."));
  time.Advance(2'000);
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("更新完成,正在退出更新程序..."));
  time.Advance(999);
  EXPECT_TRUE(form->isVisible());
  // The last second runs in the program's event loop, which the closing window ends with status 0.
  QTimer::singleShot(0, [&] { time.Advance(1); });
  QTimer guard;  // ends a loop the window failed to end
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10'000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(time.Now(), 21'000);
  EXPECT_LE(highestBar, 30);
  EXPECT_FALSE(form->Timer3->IsActive());

  EXPECT_TRUE(starts.isEmpty());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(LastUpdate(), "20240101");
  EXPECT_EQ(PackagesIn(programDir), "");
}

// Packages written in another order than their numbers, one lower, one equal to lastupdate, two
// higher, and a stray installer: each run starts the lowest newer one, once, and records it.
TEST_F(UpdaterFixture, EachRunStartsTheLowestNewerPackageOnceAndRecordsIt) {
  // By name "100000000" and the dated patch come first: neither the name order nor a name that
  // is no number may decide which package runs.
  for (const char* name : {"20240301.exe", "20240115.exe", "setup.exe", "100000000.exe",
                           "20240201.exe", "2024-01-20 patch.exe", "20240110.exe"})
    WritePackage(name);
  // updatepath without a "/" at its end, and a file a person wrote (GBK, CRLF, a comment).
  const QByteArray hotel = QStringEncoder("GBK").encode(QString::fromUtf8("上海宾馆"));
  const QByteArray before = "; written by the client setup\r\n[hotel]\r\nname=" + hotel +
                            "\r\n\r\n[login]\r\nupdatepath=" + QFile::encodeName(share) +
                            "\r\nlastupdate=20240115\r\nuser=front desk\r\n";
  WriteIni(before);
  WriteFile(QDir(programDir).filePath("20240201.exe"), "an old copy");  // replaced
  realStarts = true;

  auto form = Show();
  time.Advance(10'000);
  const QString copy = QDir(programDir).filePath("20240201.exe");
  EXPECT_EQ(starts, QStringList{copy});
  EXPECT_EQ(form->LocalCopy(), copy);
  EXPECT_EQ(form->Label1->text(), QString::fromUtf8("正在更新文件..."));
  EXPECT_EQ(MarkerOnceWritten(), "20240201.exe\n");
  EXPECT_EQ(FileBytes(copy), FileBytes(QDir(share).filePath("20240201.exe")));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(FileBytes(Ini()),
            QByteArray(before).replace("lastupdate=20240115", "lastupdate=20240201"));
  EXPECT_EQ(form->PB1->value(), 25);
  EXPECT_FALSE(form->Timer1->IsActive());
  EXPECT_EQ(log,
            QStringList(
                {R"(passed over "2024-01-20 patch.exe": "2024-01-20 patch" is not a whole number)",
                 R"(passed over "setup.exe": "setup" is not a whole number)"}));
  EXPECT_TRUE(messages.isEmpty());

  // The window closes 4 s after the search and deletes its copy on the way.
  time.Advance(3'000);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(QFile::exists(copy));
  time.Advance(1'000);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(time.Now(), 14'000);
  EXPECT_EQ(highestBar, 29);
  EXPECT_EQ(PackagesIn(programDir), "");

  // The next runs apply the others, one a run, in the order of their numbers; then none.
  realStarts = false;
  for (const char* number : {"20240301", "100000000", ""}) {
    SCOPED_TRACE(number);
    form.reset();
    starts.clear();
    form = Show();
    time.Advance(10'000);
    const QString next = QString::fromLatin1(number);
    EXPECT_EQ(starts, next.isEmpty() ? QStringList()
                                     : QStringList{QDir(programDir).filePath(next + ".exe")});
    EXPECT_EQ(LastUpdate(), next.isEmpty() ? "100000000" : next);
    time.Advance(next.isEmpty() ? 11'000 : 4'000);
    EXPECT_FALSE(form->isVisible());
  }
}

TEST_F(UpdaterFixture, ALastUpdateThatIsNoWholeNumberIsNamedAndNothingRuns) {
  WritePackage("20240201.exe");
  WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "/\nlastupdate=2024-01-15\n");
  auto form = Show();
  time.Advance(10'000);
  EXPECT_EQ(messages, QStringList{"Update.ini 中的 lastupdate 不是整数：'2024-01-15'"});
  EXPECT_EQ(
      log,
      QStringList{QString("lastupdate \"2024-01-15\" in \"%1\" is not a whole number").arg(Ini())});
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_EQ(LastUpdate(), "2024-01-15");
  time.Advance(10'999);
  EXPECT_TRUE(form->isVisible());
  time.Advance(1);
  EXPECT_FALSE(form->isVisible());
}

// Without "Update.ini" the defaults hold: the default share (not mounted here) has no package,
// and no file is written.
TEST_F(UpdaterFixture, WithoutIniTheDefaultShareIsSearchedAndNothingIsWritten) {
  ASSERT_FALSE(QFile::exists(UpdateIni::kDefaultUpdatePath));
  auto form = Show();
  time.Advance(21'000);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(starts.isEmpty());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(QFile::exists(Ini()));
}

// Whoever may write a package, or what a link points to, could run code on every client: such a
// package is refused with a log line and the next higher number is taken.
TEST_F(UpdaterFixture, APackageOthersMayWriteOrALinkIsRefusedAndTheNextOneRuns) {
  const struct {
    const char* kind;
    std::function<void(UpdaterFixture&, const QString& path)> make;
    const char* reason;
  } cases[] = {
      {"group-writable",
       [](UpdaterFixture& f, const QString&) { f.WritePackage("20240201.exe", 0775); },
       "others than its owner may write it"},
      {"world-writable",
       [](UpdaterFixture& f, const QString&) { f.WritePackage("20240201.exe", 0757); },
       "others than its owner may write it"},
      {"a symbolic link",
       [](UpdaterFixture& f, const QString& path) {
         const QString target = f.root_.filePath("elsewhere.sh");
         WriteFile(target, "#!/bin/sh\n", 0755);
         ASSERT_TRUE(QFile::link(target, path));
       },
       "it is a symbolic link"},
      {"a folder", [](UpdaterFixture&, const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
       "it is not a regular file"},
      {"a named pipe",
       [](UpdaterFixture&, const QString& path) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
       },
       "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    UseFolders(c.kind);
    WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "\nlastupdate=20240101\n");
    const QString refused = QDir(share).filePath("20240201.exe");
    c.make(*this, refused);
    WritePackage("20240301.exe");
    starts.clear();
    log.clear();

    auto form = Show();
    time.Advance(10'000);
    EXPECT_EQ(starts, QStringList{QDir(programDir).filePath("20240301.exe")});
    EXPECT_EQ(log, QStringList{QString("refused \"%1\": %2").arg(refused, c.reason)});
    EXPECT_EQ(LastUpdate(), "20240301");
    EXPECT_FALSE(QFile::exists(QDir(programDir).filePath("20240201.exe")));
  }
}

// A package that could not be copied or started is not recorded: the next run tries it again.
TEST_F(UpdaterFixture, AFailedCopyOrStartLeavesLastUpdateForTheNextRun) {
  WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "\nlastupdate=20240101\n");
  WritePackage("20240201.exe");
  WritePackage("20240301.exe");
  const QString copy = QDir(programDir).filePath("20240201.exe");

  startSucceeds = false;
  auto form = Show();
  time.Advance(10'000);
  EXPECT_EQ(starts, QStringList{copy});
  EXPECT_EQ(log, QStringList{QString("could not start \"%1\"").arg(copy)});
  EXPECT_EQ(LastUpdate(), "20240101");
  EXPECT_EQ(form->PB1->value(), 10);  // no jump: the window finishes as after an empty search
  time.Advance(11'000);
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(QFile::exists(copy));  // its copy is cleaned up all the same

  // A folder in the way of the copy's name: the copy fails, nothing is started or recorded.
  form.reset();
  ASSERT_TRUE(QDir().mkdir(copy));
  starts.clear();
  log.clear();
  startSucceeds = true;
  auto second = Show();
  time.Advance(10'000);
  EXPECT_TRUE(starts.isEmpty());
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith(
      QString("could not copy \"%1\": ").arg(QDir(share).filePath("20240201.exe"))))
      << log[0].toStdString();
  EXPECT_EQ(LastUpdate(), "20240101");
  EXPECT_EQ(PackagesIn(programDir), "");  // no temporary copy left behind
  time.Advance(11'000);
  EXPECT_FALSE(second->isVisible());
}

// A package planted by another user runs as whoever starts the updater (root, on a client set
// up by hand): only root's packages and those of the updater's own user are run. The refusal is
// in the log and stays in the window until it closes.
TEST_F(UpdaterFixture, APackageOfAnotherUserIsRefusedInTheLogAndTheWindow) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const struct {
    const char* kind;
    uid_t owner;
    uid_t updaterUser;
    bool runs;
  } cases[] = {
      {"root's, updater run by root", 0, 0, true},
      {"nobody's, updater run by root", kNobody, 0, false},
      {"the updater user's own", 4242, 4242, true},
      {"root's, updater run by a user", 0, 4242, true},
      {"another user's, updater run by a user", kNobody, 4242, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    UseFolders(c.kind);
    WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "\nlastupdate=20240101\n");
    WritePackage("20240201.exe");
    const QString package = QDir(share).filePath("20240201.exe");
    Chown(package, c.owner);
    trust.userId = c.updaterUser;
    starts.clear();
    log.clear();

    auto form = Show();
    time.Advance(10'000);
    if (c.runs) {
      EXPECT_EQ(starts, QStringList{QDir(programDir).filePath("20240201.exe")});
      EXPECT_EQ(log, QStringList());
      EXPECT_EQ(LastUpdate(), "20240201");
      continue;
    }
    EXPECT_TRUE(starts.isEmpty());
    EXPECT_EQ(log, QStringList{QString("refused \"%1\": its owner is neither root nor the user "
                                       "the updater runs as")
                                   .arg(package)});
    EXPECT_EQ(LastUpdate(), "20240101");
    const QString shown = QString::fromUtf8(
        "已拒绝更新文件包 20240201.exe：它的所有者既不是 root 也不是运行本程序的用户");
    EXPECT_EQ(form->Label1->text(), shown);
    EXPECT_TRUE(ShowsWhole(*form));
    EXPECT_EQ(form->Label1->toolTip(), shown + "\n" + package);
    time.Advance(10'999);  // the last second before the window closes
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Label1->text(), shown);
  }
}

// Everyone may put a file into a share folder that is writable by all, or rename one in it,
// unless the sticky bit keeps each file to its owner: such a share is not searched at all.
// The refusal names the share whole, however long its path: the window grows down to the lines
// it needs, the bar below them.
TEST_F(UpdaterFixture, AShareEveryoneMayWriteWithoutTheStickyBitIsNotSearched) {
  const struct {
    mode_t mode;
    bool searched;
    int pathLength;  // about, of the share's path; 0: as short as the test's folder gives
  } cases[] = {{0777, false, 0}, {0777, false, 150}, {0773, false, 400},
               {01777, true, 0}, {0775, true, 0},    {0755, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + ", path of " + std::to_string(c.pathLength));
    QString folder = QString::number(c.mode, 8);
    while (root_.path().size() + folder.size() + 14 < c.pathLength)
      folder += QStringLiteral("/hotel_update-share_%1").arg(folder.size());
    UseFolders(folder);
    WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "/\nlastupdate=20240101\n");
    WritePackage("20240201.exe");
    ASSERT_EQ(::chmod(QFile::encodeName(share).constData(), c.mode), 0);
    starts.clear();
    log.clear();

    auto form = Show();
    time.Advance(10'000);
    EXPECT_EQ(starts.size(), c.searched ? 1 : 0);
    EXPECT_EQ(LastUpdate(), c.searched ? "20240201" : "20240101");
    if (c.searched) continue;
    EXPECT_EQ(log, QStringList{QString("refused \"%1/\": everyone may write into it and it has no "
                                       "sticky bit")
                                   .arg(share)});
    EXPECT_EQ(form->Label1->text(),
              QString::fromUtf8("已拒绝更新目录 %1/：所有用户都可以写入该目录").arg(share));
    EXPECT_TRUE(ShowsWhole(*form));
    EXPECT_EQ(form->Label1->toolTip(), form->Label1->text());
    time.Advance(10'999);
    EXPECT_TRUE(form->Label1->text().startsWith(QString::fromUtf8("已拒绝更新目录")));
  }
}

// The share may change between the check of a package's path and its opening: the file opened
// is checked again, and a replacement that is writable by others, no regular file or another
// user's is refused like the package it replaced would have been.
TEST_F(UpdaterFixture, APackageReplacedBetweenItsCheckAndItsOpeningIsRefused) {
  const struct {
    const char* kind;
    std::function<void(UpdaterFixture&, const QString& path)> replace;
    const char* reason;
  } cases[] = {
      {"by a group-writable file",
       [](UpdaterFixture& f, const QString& path) {
         const QString other = f.root_.filePath("other.sh");
         WriteFile(other, "#!/bin/sh\n", 0775);
         ASSERT_EQ(
             ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
             0);
       },
       "others than its owner may write it"},
      {"by a named pipe",
       [](UpdaterFixture&, const QString& path) {
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
       },
       "it is not a regular file"},
      {"by another user's file",
       [](UpdaterFixture& f, const QString& path) {
         const QString other = f.root_.filePath("planted.sh");
         WriteFile(other, "#!/bin/sh\n", 0755);
         Chown(other, kNobody);
         ASSERT_EQ(
             ::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()),
             0);
       },
       "its owner is neither root nor the user the updater runs as"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Giving a file to another user needs root.
    if (std::string_view(c.kind) == "by another user's file" && ::geteuid() != 0) continue;
    UseFolders(c.kind);
    WriteIni("[login]\nupdatepath=" + QFile::encodeName(share) + "\nlastupdate=20240101\n");
    WritePackage("20240201.exe");
    WritePackage("20240301.exe");
    const QString replaced = QDir(share).filePath("20240201.exe");
    starts.clear();
    log.clear();
    trust.betweenChecks = [this, &c, replaced](const QString& path) {
      if (path == replaced) c.replace(*this, path);
    };

    auto form = Show();
    time.Advance(10'000);
    EXPECT_EQ(log, QStringList{QString("refused \"%1\": %2").arg(replaced, c.reason)});
    EXPECT_FALSE(QFile::exists(QDir(programDir).filePath("20240201.exe")));
    EXPECT_EQ(starts, QStringList{QDir(programDir).filePath("20240301.exe")});
    EXPECT_EQ(LastUpdate(), "20240301");
  }
}

}  // namespace
