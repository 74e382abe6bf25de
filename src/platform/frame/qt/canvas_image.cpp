// Drawing into the picture of a graphics window, and the replay of recorded drawing operations.
#include "platform/frame/qt/canvas_image.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>
#include <optional>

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
  last_fill_.reset();  // the painter is about to change pixels
  if (!painter_) painter_.emplace(&image_);
  return *painter_;
}

void CanvasImage::settle() const {
  painter_.reset();
  last_fill_.reset();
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
    fill_box(p, p);
  } else if (line_style_ == 0xFFFF) {
    solid_piece(from, p);
    dash_phase_ = (dash_phase_ + std::max(std::abs(p.x() - from.x()), std::abs(p.y() - from.y()))) % 16;
  } else {
    line_from(from, p);
  }
}

void CanvasImage::fill_box(QPoint a, QPoint b) {
  const int x0 = std::max(std::min(a.x(), b.x()), 0);
  const int x1 = std::min(std::max(a.x(), b.x()), image_.width() - 1);
  const int y0 = std::max(std::min(a.y(), b.y()), 0);
  const int y1 = std::min(std::max(a.y(), b.y()), image_.height() - 1);
  if (x0 > x1 || y0 > y1) return;
  const QRgb c = colour_.rgb();
  const QRect box(QPoint(x0, y0), QPoint(x1, y1));
  if (last_fill_ && last_fill_->colour == c && last_fill_->box.contains(box)) return;  // no pixel changes
  const qsizetype stride = image_.bytesPerLine();
  uchar* row = image_.bits() + y0 * stride;
  for (int y = y0; y <= y1; ++y, row += stride) std::fill_n(reinterpret_cast<QRgb*>(row) + x0, x1 - x0 + 1, c);
  last_fill_ = Fill{box, c};
}

void CanvasImage::solid_piece(QPoint from, QPoint to) {
  if ((from.x() == to.x() || from.y() == to.y()) && colour_.alpha() == 255) {
    fill_box(from, to);
    return;
  }
  QPainter& painter = this->painter();
  painter.setPen(line_pen());
  painter.drawLine(from, to);
}

void CanvasImage::line_from(QPoint from, QPoint p) {
  QPainter& painter = this->painter();
  painter.setPen(line_pen());
  painter.drawLine(from, p);
  dash_phase_ = (dash_phase_ + std::max(std::abs(p.x() - from.x()), std::abs(p.y() - from.y()))) % 16;
}

namespace {

// Whether box b, one pixel wide or high, lies in the column or row of box a and overlaps or
// touches it there: then the two together are one box.
bool goes_on(const QRect& a, const QRect& b) {
  if (a.width() == 1 && b.width() == 1 && a.left() == b.left())
    return b.top() <= a.bottom() + 1 && a.top() <= b.bottom() + 1;
  if (a.height() == 1 && b.height() == 1 && a.top() == b.top())
    return b.left() <= a.right() + 1 && a.left() <= b.right() + 1;
  return false;
}

}  // namespace

void CanvasImage::lines_to(const std::vector<QPoint>& points) {
  if (points.empty()) return;
  if (line_style_ != 0xFFFF) {
    for (const QPoint& p : points) line_to(p);
    return;
  }
  // A solid line of one colour: the order of its pieces does not matter. Pieces along a pixel row
  // or column and pieces of no length (which mark their one pixel) are set straight into the
  // picture, pieces that go on along one column or row (up and down again, as the outline of a
  // thin element symbol does) as one box; the painter draws the others, all with one pen.
  const bool opaque = colour_.alpha() == 255;
  QPainter* painter = nullptr;
  std::optional<QRect> run;  // the pieces along one column or row not yet set
  for (const QPoint& p : points) {
    const QPoint from = pen_;
    pen_ = p;
    if (from == p || (opaque && (from.x() == p.x() || from.y() == p.y()))) {
      const QRect piece(QPoint(std::min(from.x(), p.x()), std::min(from.y(), p.y())),
                        QPoint(std::max(from.x(), p.x()), std::max(from.y(), p.y())));
      if (run && goes_on(*run, piece)) {
        *run |= piece;
        continue;
      }
      if (run) fill_box(run->topLeft(), run->bottomRight());
      run = piece;
      continue;
    }
    if (painter == nullptr) {
      painter = &this->painter();
      painter->setPen(line_pen());
    }
    painter->drawLine(from, p);
  }
  if (run) fill_box(run->topLeft(), run->bottomRight());
}

namespace {

// The box of a filled polygon whose outline runs along one pixel row or column, or once around a
// rectangle (repeated corners allowed): the painter's outline and inside of such a polygon of one
// opaque colour cover exactly the pixels of the box. Nothing for any other polygon.
std::optional<QRect> filled_box(const std::vector<QPoint>& points) {
  int x0 = points.front().x(), x1 = x0, y0 = points.front().y(), y1 = y0;
  for (const QPoint& p : points) {
    x0 = std::min(x0, p.x());
    x1 = std::max(x1, p.x());
    y0 = std::min(y0, p.y());
    y1 = std::max(y1, p.y());
  }
  const QRect box(QPoint(x0, y0), QPoint(x1, y1));
  if (x0 == x1 || y0 == y1) return box;
  // The corners in the order of the outline, without repeats and without the closing point.
  QPoint corners[5];
  int n = 0;
  for (const QPoint& p : points) {
    if ((p.x() != x0 && p.x() != x1) || (p.y() != y0 && p.y() != y1)) return std::nullopt;
    if (n > 0 && corners[n - 1] == p) continue;
    if (n == 5) return std::nullopt;
    corners[n++] = p;
  }
  if (n == 5 && corners[4] == corners[0]) --n;
  if (n != 4) return std::nullopt;
  // Four different corners, each next one along a side: once around the rectangle.
  for (int k = 0; k < 4; ++k) {
    const QPoint a = corners[k], b = corners[(k + 1) % 4];
    if (a.x() != b.x() && a.y() != b.y()) return std::nullopt;
    for (int j = k + 1; j < 4; ++j)
      if (a == corners[j]) return std::nullopt;
  }
  return box;
}

}  // namespace

void CanvasImage::polygon(const std::vector<QPoint>& points, bool filled) {
  if (points.empty()) return;
  if (filled && colour_.alpha() == 255) {
    // Inside the picture only: the painter leaves out an odd pixel of an outline that it clips.
    const std::optional<QRect> box = filled_box(points);
    if (box && image_.rect().contains(*box)) {
      // A polygon of one point has no outline and no inside: the painter leaves it out.
      if (box->width() > 1 || box->height() > 1) fill_box(box->topLeft(), box->bottomRight());
      return;
    }
  }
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

CanvasImage::Kept CanvasImage::kept() const {
  settle();
  return Kept{image_, background_, text_colour_, colour_, line_style_, dash_phase_, pen_, font_, rotation_, text_cell_};
}

void CanvasImage::restore(const Kept& kept) {
  settle();
  image_ = kept.image;  // shared until the next change of either copies it
  background_ = kept.background;
  text_colour_ = kept.text_colour;
  colour_ = kept.colour;
  line_style_ = kept.line_style;
  dash_phase_ = kept.dash_phase;
  pen_ = kept.pen;
  font_ = kept.font;
  rotation_ = kept.rotation;
  text_cell_ = kept.text_cell;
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
