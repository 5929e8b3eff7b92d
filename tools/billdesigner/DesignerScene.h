#pragma once

#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <map>

#include "frf/FrfTemplate.h"

namespace billdesigner {

class DesignerScene;

// The handle at an object's bottom-right corner (a line's end): dragging it resizes the object.
// Placing it to show the model changes nothing.
class ResizeHandle : public QGraphicsRectItem {
 public:
  explicit ResizeHandle(QGraphicsItem* parent);

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  QPointF grabOffset_;
};

// One object of the template on its page, at its stored position and size. Moving it writes x
// and y, resizing dx and dy, and nothing else.
class ObjectItem : public QGraphicsItem {
 public:
  ObjectItem(DesignerScene& scene, std::size_t record);

  std::size_t Record() const { return record_; }
  const frf::ReportObject& Object() const;
  ResizeHandle* Handle() const { return handle_; }
  // Resizes to the handle at `corner` (item coordinates); returns where the handle belongs.
  QPointF ResizeTo(QPointF corner);
  // Redraws after the model changed under it.
  void Refresh();

  // The label of a band, a picture, a sub-report or an add-in, in item coordinates: a band's
  // name stands left of the paper beside its strip, so that it is never under or over the
  // objects in the band; a box's label stays inside its box.
  QRectF LabelRect() const;
  // The label as drawn: cut short with "…" where its box is too narrow; the tool tip holds it
  // whole.
  QString LabelText() const;
  static QFont LabelFont();

  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  frf::ReportObject& Model() const;
  QRectF Frame() const;
  bool HasLabel() const;
  void PaintText(QPainter* painter) const;
  void PaintBand(QPainter* painter) const;
  void PaintBox(QPainter* painter) const;

  DesignerScene& scene_;
  std::size_t record_;
  ResizeHandle* handle_ = nullptr;
};

// One page of the template: the paper at scale with its margins, the page's bands and objects.
class DesignerScene : public QGraphicsScene {
  Q_OBJECT

 public:
  DesignerScene(frf::Template& report, QObject* parent = nullptr);

  frf::Template& Report() { return report_; }
  frf::ReportObject& ObjectAt(std::size_t record);
  int Page() const { return page_; }
  // Shows the page; the selection is kept when its object is still there.
  void ShowPage(int page);
  void Rebuild() { ShowPage(page_); }
  ObjectItem* ItemFor(std::size_t record) const;
  // The selected object's record, or -1.
  long SelectedRecord() const;
  void Select(std::size_t record);
  QRectF PaperRect() const { return paper_; }

  // Called by the items when the user moved or resized one.
  void ObjectEdited() { emit edited(); }
  void EditRequested(std::size_t record) { emit editRequested(record); }

 signals:
  void edited();
  void editRequested(std::size_t record);
  void deleteRequested();

 protected:
  // Arrow keys move the selection by one pixel; Delete asks to delete it.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  frf::Template& report_;
  int page_ = 0;
  QRectF paper_;
  std::map<std::size_t, ObjectItem*> items_;
};

}  // namespace billdesigner
