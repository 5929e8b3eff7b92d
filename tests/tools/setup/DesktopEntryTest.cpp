#include "DesktopEntry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "DesktopEntryReader.h"
#include "InstallFixture.h"

namespace setup_test {
namespace {

using setup::DesktopShortcut;

QString EntryLine(const DesktopShortcut& shortcut, const QString& key) {
  for (const QString& line : QString::fromUtf8(setup::DesktopEntryText(shortcut)).split(u'\n')) {
    if (line.startsWith(key + u'=')) return line;
  }
  return QStringLiteral("<no %1>").arg(key);
}

// The Exec line as freedesktop desktops read it: quoted, \ " ` $ escaped inside the
// quotes, % doubled, and then the string escapes of any value.
TEST(DesktopEntryTest, ExecLinesQuoteAndEscapeTheTargetAsDesktopsRead) {
  struct Case {
    QString target;
    QString exec;
  };
  const Case cases[] = {
      {R"(/opt/a b/VoskServer)", R"(Exec="/opt/a b/VoskServer")"},
      {R"(/x/"q"/p)", R"(Exec="/x/\\"q\\"/p")"},
      {R"(/x/$H/`b`/p)", R"(Exec="/x/\\$H/\\`b\\`/p")"},
      {R"(/x/a\b)", R"(Exec="/x/a\\\\b")"},
      {R"(/x/50%/p)", R"(Exec="/x/50%%/p")"},
      {"/x/new\nline\ttab", R"(Exec="/x/new\nline\ttab")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    const DesktopShortcut shortcut{DesktopShortcut::Kind::Application, "n", c.target};
    EXPECT_EQ(EntryLine(shortcut, "Exec"), c.exec);
    // The reader of the tests undoes it to the target again.
    EXPECT_EQ(SplitExec(UnescapeDesktopString(c.exec.mid(5))), QStringList{c.target});
  }
}

class DesktopShortcutTest : public InstallTest {};

TEST_F(DesktopShortcutTest, AnApplicationEntryLaunchesItsTargetWholeInItsFolder) {
  const QString folder = Path(R"(Tevan "程序" $HOME `id` \ 50%s 'x')");
  const QString target = folder + "/VoskServer";
  WriteFile(target, MarkerScript(Path("ran")), kProgram);
  const QString desktop = desktop_ + "/new/folder";
  QString error;
  ASSERT_TRUE(setup::WriteDesktopShortcut(
      desktop, {DesktopShortcut::Kind::Application, "Tevan酒店管理系统服务管理器", target}, &error))
      << error.toStdString();

  const QString file = desktop + "/Tevan酒店管理系统服务管理器.desktop";
  EXPECT_EQ(Mode(file), 0755u);
  const auto entry = ReadDesktopEntry(file);
  EXPECT_EQ(entry.value("#group"), "[Desktop Entry]");
  EXPECT_EQ(entry.value("Type"), "Application");
  EXPECT_EQ(entry.value("Name"), "Tevan酒店管理系统服务管理器");
  EXPECT_EQ(entry.value("Path"), folder);
  EXPECT_EQ(entry.value("Terminal"), "false");
  ASSERT_TRUE(LaunchApplicationEntry(entry));
  EXPECT_EQ(ReadFile(Path("ran")), (target + "\n" + folder + "\n").toUtf8());
}

TEST_F(DesktopShortcutTest, ALinkEntryPointsAtThePage) {
  const QString page = Path("help #1 50%/index.htm");
  WriteFile(page, "<html></html>");
  ASSERT_TRUE(setup::WriteDesktopShortcut(
      desktop_, {DesktopShortcut::Kind::Link, "Tevan酒店管理系统帮助", page}));
  const auto entry = ReadDesktopEntry(Shortcut("Tevan酒店管理系统帮助"));
  EXPECT_EQ(entry.value("Type"), "Link");
  EXPECT_EQ(entry.value("Name"), "Tevan酒店管理系统帮助");
  const QUrl url(entry.value("URL"), QUrl::StrictMode);
  ASSERT_TRUE(url.isValid()) << entry.value("URL").toStdString();
  EXPECT_EQ(url.toLocalFile(), page);
  EXPECT_FALSE(entry.contains("Exec"));
}

TEST_F(DesktopShortcutTest, AnEntryIsReplacedWholeAndAFailedWriteSaysWhy) {
  const DesktopShortcut first{DesktopShortcut::Kind::Application, "Tevan国际酒店管理系统",
                              Path("first/ZiduVev.exe")};
  const DesktopShortcut second{DesktopShortcut::Kind::Application, "Tevan国际酒店管理系统",
                               Path("second/ZiduVev.exe")};
  ASSERT_TRUE(setup::WriteDesktopShortcut(desktop_, first));
  ASSERT_TRUE(setup::WriteDesktopShortcut(desktop_, second));
  EXPECT_EQ(ReadFile(Shortcut("Tevan国际酒店管理系统")), setup::DesktopEntryText(second));
  EXPECT_EQ(QDir(desktop_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Tevan国际酒店管理系统.desktop"});

  // A desktop folder that is a file.
  WriteFile(Path("a file"), "x");
  QString error;
  EXPECT_FALSE(setup::WriteDesktopShortcut(Path("a file"), first, &error));
  EXPECT_TRUE(error.startsWith(Path("a file/Tevan国际酒店管理系统.desktop: ")))
      << error.toStdString();
  // A target no desktop entry can hold.
  EXPECT_FALSE(setup::WriteDesktopShortcut(
      desktop_, {DesktopShortcut::Kind::Application, "bad", Path("a\x01b")}, &error));
  EXPECT_FALSE(QFileInfo::exists(Shortcut("bad")));
}

}  // namespace
}  // namespace setup_test
