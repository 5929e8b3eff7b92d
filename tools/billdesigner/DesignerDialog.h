#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "BillDesignerServices.h"
#include "TemplateEdits.h"
#include "frf/FrfTemplate.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QPushButton;
class TfrReport;

namespace billdesigner {

class DesignerScene;

// The report designer: the report's pages on a graphics view, where objects are selected,
// moved, resized and edited. It works on a copy of the report; "保存" writes the file and
// hands the result to the report, closing with changes not saved asks first.
class DesignerDialog : public QDialog {
  Q_OBJECT

 public:
  DesignerDialog(TfrReport& report, const BillDesignerServices& services,
                 QWidget* parent = nullptr);
  ~DesignerDialog() override;

  const frf::Template& Working() const { return working_; }
  bool IsModified() const { return modified_; }
  const QString& FileName() const { return fileName_; }

  // Selects an object, turning to its page; the selected object's record, or -1.
  void SelectObject(std::size_t record);
  long SelectedObject() const;

  // Edits of the selected object; each does nothing when it does not apply.
  void EditText();
  void ChooseFont();
  void SetHorizontal(HAlign align);
  void SetVertical(VAlign align);
  void SetFrameSides(std::uint16_t sides);
  void SetFrameWidth(double pixels);
  // Adds an object to the current page, selects it and returns its record (-1 without a page).
  long AddTextObject();
  long AddLine();
  // Deletes the selected text object or line.
  void DeleteSelected();
  // Writes the file (a new report asks for a name first); false with a message when not saved.
  bool Save();

  // Closing: asks whether to save changes that are not saved yet.
  void reject() override;

  QComboBox* PageBox;
  QGraphicsView* View;
  DesignerScene* Scene;
  QPushButton* SaveButton;
  QPushButton* AddTextButton;
  QPushButton* AddLineButton;
  QPushButton* DeleteButton;
  QPushButton* TextButton;
  QPushButton* FontButton;
  QButtonGroup* HorizontalGroup;
  QButtonGroup* VerticalGroup;
  QCheckBox* FrameLeft;
  QCheckBox* FrameTop;
  QCheckBox* FrameRight;
  QCheckBox* FrameBottom;
  QDoubleSpinBox* FrameWidth;
  QPushButton* CloseButton;

 private:
  frf::ReportObject* Selected(bool textOnly);
  void ChangeAlignment(const std::function<std::int32_t(std::int32_t)>& change);
  long Add(frf::ReportObject object);
  QPoint NewObjectPlace() const;
  void Changed();
  void UpdateControls();
  void UpdateTitle();

  TfrReport& report_;
  const BillDesignerServices& services_;
  frf::Template working_;
  QString fileName_;
  bool modified_ = false;
};

}  // namespace billdesigner
