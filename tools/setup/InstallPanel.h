#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "ProgramInstall.h"

namespace setup {

class InstallPanel : public QWidget {
  Q_OBJECT

 public:
  enum class Kind { Server, Client };
  InstallPanel(Kind kind, InstallServices services, QWidget* parent = nullptr);
  QLineEdit* FolderEdit() const;
  QPushButton* FolderButton() const;
  QPushButton* StartLink() const;
  void StartInstall();

 private:
  QLineEdit* edit_ = nullptr;
  QPushButton* button_ = nullptr;
  QPushButton* link_ = nullptr;
};

}  // namespace setup
