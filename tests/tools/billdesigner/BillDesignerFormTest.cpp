/*
 * Drives the bill designer dialog TForm1 through the Desk fixture. Desk supplies its services,
 * answers the open dialog with openAnswer and runs the drive callback inside each designer
 * session. It also counts designer runs, open filters, messages and close questions. Each test
 * builds a form on Services(), clicks or calls Button1 (open) and Button2 (design), and checks the
 * edit, the fixture's counters and the .frf files in the temporary folder.
 */
#include "BillDesignerForm.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DesignerFixture.h"

using namespace designer_test;

namespace {

// The record that the moving test reads with ObjectOf and selects in the designer. In SampleSpec()
// its x starts at 40.
constexpr std::size_t kMemo1 = 2;

class BillDesignerFormTest : public testing::Test {
 protected:
  // Files are written into dir_, so a folder that could not be made fails the test at once.
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir dir_;
  Desk desk_;
};

TEST_F(BillDesignerFormTest, ShowsTheDialogsTextsAndSize) {
  TForm1 form(desk_.Services());
  EXPECT_EQ(form.windowTitle(), QString("帐单设计工具"));
  EXPECT_EQ(form.size(), QSize(439, 137));
  // An equal minimum and maximum size keeps the dialog from being resized.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.Label1->text(), QString("选择帐单文件:"));
  EXPECT_EQ(form.Edit1->text(), QString());
  EXPECT_EQ(form.Button1->text(), QString("打开"));
  EXPECT_EQ(form.Button2->text(), QString("设计该帐单"));
  EXPECT_EQ(form.Label2->text(), QString("注意:帐单文件为frf类型的文件"));
  EXPECT_EQ(form.OpenDialog1.Filter, QString("*.frf"));
  for (const char* name : {"Label1", "Edit1", "Button1", "Button2", "Label2"})
    EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(form.findChild<TfrReport*>("frReport1"), form.frReport1);
  EXPECT_EQ(form.findChild<TfrDesigner*>("frDesigner1"), form.frDesigner1);
  // Every control lies inside the client area.
  for (QWidget* widget : {static_cast<QWidget*>(form.Label1), static_cast<QWidget*>(form.Edit1),
                          static_cast<QWidget*>(form.Button1), static_cast<QWidget*>(form.Button2),
                          static_cast<QWidget*>(form.Label2)})
    EXPECT_TRUE(form.rect().contains(widget->geometry())) << widget->objectName().toStdString();
}

TEST_F(BillDesignerFormTest, OpenPutsTheChosenFileInTheEditAndCancelLeavesIt) {
  TForm1 form(desk_.Services());
  desk_.openAnswer = QString("/hotel/帐单/结帐单.frf");
  form.Button1->click();
  EXPECT_EQ(form.Edit1->text(), QString("/hotel/帐单/结帐单.frf"));
  desk_.openAnswer.reset();
  // With openAnswer empty the dialog counts as cancelled, and the edit keeps the earlier path.
  // Both opens still used the *.frf filter, and neither started the designer.
  form.Button1Click();
  EXPECT_EQ(form.Edit1->text(), QString("/hotel/帐单/结帐单.frf"));
  EXPECT_EQ(desk_.openFilters, (std::vector<QString>{"*.frf", "*.frf"}));
  EXPECT_EQ(desk_.designerRuns, 0);
}

TEST_F(BillDesignerFormTest, NoFileOpensTheDesignerOnAnEmptyReportWithoutAMessage) {
  TForm1 form(desk_.Services());
  std::vector<std::size_t> records;
  desk_.drive = [&](DesignerDialog& designer) {
    records.push_back(designer.Working().records.size());
    EXPECT_EQ(designer.Working().PageCount(), 1);
  };
  form.Button2->click();
  form.Edit1->setText(Path("missing.frf"));
  // An empty edit, a missing file and a folder each open the designer on a new report of one
  // record and one page. None of them shows a message or creates the file.
  form.Button2Click();
  form.Edit1->setText(dir_.path());  // a folder is no file either
  form.Button2Click();
  EXPECT_EQ(desk_.designerRuns, 3);
  EXPECT_EQ(records, (std::vector<std::size_t>{1, 1, 1}));
  EXPECT_TRUE(desk_.messages.empty());
  EXPECT_FALSE(QFileInfo::exists(Path("missing.frf")));
}

TEST_F(BillDesignerFormTest, AFileTheReaderRefusesIsNamedAndNeverWritten) {
  // Records of SampleSpec().
  constexpr std::size_t kPicture = 4, kMemo2 = 8, kVariables = 9;
  auto damaged = [](const std::function<void(testing_support::FrfFileSpec&)>& damage) {
    testing_support::FrfFileSpec spec = SampleSpec();
    damage(spec);
    return testing_support::FrfBytes(spec);
  };
  // std::get throws unless the record at that index is an FrfObjectSpec, so every index used must
  // name an object record of SampleSpec().
  auto object = [](testing_support::FrfFileSpec& spec, std::size_t record) -> FrfObjectSpec& {
    return std::get<FrfObjectSpec>(spec.records[record]);
  };
  const struct {
    const char* name;
    QByteArray bytes;
  } kCases[] = {
      {"cut short", SampleBytes().left(SampleBytes().size() / 2)},
      {"version 24", damaged([](auto& spec) { spec.versionByte = 24; })},
      {"unknown tag", damaged([](auto& spec) {
         // Inserting before the variables record moves it and every later record one place back.
         spec.records.insert(spec.records.begin() + kVariables,
                             testing_support::FrfRawSpec{QByteArray("\x20", 1)});
       })},
      {"unknown add-in",
       damaged([&](auto& spec) { object(spec, kPicture + 1).className = "TfrMysteryView"; })},
      {"offset backwards", damaged([&](auto& spec) { object(spec, kPicture).endOffset = 12; })},
      {"page that does not exist", damaged([&](auto& spec) { object(spec, kMemo2).page = 5; })},
  };
  for (const auto& refused : kCases) {
    SCOPED_TRACE(refused.name);
    Desk desk;
    TForm1 form(desk.Services());
    // Each case first loads a good file, so the test can check that a refused file leaves the
    // report loaded before in place.
    const QString good = Path("good.frf");
    WriteBytes(good, SampleBytes());
    form.Edit1->setText(good);
    form.Button2Click();
    ASSERT_EQ(desk.designerRuns, 1);

    const QString path = Path("damaged.frf");
    WriteBytes(path, refused.bytes);
    const QDateTime written = QFileInfo(path).lastModified();
    // If the designer opened on the damaged file it would save at once. The unchanged bytes and
    // time stamp, and the absent .bak, show that it never did.
    desk.drive = [](DesignerDialog& designer) { designer.Save(); };
    form.Edit1->setText(path);
    form.Button2Click();
    ASSERT_EQ(desk.messages.size(), 1u);
    // The message shown is the reader's own error text for that file.
    EXPECT_EQ(desk.messages[0], frf::ReadFile(path).error);
    EXPECT_FALSE(desk.messages[0].isEmpty());
    EXPECT_EQ(desk.designerRuns, 1);
    EXPECT_EQ(ReadBytes(path), refused.bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_FALSE(QFileInfo::exists(path + ".bak"));
    // The report loaded before is still there.
    EXPECT_EQ(form.frReport1->FileName(), QFileInfo(good).absoluteFilePath());
  }
}

TEST_F(BillDesignerFormTest, DesigningTwiceOpensTheSavedChanges) {
  const QString path = Path("结帐单.frf");
  WriteBytes(path, SampleBytes());
  TForm1 form(desk_.Services());
  form.Edit1->setText(path);
  std::vector<std::int32_t> seen;
  desk_.drive = [&](DesignerDialog& designer) {
    seen.push_back(ObjectOf(designer.Working(), kMemo1).common.x);
    designer.SelectObject(kMemo1);
    // The Right key moves the selected memo along x. seen records 40 in the first session and 41
    // in the second, after the save.
    Press(*designer.View, Qt::Key_Right);
    designer.SaveButton->click();
    designer.reject();
  };
  form.Button2->click();
  form.Button2->click();
  EXPECT_EQ(desk_.designerRuns, 2);
  // The second session starts from the saved 41 and saves 42. Rejecting after a save leaves
  // closeAsked at 0.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{40, 41}));
  EXPECT_EQ(desk_.closeAsked, 0);
  frf::LoadResult reloaded = frf::ReadFile(path);
  ASSERT_TRUE(reloaded.report) << reloaded.error.toStdString();
  EXPECT_EQ(ObjectOf(*reloaded.report, kMemo1).common.x, 42);
}

}  // namespace
