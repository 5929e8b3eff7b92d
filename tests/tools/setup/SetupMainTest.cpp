// The Setup window offscreen, on mediums made in temporary folders.
#include "SetupMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>

#include "SetupRecorder.h"
#include "StatusLines.h"

namespace {

using setup::TForm1;

// Creates the parent folders and then an empty file. A failed ASSERT here only leaves this helper,
// so the calling test keeps running; that is how GoogleTest treats fatal assertions in
// subroutines.
void MakeFile(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A medium with every folder, the engine's setup and the two guide documents.
void MakeFullMedium(const QString& medium) {
  // The full and empty media differ only in these folders and files, and that difference is what
  // the start-state and panel tests compare. The files are left empty because the window's opens
  // and starts go to the recorder, not to real programs.
  for (const char* folder : {"0.安装及操作说明", "常用工具", "系统补丁", "中文输入法"})
    ASSERT_TRUE(QDir().mkpath(medium + QLatin1Char('/') + QString::fromUtf8(folder)));
  for (const char* file :
       {"常用工具/MSDE/setup.exe", "0.安装及操作说明/01.SQL Server 2000 安装/安装教程.doc",
        "0.安装及操作说明/01.SQL Server 2000 安装/安装注意事项.doc"})
    MakeFile(medium + QLatin1Char('/') + QString::fromUtf8(file));
}

// The content shown: the one of the window's contents that is not hidden.
QStringList Shown(const TForm1& form) {
  // Keeps the order in which Contents() lists the widgets, so expected lists such as
  // {RzShellList1, RzPanel3} must follow that order.
  QStringList shown;
  for (const QWidget* w : form.Contents())
    if (!w->isHidden()) shown << w->objectName();
  return shown;
}

// Each test gets its own temporary folder holding one full and one empty medium. Both paths
// contain a space. Forms are locals of each test, so they are destroyed before recorder_, whose
// members their environment lambdas write to.
class SetupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the temporary folder could not be made, every path below would be meaningless, so the
    // test stops here.
    ASSERT_TRUE(dir_.isValid());
    full_ = dir_.path() + QStringLiteral("/full medium");
    empty_ = dir_.path() + QStringLiteral("/empty medium");
    MakeFullMedium(full_);
    ASSERT_TRUE(QDir().mkpath(empty_));
  }

  QTemporaryDir dir_;
  QString full_;
  QString empty_;
  setup_testing::SetupRecorder recorder_;
};

TEST_F(SetupWindowTest, StartsBorderlessOnTheIntroduction) {
  TForm1 form(recorder_.Environment(full_));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.size(), QSize(728, 476));
  EXPECT_EQ(form.TitleLabel->text(), QStringLiteral("Tevan国际酒店管理系统"));
  EXPECT_EQ(form.EditionLabel->text(), QStringLiteral("网络版 V6.3.18"));
  EXPECT_EQ(form.WebSiteLink->text(), QStringLiteral("访问Tevan网站"));
  EXPECT_EQ(form.AALinkLabel2->text(), QStringLiteral("退 出"));
  // At start only the introduction content is visible; every other panel and browser is hidden.
  EXPECT_EQ(Shown(form), QStringList{QStringLiteral("RzP0")});
  EXPECT_EQ(form.AALinkLabel10->text(), QStringLiteral("开始安装"));
  EXPECT_EQ(form.dxButtonEdit1->text(), QStringLiteral("/opt/tevanware/Data/"));

  // The introduction, with the first heading style on its three headings.
  const QStringList intro = {
      QStringLiteral("Tevan国际酒店管理系统网络版 采用客户机/服务器（C/S）结构 "),
      QString(),
      QStringLiteral("服务器需要安装："),
      QStringLiteral("    MS SQL Server 2000+SP4(推荐) 或 MS MSDE 2000(单机使用)"),
      QStringLiteral("    Tevan国际酒店管理系统 数据库"),
      QStringLiteral("    Tevan国际酒店管理系统 服务器端程序"),
      QStringLiteral("    Tevan国际酒店管理系统 客户端程序"),
      QString(),
      QStringLiteral("客户机需要安装："),
      QStringLiteral("    Tevan国际酒店管理系统 客户端程序"),
      QString(),
      QStringLiteral("其它 工具,补丁和文档请按需要选择安装/复制")};
  // Splitting on '\n' gives one entry per paragraph, and the empty paragraphs appear as empty
  // strings, so intro has 12 entries.
  EXPECT_EQ(form.RzP0->toPlainText().split(QLatin1Char('\n')), intro);
  QStringList headings;
  // Only non-empty bold blocks count, so whether the blank paragraphs are bold does not affect the
  // result.
  for (QTextBlock block = form.RzP0->document()->begin(); block.isValid(); block = block.next())
    if (block.charFormat().fontWeight() == QFont::Bold && !block.text().isEmpty())
      headings << block.text();
  // Entries 0, 2 and 8 of intro are the lines that introduce the three groups.
  EXPECT_EQ(headings, QStringList({intro[0], intro[2], intro[8]}));
}

