/*
 * Drives the bill designer dialog as a user would, through its widgets, synthetic mouse and key
 * events and the Desk's answers. The tests then check the working template, the bytes frf::Write
 * makes of it, the file on disk and the modified flag. Each test opens a fresh designer on the
 * sample bill, either in memory or loaded from a temporary file. Expected templates are made by
 * applying the same change to a freshly read sample and comparing the written bytes. A second
 * group tests the plain template edits: alignment bits, frame width forms, paper size, margins and
 * unique names.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <functional>
#include <memory>

#include "DesignerFixture.h"
#include "ReportComponent.h"
#include "TemplateEdits.h"

using namespace designer_test;
using billdesigner::HAlign;
using billdesigner::VAlign;

namespace {

// Records of SampleBill().
constexpr std::size_t kHeaderBand = 1, kMemo1 = 2, kLine1 = 3, kPicture = 4, kShape = 5;
// Indexes into the sample's records; 0 and 6 are the pages, 9 and 10 the variables and the data
// manager's data.
constexpr std::size_t kTitleBand = 7, kMemo2 = 8;

class DesignerTest : public testing::Test {
 protected:
  // If the temporary folder cannot be made, each test fails at setup.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // The designer on the sample bill, held in memory under `path`.
  DesignerDialog& Open(const frf::Template& bill = SampleBill(), const QString& path = {}) {
    // The default bill is read anew on each call; the report only keeps the path, and nothing is
    // written on opening.
    report_.Assign(bill, path.isEmpty() ? Path("bill.frf") : path);
    return Show();
  }

  // The designer on the sample bill loaded from its file.
  DesignerDialog& OpenFile(const QString& path) {
    // The file holds the sample's exact bytes, so later file contents can be compared with
    // SampleBytes().
    WriteBytes(path, SampleBytes());
    EXPECT_TRUE(report_.LoadFromFile(path)) << report_.Error().toStdString();
    return Show();
  }

  DesignerDialog& Show() {
    // Replaces and destroys any earlier dialog; a reference returned by an earlier Open or Show
    // must not be used after this.
    dialog_ = std::make_unique<DesignerDialog>(report_, services_);
    dialog_->show();
    QApplication::processEvents();
    return *dialog_;
  }

  const frf::ReportObject& Working(std::size_t record) const {
    return ObjectOf(dialog_->Working(), record);
  }

  // Declaration order matters: desk_ is built before services_, whose lambdas point at it, and
  // dialog_ is destroyed first, before the report and services it was built from.
  QTemporaryDir dir_;
  Desk desk_;
  BillDesignerServices services_ = desk_.Services();
  TfrReport report_;
  std::unique_ptr<DesignerDialog> dialog_;
};

TEST_F(DesignerTest, ShowsEachPageAtScaleWithItsBandsAndObjects) {
  DesignerDialog& designer = Open();
  billdesigner::DesignerScene& scene = *designer.Scene;
  // A4 at about 91 pixels per inch.
  EXPECT_NEAR(scene.PaperRect().width(), 752.4, 0.1);
  EXPECT_NEAR(scene.PaperRect().height(), 1064.1, 0.1);
  EXPECT_NEAR(billdesigner::MarginRect(*SampleBill().PageAt(0)).left(), 35.8, 0.1);
  EXPECT_EQ(designer.PageBox->count(), 2);
  // Only the current page's records get items; Memo2, on the second page, has none yet.
  for (std::size_t record : {kHeaderBand, kMemo1, kLine1, kPicture, kShape})
    ASSERT_NE(scene.ItemFor(record), nullptr) << record;
  EXPECT_EQ(scene.ItemFor(kMemo2), nullptr);
  EXPECT_EQ(scene.ItemFor(kMemo1)->pos(), QPointF(40, 40));
  EXPECT_EQ(billdesigner::BoxLabel(Working(kHeaderBand)), QString("页头"));
  EXPECT_EQ(billdesigner::BoxLabel(Working(kPicture)), QString("图片"));
  EXPECT_EQ(billdesigner::BoxLabel(Working(kShape)), QString("TfrShapeView"));

  // Drawn as the file says: the band's strip, the text object's left frame, the paper.
  QImage image(scene.PaperRect().size().toSize(), QImage::Format_RGB32);
  // The red fill would show any part the scene leaves unpainted, and clearing the selection keeps
  // handles off the checked pixels.
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    scene.clearSelection();
    scene.render(&painter, QRectF(QPointF(0, 0), image.size()),
                 QRectF(QPointF(0, 0), image.size()));
  }
  // (600, 60) lies inside the header band, which spans x 0 to 700 and y 20 to 100; (40, 52) is on
  // Memo1's left edge at x 40, between y 40 and 60.
  EXPECT_EQ(image.pixelColor(600, 60), QColor(238, 238, 238));  // band
  EXPECT_LT(image.pixelColor(40, 52).lightness(), 60);          // left frame of Memo1
  EXPECT_EQ(image.pixelColor(600, 600), QColor(Qt::white));     // paper

  // Choosing page 1 rebuilds the scene with that page's items and landscape paper; switching pages
  // is not an edit.
  designer.PageBox->setCurrentIndex(1);
  EXPECT_EQ(scene.Page(), 1);
  ASSERT_NE(scene.ItemFor(kMemo2), nullptr);
  ASSERT_NE(scene.ItemFor(kTitleBand), nullptr);
  EXPECT_EQ(scene.ItemFor(kMemo1), nullptr);
  EXPECT_GT(scene.PaperRect().width(), scene.PaperRect().height());  // landscape
  EXPECT_FALSE(designer.IsModified());
}

TEST_F(DesignerTest, DragAndArrowKeysMoveOnlyThePosition) {
  DesignerDialog& designer = Open();
  QGraphicsView& view = *designer.View;
  // (100, 50) lies inside Memo1's box, which spans x 40 to 240 and y 40 to 60.
  Click(view, {100, 50});
  ASSERT_EQ(designer.SelectedObject(), long(kMemo1));
  // The drag adds (30, 25) to (40, 40), Right adds 1 and Up takes 1: x = 40 + 30 + 1 = 71 and y =
  // 40 + 25 - 1 = 64, while the width stays 200.
  Drag(view, {100, 50}, {130, 75});
  Press(view, Qt::Key_Right);
  Press(view, Qt::Key_Up);
  frf::Template expected = SampleBill();
  std::get<frf::ReportObject>(expected.records[kMemo1]).common.x = 71;
  std::get<frf::ReportObject>(expected.records[kMemo1]).common.y = 64;
  EXPECT_EQ(Working(kMemo1).common.x, 71);
  EXPECT_EQ(Working(kMemo1).common.y, 64);
  EXPECT_EQ(Working(kMemo1).common.dx, 200);
  // Comparing written bytes proves that nothing but the position changed.
  EXPECT_EQ(frf::Write(designer.Working()), frf::Write(expected));
  EXPECT_TRUE(designer.IsModified());

  // A band moves up and down only.
  designer.SelectObject(kHeaderBand);
  // The band starts at (0, 20). Right is ignored and Down gives 21; the drag adds its 10 to y and
  // drops its 50 in x, giving y 31 and x 0.
  Press(view, Qt::Key_Right);
  Press(view, Qt::Key_Down);
  Drag(view, {600, 30}, {650, 40});
  EXPECT_EQ(Working(kHeaderBand).common.x, 0);
  EXPECT_EQ(Working(kHeaderBand).common.y, 31);
}

TEST_F(DesignerTest, TheCornerHandleResizesOnlyTheSize) {
  DesignerDialog& designer = Open();
  billdesigner::DesignerScene& scene = *designer.Scene;
  // The corner handle is shown only while its item is selected.
  EXPECT_FALSE(scene.ItemFor(kMemo1)->Handle()->isVisible());
  designer.SelectObject(kMemo1);
  EXPECT_TRUE(scene.ItemFor(kMemo1)->Handle()->isVisible());
  // (240, 60) is Memo1's lower right corner. Dragging it by (20, 30) grows the box from 200 by 20
  // to 220 by 50, and x and y stay 40.
  Drag(*designer.View, {240, 60}, {260, 90});
  EXPECT_EQ(Working(kMemo1).common.dx, 220);
  EXPECT_EQ(Working(kMemo1).common.dy, 50);
  EXPECT_EQ(Working(kMemo1).common.x, 40);
  EXPECT_EQ(Working(kMemo1).common.y, 40);

  // A horizontal line gets longer and stays horizontal.
  designer.SelectObject(kLine1);
  // Line1 ends at (340, 90). The drag's 40 to the right lengthens it from 300 to 340, and its 30
  // down is dropped, so dy stays 0.
  Drag(*designer.View, {340, 90}, {380, 120});
  EXPECT_EQ(Working(kLine1).common.dx, 340);
  EXPECT_EQ(Working(kLine1).common.dy, 0);
  EXPECT_EQ(Working(kLine1).common.y, 90);

  frf::Template expected = SampleBill();
  std::get<frf::ReportObject>(expected.records[kMemo1]).common.dx = 220;
  std::get<frf::ReportObject>(expected.records[kMemo1]).common.dy = 50;
  std::get<frf::ReportObject>(expected.records[kLine1]).common.dx = 340;
  EXPECT_EQ(frf::Write(designer.Working()), frf::Write(expected));
}

TEST_F(DesignerTest, EditsTheTextFontAlignmentAndFrameOfATextObject) {
  DesignerDialog& designer = Open();
  frf::Template expected = SampleBill();
  frf::ReportObject& memo = std::get<frf::ReportObject>(expected.records[kMemo1]);

  // Cancelled boxes change nothing.
  designer.SelectObject(kMemo1);
  // With textAnswer and fontAnswer empty, both boxes count as cancelled; the text box is still
  // shown Memo1's current text.
  designer.EditText();
  designer.ChooseFont();
  EXPECT_EQ(desk_.textsShown, std::vector<QString>{QString("房费合计")});
  EXPECT_FALSE(designer.IsModified());

  // A double-click opens the text box.
  desk_.textAnswer = QString("房费\n合计：￥");
  // The answer's newline splits it into two memo lines, each stored in GBK.
  SendMouse(*designer.View, QEvent::MouseButtonDblClick, {100, 50}, Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(desk_.textsShown.size(), 2u);
  memo.common.memo = {Gbk("房费"), Gbk("合计：￥")};
  EXPECT_EQ(Working(kMemo1).common.memo, memo.common.memo);

  desk_.fontAnswer = QFont(QString("宋体"), 9);
  desk_.fontAnswer->setItalic(true);
  // Italic alone comes out as fontStyle 1, replacing the sample's 2.
  designer.FontButton->click();
  memo.text->fontName = Gbk("宋体");
  memo.text->fontSize = 9;
  memo.text->fontStyle = 1;

  // Starting from 2 | 8, choosing right and bottom gives 1 | 16.
  designer.HorizontalGroup->button(int(HAlign::Right))->click();
  designer.VerticalGroup->button(int(VAlign::Bottom))->click();
  memo.text->alignment = 1 | 16;

  // Each frame button toggles its side: top is added, left is removed, and bottom is kept from the
  // sample's left | bottom.
  designer.FrameTop->click();
  designer.FrameLeft->click();
  memo.common.frameType = frf::kFrameTop | frf::kFrameBottom;
  // A fractional width is stored in thousandths, so 1.5 becomes 1500.
  designer.FrameWidth->setValue(1.5);
  memo.common.frameWidth = 1500;

  EXPECT_EQ(Working(kMemo1).text->fontName, Gbk("宋体"));
  EXPECT_EQ(Working(kMemo1).text->alignment, 1 | 16);
  EXPECT_EQ(Working(kMemo1).common.frameType, frf::kFrameTop | frf::kFrameBottom);
  EXPECT_EQ(Working(kMemo1).common.frameWidth, 1500);
  EXPECT_EQ(frf::Write(designer.Working()), frf::Write(expected));
  EXPECT_TRUE(designer.IsModified());

  // Text edits do not apply to other kinds.
  designer.SelectObject(kPicture);
  EXPECT_FALSE(designer.TextButton->isEnabled());
  EXPECT_FALSE(designer.FontButton->isEnabled());
  designer.EditText();
  EXPECT_EQ(desk_.textsShown.size(), 2u);
}

TEST_F(DesignerTest, AddsAndDeletesTextObjectsAndLines) {
  DesignerDialog& designer = Open();
  // Returns the new record's index, negative on failure; its name takes the first number not used
  // by Memo1 and Memo2.
  const long text = designer.AddTextObject();
  ASSERT_GE(text, 0);
  const frf::ReportObject added = Working(std::size_t(text));
  EXPECT_EQ(added.type, frf::ObjectType::Text);
  EXPECT_EQ(added.page, 0);
  EXPECT_EQ(added.common.name, QByteArray("Memo3"));
  EXPECT_EQ(QSize(added.common.dx, added.common.dy), billdesigner::kNewTextSize);
  ASSERT_TRUE(added.text);
  // With no font given, the new object copies the font, size and charset of the nearest text
  // object.
  EXPECT_EQ(added.text->fontName, Gbk("黑体"));  // the nearest text object's font
  EXPECT_EQ(added.text->fontSize, 12);
  EXPECT_EQ(added.text->charset, 134);
  EXPECT_EQ(added.common.memo, frf::Lines{});
  EXPECT_EQ(designer.SelectedObject(), text);
  EXPECT_NE(designer.Scene->ItemFor(std::size_t(text)), nullptr);
  EXPECT_TRUE(designer.Scene->PaperRect().contains(QPointF(added.common.x, added.common.y)));

  // The new line is selected on adding, so SelectedObject gives its index, which comes after the
  // text object's.
  designer.AddLineButton->click();
  const long line = designer.SelectedObject();
  ASSERT_GT(line, text);
  EXPECT_EQ(Working(std::size_t(line)).type, frf::ObjectType::Line);
  EXPECT_EQ(Working(std::size_t(line)).common.name, QByteArray("Line2"));
  EXPECT_EQ(Working(std::size_t(line)).common.frameWidth, 2);  // the nearest line's
  EXPECT_EQ(Working(std::size_t(line)).common.dy, 0);
  // Placed before the variables and the data manager's data.
  EXPECT_TRUE(std::holds_alternative<frf::Variables>(designer.Working().records.at(line + 1)));

  // Pictures, bands and add-ins stay.
  for (std::size_t record : {kPicture, kHeaderBand, kShape}) {
    designer.SelectObject(record);
    EXPECT_FALSE(designer.DeleteButton->isEnabled());
    designer.DeleteSelected();
  }
  // Deleting both new objects, once by button and once by the Delete key, gives back the sample's
  // exact bytes, yet the designer still reports a change.
  designer.SelectObject(std::size_t(line));
  designer.DeleteButton->click();
  designer.SelectObject(std::size_t(text));
  Press(*designer.View, Qt::Key_Delete);
  EXPECT_EQ(designer.Working().records.size(), SampleBill().records.size());
  EXPECT_EQ(frf::Write(designer.Working()), SampleBytes());
  EXPECT_TRUE(designer.IsModified());
}

TEST_F(DesignerTest, SavesOnlyTheMovedPositionAndAsksBeforeDroppingChanges) {
  // A Chinese file name makes the save go through a non-ASCII path.
  const QString path = Path("房费.frf");
  const QByteArray original = SampleBytes();
  DesignerDialog& designer = OpenFile(path);
  designer.SelectObject(kMemo1);
  // Right and Down move Memo1 from (40, 40) to (41, 41).
  Press(*designer.View, Qt::Key_Right);
  Press(*designer.View, Qt::Key_Down);

  // Cancel keeps the designer open; nothing is written.
  desk_.closeAnswer = SaveAnswer::Cancel;
  designer.reject();
  EXPECT_TRUE(designer.isVisible());
  EXPECT_EQ(ReadBytes(path), original);

  // Ctrl+S is sent only once the dialog is the active window.
  QApplication::setActiveWindow(&designer);
  ASSERT_TRUE(designer.isActiveWindow());
  Press(*designer.View, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(designer.IsModified());
  const QByteArray saved = ReadBytes(path);
  // The save keeps the previous file as a .bak beside it.
  EXPECT_EQ(ReadBytes(path + ".bak"), original);
  ASSERT_EQ(saved.size(), original.size());
  // first and last bound the bytes that differ; with the length unchanged, a span under 8 means
  // only Memo1's position fields moved.
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < saved.size(); ++i)
    if (saved[i] != original[i]) {
      if (first < 0) first = i;
      last = i;
    }
  ASSERT_GE(first, 0);
  EXPECT_LT(last - first, 8) << "only the position's bytes change";
  frf::LoadResult reloaded = frf::ReadFile(path);
  ASSERT_TRUE(reloaded.report) << reloaded.error.toStdString();
  EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).common.x, 41);
  EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).common.y, 41);
  // The report behind the dialog now holds the saved template.
  EXPECT_EQ(report_.Template().records.size(), reloaded.report->records.size());
  EXPECT_EQ(ObjectOf(report_.Template(), kMemo1).common.x, 41);

  // Saved: closing asks nothing. Changed again and discarded: the file stays.
  designer.reject();
  EXPECT_EQ(desk_.closeAsked, 1);
  EXPECT_FALSE(designer.isVisible());
  // A fresh dialog opens on the saved report. Left changes Memo1 again, and Discard on close costs
  // one more question but leaves the saved file untouched.
  DesignerDialog& again = Show();
  again.SelectObject(kMemo1);
  Press(*again.View, Qt::Key_Left);
  desk_.closeAnswer = SaveAnswer::Discard;
  again.CloseButton->click();
  EXPECT_EQ(desk_.closeAsked, 2);
  EXPECT_FALSE(again.isVisible());
  EXPECT_EQ(ReadBytes(path), saved);
}

TEST_F(DesignerTest, AChineseTextSurvivesSaveAndReload) {
  const QString path = Path("bill.frf");
  DesignerDialog& designer = OpenFile(path);
  designer.SelectObject(kMemo1);
  // Two lines of Chinese with full-width punctuation must reload both as the same text and as the
  // two GBK lines.
  desk_.textAnswer = QString("宾客姓名：\n房费合计（人民币）");
  designer.EditText();
  // Save on close writes the file and then closes the dialog.
  desk_.closeAnswer = SaveAnswer::Save;
  designer.reject();
  EXPECT_FALSE(designer.isVisible());
  frf::LoadResult reloaded = frf::ReadFile(path);
  ASSERT_TRUE(reloaded.report) << reloaded.error.toStdString();
  EXPECT_EQ(billdesigner::MemoText(ObjectOf(*reloaded.report, kMemo1).common.memo),
            QString("宾客姓名：\n房费合计（人民币）"));
  EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).common.memo,
            (frf::Lines{Gbk("宾客姓名："), Gbk("房费合计（人民币）")}));
}

TEST_F(DesignerTest, AFailedSaveSaysWhyAndKeepsTheChanges) {
  // A file named plain stands where the save path needs a folder, so writing plain/bill.frf fails.
  WriteBytes(Path("plain"), "a file, not a folder");
  DesignerDialog& designer = Open(SampleBill(), Path("plain/bill.frf"));
  designer.SelectObject(kMemo1);
  Press(*designer.View, Qt::Key_Down);
  desk_.closeAnswer = SaveAnswer::Save;
  designer.reject();
  // The failure shows one non-empty message; the dialog stays open and modified, and the report
  // keeps Memo1's y of 40 from before the Down key.
  ASSERT_EQ(desk_.messages.size(), 1u);
  EXPECT_FALSE(desk_.messages[0].isEmpty());
  EXPECT_TRUE(designer.isVisible());
  EXPECT_TRUE(designer.IsModified());
  EXPECT_EQ(ObjectOf(report_.Template(), kMemo1).common.y, 40);  // the report keeps what was saved
}

// A band's name stands left of the paper, where no object of the band lies under or over it;
// an add-in's class name is cut to its box, never drawn past it, and whole in the tool tip.
TEST_F(DesignerTest, BandNamesStandBesideThePaperAndBoxLabelsFitTheirBoxes) {
  frf::Template bill = SampleBill();
  // A band moved off the page's left edge, and a small add-in (a check box's size).
  std::get<frf::ReportObject>(bill.records[kHeaderBand]).common.x = 12;
  frf::ReportObject& shape = std::get<frf::ReportObject>(bill.records[kShape]);
  shape.common.dx = 16;
  shape.common.dy = 16;
  DesignerDialog& designer = Open(bill);
  billdesigner::DesignerScene& scene = *designer.Scene;

  const billdesigner::ObjectItem* band = scene.ItemFor(kHeaderBand);
  // LabelRect is in item coordinates. Mapped into the scene, it must end at or left of the paper,
  // be wide enough for the whole label, and lie within both the item's bounding rect and the scene
  // rect.
  const QRectF name = band->mapRectToScene(band->LabelRect());
  EXPECT_LE(name.right(), scene.PaperRect().left());
  EXPECT_GE(
      name.width(),
      QFontMetricsF(billdesigner::ObjectItem::LabelFont()).horizontalAdvance(QString("页头")));
  EXPECT_EQ(band->LabelText(), QString("页头"));
  EXPECT_TRUE(band->boundingRect().contains(band->LabelRect()));
  EXPECT_TRUE(scene.sceneRect().contains(name));

  const billdesigner::ObjectItem* addIn = scene.ItemFor(kShape);
  // The add-in's own 16 by 16 rect, in item coordinates.
  const QRectF box(0, 0, 16, 16);
  EXPECT_TRUE(box.contains(addIn->LabelRect()));
  EXPECT_LE(
      QFontMetricsF(billdesigner::ObjectItem::LabelFont()).horizontalAdvance(addIn->LabelText()),
      addIn->LabelRect().width());
  // The cut label ends in an ellipsis character, while the tool tip keeps the full class name.
  EXPECT_TRUE(addIn->LabelText().endsWith(QChar(0x2026)));
  EXPECT_EQ(addIn->toolTip(), QString("TfrShapeView"));
  // A box wide enough shows its label whole.
  EXPECT_EQ(scene.ItemFor(kPicture)->LabelText(), QString("图片"));
}

// The bill file holds GBK: a text or a font name with characters it cannot hold is not saved as
// "?" marks. The save says which characters, and the file stays as it is until they are gone.
TEST_F(DesignerTest, ATextGbkCannotHoldIsNotSavedAndItsCharactersAreNamed) {
  // Each case gives Memo1 characters GBK cannot encode, through the text box or the font box,
  // along with the exact message expected, which names the object and those characters.
  const struct {
    const char* what;
    std::function<void(Desk&, DesignerDialog&)> edit;
    const char* named;
  } cases[] = {
      {"text",
       [](Desk& desk, DesignerDialog& designer) {
         desk.textAnswer = QString("房费한𠮷\n合计한");
         designer.EditText();
       },
       "帐单无法保存：对象“Memo1”的文字中有帐单文件（GBK 编码）存不下的字符“한𠮷”，请改用其他字符"},
      {"font name",
       [](Desk& desk, DesignerDialog& designer) {
         desk.fontAnswer = QFont(QString("맑은 고딕"), 9);
         designer.ChooseFont();
       },
       "帐单无法保存：对象“Memo1”的字体名称中有帐单文件（GBK 编码）存不下的字符“맑은고딕”，"
       "请改用其他字符"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = Path(c.what) + ".frf";
    const QByteArray original = SampleBytes();
    desk_.messages.clear();
    DesignerDialog& designer = OpenFile(path);
    designer.SelectObject(kMemo1);
    c.edit(desk_, designer);
    ASSERT_TRUE(designer.IsModified());

    // Save refuses before touching the file: no .bak is made and the original bytes stay.
    EXPECT_FALSE(designer.Save());
    EXPECT_EQ(desk_.messages, std::vector<QString>{QString::fromUtf8(c.named)});
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    EXPECT_TRUE(designer.IsModified());
    // Closing with "save" keeps the designer open, the file as it was.
    desk_.closeAnswer = SaveAnswer::Save;
    designer.reject();
    EXPECT_TRUE(designer.isVisible());
    EXPECT_EQ(ReadBytes(path), original);

    // Once the characters are replaced, the save goes through.
    desk_.textAnswer = QString("房费合计");
    desk_.fontAnswer = QFont(QString("宋体"), 9);
    designer.EditText();
    designer.ChooseFont();
    EXPECT_TRUE(designer.Save());
    EXPECT_EQ(desk_.messages.size(), 2u);
    frf::LoadResult reloaded = frf::ReadFile(path);
    ASSERT_TRUE(reloaded.report) << reloaded.error.toStdString();
    EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).common.memo, frf::Lines{Gbk("房费合计")});
    EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).text->fontName, Gbk("宋体"));
    designer.reject();
  }
}

TEST_F(DesignerTest, ANewReportAsksForItsFileName) {
  // A default report has one page and no file name.
  DesignerDialog& designer = Show();
  ASSERT_EQ(designer.Working().PageCount(), 1);
  const long text = designer.AddTextObject();
  ASSERT_GE(text, 0);
  // With no text object to copy, the new one gets a default font of size 10.
  EXPECT_EQ(Working(std::size_t(text)).text->fontName, Gbk("宋体"));
  EXPECT_EQ(Working(std::size_t(text)).text->fontSize, 10);
  EXPECT_EQ(Working(std::size_t(text)).text->charset, 134);
  EXPECT_EQ(Working(std::size_t(text)).common.name, QByteArray("Memo1"));

  // saveAnswer is still empty, so the name box counts as cancelled and Save fails.
  EXPECT_FALSE(designer.Save());  // the name box cancelled
  EXPECT_EQ(desk_.saveAsked, 1);
  // The answer has no extension; the report stores it with .frf added.
  desk_.saveAnswer = Path("新帐单");
  EXPECT_TRUE(designer.Save());
  EXPECT_EQ(report_.FileName(), Path("新帐单.frf"));
  frf::LoadResult reloaded = frf::ReadFile(Path("新帐单.frf"));
  ASSERT_TRUE(reloaded.report) << reloaded.error.toStdString();
  // The page and the new text object.
  EXPECT_EQ(reloaded.report->records.size(), 2u);
  EXPECT_TRUE(designer.Save());
  EXPECT_EQ(desk_.saveAsked, 2);  // the second save writes the same file
}

}  // namespace

namespace {

// From the cases, the horizontal choices own the values 1 and 2 (right 1, centre 2, left neither)
// and the vertical ones own 8 and 16 (middle 8, bottom 16, top neither). Other bits, such as 4 and
// 0x100, survive. Example: 2 | 8 with left and bottom clears 2 and 8 and sets 16.
TEST(TemplateEditsTest, AlignmentKeepsTheBitsItDoesNotSet) {
  const struct {
    std::int32_t stored;
    HAlign horizontal;
    VAlign vertical;
    std::int32_t expected;
  } kCases[] = {
      {0, HAlign::Right, VAlign::Top, 1},
      {2 | 8, HAlign::Left, VAlign::Bottom, 16},
      {4 | 1, HAlign::Centre, VAlign::Middle, 4 | 2 | 8},  // 4: text set vertically
      {0x100 | 16, HAlign::Left, VAlign::Top, 0x100},      // an odd bit as read
  };
  for (const auto& c : kCases) {
    const std::int32_t result = billdesigner::WithVertical(
        billdesigner::WithHorizontal(c.stored, c.horizontal), c.vertical);
    EXPECT_EQ(result, c.expected) << c.stored;
    EXPECT_EQ(billdesigner::HorizontalOf(result), c.horizontal);
    EXPECT_EQ(billdesigner::VerticalOf(result), c.vertical);
  }
  // 3 is shown as left; choosing left again keeps it.
  EXPECT_EQ(billdesigner::WithHorizontal(3, HAlign::Left), 3);
  EXPECT_EQ(billdesigner::WithHorizontal(3, HAlign::Right), 1);
}

// A fractional width is stored in thousandths. A whole width stays a plain count while the
// previous value was one, but follows the thousandths form once it was used: previous 1500 with 2
// pixels gives 2000. FrameWidthPixels must read each form back to the same pixels.
TEST(TemplateEditsTest, FrameWidthsKeepTheirStoredForm) {
  const struct {
    std::int32_t previous;
    double pixels;
    std::int32_t stored;
  } kCases[] = {{1, 2, 2}, {1, 1.5, 1500}, {1500, 2, 2000}, {2000, 0.5, 500}, {0, 10, 10}};
  for (const auto& c : kCases) {
    EXPECT_EQ(billdesigner::StoredFrameWidth(c.pixels, c.previous), c.stored) << c.pixels;
    EXPECT_DOUBLE_EQ(billdesigner::FrameWidthPixels(c.stored), c.pixels);
  }
}

// An unturned page is portrait, and orientation 1 turns it to 1064.1 wide. A page whose stored
// width and height are already swapped is not turned again. A 254-unit left margin is 91 pixels,
// and here the margin rect reaches the paper's right edge.
TEST(TemplateEditsTest, PaperTurnsForLandscapeOnce) {
  frf::Page page;
  EXPECT_LT(billdesigner::PaperSize(page).width(), billdesigner::PaperSize(page).height());
  page.orientation = 1;
  const QSizeF turned = billdesigner::PaperSize(page);
  EXPECT_NEAR(turned.width(), 1064.1, 0.1);
  std::swap(page.width, page.height);  // stored already turned
  EXPECT_EQ(billdesigner::PaperSize(page), turned);
  page.marginLeft = 254;
  EXPECT_NEAR(billdesigner::MarginRect(page).left(), 91, 1e-9);
  EXPECT_EQ(billdesigner::MarginRect(page).right(), turned.width());
}

// MEMO2 blocks Memo2 despite its case, so the next free name is Memo3; Line1 leaves Line2 free.
TEST(TemplateEditsTest, NewNamesAreFreeIgnoringCase) {
  frf::Template bill = SampleBill();
  std::get<frf::ReportObject>(bill.records[kMemo2]).common.name = "MEMO2";
  EXPECT_EQ(billdesigner::UniqueName(bill, "Memo"), QByteArray("Memo3"));
  EXPECT_EQ(billdesigner::UniqueName(bill, "Line"), QByteArray("Line2"));
}

}  // namespace
