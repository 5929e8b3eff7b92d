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
#include "frf/FrfTemplate.h"

namespace designer_test {

using billdesigner::BillDesignerServices;
using billdesigner::DesignerDialog;
using billdesigner::SaveAnswer;

// Stands in for the person at the desktop: answers every box from its fields and records what
// was asked. `drive` is what the person does in the designer while it is open.
struct Desk {
  std::optional<QString> openAnswer;
  std::vector<QString> openFilters;
  std::optional<QString> saveAnswer;
  int saveAsked = 0;
  std::vector<QString> messages;
  std::optional<QString> textAnswer;
  std::vector<QString> textsShown;
  std::optional<QFont> fontAnswer;
  SaveAnswer closeAnswer = SaveAnswer::Discard;
  int closeAsked = 0;
  std::function<void(DesignerDialog&)> drive;
  int designerRuns = 0;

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
    services.runModal = [this](QDialog& dialog) {
      ++designerRuns;
      dialog.show();
      QApplication::processEvents();
      if (drive) drive(static_cast<DesignerDialog&>(dialog));
    };
    return services;
  }
};

inline QByteArray Gbk(const char* utf8) {
  return frf::EncodeText(QString::fromUtf8(utf8));
}

inline frf::ReportObject Object(frf::ObjectType type, const char* name, int page, int x, int y,
                                int dx, int dy) {
  frf::ReportObject object;
  object.type = type;
  object.page = std::uint8_t(page);
  object.common.name = name;
  object.common.x = x;
  object.common.y = y;
  object.common.dx = dx;
  object.common.dy = dy;
  return object;
}

inline frf::ReportObject Text(const char* name, int page, int x, int y, const char* memo) {
  frf::ReportObject object = Object(frf::ObjectType::Text, name, page, x, y, 200, 20);
  object.common.memo = {Gbk(memo)};
  object.common.frameType = frf::kFrameLeft | frf::kFrameBottom;
  object.common.flags = 2;
  object.common.format = 0x22C;
  frf::TextFields text;
  text.fontName = Gbk("黑体");
  text.fontSize = 12;
  text.fontStyle = 2;
  text.alignment = 2 | 8;
  text.charset = 134;
  object.text = text;
  return object;
}

// A bill with two pages: a page header band, a text object, a line, a picture and a shape on
// the first, a title band and a text object on the second, then variables and the data
// manager's data.
inline frf::Template SampleBill() {
  frf::Template bill;
  bill.header.version = 23;
  bill.header.printerName = "LQ-1600K";
  frf::Page first;
  first.marginLeft = first.marginTop = first.marginRight = first.marginBottom = 100;
  bill.records.push_back(first);
  frf::ReportObject header = Object(frf::ObjectType::Band, "PageHeader1", 0, 0, 20, 700, 80);
  header.common.frameType = 2;
  bill.records.push_back(header);
  bill.records.push_back(Text("Memo1", 0, 40, 40, "房费合计"));
  frf::ReportObject line = Object(frf::ObjectType::Line, "Line1", 0, 40, 90, 300, 0);
  line.common.frameType = frf::kFrameLeft;
  line.common.frameWidth = 2;
  bill.records.push_back(line);
  frf::ReportObject picture = Object(frf::ObjectType::Picture, "Picture1", 0, 400, 120, 60, 40);
  picture.pictureKind = 1;
  picture.pictureData = QByteArray("BM\x10\0\0\0pixels", 12);
  bill.records.push_back(picture);
  frf::ReportObject shape = Object(frf::ObjectType::AddIn, "Shape1", 0, 500, 200, 40, 40);
  shape.className = "TfrShapeView";
  shape.addIn = frf::AddInKind::Shape;
  shape.tail = QByteArray(1, '\1');
  bill.records.push_back(shape);
  frf::Page second;
  second.orientation = 1;
  bill.records.push_back(second);
  frf::ReportObject title = Object(frf::ObjectType::Band, "ReportTitle1", 1, 0, 10, 1000, 50);
  title.common.frameType = 0;
  bill.records.push_back(title);
  bill.records.push_back(Text("Memo2", 1, 30, 20, "宾客签名"));
  frf::Variables variables;
  variables.entries.push_back({2, 0, "", "[房号]", "RoomNo"});
  variables.list = {"帐单", " RoomNo"};
  bill.records.push_back(variables);
  bill.records.push_back(frf::DataManagerTail{QByteArray("\x02\x00tail", 6)});
  return bill;
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

inline const frf::ReportObject& ObjectOf(const frf::Template& bill, std::size_t record) {
  return std::get<frf::ReportObject>(bill.records.at(record));
}

// Mouse and keys as the view receives them.
inline void SendMouse(QGraphicsView& view, QEvent::Type type, QPointF scenePoint,
                      Qt::MouseButton button, Qt::MouseButtons buttons) {
  QWidget* viewport = view.viewport();
  const QPointF local = view.mapFromScene(scenePoint);
  QMouseEvent event(type, local, viewport->mapToGlobal(local), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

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

inline void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(&widget, &release);
}

}  // namespace designer_test