TEST_F(SetupWindowTest, StartStateFollowsWhatTheMediumHolds) {
  struct Case {
    bool full;
    bool msdeVisible;
    const char* tools;
    const char* patches;
    bool inputMethod;
  };
  // With the full medium the links browse local folders and the input method link is enabled. With
  // the empty medium the same two links offer downloads, and the input method link is disabled.
  for (const Case& c : {Case{true, true, "浏览 常用工具", "浏览 系统补丁", true},
                        Case{false, false, "下载 常用工具", "下载 系统补丁", false}}) {
    SCOPED_TRACE(c.full ? "full medium" : "empty medium");
    TForm1 form(recorder_.Environment(c.full ? full_ : empty_));
    EXPECT_EQ(!form.RzURLLabel4->isHidden(), c.msdeVisible);
    EXPECT_EQ(form.AALinkLabel7->text(), QString::fromUtf8(c.tools));
    EXPECT_EQ(form.AALinkLabel8->text(), QString::fromUtf8(c.patches));
    EXPECT_EQ(form.AALinkLabel9->isEnabled(), c.inputMethod);
  }
}

TEST_F(SetupWindowTest, TimerCentresTheWindowOnceAfterShow) {
  TForm1 form(recorder_.Environment(full_));
  EXPECT_FALSE(form.Timer1.isActive());
  form.show();
  EXPECT_TRUE(form.Timer1.isActive());
  EXPECT_TRUE(form.Timer1.isSingleShot());
  EXPECT_EQ(form.Timer1.interval(), 100);
  // Moving the window to the corner first means the check below can only pass if Timer1Timer moved
  // it. Calling the slot directly avoids waiting the 100 ms interval.
  form.move(0, 0);
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer1.isActive());
  EXPECT_EQ(form.frameGeometry().center(), form.screen()->availableGeometry().center());
}

TEST_F(SetupWindowTest, EachNavigationLinkShowsExactlyItsContent) {
  struct Case {
    bool full;
    // A pointer to a member lets each case pick its link on a freshly built form.
    QPushButton* TForm1::*link;
    QStringList shown;
    const char* folder;  // the browser's folder, inside the medium
  };
  const QStringList browser = {QStringLiteral("RzShellList1")};
  const QStringList guide = {QStringLiteral("RzShellList1"), QStringLiteral("RzPanel3")};
  // Both guide links show the browser together with RzPanel3 on the guide folder. On the empty
  // medium, the tools and patches links show the download panels RzP5 and RzP6 instead of a
  // browser.
  const std::vector<Case> cases = {
      {true, &TForm1::AALinkLabel12, guide, "0.安装及操作说明"},
      {true, &TForm1::AALinkLabel13, guide, "0.安装及操作说明"},
      {true, &TForm1::AALinkLabel1, {QStringLiteral("RzP1")}, nullptr},
      {true, &TForm1::AALinkLabel3, {QStringLiteral("RzP2")}, nullptr},
      {true, &TForm1::AALinkLabel4, {QStringLiteral("RzP3")}, nullptr},
      {true, &TForm1::AALinkLabel5, {QStringLiteral("RzP4")}, nullptr},
      {true, &TForm1::AALinkLabel7, browser, "常用工具"},
      {true, &TForm1::AALinkLabel8, browser, "系统补丁"},
      {true, &TForm1::AALinkLabel9, browser, "中文输入法"},
      {false, &TForm1::AALinkLabel7, {QStringLiteral("RzP5")}, nullptr},
      {false, &TForm1::AALinkLabel8, {QStringLiteral("RzP6")}, nullptr},
  };
  for (const Case& c : cases) {
    TForm1 form(recorder_.Environment(c.full ? full_ : empty_));
    // From another content first, so that every link has something to hide.
    form.AALinkLabel1->click();
    // After these two clicks the guide is showing, so in the AALinkLabel12 case the already shown
    // link is clicked again and must keep the same content.
    form.AALinkLabel12->click();
    (form.*c.link)->click();
    SCOPED_TRACE((form.*c.link)->objectName().toStdString() + (c.full ? " full" : " empty"));
    EXPECT_EQ(Shown(form), c.shown);
    // Only the browser cases name a folder; it is expected to be the medium path joined with that
    // folder by one slash.
    if (c.folder) {
      EXPECT_EQ(form.BrowserFolder(),
                (c.full ? full_ : empty_) + QLatin1Char('/') + QString::fromUtf8(c.folder));
    }
  }
}

