// The picture of a graphics window: an image with the drawing state (colours, line style, pen,
// font, text rotation, text position) that every drawing call paints into. The desktop canvas
// shows it; the terminal frame's recorded operations are replayed onto one to write them as PNG.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <optional>
#include <vector>

#include "platform/frame/frame.h"

namespace tarvo {

class CanvasImage {
public:
  explicit CanvasImage(QSize size);

  const QImage& image() const {
    settle();
    return image_;
  }
  // A new picture size; what was drawn stays, new parts get the background.
  void resize_image(QSize size);
  void clear();

  void set_background(const QColor& colour) { background_ = colour; }
  void set_text_colour(const QColor& colour) { text_colour_ = colour; }
  void set_colour(const QColor& colour) { colour_ = colour; }
  void set_line_style(int mask) { line_style_ = mask & 0xFFFF; }
  void set_font(const QFont& font) { font_ = font; }
  const QFont& font() const { return font_; }
  void set_text_rotation(int tenths_of_degree) { rotation_ = tenths_of_degree; }

  void move_to(QPoint p);
  void line_to(QPoint p);
  // line_to through each point in turn, with one painter.
  void lines_to(const std::vector<QPoint>& points);
  void polygon(const std::vector<QPoint>& points, bool filled);
  // Text with its upper left corner at `at`, turned counter-clockwise by the text rotation.
  void draw_text(QPoint at, const QString& text);
  int text_extent(const QString& text) const;
  void set_pixel(QPoint p, const QColor& colour);
  QRgb pixel(QPoint p) const;  // the background outside the picture
  // Turns the pixel's red, green and blue c into 255 − c; nothing outside the picture.
  void invert_pixel(QPoint p);

  // Text lines written to the window, in text cells of its font from the upper left.
  void write_text(const QString& text, bool end_line);

  // The picture with the drawing state that the next calls start from, as kept to be put back.
  struct Kept {
    QImage image;
    QColor background;
    QColor text_colour;
    QColor colour;
    int line_style = 0xFFFF;
    int dash_phase = 0;
    QPoint pen;
    QFont font;
    int rotation = 0;
    QPoint text_cell;
  };
  Kept kept() const;
  // The picture and the drawing state as they were kept.
  void restore(const Kept& kept);

private:
  QPen line_pen() const;
  // Sets every pixel of the box from `a` to `b` (corners included, in any order) to the colour,
  // as far as it lies inside the picture.
  void fill_box(QPoint a, QPoint b);
  // A solid piece along a pixel row or column, or of no length, covers exactly the pixels of its
  // box: those are set straight into the picture. Other pieces go to the painter.
  void solid_piece(QPoint from, QPoint to);
  // One line from `from` to p with the pen of the style and phase in force; advances the phase.
  void line_from(QPoint from, QPoint p);
  // The painter of lines and polygons stays open from one to the next (opening one costs more
  // than drawing a short line); every other use of the image closes it first.
  QPainter& painter();
  void settle() const;

  QImage image_;
  QColor background_{Qt::white};
  QColor text_colour_{Qt::black};
  QColor colour_{Qt::black};
  int line_style_ = 0xFFFF;
  int dash_phase_ = 0;  // pixels of the style mask used up by the lines drawn since the last move
  QPoint pen_;
  QFont font_;
  int rotation_ = 0;
  QPoint text_cell_;    // column and row of the next written text
  mutable std::optional<QPainter> painter_;  // declared after image_: it ends before the image goes
  // The last box set straight into the picture and its colour, while nothing else has changed the
  // picture since: a box inside it in that colour changes no pixel (an element symbol's outline
  // after its fill). Every other change of the picture passes painter() or settle(), which drop it.
  struct Fill {
    QRect box;
    QRgb colour = 0;
  };
  mutable std::optional<Fill> last_fill_;
};

// The recorded drawing operations of one window painted as the desktop canvas paints them, on a
// picture of `size` with `background`. Needs a running QGuiApplication (fonts).
QImage paint_drawing(const std::vector<DrawOp>& ops, QSize size, RgbColour background);

}  // namespace tarvo
