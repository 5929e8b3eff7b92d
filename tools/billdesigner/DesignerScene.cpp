/*
 * Draws one page of a template as graphics items and writes the user's edits back into the
 * template. DesignerScene::ShowPage rebuilds the scene from the template's records: paper, shadow
 * and margin rectangles, plus one ObjectItem for each report object on that page. Each ObjectItem
 * keeps only a record index and reads its object through the scene on every paint and query, so
 * the template is the only state. Moving an item stores its rounded x and y, and dragging its
 * ResizeHandle stores dx and dy through ResizeTo; either way the scene emits edited.
 */
#include "DesignerScene.h"

#include <QBrush>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <cmath>

#include "TemplateEdits.h"

namespace billdesigner {

namespace {

// Side of the square resize handle; boundingRect also widens every object by this much so the
// handle centred on its corner is covered.
constexpr double kHandleSize = 6;
constexpr double kLabelGap = 4;  // between a band's name and the paper
// Half the width of the clickable stroke along a line, and the least margin of any object's
// bounding rect.
constexpr double kPickMargin = 3;
// Stacking order: shadow and paper lowest, then margins, bands and boxes or text, with lines on
// top so a line lying over a text object can still be grabbed.
constexpr double kZPaper = -3, kZMargins = -2, kZBand = -1, kZObject = 0, kZLine = 1;

// Style 0 and any number outside 1 to 4 draw a solid line.
Qt::PenStyle StoredPenStyle(std::uint16_t style) {
  switch (style) {
    case 1:
      return Qt::DashLine;
    case 2:
      return Qt::DotLine;
    case 3:
      return Qt::DashDotLine;
    case 4:
      return Qt::DashDotDotLine;
    default:
      return Qt::SolidLine;
  }
}

// An invalid stored colour falls back to black; flat caps keep frame lines from jutting half a pen
// width past the corners.
QPen FramePen(const frf::CommonFields& common) {
  QColor color = StoredColor(common.frameColor);
  if (!color.isValid()) color = Qt::black;
  QPen pen(color, FrameWidthPixels(common.frameWidth), StoredPenStyle(common.frameStyle));
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

bool IsLine(const frf::ReportObject& object) {
  return object.type == frf::ObjectType::Line;
}

}  // namespace

// Centred on its position, which is the object's (dx, dy); hidden until itemChange sees the object
// selected.
ResizeHandle::ResizeHandle(QGraphicsItem* parent)
    : QGraphicsRectItem(-kHandleSize / 2, -kHandleSize / 2, kHandleSize, kHandleSize, parent) {
  setBrush(QColor(0, 0, 160));
  setPen(Qt::NoPen);
  setCursor(Qt::SizeFDiagCursor);
  setVisible(false);
}

// Keeps where inside the handle the press landed, so the corner does not jump to the cursor on the
// first move. Accepting makes this item get the moves; other buttons pass on.
void ResizeHandle::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return event->ignore();
  grabOffset_ = event->pos();
  event->accept();
}

// The corner is the cursor in the object's coordinates less the grab offset. The handle goes where
// ResizeTo says, not to the cursor: dragging a text box's corner to x = -10 leaves it at x = 1.
void ResizeHandle::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
  auto* object = static_cast<ObjectItem*>(parentItem());
  setPos(object->ResizeTo(object->mapFromScene(event->scenePos()) - grabOffset_));
}

ObjectItem::ObjectItem(DesignerScene& scene, std::size_t record) : scene_(scene), record_(record) {
  setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
  const frf::ReportObject& object = Object();
  // Bands sit below, lines above other objects.
  setZValue(object.type == frf::ObjectType::Band ? kZBand : IsLine(object) ? kZLine : kZObject);
  setPos(object.common.x, object.common.y);
  handle_ = new ResizeHandle(this);
  handle_->setPos(object.common.dx, object.common.dy);
  if (HasLabel()) setToolTip(BoxLabel(object));
}

// Bands and every other type except text and lines get a label.
bool ObjectItem::HasLabel() const {
  return Object().type != frf::ObjectType::Text && !IsLine(Object());
}

QFont ObjectItem::LabelFont() {
  QFont font;
  font.setPixelSize(10);
  return font;
}

