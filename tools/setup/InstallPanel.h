#pragma once

#include <QWidget>
#include <memory>

#include "ProgramInstall.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace setup {

// The server panel (RzP3) or the client panel (RzP4): the installation folder field, the start
// link, the status text area and the progress bar of one program install.
class InstallPanel : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { Server, Client };
  InstallPanel(Kind kind, InstallServices services, QWidget* parent = nullptr);
  ~InstallPanel() override;

  QLineEdit* FolderEdit() const { return folderEdit_; }        // ServerEdit / ClientEdit
  QPushButton* FolderButton() const { return folderButton_; }  // the field's folder picker
  QPushButton* StartLink() const { return startLink_; }        // ServerBT / ClientBT
  QTextEdit* StatusArea() const { return statusArea_; }        // AAText5 / AAText7
  QProgressBar* ProgressBar() const { return progressBar_; }   // ServerP / ClientP

  // The body of ServerBTClick / ClientBTClick.
  void StartInstall();

 private:
  QLineEdit* folderEdit_;
  QPushButton* folderButton_;
  QPushButton* startLink_;
  QTextEdit* statusArea_;
  QProgressBar* progressBar_;
  std::unique_ptr<ProgramInstall> install_;
};

}  // namespace setup
