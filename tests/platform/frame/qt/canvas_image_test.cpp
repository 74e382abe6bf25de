// The picture of a graphics window sets solid pieces along pixel rows and columns and filled
// rectangles straight into its image: each shape must come out pixel for pixel as a plain
// painter draws it (one line at a time with a one-pixel pen, a filled polygon with pen and brush).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/frame/qt/canvas_image.h"

namespace tarvo {
namespace {

void offscreen_application() {
  if (QApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "tarvo_frame_qt_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives as long as the test program
}

const QSize SIZE(120, 80);
const QColor INK(200, 30, 90);

QImage blank() {
  QImage image(SIZE, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// A line through `points` as a plain painter draws it, one piece at a time; a piece of no length
// marks its one pixel.
QImage plain_lines(const std::vector<QPoint>& points) {
  QImage image = blank();
  QPainter painter(&image);
  QPen pen(INK, 1);
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  for (std::size_t k = 1; k < points.size(); ++k) {
    if (points[k] == points[k - 1]) {
      if (image.rect().contains(points[k])) image.setPixelColor(points[k], INK);
    } else {
      painter.drawLine(points[k - 1], points[k]);
    }
  }
  return image;
}

QImage plain_filled_polygon(const std::vector<QPoint>& points) {
  QImage image = blank();
  QPainter painter(&image);
  painter.setPen(QPen(INK, 1));
  painter.setBrush(INK);
  painter.drawPolygon(QPolygon(QList<QPoint>(points.begin(), points.end())));
  return image;
}

QImage by_polyline(const std::vector<QPoint>& points) {
  CanvasImage c(SIZE);
  c.set_colour(INK);
  c.move_to(points.front());
  c.lines_to(std::vector<QPoint>(points.begin() + 1, points.end()));
  return c.image();
}

QImage by_single_lines(const std::vector<QPoint>& points) {
  CanvasImage c(SIZE);
  c.set_colour(INK);
  c.move_to(points.front());
  for (std::size_t k = 1; k < points.size(); ++k) c.line_to(points[k]);
  return c.image();
}

QImage by_filled_polygon(const std::vector<QPoint>& points) {
  CanvasImage c(SIZE);
  c.set_colour(INK);
  c.polygon(points, true);
  return c.image();
}

std::string describe(const std::vector<QPoint>& points) {
  std::ostringstream out;
  for (const QPoint& p : points) out << " (" << p.x() << "," << p.y() << ")";
  return out.str();
}

int differing_pixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

// Shapes along the pixel axes as the element symbols of a long line give them (columns of one
// pixel, points, rectangles with repeated corners), shapes reaching over the picture's edges and
// far beyond them, and a few that are not along the axes (which the painter draws).
std::vector<std::vector<QPoint>> shapes() {
  std::vector<std::vector<QPoint>> all = {
      {{13, 33}, {13, 12}, {13, 12}, {13, 53}, {13, 53}, {13, 33}},
      {{37, 63}, {37, 63}, {37, 63}, {37, 63}, {37, 63}, {37, 63}},
      {{0, 79}, {0, 10}, {119, 10}, {119, 79}, {0, 79}},
      {{5, 5}, {40, 5}, {40, 30}, {5, 30}},
      {{40, 30}, {40, 30}, {5, 30}, {5, 5}, {5, 5}, {40, 5}, {40, 30}},
      {{5, 5}, {40, 5}, {5, 5}, {5, 30}},            // there and back: no area
      {{5, 5}, {40, 5}, {40, 30}, {5, 30}, {5, 5}, {40, 5}},  // around once and on
      {{5, 5}, {40, 5}, {40, 30}, {20, 30}, {20, 50}, {5, 50}},  // an L
      {{10, 10}, {50, 40}, {10, 40}},
      {{-30, 20}, {200, 20}, {200, 25}, {-30, 25}},
      {{60, -5}, {60, 90}},
      {{-32768, 40}, {32767, 40}},
      {{70, -32768}, {70, 32767}, {71, 32767}, {71, -32768}},
      {{130, 10}, {130, 50}},
      {{0, 0}, {0, 0}},
      {{119, 79}, {119, 79}},
      {{8, 70}, {30, 70}, {30, 70}, {30, 60}, {45, 75}, {45, 75}, {45, 20}},
  };
  // Random shapes of pieces along the axes, some standing still, some reaching outside.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(-10, SIZE.width() + 10), y(-10, SIZE.height() + 10);
  for (int k = 0; k < 150; ++k) {
    std::vector<QPoint> shape{{x(random), y(random)}};
    const int pieces = 1 + static_cast<int>(random() % 6);
    for (int n = 0; n < pieces; ++n) {
      QPoint next = shape.back();
      switch (random() % 3) {
        case 0: next.setX(x(random)); break;
        case 1: next.setY(y(random)); break;
        default: break;
      }
      shape.push_back(next);
    }
    all.push_back(shape);
  }
  // Rectangles given by their corners in every order around, with repeats.
  for (int k = 0; k < 40; ++k) {
    const int x0 = x(random), x1 = x(random), y0 = y(random), y1 = y(random);
    std::vector<QPoint> corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    std::rotate(corners.begin(), corners.begin() + k % 4, corners.end());
    if (k % 2 == 1) std::reverse(corners.begin(), corners.end());
    if (k % 3 == 0) corners.push_back(corners.front());
    if (k % 5 == 0) corners.insert(corners.begin() + 1, corners[1]);
    all.push_back(corners);
  }
  return all;
}

TEST(CanvasImage, SolidLinesAndFilledPolygonsPaintWhatAPlainPainterPaints) {
  offscreen_application();
  int painted = 0;
  for (const std::vector<QPoint>& shape : shapes()) {
    const QImage lines = plain_lines(shape);
    EXPECT_EQ(differing_pixels(by_polyline(shape), lines), 0) << "polyline" << describe(shape);
    EXPECT_EQ(differing_pixels(by_single_lines(shape), lines), 0) << "lines" << describe(shape);
    const QImage filled = plain_filled_polygon(shape);
    EXPECT_EQ(differing_pixels(by_filled_polygon(shape), filled), 0) << "filled polygon" << describe(shape);
    painted += differing_pixels(filled, blank());
  }
  EXPECT_GT(painted, 10000);  // the shapes do reach the picture
}

// Shapes in a row on one picture, in two colours, so that a shape often repeats the one before it
// (an element symbol's outline after its fill) or covers part of it, with pixels and lines off
// the axes between them: the picture is the plain painter's.
TEST(CanvasImage, ShapesInARowPaintWhatAPlainPainterPaints) {
  offscreen_application();
  const QColor colours[] = {INK, QColor(20, 160, 40)};
  const std::vector<std::vector<QPoint>> all = shapes();
  std::mt19937 random(5);
  CanvasImage canvas(SIZE);
  QImage plain = blank();
  std::size_t last = 0;
  for (int k = 0; k < 600; ++k) {
    if (random() % 2 == 0) last = random() % all.size();  // else the shape before once more
    const std::vector<QPoint>& shape = all[last];
    const QColor colour = colours[random() % 2];
    canvas.set_colour(colour);
    QPainter painter(&plain);
    switch (random() % 5) {
      case 0:
      case 1: {
        canvas.polygon(shape, true);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(colour);
        painter.drawPolygon(QPolygon(QList<QPoint>(shape.begin(), shape.end())));
        if (random() % 2 == 0) break;
        [[fallthrough]];  // and its outline, as an element symbol has it
      }
      case 2: {
        canvas.move_to(shape.front());
        canvas.lines_to(std::vector<QPoint>(shape.begin() + 1, shape.end()));
        QPen pen(colour, 1);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        for (std::size_t n = 1; n < shape.size(); ++n) {
          if (shape[n] == shape[n - 1]) {
            if (plain.rect().contains(shape[n])) plain.setPixelColor(shape[n], colour);
          } else {
            painter.drawLine(shape[n - 1], shape[n]);
          }
        }
        break;
      }
      case 3: {
        const QPoint at(static_cast<int>(random() % 120), static_cast<int>(random() % 80));
        canvas.set_pixel(at, colour);
        plain.setPixelColor(at, colour);
        break;
      }
      default: {
        const QPoint a(static_cast<int>(random() % 120), static_cast<int>(random() % 80));
        const QPoint b(static_cast<int>(random() % 120), static_cast<int>(random() % 80));
        canvas.move_to(a);
        canvas.line_to(b);
        QPen pen(colour, 1);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        if (a == b)
          plain.setPixelColor(a, colour);
        else
          painter.drawLine(a, b);
        break;
      }
    }
    painter.end();
    // Looking at the picture ends a run of strokes; look now and then.
    if (k % 97 == 96) {
      ASSERT_EQ(differing_pixels(canvas.image(), plain), 0) << "by shape " << k;
    }
  }
  EXPECT_EQ(differing_pixels(canvas.image(), plain), 0);
}

}  // namespace
}  // namespace tarvo