// With a band at x = 20 and a label 50 wide, left = -20 - 4 - 50 = -74, so the right edge is at
// scene x -4, 4 px left of the paper.
QRectF ObjectItem::LabelRect() const {
  if (!HasLabel()) return {};
  const QRectF frame = Frame();
  if (Object().type != frf::ObjectType::Band) return frame.adjusted(2, 1, -2, -1);
  const QFontMetricsF metrics(LabelFont());
  const double width = metrics.horizontalAdvance(BoxLabel(Object())) + 2;
  // Right-aligned to the paper's left edge, whatever x the band has.
  return QRectF(-Object().common.x - kLabelGap - width, frame.top(), width, metrics.height());
}

QString ObjectItem::LabelText() const {
  if (!HasLabel()) return {};
  const QString label = BoxLabel(Object());
  if (Object().type == frf::ObjectType::Band) return label;
  // Only box labels are cut to fit; a band's label has room left of the paper.
  return QFontMetricsF(LabelFont()).elidedText(label, Qt::ElideRight, LabelRect().width());
}

// Looked up on every call, so the item always shows the template as it is now; at() throws for a
// record past the end, and std::get throws when the record is not a ReportObject.
const frf::ReportObject& ObjectItem::Object() const {
  return scene_.ObjectAt(record_);
}
frf::ReportObject& ObjectItem::Model() const {
  return scene_.ObjectAt(record_);
}

// Normalized so a line drawn up or left (negative dx or dy) still gives a proper rectangle.
QRectF ObjectItem::Frame() const {
  return QRectF(0, 0, Object().common.dx, Object().common.dy).normalized();
}

QRectF ObjectItem::boundingRect() const {
  // Example: a frame 10 px wide gives max(3, 10 / 2 + 1) + 6 = 12. The rect must cover everything
  // paint draws, including a band's label left of the paper.
  const double margin =
      std::max(kPickMargin, FrameWidthPixels(Object().common.frameWidth) / 2 + 1) + kHandleSize;
  const QRectF around = Frame().adjusted(-margin, -margin, margin, margin);
  return HasLabel() ? around.united(LabelRect().adjusted(-1, -1, 1, 1)) : around;
}

QPainterPath ObjectItem::shape() const {
  QPainterPath path;
  // A line is hit only within a 6 px wide stroke along it, not anywhere in its bounding box.
  if (IsLine(Object())) {
    path.moveTo(0, 0);
    path.lineTo(Object().common.dx, Object().common.dy);
    QPainterPathStroker stroker;
    stroker.setWidth(2 * kPickMargin);
    return stroker.createStroke(path);
  }
  path.addRect(Frame().adjusted(-1, -1, 1, 1));
  return path;
}

// Rounds the corner to whole pixels. Lines get no minimum, so they can shrink to zero or flip
// direction; bands change height only, and other objects keep at least 1 × 1.
QPointF ObjectItem::ResizeTo(QPointF corner) {
  frf::CommonFields& common = Model().common;
  std::int32_t dx = common.dx, dy = common.dy;
  const std::int32_t x = std::lround(corner.x()), y = std::lround(corner.y());
  switch (Object().type) {
    case frf::ObjectType::Line:
      // A line keeps its direction: a horizontal one gets longer, a vertical one taller.
      if (common.dy == 0)
        dx = x;
      else if (common.dx == 0)
        dy = y;
      else
        dx = x, dy = y;
      break;
    case frf::ObjectType::Band:
      dy = std::max(1, y);
      break;
    default:
      dx = std::max(1, x);
      dy = std::max(1, y);
      break;
  }
  // prepareGeometryChange must come before the size changes, because boundingRect depends on dx
  // and dy.
  if (dx != common.dx || dy != common.dy) {
    prepareGeometryChange();
    if (dx != common.dx) common.dx = dx;
    if (dy != common.dy) common.dy = dy;
    scene_.ObjectEdited();
  }
  return QPointF(common.dx, common.dy);
}

