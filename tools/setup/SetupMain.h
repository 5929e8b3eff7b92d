#pragma once

#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "DatabaseInstall.h"
#include "InstallPanel.h"
#include "SetupEnvironment.h"

namespace setup {

// A link of the window that opens an address in the browser.
struct WebLink {
  const char* name;  // objectName of the link
  const char* caption;
  const char* address;
};

// The Setup launcher: a borderless window with the navigation links on the left and, on the
// right, exactly one content panel or the folder browser at a time.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 728;
  static constexpr int kHeight = 476;
  static constexpr const char* kTitle = "Tevan国际酒店管理系统";
  static constexpr const char* kEdition = "网络版 V6.3.18";
  static constexpr const char* kWebCaption = "访问Tevan网站";
  static constexpr const char* kWebSite = "http://www.tevanware.com/";
  static constexpr const char* kGuideFolder = "0.安装及操作说明";
  static constexpr const char* kToolsFolder = "常用工具";
  static constexpr const char* kPatchesFolder = "系统补丁";
  static constexpr const char* kInputMethodFolder = "中文输入法";
  static constexpr const char* kMsdeSetup = "常用工具/MSDE/setup.exe";
  static constexpr const char* kTutorial = "0.安装及操作说明/01.SQL Server 2000 安装/安装教程.doc";
  static constexpr const char* kNotes = "0.安装及操作说明/01.SQL Server 2000 安装/安装注意事项.doc";
  static constexpr const char* kStart = "开始安装";
  static constexpr const char* kUnderWay = "正在安装";
  static constexpr const char* kDone = "安装完毕";
  static constexpr const char* kDefaultDataFolder = "/opt/tevanware/Data/";
  // The download addresses: the engine's on the SQL Server panel, and the two download panels.
  static const WebLink kMsdeDownload;
  static const WebLink kToolDownloads[4];
  static const WebLink kPatchDownloads[8];

  explicit TForm1(SetupEnvironment env, QWidget* parent = nullptr);
  ~TForm1() override;

  // Event handlers.
  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void HideAllPanels();
  void AALinkLabel12Click();
  void AALinkLabel1Click();
  void AALinkLabel3Click();
  void AALinkLabel4Click();
  void AALinkLabel5Click();
  void AALinkLabel7Click();
  void AALinkLabel8Click();
  void AALinkLabel9Click();
  void AALinkLabel13Click();
  void AALinkLabel2Click();
  void AALinkLabel10Click();
  void dxButtonEdit1ButtonClick();
  void ServerEditButtonClick();
  void ClientEditButtonClick();
  void RzURLLabel1Click();
  void RzURLLabel2Click();
  void RzURLLabel4Click();
  void ServerBTClick();
  void ClientBTClick();

  // The folder the browser shows.
  QString BrowserFolder() const;
  // What the content area holds: the panels RzP0 to RzP6, the folder browser, the guide bar.
  QList<QWidget*> Contents() const;

  // Title and edition.
  QLabel* TitleLabel = nullptr;
  QLabel* EditionLabel = nullptr;
  // Navigation, top to bottom, and the two links at the bottom.
  QPushButton* AALinkLabel12 = nullptr;
  QPushButton* AALinkLabel1 = nullptr;
  QPushButton* AALinkLabel3 = nullptr;
  QPushButton* AALinkLabel4 = nullptr;
  QPushButton* AALinkLabel5 = nullptr;
  QPushButton* AALinkLabel7 = nullptr;
  QPushButton* AALinkLabel8 = nullptr;
  QPushButton* AALinkLabel9 = nullptr;
  QPushButton* WebSiteLink = nullptr;
  QPushButton* AALinkLabel2 = nullptr;
  // The content area and its contents.
  QWidget* ContentArea = nullptr;
  QTextEdit* RzP0 = nullptr;
  QWidget* RzP1 = nullptr;
  QLabel* SqlServerLabel = nullptr;
  QPushButton* RzURLLabel1 = nullptr;
  QPushButton* RzURLLabel2 = nullptr;
  QPushButton* RzURLLabel3 = nullptr;
  QPushButton* RzURLLabel4 = nullptr;
  QWidget* RzP2 = nullptr;
  QLabel* DataFolderLabel = nullptr;
  QLineEdit* dxButtonEdit1 = nullptr;
  QPushButton* dxButtonEdit1Button = nullptr;
  QPushButton* AALinkLabel10 = nullptr;
  QTextEdit* AAText3 = nullptr;
  QProgressBar* RzProgressBar1 = nullptr;
  InstallPanel* RzP3 = nullptr;
  InstallPanel* RzP4 = nullptr;
  QWidget* RzP5 = nullptr;
  QWidget* RzP6 = nullptr;
  QListView* RzShellList1 = nullptr;
  QWidget* RzPanel3 = nullptr;
  QPushButton* AALinkLabel13 = nullptr;
  QTimer Timer1;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildWindow();
  QWidget* BuildSqlServerPanel();
  QWidget* BuildDatabasePanel();
  QWidget* BuildDownloadPanel(const char* name, const char* heading, const WebLink* links,
                              int count);
  void ShowContent(QWidget* content);
  // Hides every content, then shows this one.
  void ShowOnly(QWidget* content);
  void ShowFolder(const QString& folder);
  void BrowseOrDownload(const QPushButton* link, const char* downloadCaption, QWidget* downloads,
                        const char* folder);
  void ShellListActivated(const QModelIndex& index);
  void PickFolder(QLineEdit* field, const char* title);
  QString MediumPath(const QString& name) const;

  SetupEnvironment env_;
  QFileSystemModel* shellModel_ = nullptr;
  std::unique_ptr<DatabaseInstall> databaseInstall_;
  bool shown_ = false;
};

}  // namespace setup