TEST_F(SetupWindowTest, DownloadAndWebLinksOpenTheirAddresses) {
  TForm1 form(recorder_.Environment(empty_));
  const QStringList tools = {
      QStringLiteral("WinRAR 3.51简体中文版"), QStringLiteral("PcAnywhere 11.5.0 中文版"),
      QStringLiteral("Microsoft MSDE 2000 中文版"), QStringLiteral("说明/更多下载>>")};
  const QStringList patches = {
      QStringLiteral("Microsoft Data Access Components (MDAC) 2.8简体中文版"),
      QStringLiteral("Microsoft Windows 2000简体中文版 Service Pack 4"),
      QStringLiteral("Microsoft SQL Sever2000中文版 Service Pack 4"),
      QStringLiteral("Macromedia Flashplayer7 播放插件"),
      QStringLiteral("Microsoft Windows XP简体中文版 Service Pack 2"),
      QStringLiteral("Microsoft Internet Explorer 6.0 SP1 简体中文完全版"),
      QStringLiteral("Microsoft Windows Server 2003 SP1 中文版"),
      QStringLiteral("说明/更多下载>>")};
  std::vector<QUrl> expected;
  // For each download panel, the captions and their address table are taken together. Entry i of
  // the table must belong to the i-th link, because the loop below reads as many table entries as
  // there are captions.
  for (const auto& [panel, captions, table] :
       {std::tuple{form.RzP5, tools, TForm1::kToolDownloads},
        std::tuple{form.RzP6, patches, TForm1::kPatchDownloads}}) {
    // Comparing shown with captions makes the order of findChildren part of what is checked: the
    // expected URLs are built in caption order, and the clicks record them in link order.
    const auto links = panel->findChildren<QPushButton*>();
    QStringList shown;
    for (QPushButton* link : links) {
      shown << link->text();
      // Each click records one URL in recorder_.urls. The final order is the tool links, then the
      // patch links, then the engine download, then the web site.
      link->click();
    }
    EXPECT_EQ(shown, captions);
    for (int i = 0; i < captions.size(); ++i)
      expected.emplace_back(QString::fromUtf8(table[i].address));
  }
  form.RzURLLabel3->click();
  expected.emplace_back(QString::fromUtf8(TForm1::kMsdeDownload.address));
  form.WebSiteLink->click();
  expected.emplace_back(QString::fromUtf8(TForm1::kWebSite));
  EXPECT_EQ(recorder_.urls, expected);
  // startsWith("http") accepts both http and https.
  for (const QUrl& url : recorder_.urls)
    EXPECT_TRUE(url.isValid() && url.scheme().startsWith(QStringLiteral("http")));
}

TEST_F(SetupWindowTest, SqlServerPanelOpensWhatTheMediumHolds) {
  {
    // This form lives only in the inner block, while its records stay in the recorder for the
    // checks after the block.
    TForm1 form(recorder_.Environment(full_));
    form.AALinkLabel1->click();
    form.RzURLLabel1->click();
    form.RzURLLabel2->click();
    // RzURLLabel1 and RzURLLabel2 open the two guide documents, and RzURLLabel4 starts the setup
    // program. The checks expect exactly that: two files in this order and one start.
    form.RzURLLabel4->click();
  }
  const QString guides = full_ + QStringLiteral("/0.安装及操作说明/01.SQL Server 2000 安装/");
  EXPECT_EQ(recorder_.files, QStringList({guides + QStringLiteral("安装教程.doc"),
                                          guides + QStringLiteral("安装注意事项.doc")}));
  ASSERT_EQ(recorder_.started.size(), 1u);
  EXPECT_EQ(recorder_.started[0].first, full_ + QStringLiteral("/常用工具/MSDE/setup.exe"));

  // Missing on the medium: nothing is opened or started.
  recorder_.files.clear();
  // Both lists are cleared so that the emptiness checks below see only what the empty medium's
  // form does.
  recorder_.started.clear();
  TForm1 form(recorder_.Environment(empty_));
  // The slots are called directly, so visibility or enabled state of the labels on an empty medium
  // cannot block the call.
  form.RzURLLabel1Click();
  form.RzURLLabel2Click();
  form.RzURLLabel4Click();
  EXPECT_TRUE(recorder_.files.isEmpty());
  EXPECT_TRUE(recorder_.started.empty());
}