// setPos goes through itemChange, but the values equal the model, so no edited signal is sent.
void ObjectItem::Refresh() {
  prepareGeometryChange();
  setPos(Object().common.x, Object().common.y);
  handle_->setPos(Object().common.dx, Object().common.dy);
  if (HasLabel()) setToolTip(BoxLabel(Object()));
  update();
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  switch (change) {
    // Snaps every move, whether from the mouse or from the arrow keys, to whole pixels.
    case ItemPositionChange: {
      QPointF to = value.toPointF();
      // Bands run across the page: they move up and down only.
      const double x =
          Object().type == frf::ObjectType::Band ? Object().common.x : std::round(to.x());
      return QPointF(x, std::round(to.y()));
    }
    // Writes only the fields that changed and sends one edited signal for both.
    case ItemPositionHasChanged: {
      frf::CommonFields& common = Model().common;
      const std::int32_t x = std::lround(pos().x()), y = std::lround(pos().y());
      if (x != common.x || y != common.y) {
        if (x != common.x) common.x = x;
        if (y != common.y) common.y = y;
        scene_.ObjectEdited();
      }
      break;
    }
    case ItemSelectedHasChanged:
      if (handle_) handle_->setVisible(value.toBool());
      break;
    default:
      break;
  }
  return QGraphicsItem::itemChange(change, value);
}

void ObjectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
  // Only text objects have an editor; the scene passes the request on as editRequested.
  if (Object().type == frf::ObjectType::Text) {
    scene_.EditRequested(record_);
    event->accept();
    return;
  }
  QGraphicsItem::mouseDoubleClickEvent(event);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const frf::ReportObject& object = Object();
  // Save and restore so the clip set by PaintBox does not cut off the selection outline drawn 1 px
  // outside the frame.
  painter->save();
  switch (object.type) {
    case frf::ObjectType::Text:
      PaintText(painter);
      break;
    case frf::ObjectType::Line:
      painter->setPen(FramePen(object.common));
      painter->drawLine(QPointF(0, 0), QPointF(object.common.dx, object.common.dy));
      break;
    case frf::ObjectType::Band:
      PaintBand(painter);
      break;
    default:
      PaintBox(painter);
      break;
  }
  painter->restore();
  if (isSelected()) {
    painter->setPen(QPen(QColor(0, 0, 160), 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(Frame().adjusted(-1, -1, 1, 1));
  }
}

void ObjectItem::PaintText(QPainter* painter) const {
  const frf::ReportObject& object = Object();
  const frf::CommonFields& common = object.common;
  const QRectF frame = Frame();
  if (QColor fill = StoredColor(common.fillColor); fill.isValid()) painter->fillRect(frame, fill);
  if (object.text) {
    QFont font = StoredFont(*object.text);
    // Point size to pixels: at 96 pixels per inch a 10 pt font gives 13.33, rounded to 13 px;
    // never below 1.
    font.setPixelSize(std::max(1, int(std::lround(font.pointSizeF() * kPixelsPerInch / 72))));
    painter->setFont(font);
    QColor color = StoredColor(object.text->fontColor);
    painter->setPen(color.isValid() ? color : QColor(Qt::black));
    int flags = QtAlignment(object.text->alignment);
    // Wraps when flag bit 2 or 4 is set, or for any template of version 21 or lower.
    if ((common.flags & (2 | 4)) || scene_.Report().header.version <= 21) flags |= Qt::TextWordWrap;
    painter->drawText(frame.adjusted(2, 1, -2, -1), flags, MemoText(common.memo));
  }
  // Frame sides are drawn after the text so they lie over it.
  painter->setPen(FramePen(common));
  if (common.frameType & frf::kFrameLeft) painter->drawLine(frame.topLeft(), frame.bottomLeft());
  if (common.frameType & frf::kFrameTop) painter->drawLine(frame.topLeft(), frame.topRight());
  if (common.frameType & frf::kFrameRight) painter->drawLine(frame.topRight(), frame.bottomRight());
  if (common.frameType & frf::kFrameBottom)
    painter->drawLine(frame.bottomLeft(), frame.bottomRight());
}

void ObjectItem::PaintBand(QPainter* painter) const {
  const QRectF frame = Frame();
  painter->fillRect(frame, QColor(238, 238, 238));
  painter->setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
  painter->drawRect(frame);
  painter->setFont(LabelFont());
  painter->setPen(QColor(110, 110, 110));
  // The label rect lies left of the frame, so nothing clips it here.
  painter->drawText(LabelRect(), Qt::AlignRight | Qt::AlignTop, LabelText());
}

void ObjectItem::PaintBox(QPainter* painter) const {
  const QRectF frame = Frame();
  painter->fillRect(frame, QColor(250, 250, 235));
  painter->setPen(QPen(QColor(120, 120, 120), 0, Qt::DashLine));
  painter->drawRect(frame);
  painter->setPen(QColor(80, 80, 80));
  painter->setFont(LabelFont());
  painter->setClipRect(frame);  // a box lower than a line of text shows what fits
  painter->drawText(LabelRect(), Qt::AlignCenter, LabelText());
}

DesignerScene::DesignerScene(frf::Template& report, QObject* parent)
    : QGraphicsScene(parent), report_(report) {}

frf::ReportObject& DesignerScene::ObjectAt(std::size_t record) {
  // The record must exist and hold a ReportObject, or this throws.
  return std::get<frf::ReportObject>(report_.records.at(record));
}

void DesignerScene::ShowPage(int page) {
  // Read before clear() deletes the items that hold the selection.
  const long selected = SelectedRecord();
  clear();
  // clear() deleted the items, so the map's pointers must go too.
  items_.clear();
  page_ = page;
  paper_ = QRectF();
  const frf::Page* paper = report_.PageAt(page);
  // An unknown page leaves an empty scene and a null paper rect.
  if (!paper) return;
  paper_ = QRectF(QPointF(0, 0), PaperSize(*paper));
  addRect(paper_.translated(4, 4), Qt::NoPen, QColor(150, 150, 150))->setZValue(kZPaper - 1);
  addRect(paper_, QPen(Qt::black, 0), Qt::white)->setZValue(kZPaper);
  addRect(MarginRect(*paper), QPen(QColor(170, 170, 170), 0, Qt::DotLine))->setZValue(kZMargins);
  for (std::size_t i = 0; i < report_.records.size(); ++i) {
    const auto* object = std::get_if<frf::ReportObject>(&report_.records[i]);
    if (!object || object->page != page) continue;
    auto* item = new ObjectItem(*this, i);
    addItem(item);
    items_[i] = item;
  }
  // Includes band labels and objects lying outside the paper, with 20 units to spare.
  setSceneRect(itemsBoundingRect().united(paper_).adjusted(-20, -20, 20, 20));
  // Select clears the selection, so an object not on this page ends up unselected.
  if (selected >= 0) Select(std::size_t(selected));
}

ObjectItem* DesignerScene::ItemFor(std::size_t record) const {
  auto found = items_.find(record);
  // nullptr for a record that is not on the shown page.
  return found == items_.end() ? nullptr : found->second;
}

long DesignerScene::SelectedRecord() const {
  for (QGraphicsItem* item : selectedItems())
    if (auto* object = dynamic_cast<ObjectItem*>(item)) return long(object->Record());
  return -1;
}

void DesignerScene::Select(std::size_t record) {
  clearSelection();
  if (ObjectItem* item = ItemFor(record)) item->setSelected(true);
}

void DesignerScene::keyPressEvent(QKeyEvent* event) {
  QPointF step;
  switch (event->key()) {
    case Qt::Key_Left:
      step = {-1, 0};
      break;
    case Qt::Key_Right:
      step = {1, 0};
      break;
    case Qt::Key_Up:
      step = {0, -1};
      break;
    case Qt::Key_Down:
      step = {0, 1};
      break;
    case Qt::Key_Delete:
      // Sent whether or not anything is selected.
      emit deleteRequested();
      event->accept();
      return;
    default:
      QGraphicsScene::keyPressEvent(event);
      return;
  }
  const QList<QGraphicsItem*> selected = selectedItems();
  if (selected.isEmpty()) return QGraphicsScene::keyPressEvent(event);
  // Goes through itemChange, so each step is written to the template; a band ignores Left and
  // Right because its x is kept.
  for (QGraphicsItem* item : selected) item->setPos(item->pos() + step);
  event->accept();
}

}  // namespace billdesigner
