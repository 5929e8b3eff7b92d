#include "InstallPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "StatusLines.h"

namespace setup {

namespace {

struct PanelNames {
  const char* panel;
  QString label;
  const char* edit;
  QString folder;
  const char* link;
  const char* status;
  const char* progress;
};

PanelNames NamesOf(InstallPanel::Kind kind) {
  if (kind == InstallPanel::Kind::Server) {
    return {"RzP3",       QStringLiteral("服务器端安装目录："),
            "ServerEdit", QStringLiteral("/opt/tevanware/Server/"),
            "ServerBT",   "AAText5",
            "ServerP"};
  }
  return {"RzP4",       QStringLiteral("客户端安装目录："),
          "ClientEdit", QStringLiteral("/opt/tevanware/Client/"),
          "ClientBT",   "AAText7",
          "ClientP"};
}

}  // namespace

InstallPanel::InstallPanel(Kind kind, InstallServices services, QWidget* parent) : QWidget(parent) {
  const PanelNames names = NamesOf(kind);
  setObjectName(QString::fromLatin1(names.panel));

  auto* label = new QLabel(names.label, this);
  folderEdit_ = new QLineEdit(names.folder, this);
  folderEdit_->setObjectName(QString::fromLatin1(names.edit));
  folderButton_ = new QPushButton(QStringLiteral("…"), this);
  folderButton_->setObjectName(QString::fromLatin1(names.edit) + QStringLiteral("Button"));
  startLink_ = new QPushButton(ProgramInstall::kStartCaption, this);
  startLink_->setObjectName(QString::fromLatin1(names.link));
  startLink_->setFlat(true);
  startLink_->setCursor(Qt::PointingHandCursor);
  statusArea_ = new QTextEdit(this);
  statusArea_->setObjectName(QString::fromLatin1(names.status));
  statusArea_->setReadOnly(true);
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QString::fromLatin1(names.progress));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(label);
  folderRow->addWidget(folderEdit_, 1);
  folderRow->addWidget(folderButton_);
  folderRow->addWidget(startLink_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(statusArea_, 1);
  layout->addWidget(progressBar_);

  InstallView view;
  view.caption = [this](const QString& caption) { startLink_->setText(caption); };
  view.statusLine = [this](const QString& line) { AddStatusLine(statusArea_, line); };
  view.progress = [this](int percent) {
    progressBar_->setValue(percent);
    // The install runs on the event loop's turn: let the bar and the lines show as they come.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  install_ = std::make_unique<ProgramInstall>(
      kind == Kind::Server ? InstallKind::Server : InstallKind::Client, std::move(services),
      std::move(view));
}

InstallPanel::~InstallPanel() = default;

void InstallPanel::StartInstall() {
  install_->Start(folderEdit_->text());
}

}  // namespace setup