TEST_F(SetupWindowTest, FolderPickersFillTheirFieldsUnlessCancelled) {
  TForm1 form(recorder_.Environment(empty_));
  struct Case {
    QPushButton* button;
    QLineEdit* field;
    QString title;
    QString start;
  };
  // Each picker starts from its field's default folder, and each has its own dialog title.
  const std::vector<Case> cases = {
      {form.dxButtonEdit1Button, form.dxButtonEdit1, QStringLiteral("选择数据库安装的路径"),
       QStringLiteral("/opt/tevanware/Data/")},
      {form.RzP3->FolderButton(), form.RzP3->FolderEdit(),
       QStringLiteral("选择服务器端程序安装的路径"), QStringLiteral("/opt/tevanware/Server/")},
      {form.RzP4->FolderButton(), form.RzP4->FolderEdit(),
       QStringLiteral("选择客户端程序安装的路径"), QStringLiteral("/opt/tevanware/Client/")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    recorder_.pickers.clear();
    // An empty answer stands for a cancelled dialog, which must leave the field unchanged.
    recorder_.pickerAnswer.reset();
    c.button->click();
    EXPECT_EQ(c.field->text(), c.start);
    recorder_.pickerAnswer = QStringLiteral("/srv/hotel files");
    c.button->click();
    EXPECT_EQ(c.field->text(), QStringLiteral("/srv/hotel files"));
    // Both presses reach the picker. Only the first is checked for its start folder, which is the
    // default because the cancel changed nothing.
    ASSERT_EQ(recorder_.pickers.size(), 2u);
    EXPECT_EQ(recorder_.pickers[0], std::make_pair(c.title, c.start));
  }
}

// The window's own links drive the real panels: the picked folder is where the tree goes.
TEST_F(SetupWindowTest, ServerLinkInstallsIntoThePickedFolderOnce) {
  // The medium's server folder holds one file, which the install copies into the picked folder.
  MakeFile(full_ + QStringLiteral("/2.服务器端程序/VoskServer"));
  setup::SetupEnvironment env = recorder_.Environment(full_);
  // The desktop folder points into the temporary folder, so the shortcut is created there.
  env.install.desktopFolder = dir_.path() + QStringLiteral("/desktop");
  TForm1 form(env);
  const QString target = dir_.path() + QStringLiteral("/hotel server");
  // The answer contains a space and is used by the folder button pressed next.
  recorder_.pickerAnswer = target;
  form.RzP3->FolderButton()->click();
  form.AALinkLabel4->click();
  form.RzP3->StartLink()->click();
  EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/VoskServer")));
  EXPECT_TRUE(QFileInfo::exists(env.install.desktopFolder +
                                QStringLiteral("/Tevan酒店管理系统服务管理器.desktop")));
  EXPECT_EQ(form.RzP3->StartLink()->text(), QStringLiteral("安装完毕"));
  const QString lines = form.RzP3->StatusArea()->toPlainText();
  // On failure the whole status area is printed.
  EXPECT_TRUE(lines.contains(QStringLiteral("VoskServer 安装成功"))) << lines.toStdString();
  // Done: a second press changes nothing.
  QFile::remove(target + QStringLiteral("/VoskServer"));
  // After the file is removed, a second press neither copies it again nor adds a status line.
  form.RzP3->StartLink()->click();
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/VoskServer")));
  EXPECT_EQ(form.RzP3->StatusArea()->toPlainText(), lines);
}

TEST_F(SetupWindowTest, ExitLinkClosesTheWindow) {
  TForm1 form(recorder_.Environment(empty_));
  form.show();
  form.AALinkLabel2->click();
  EXPECT_FALSE(form.isVisible());
}

// Trailing slashes are reduced to exactly one, and "/" on its own gives "/a.dump".
TEST(StatusLinesTest, JoinPathPutsExactlyOneSlash) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/tevanware/Data/", "/opt/tevanware/Data/a.dump"},
      {"/opt/tevanware/Data", "/opt/tevanware/Data/a.dump"},
      {"/opt/tevanware/Data//", "/opt/tevanware/Data/a.dump"},
      {"/", "/a.dump"},
      {"/srv/hotel files/", "/srv/hotel files/a.dump"},
  };
  for (const auto& [folder, path] : cases)
    EXPECT_EQ(setup::JoinPath(QString::fromUtf8(folder), QStringLiteral("a.dump")),
              QString::fromUtf8(path))
        << folder;
}

// An empty status line still adds a paragraph, which is why the plain text has a blank line
// between the two characters.
TEST(StatusLinesTest, StatusLinesAreParagraphsInTheSecondHeadingStyle) {
  QTextEdit area;
  setup::AddStatusLine(&area, QStringLiteral("一"));
  setup::AddStatusLine(&area, QString());
  setup::AddStatusLine(&area, QStringLiteral("三"));
  EXPECT_EQ(area.toPlainText(), QStringLiteral("一\n\n三"));
  QTextEdit title;
  setup::AddTitleLine(&title, QStringLiteral("一"), 1);
  // Each status paragraph must differ in weight from a level 1 title line, so status lines never
  // use the first heading style.
  for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
    EXPECT_NE(block.charFormat().fontWeight(), title.document()->begin().charFormat().fontWeight());
}

}  // namespace
