/*
 * Shared helpers for the bill designer tests. A Desk answers each of the designer's dialog
 * services from its own fields and counts what it was asked. Builders lay out a two-page sample
 * bill as testing_support specs and turn it into bytes or a read frf::Template. Small helpers read
 * and write files, and senders deliver synthetic mouse and key events to a QGraphicsView's
 * viewport. A test sets the Desk's answers before an action, hands Services() to the designer and
 * checks the recorded fields afterwards; the sample's record order fixes the record indexes the
 * tests use.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "BillDesignerServices.h"
#include "DesignerDialog.h"
#include "DesignerScene.h"
#include "FrfWriter.h"
#include "frf/FrfTemplate.h"

namespace designer_test {

using billdesigner::BillDesignerServices;
using billdesigner::DesignerDialog;
using billdesigner::SaveAnswer;

// Stands in for the person at the desktop: answers every box from its fields and records what
// was asked. `drive` is what the person does in the designer while it is open.
struct Desk {
  // The answers start empty, so the open, save-name, text and font boxes all report cancel until a
  // test fills them in.
  std::optional<QString> openAnswer;
  std::vector<QString> openFilters;
  std::optional<QString> saveAnswer;
  // Counts every save-name request, including those answered with nothing.
  int saveAsked = 0;
  std::vector<QString> messages;
  std::optional<QString> textAnswer;
  std::vector<QString> textsShown;
  std::optional<QFont> fontAnswer;
  // With Discard as the default, a close that asks drops the changes unless a test picks Save or
  // Cancel.
  SaveAnswer closeAnswer = SaveAnswer::Discard;
  int closeAsked = 0;
  // Runs once each time the designer is run modally, with the dialog already shown; it is
  // optional.
  std::function<void(DesignerDialog&)> drive;
  int designerRuns = 0;

  // Every lambda captures this, so the services read the Desk's fields at call time. A test may
  // change answers after Services() ran, but the Desk must stay at one address and outlive the
  // services.
  BillDesignerServices Services() {
    BillDesignerServices services;
    services.openFileName = [this](QWidget*, const QString& filter) {
      openFilters.push_back(filter);
      return openAnswer;
    };
    services.saveFileName = [this](QWidget*, const QString&) {
      ++saveAsked;
      return saveAnswer;
    };
    services.showMessage = [this](QWidget*, const QString&, const QString& text) {
      messages.push_back(text);
    };
    services.chooseFont = [this](QWidget*, const QFont&) { return fontAnswer; };
    services.editText = [this](QWidget*, const QString& text) {
      textsShown.push_back(text);
      return textAnswer;
    };
    services.askSaveChanges = [this](QWidget*) {
      ++closeAsked;
      return closeAnswer;
    };
    // Stands in for the modal loop: it shows the dialog, lets pending events run, then calls drive
    // once and returns; nothing waits for the dialog to close. The cast assumes each dialog run
    // this way is a DesignerDialog.
    services.runModal = [this](QDialog& dialog) {
      ++designerRuns;
      dialog.show();
      QApplication::processEvents();
      if (drive) drive(static_cast<DesignerDialog&>(dialog));
    };
    return services;
  }
};

// Gives the bytes the bill stores for a UTF-8 literal, for comparison with memo lines and font
// names in a template.
inline QByteArray Gbk(const char* utf8) {
  return frf::EncodeText(QString::fromUtf8(utf8));
}

using testing_support::FrfObjectSpec;

// Overrides the name, page, position and size a factory chose; page is narrowed to one byte.
inline FrfObjectSpec Placed(FrfObjectSpec object, const char* name, int page, int x, int y, int dx,
                            int dy) {
  object.name = QString::fromUtf8(name);
  object.page = std::uint8_t(page);
  object.x = x;
  object.y = y;
  object.dx = dx;
  object.dy = dy;
  return object;
}

// A 200 by 20 text object with a left and bottom frame and a 12-point font; by the alignment
// edits, 2 | 8 reads as centred and middle.
inline FrfObjectSpec Text(const char* name, int page, int x, int y, const char* memo) {
  FrfObjectSpec object = Placed(testing_support::FrfTextObject(x, y, {QString::fromUtf8(memo)}),
                                name, page, x, y, 200, 20);
  object.frameType = frf::kFrameLeft | frf::kFrameBottom;
  object.flags = 2;
  object.format = 0x22C;
  object.text->fontName = QStringLiteral("黑体");
  object.text->size = 12;
  object.text->style = 2;
  object.text->alignment = 2 | 8;
  return object;
}

// A bill with two pages: a page header band, a text object, a line, a picture and a shape on
// the first, a title band and a text object on the second, then variables and the data
// manager's data.
inline testing_support::FrfFileSpec SampleSpec() {
  testing_support::FrfFileSpec bill;
  bill.printerName = QStringLiteral("LQ-1600K");
  testing_support::FrfPageSpec first;
  // Every margin is 100 stored units, which the scene draws as about 35.8 pixels.
  for (std::int32_t& margin : first.margins) margin = 100;
  bill.records.push_back(first);
  // Record order fixes the tests' indexes: 0 first page, 1 header band, 2 Memo1, 3 Line1, 4
  // Picture1, 5 Shape1, 6 second page, 7 title band, 8 Memo2, 9 variables, 10 data manager's data.
  bill.records.push_back(Placed(testing_support::FrfBand(2, 20), "PageHeader1", 0, 0, 20, 700, 80));
  bill.records.push_back(Text("Memo1", 0, 40, 40, "房费合计"));
  // A horizontal line: dy is 0, and its frameWidth of 2 is what a newly added line copies.
  FrfObjectSpec line = Placed(testing_support::FrfLine(40, 90, 300), "Line1", 0, 40, 90, 300, 0);
  line.frameType = frf::kFrameLeft;
  line.frameWidth = 2;
  bill.records.push_back(line);
  bill.records.push_back(
      Placed(testing_support::FrfPicture(1, QByteArray("BM\x10\0\0\0pixels", 12)), "Picture1", 0,
             400, 120, 60, 40));
  bill.records.push_back(Placed(testing_support::FrfShape(), "Shape1", 0, 500, 200, 40, 40));
  testing_support::FrfPageSpec second;
  // Orientation 1 makes the second page landscape.
  second.orientation = 1;
  bill.records.push_back(second);
  bill.records.push_back(
      Placed(testing_support::FrfBand(0, 10), "ReportTitle1", 1, 0, 10, 1000, 50));
  bill.records.push_back(Text("Memo2", 1, 30, 20, "宾客签名"));
  bill.records.push_back(testing_support::FrfVariablesSpec{
      {{2, 0, QString(), QStringLiteral("[房号]"), QStringLiteral("RoomNo")}},
      {QStringLiteral("帐单"), QStringLiteral(" RoomNo")}});
  bill.records.push_back(testing_support::FrfDataManagerSpec{QByteArray("\x02\x00tail", 6)});
  return bill;
}

inline QByteArray SampleBytes() {
  return testing_support::FrfBytes(SampleSpec());
}

// The sample bill as the reader gives it.
inline frf::Template SampleBill() {
  // A failed read is recorded, but an empty Template is still returned, so the caller keeps
  // running and fails on its own checks.
  frf::LoadResult loaded = frf::Read(SampleBytes());
  EXPECT_TRUE(loaded.report) << loaded.error.toStdString();
  return loaded.report ? *loaded.report : frf::Template{};
}

// A missing or unreadable file gives empty bytes.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT failure here leaves only this helper; the calling test goes on.
inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// Throws if the index is past the records or if the record there is not a ReportObject, such as a
// page or the variables.
inline const frf::ReportObject& ObjectOf(const frf::Template& bill, std::size_t record) {
  return std::get<frf::ReportObject>(bill.records.at(record));
}

// Mouse and keys as the view receives them.
inline void SendMouse(QGraphicsView& view, QEvent::Type type, QPointF scenePoint,
                      Qt::MouseButton button, Qt::MouseButtons buttons) {
  // Events go to the viewport in its own coordinates. The scene point is mapped through the view's
  // current transform and scroll, and the global point is derived from that local point.
  QWidget* viewport = view.viewport();
  const QPointF local = view.mapFromScene(scenePoint);
  QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// Both moves carry LeftButton in buttons, so the view sees a held drag: first to the midpoint,
// then to the end. Example: from (100, 50) to (130, 75) moves by (30, 25).
inline void Drag(QGraphicsView& view, QPointF from, QPointF to) {
  SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void Click(QGraphicsView& view, QPointF at) {
  SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// sendEvent delivers straight to the widget, so it receives the key whether or not it has focus.
inline void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(&widget, &release);
}

}  // namespace designer_test
