// Drawing into a graphics child window's off-screen image, and its mouse events.
#include "platform/frame/qt/canvas_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

#include "platform/frame/frame.h"
#include "platform/frame/qt/font_choice.h"

namespace tarvo {

namespace {

// The dash pattern of a 16-bit style mask, one bit per pixel with the highest bit first, as
// alternating runs of drawn and skipped pixels. `first` is the bit the pattern starts with.
QList<qreal> dash_pattern(int mask, int& first) {
  auto bit = [mask](int i) { return ((mask >> (15 - (i & 15))) & 1) != 0; };
  first = 0;
  while (!(bit(first) && !bit(first - 1))) ++first;  // a drawn bit after a skipped one
  QList<qreal> runs;
  for (int i = 0; i < 16;) {
    const bool on = bit(first + i);
    int n = 0;
    while (i < 16 && bit(first + i) == on) {
      ++n;
      ++i;
    }
    runs.push_back(n);
  }
  return runs;
}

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
    : QWidget(parent), image_(size, QImage::Format_RGB32), on_mouse_(std::move(on_mouse)), font_(make_font({})) {
  image_.fill(background_);
  setFixedSize(size);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CanvasWindow::resize_image(QSize size) {
  if (size == image_.size()) return;
  QImage next(size, QImage::Format_RGB32);
  next.fill(background_);
  QPainter(&next).drawImage(0, 0, image_);
  image_ = std::move(next);
  setFixedSize(size);
  update();
}

void CanvasWindow::clear() {
  image_.fill(background_);
  text_cell_ = {};
  update();
}

QPen CanvasWindow::line_pen() const {
  QPen pen(colour_, 1);
  if (line_style_ == 0) return QPen(Qt::NoPen);
  if (line_style_ == 0xFFFF) {
    pen.setCapStyle(Qt::SquareCap);  // a solid line ends on its last pixel
    return pen;
  }
  int first = 0;
  pen.setDashPattern(dash_pattern(line_style_, first));
  pen.setDashOffset((dash_phase_ - first + 16) % 16);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void CanvasWindow::move_to(QPoint p) {
  pen_ = p;
  dash_phase_ = 0;
}

void CanvasWindow::line_to(QPoint p) {
  const QPoint from = pen_;
  pen_ = p;
  if (line_style_ == 0) return;
  if (from == p) {
    // A line of no length marks its one pixel.
    if (image_.rect().contains(p)) image_.setPixelColor(p, colour_);
  } else {
    QPainter painter(&image_);
    painter.setPen(line_pen());
    painter.drawLine(from, p);
    dash_phase_ = (dash_phase_ + std::max(std::abs(p.x() - from.x()), std::abs(p.y() - from.y()))) % 16;
  }
  update();
}

void CanvasWindow::polygon(const std::vector<QPoint>& points, bool filled) {
  if (points.empty()) return;
  QPainter painter(&image_);
  if (filled) {
    painter.setPen(QPen(colour_, 1));
    painter.setBrush(colour_);
  } else {
    painter.setPen(line_pen());
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())));
  update();
}

void CanvasWindow::draw_text(QPoint at, const QString& text) {
  QPainter painter(&image_);
  painter.setFont(font_);
  painter.setPen(colour_);
  painter.translate(at);
  painter.rotate(-rotation_ / 10.0);
  painter.drawText(QPoint(0, QFontMetrics(font_).ascent()), text);
  update();
}

int CanvasWindow::text_extent(const QString& text) const { return QFontMetrics(font_).horizontalAdvance(text); }

void CanvasWindow::set_pixel(QPoint p, const QColor& colour) {
  if (!image_.rect().contains(p)) return;
  image_.setPixelColor(p, colour);
  update(QRect(p, QSize(1, 1)));
}

QRgb CanvasWindow::pixel(QPoint p) const {
  return image_.rect().contains(p) ? image_.pixel(p) : background_.rgb();
}

void CanvasWindow::write_text(const QString& text, bool end_line) {
  const QSize cell = cell_size(font_);
  const int rows = std::max(image_.height() / cell.height(), 1);
  if (text_cell_.y() >= rows) {
    // Scroll the picture up by the rows that no longer fit.
    const int lines = text_cell_.y() - rows + 1;
    QImage scrolled(image_.size(), QImage::Format_RGB32);
    scrolled.fill(background_);
    QPainter(&scrolled).drawImage(0, -lines * cell.height(), image_);
    image_ = std::move(scrolled);
    text_cell_.setY(rows - 1);
  }
  QPainter painter(&image_);
  painter.setFont(font_);
  const QRect box(text_cell_.x() * cell.width(), text_cell_.y() * cell.height(),
                  QFontMetrics(font_).horizontalAdvance(text), cell.height());
  painter.fillRect(box, background_);
  painter.setPen(text_colour_);
  painter.drawText(box.topLeft() + QPoint(0, QFontMetrics(font_).ascent()), text);
  if (end_line)
    text_cell_ = {0, text_cell_.y() + 1};
  else
    text_cell_.setX(text_cell_.x() + static_cast<int>(text.size()));
  update();
}

void CanvasWindow::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), image_, event->rect());
}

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
