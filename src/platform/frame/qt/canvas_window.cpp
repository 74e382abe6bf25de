// A graphics child window: the picture it shows and its mouse events.
#include "platform/frame/qt/canvas_window.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/frame/frame.h"

namespace tarvo {

namespace {

// Turns the held mouse buttons and the Shift and Control keys into frame.h key bits; for example,
// left button held with Shift gives KEY_LBUTTON | KEY_SHIFT. Other buttons and modifiers are left
// out.
int key_state(const QMouseEvent* event) {
  int state = 0;
  if (event->buttons() & Qt::LeftButton) state |= KEY_LBUTTON;
  if (event->buttons() & Qt::RightButton) state |= KEY_RBUTTON;
  if (event->modifiers() & Qt::ShiftModifier) state |= KEY_SHIFT;
  if (event->modifiers() & Qt::ControlModifier) state |= KEY_CONTROL;
  return state;
}

}  // namespace

CanvasWindow::CanvasWindow(QSize size, MouseHandler on_mouse, QWidget* parent)
    : QWidget(parent), picture_(size), on_mouse_(std::move(on_mouse)) {
  // The widget keeps the picture's exact size, so widget positions are picture pixels.
  setFixedSize(size);
  // Without tracking, moves with no button held would not reach mouseMoveEvent.
  setMouseTracking(true);
  // paintEvent covers each asked-for pixel from the picture, so Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWindow::resize_image(QSize size) {
  // An unchanged size returns early and asks for no repaint.
  if (size == image().size()) return;
  picture_.resize_image(size);
  setFixedSize(size);
  changed();
}

void CanvasWindow::clear() {
  picture_.clear();
  changed();
}

void CanvasWindow::line_to(QPoint p) {
  picture_.line_to(p);
  changed();
}

void CanvasWindow::lines_to(const std::vector<QPoint>& points) {
  picture_.lines_to(points);
  changed();
}

void CanvasWindow::polygon(const std::vector<QPoint>& points, bool filled) {
  picture_.polygon(points, filled);
  changed();
}

void CanvasWindow::draw_text(QPoint at, const QString& text) {
  picture_.draw_text(at, text);
  changed();
}

void CanvasWindow::changed() {
  if (repaint_asked_) return;
  repaint_asked_ = true;
  update();
}

void CanvasWindow::set_pixel(QPoint p, const QColor& colour) {
  picture_.set_pixel(p, colour);
  // A pending full repaint already covers this pixel. Otherwise only the one pixel is repainted,
  // and repaint_asked_ stays false so a later changed() still asks for the whole window.
  if (!repaint_asked_) update(QRect(p, QSize(1, 1)));
}

void CanvasWindow::invert_pixels(const std::vector<QPoint>& points) {
  QRect changed;
  for (const QPoint& p : points) {
    picture_.invert_pixel(p);
    // The bounding box of all inverted pixels; with no points it stays empty and nothing is
    // repainted.
    changed |= QRect(p, QSize(1, 1));
  }
  if (!changed.isEmpty() && !repaint_asked_) update(changed);
}

void CanvasWindow::write_text(const QString& text, bool end_line) {
  picture_.write_text(text, end_line);
  changed();
}

bool CanvasWindow::restore_kept() {
  // A kept picture whose size differs from the current one, as after resize_image, is refused.
  if (!kept_ || kept_->image.size() != picture_.image().size()) return false;
  picture_.restore(*kept_);
  changed();
  return true;
}

void CanvasWindow::paintEvent(QPaintEvent* event) {
  // Cleared before painting, so the next change asks for a new repaint.
  repaint_asked_ = false;
  QPainter painter(this);
  painter.drawImage(event->rect(), image(), event->rect());
}
// Only left and right buttons are reported; `button()` is the button that changed, while key_state
// reads the buttons held now.
void CanvasWindow::report(QMouseEvent* event, int left_event, int right_event) {
  int bit = 0;
  if (event->button() == Qt::LeftButton) bit = left_event;
  if (event->button() == Qt::RightButton) bit = right_event;
  if (bit != 0 && on_mouse_) on_mouse_(bit, key_state(event), event->position().toPoint());
}

void CanvasWindow::mousePressEvent(QMouseEvent* event) { report(event, MOUSE_LBUTTONDOWN, MOUSE_RBUTTONDOWN); }

void CanvasWindow::mouseReleaseEvent(QMouseEvent* event) { report(event, MOUSE_LBUTTONUP, MOUSE_RBUTTONUP); }

void CanvasWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  report(event, MOUSE_LBUTTONDBLCLK, MOUSE_RBUTTONDBLCLK);
}

void CanvasWindow::mouseMoveEvent(QMouseEvent* event) {
  if (on_mouse_) on_mouse_(MOUSE_MOVE, key_state(event), event->position().toPoint());
}

}  // namespace tarvo
