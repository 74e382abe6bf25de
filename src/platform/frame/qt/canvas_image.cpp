// Drawing into the picture of a graphics window, and the replay of recorded drawing operations.
#include "platform/frame/qt/canvas_image.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

#include "platform/frame/qt/font_choice.h"
#include "platform/frame/qt/qt_text.h"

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

}  // namespace

CanvasImage::CanvasImage(QSize size) : image_(size, QImage::Format_RGB32), font_(make_font({})) { image_.fill(background_); }

QPainter& CanvasImage::painter() {
  if (!painter_) painter_.emplace(&image_);
  return *painter_;
}

void CanvasImage::resize_image(QSize size) {
  if (size == image_.size()) return;
  settle();
  QImage next(size, QImage::Format_RGB32);
  next.fill(background_);
  QPainter(&next).drawImage(0, 0, image_);
  image_ = std::move(next);
}

void CanvasImage::clear() {
  settle();
  image_.fill(background_);
  text_cell_ = {};
}

QPen CanvasImage::line_pen() const {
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

void CanvasImage::move_to(QPoint p) {
  pen_ = p;
  dash_phase_ = 0;
}

void CanvasImage::line_to(QPoint p) {
  const QPoint from = pen_;
  pen_ = p;
  if (line_style_ == 0) return;
  if (from == p) {
    // A line of no length marks its one pixel.
    settle();
    if (image_.rect().contains(p)) image_.setPixelColor(p, colour_);
  } else {
    line_from(from, p);
  }
}

void CanvasImage::line_from(QPoint from, QPoint p) {
  QPainter& painter = this->painter();
  painter.setPen(line_pen());
  painter.drawLine(from, p);
  dash_phase_ = (dash_phase_ + std::max(std::abs(p.x() - from.x()), std::abs(p.y() - from.y()))) % 16;
}

void CanvasImage::lines_to(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  if (line_style_ != 0xFFFF) {
    for (const QPoint& p : points) line_to(p);
    return;
  }
  // A solid line: every piece with one pen. A piece of no length marks its one pixel; the painter
  // sets those after the lines, as all pieces have one colour and so the order does not matter.
  QPainter& painter = this->painter();
  painter.setPen(line_pen());
  QPolygon marks;
  for (const QPoint& p : points) {
    const QPoint from = pen_;
    pen_ = p;
    if (from == p)
      marks.push_back(p);
    else
      painter.drawLine(from, p);
  }
  if (marks.isEmpty()) return;
  painter.setPen(QPen(colour_, 0));  // a cosmetic pen: one pixel a point
  painter.drawPoints(marks);
}

void CanvasImage::polygon(const std::vector<QPoint>& points, bool filled) {
  if (points.empty()) return;
  QPainter& painter = this->painter();
  if (filled) {
    painter.setPen(QPen(colour_, 1));
    painter.setBrush(colour_);
  } else {
    painter.setPen(line_pen());
    painter.setBrush(Qt::NoBrush);
  }
  painter.drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())));
}

void CanvasImage::draw_text(QPoint at, const QString& text) {
  settle();
  QPainter painter(&image_);
  painter.setFont(font_);
  painter.setPen(colour_);
  painter.translate(at);
  painter.rotate(-rotation_ / 10.0);
  painter.drawText(QPoint(0, QFontMetrics(font_).ascent()), text);
}

int CanvasImage::text_extent(const QString& text) const { return QFontMetrics(font_).horizontalAdvance(text); }

void CanvasImage::set_pixel(QPoint p, const QColor& colour) {
  settle();
  if (!image_.rect().contains(p)) return;
  image_.setPixelColor(p, colour);
}

void CanvasImage::invert_pixel(QPoint p) {
  settle();
  if (!image_.rect().contains(p)) return;
  const QRgb c = image_.pixel(p);
  image_.setPixel(p, qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)));
}

QRgb CanvasImage::pixel(QPoint p) const {
  settle();
  return image_.rect().contains(p) ? image_.pixel(p) : background_.rgb();
}

void CanvasImage::write_text(const QString& text, bool end_line) {
  settle();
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
}

QImage paint_drawing(const std::vector<DrawOp>& ops, QSize size, RgbColour background) {
  CanvasImage c(size);
  c.set_background(to_qcolor(background));
  c.clear();
  for (const DrawOp& op : ops) {
    switch (op.kind) {
      case DrawKind::Clear: c.clear(); break;
      case DrawKind::Colour: c.set_colour(to_qcolor(op.colour)); break;
      case DrawKind::LineStyle: c.set_line_style(op.style); break;
      case DrawKind::MoveTo: c.move_to({op.at.x, op.at.y}); break;
      case DrawKind::LineTo: c.line_to({op.at.x, op.at.y}); break;
      case DrawKind::Polygon: {
        std::vector<QPoint> corners;
        corners.reserve(op.points.size());
        for (const Point& p : op.points) corners.emplace_back(p.x, p.y);
        c.set_colour(to_qcolor(op.colour));
        c.polygon(corners, op.filled);
        break;
      }
      case DrawKind::Text:
        c.set_colour(to_qcolor(op.colour));
        c.set_text_rotation(op.rotation);
        c.draw_text({op.at.x, op.at.y}, to_qstring(op.text));
        break;
      case DrawKind::Pixel: c.set_pixel({op.at.x, op.at.y}, to_qcolor(op.colour)); break;
      case DrawKind::Font:
        if (const auto request = parse_font_description(op.text)) c.set_font(make_font(*request));
        break;
    }
  }
  return c.image();
}

}  // namespace tarvo
