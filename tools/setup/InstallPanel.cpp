#include "InstallPanel.h"

#include <QHBoxLayout>

namespace setup {

InstallServices DefaultInstallServices(const QString& mediumFolder) {
  InstallServices services;
  services.mediumFolder = mediumFolder;
  return services;
}

InstallPanel::InstallPanel(Kind kind, InstallServices, QWidget* parent) : QWidget(parent) {
  const bool server = kind == Kind::Server;
  edit_ = new QLineEdit(
      server ? QStringLiteral("/opt/tevanware/Server/") : QStringLiteral("/opt/tevanware/Client/"),
      this);
  edit_->setObjectName(server ? QStringLiteral("ServerEdit") : QStringLiteral("ClientEdit"));
  button_ = new QPushButton(QStringLiteral("..."), this);
  link_ = new QPushButton(QStringLiteral("开始安装"), this);
  link_->setObjectName(server ? QStringLiteral("ServerBT") : QStringLiteral("ClientBT"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(edit_);
  layout->addWidget(button_);
  layout->addWidget(link_);
}

QLineEdit* InstallPanel::FolderEdit() const {
  return edit_;
}
QPushButton* InstallPanel::FolderButton() const {
  return button_;
}
QPushButton* InstallPanel::StartLink() const {
  return link_;
}
void InstallPanel::StartInstall() {}

}  // namespace setup
