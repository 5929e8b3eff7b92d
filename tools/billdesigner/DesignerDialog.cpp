/*
 * Edits a report's template in a modal window and passes it back to the report only when a save
 * succeeds. The scene draws working_ one page at a time and reports selection, edits and edit or
 * delete requests. Each toolbar action finds the selected object through the scene, changes
 * working_, and calls Changed, which marks the template modified and refreshes the item, the
 * controls and the title. UpdateControls reads the selected object back into the alignment
 * buttons, frame boxes and width box without setting off their edit handlers. Closing asks about
 * unsaved changes through the services and may save first.
 */
#include "DesignerDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "DesignerScene.h"
#include "ReportComponent.h"

namespace billdesigner {

namespace {

const QString kFilter = QStringLiteral("*.frf");
// Mask of the four side bits; SetFrameSides replaces only these and keeps every other bit of
// frameType.
constexpr std::uint16_t kFrameSides =
    frf::kFrameLeft | frf::kFrameTop | frf::kFrameRight | frf::kFrameBottom;

QPushButton* Button(const QString& text, QWidget* parent, bool checkable = false) {
  auto* button = new QPushButton(text, parent);
  button->setCheckable(checkable);
  // Without this, a toolbar button that has focus in a QDialog becomes the default one, and Enter
  // would click it.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

DesignerDialog::DesignerDialog(TfrReport& report, const BillDesignerServices& services,
                               QWidget* parent)
    : QDialog(parent),
      report_(report),
      services_(services),
      working_(report.Template()),
      fileName_(report.FileName()) {
  setObjectName("frDesigner");
  setModal(true);
  resize(1000, 720);

  PageBox = new QComboBox(this);
  // The combo index equals the page number; the labels count from 1, so page 0 is listed as 第1页.
  for (int i = 0; i < working_.PageCount(); ++i)
    PageBox->addItem(QStringLiteral("第%1页").arg(i + 1));
  SaveButton = Button(QStringLiteral("保存"), this);
  AddTextButton = Button(QStringLiteral("添加文本"), this);
  AddLineButton = Button(QStringLiteral("添加线"), this);
  DeleteButton = Button(QStringLiteral("删除"), this);
  TextButton = Button(QStringLiteral("编辑文本"), this);
  FontButton = Button(QStringLiteral("字体"), this);
  CloseButton = Button(QStringLiteral("关闭"), this);

  HorizontalGroup = new QButtonGroup(this);
  VerticalGroup = new QButtonGroup(this);
  auto* alignRow = new QHBoxLayout;
  // Button ids are the enum values as ints, so idClicked can cast the id back and UpdateControls
  // can find a button from an alignment.
  for (auto [text, id] : {std::pair{"左对齐", HAlign::Left},
                          {"水平居中", HAlign::Centre},
                          {"右对齐", HAlign::Right}}) {
    QPushButton* button = Button(QString::fromUtf8(text), this, true);
    HorizontalGroup->addButton(button, int(id));
    alignRow->addWidget(button);
  }
  for (auto [text, id] :
       {std::pair{"顶端", VAlign::Top}, {"垂直居中", VAlign::Middle}, {"底端", VAlign::Bottom}}) {
    QPushButton* button = Button(QString::fromUtf8(text), this, true);
    VerticalGroup->addButton(button, int(id));
    alignRow->addWidget(button);
  }
  FrameLeft = new QCheckBox(QStringLiteral("左框"), this);
  FrameTop = new QCheckBox(QStringLiteral("上框"), this);
  FrameRight = new QCheckBox(QStringLiteral("右框"), this);
  FrameBottom = new QCheckBox(QStringLiteral("下框"), this);
  FrameWidth = new QDoubleSpinBox(this);
  FrameWidth->setRange(0, 10);
  FrameWidth->setDecimals(3);
  FrameWidth->setSingleStep(0.5);
  alignRow->addSpacing(12);
  for (QCheckBox* box : {FrameLeft, FrameTop, FrameRight, FrameBottom}) alignRow->addWidget(box);
  alignRow->addWidget(new QLabel(QStringLiteral("框线宽:"), this));
  alignRow->addWidget(FrameWidth);
  alignRow->addStretch();

  auto* commandRow = new QHBoxLayout;
  commandRow->addWidget(PageBox);
  for (QPushButton* button :
       {SaveButton, AddTextButton, AddLineButton, DeleteButton, TextButton, FontButton})
    commandRow->addWidget(button);
  commandRow->addStretch();
  commandRow->addWidget(CloseButton);

  Scene = new DesignerScene(working_, this);
  View = new QGraphicsView(Scene, this);
  View->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  View->setFocusPolicy(Qt::StrongFocus);
  View->setBackgroundBrush(QColor(128, 128, 128));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(commandRow);
  layout->addLayout(alignRow);
  layout->addWidget(View, 1);

  // A page change can change what is selected, so the controls are refreshed after the scene shows
  // the new page.
  connect(PageBox, &QComboBox::currentIndexChanged, this, [this](int page) {
    Scene->ShowPage(page);
    UpdateControls();
  });
  connect(SaveButton, &QPushButton::clicked, this, &DesignerDialog::Save);
  // Ctrl+S saves at once (a button's own shortcut clicks it a moment later).
  connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
          &DesignerDialog::Save);
  connect(AddTextButton, &QPushButton::clicked, this, &DesignerDialog::AddTextObject);
  connect(AddLineButton, &QPushButton::clicked, this, &DesignerDialog::AddLine);
  connect(DeleteButton, &QPushButton::clicked, this, &DesignerDialog::DeleteSelected);
  connect(TextButton, &QPushButton::clicked, this, &DesignerDialog::EditText);
  connect(FontButton, &QPushButton::clicked, this, &DesignerDialog::ChooseFont);
  connect(CloseButton, &QPushButton::clicked, this, &DesignerDialog::reject);
  connect(HorizontalGroup, &QButtonGroup::idClicked, this,
          [this](int id) { SetHorizontal(HAlign(id)); });
  connect(VerticalGroup, &QButtonGroup::idClicked, this,
          [this](int id) { SetVertical(VAlign(id)); });
  // Every click rebuilds the whole side set from all four boxes; with left and bottom checked,
  // sides is kFrameLeft | kFrameBottom.
  for (QCheckBox* box : {FrameLeft, FrameTop, FrameRight, FrameBottom})
    connect(box, &QCheckBox::clicked, this, [this] {
      SetFrameSides((FrameLeft->isChecked() ? frf::kFrameLeft : 0) |
                    (FrameTop->isChecked() ? frf::kFrameTop : 0) |
                    (FrameRight->isChecked() ? frf::kFrameRight : 0) |
                    (FrameBottom->isChecked() ? frf::kFrameBottom : 0));
    });
  // valueChanged also fires on setValue, which is why UpdateControls blocks this box's signals
  // while filling it.
  connect(FrameWidth, &QDoubleSpinBox::valueChanged, this, &DesignerDialog::SetFrameWidth);
  connect(Scene, &DesignerScene::edited, this, &DesignerDialog::Changed);
  connect(Scene, &QGraphicsScene::selectionChanged, this, &DesignerDialog::UpdateControls);
  // The record is selected first, switching pages if needed, because EditText acts only on the
  // selection.
  connect(Scene, &DesignerScene::editRequested, this, [this](std::size_t record) {
    SelectObject(record);
    EditText();
  });
  connect(Scene, &DesignerScene::deleteRequested, this, &DesignerDialog::DeleteSelected);

  // The page box was filled before its signal was connected, so the first page is shown here by
  // hand.
  Scene->ShowPage(0);
  UpdateControls();
  UpdateTitle();
  View->setFocus();
}

// The scene clears its selection when it goes: the controls are gone by then.
DesignerDialog::~DesignerDialog() {
  disconnect(Scene, nullptr, this, nullptr);
}

// Indices past the end and records that are not report objects are ignored. Setting the page box
// shows the object's page through its signal before the record is selected.
void DesignerDialog::SelectObject(std::size_t record) {
  const auto* object = record < working_.records.size()
                           ? std::get_if<frf::ReportObject>(&working_.records[record])
                           : nullptr;
  if (!object) return;
  if (object->page != Scene->Page()) PageBox->setCurrentIndex(object->page);
  Scene->Select(record);
}

long DesignerDialog::SelectedObject() const {
  return Scene->SelectedRecord();
}

// Gives null when nothing is selected. With textOnly it also gives null for anything but a Text
// object that has text fields, so callers may use object->text freely.
frf::ReportObject* DesignerDialog::Selected(bool textOnly) {
  const long record = Scene->SelectedRecord();
  if (record < 0) return nullptr;
  frf::ReportObject& object = Scene->ObjectAt(std::size_t(record));
  if (textOnly && (object.type != frf::ObjectType::Text || !object.text)) return nullptr;
  return &object;
}

void DesignerDialog::EditText() {
  frf::ReportObject* object = Selected(true);
  if (!object) return;
  const std::optional<QString> text = services_.editText(this, MemoText(object->common.memo));
  if (!text) return;
  QString unstorable;
  frf::Lines lines = MemoLines(*text, &unstorable);
  // An edit that changes nothing, such as pressing OK on the same text, returns here and leaves
  // the template unmodified.
  if (lines == object->common.memo && unstorable == object->unstorableMemo) return;
  object->common.memo = std::move(lines);
  // Kept until a later edit removes them: the save refuses the template and names them.
  object->unstorableMemo = unstorable;
  Changed();
}

void DesignerDialog::ChooseFont() {
  frf::ReportObject* object = Selected(true);
  if (!object) return;
  const std::optional<QFont> font = services_.chooseFont(this, StoredFont(*object->text));
  if (!font) return;
  frf::TextFields text = *object->text;
  QString unstorable;
  ApplyFont(text, *font, &unstorable);
  // Only font name, size, style and the unstorable part decide whether the font changed; an equal
  // choice marks nothing modified.
  if (text.fontName == object->text->fontName && text.fontSize == object->text->fontSize &&
      text.fontStyle == object->text->fontStyle && unstorable == object->unstorableFont)
    return;
  object->text = text;
  object->unstorableFont = unstorable;
  Changed();
}

void DesignerDialog::SetHorizontal(HAlign align) {
  ChangeAlignment([align](std::int32_t alignment) { return WithHorizontal(alignment, align); });
}

void DesignerDialog::SetVertical(VAlign align) {
  ChangeAlignment([align](std::int32_t alignment) { return WithVertical(alignment, align); });
}

// Shared by SetHorizontal and SetVertical: change maps the old alignment to the new one, and an
// unchanged value is not an edit.
void DesignerDialog::ChangeAlignment(const std::function<std::int32_t(std::int32_t)>& change) {
  frf::ReportObject* object = Selected(true);
  if (!object) return;
  const std::int32_t alignment = change(object->text->alignment);
  if (alignment == object->text->alignment) return;
  object->text->alignment = alignment;
  Changed();
}

void DesignerDialog::SetFrameSides(std::uint16_t sides) {
  frf::ReportObject* object = Selected(true);
  if (!object) return;
  // Sides outside the mask are dropped and other bits kept: an object framed left plus other
  // flags, set to top only, keeps those flags and is framed top only.
  const std::uint16_t frameType = (object->common.frameType & ~kFrameSides) | (sides & kFrameSides);
  if (frameType == object->common.frameType) return;
  object->common.frameType = frameType;
  Changed();
}

// Applies to text objects and lines, the same objects UpdateControls enables the box for, so
// textOnly is false here.
void DesignerDialog::SetFrameWidth(double pixels) {
  frf::ReportObject* object = Selected(false);
  if (!object || !(object->text || object->type == frf::ObjectType::Line)) return;
  // Compared in pixels; StoredFrameWidth also gets the old stored value when it makes the new one.
  if (FrameWidthPixels(object->common.frameWidth) == pixels) return;
  object->common.frameWidth = StoredFrameWidth(pixels, object->common.frameWidth);
  Changed();
}

// Places new objects 10 units inside the top-left of the paper's visible part: with the view
// showing from (200, 300) on the paper, the object goes at (210, 310).
QPoint DesignerDialog::NewObjectPlace() const {
  const QRectF visible = View->mapToScene(View->viewport()->rect()).boundingRect();
  QRectF area = visible.intersected(Scene->PaperRect());
  // The intersection is empty when no paper is on screen; the paper's own corner is used then.
  if (area.isEmpty()) area = Scene->PaperRect();
  return (area.topLeft() + QPointF(10, 10)).toPoint();
}

long DesignerDialog::Add(frf::ReportObject object) {
  // Returns -1 and inserts nothing when the page has no paper; otherwise the record index of the
  // new object.
  if (Scene->PaperRect().isEmpty()) return -1;
  const std::size_t record = InsertPosition(working_);
  working_.records.insert(working_.records.begin() + std::ptrdiff_t(record), std::move(object));
  // The selection is cleared before the scene rebuilds its items, and the new record is selected
  // only after, on the rebuilt items.
  Scene->clearSelection();
  Scene->Rebuild();
  Scene->Select(record);
  Changed();
  return long(record);
}

long DesignerDialog::AddTextObject() {
  return Add(NewTextObject(working_, Scene->Page(), NewObjectPlace()));
}

long DesignerDialog::AddLine() {
  return Add(NewLine(working_, Scene->Page(), NewObjectPlace()));
}

void DesignerDialog::DeleteSelected() {
  const frf::ReportObject* object = Selected(false);
  if (!object || !CanDelete(*object)) return;
  // The index is read before clearSelection, since the selection is the only thing that says which
  // record to erase.
  const long record = Scene->SelectedRecord();
  Scene->clearSelection();
  working_.records.erase(working_.records.begin() + record);
  Scene->Rebuild();
  Changed();
}

// Returns false on a cancelled choice or a failed write; either way fileName_ and modified_ stay
// as they were, so closing still asks.
bool DesignerDialog::Save() {
  QString fileName = fileName_;
  if (fileName.isEmpty()) {
    const std::optional<QString> chosen = services_.saveFileName(this, kFilter);
    if (!chosen) return false;
    fileName = *chosen;
    // The extension is added only when there is none: bill becomes bill.frf, bill.txt stays as
    // typed.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".frf");
  }
  QString error;
  if (!frf::SaveFile(working_, fileName, &error)) {
    services_.showMessage(this, windowTitle(), error);
    return false;
  }
  // The report takes the template and name only after the file is written.
  fileName_ = fileName;
  report_.Assign(working_, fileName_);
  modified_ = false;
  UpdateTitle();
  return true;
}

// Runs for the Close button, Escape and the window's close box; a failed save or a Cancel answer
// keeps the designer open.
void DesignerDialog::reject() {
  if (modified_) {
    switch (services_.askSaveChanges(this)) {
      case SaveAnswer::Save:
        if (!Save()) return;
        break;
      case SaveAnswer::Discard:
        break;
      case SaveAnswer::Cancel:
        return;
    }
  }
  QDialog::reject();
}

void DesignerDialog::Changed() {
  modified_ = true;
  // Only the selected item is refreshed; Add and DeleteSelected rebuild the scene themselves
  // before calling this.
  if (ObjectItem* item = Scene->SelectedRecord() >= 0
                             ? Scene->ItemFor(std::size_t(Scene->SelectedRecord()))
                             : nullptr)
    item->Refresh();
  Scene->update();
  UpdateControls();
  UpdateTitle();
}

void DesignerDialog::UpdateControls() {
  const long record = Scene->SelectedRecord();
  const frf::ReportObject* object = record >= 0 ? &Scene->ObjectAt(std::size_t(record)) : nullptr;
  const bool text = object && object->type == frf::ObjectType::Text && object->text;
  const bool line = object && object->type == frf::ObjectType::Line;
  const bool page = !Scene->PaperRect().isEmpty();
  AddTextButton->setEnabled(page);
  AddLineButton->setEnabled(page);
  DeleteButton->setEnabled(object && CanDelete(*object));
  TextButton->setEnabled(text);
  FontButton->setEnabled(text);
  for (QButtonGroup* group : {HorizontalGroup, VerticalGroup})
    for (QAbstractButton* button : group->buttons()) button->setEnabled(text);
  for (QCheckBox* box : {FrameLeft, FrameTop, FrameRight, FrameBottom}) box->setEnabled(text);
  FrameWidth->setEnabled(text || line);
  // setChecked emits neither clicked nor idClicked, so filling these controls does not write back
  // into the object.
  if (text) {
    HorizontalGroup->button(int(HorizontalOf(object->text->alignment)))->setChecked(true);
    VerticalGroup->button(int(VerticalOf(object->text->alignment)))->setChecked(true);
    const std::uint16_t frame = object->common.frameType;
    FrameLeft->setChecked(frame & frf::kFrameLeft);
    FrameTop->setChecked(frame & frf::kFrameTop);
    FrameRight->setChecked(frame & frf::kFrameRight);
    FrameBottom->setChecked(frame & frf::kFrameBottom);
  }
  if (text || line) {
    const QSignalBlocker blocker(FrameWidth);
    FrameWidth->setValue(FrameWidthPixels(object->common.frameWidth));
  }
}

void DesignerDialog::UpdateTitle() {
  // The title shows the file's name without its folder, or a new-bill label, with a trailing
  // asterisk while changes are unsaved.
  const QString name =
      fileName_.isEmpty() ? QStringLiteral("(新帐单)") : QFileInfo(fileName_).fileName();
  setWindowTitle(
      QStringLiteral("帐单设计 - %1%2").arg(name, modified_ ? QStringLiteral(" *") : QString()));
}

}  // namespace billdesigner
