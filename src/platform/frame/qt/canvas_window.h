// A graphics child window: its picture lives in an off-screen image (CanvasImage) that every
// drawing call paints into, so that a redraw, a resize or a screenshot never loses it. The window also keeps
// a text position for lines written to it, and reports mouse events in image pixels.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "platform/frame/qt/canvas_image.h"

namespace tarvo {

class CanvasWindow : public QWidget {
public:
  // Receives each mouse event: an event bit and key state bits as frame.h defines them.
  using MouseHandler = std::function<void(int event, int key_state, QPoint at)>;

  CanvasWindow(QSize size, MouseHandler on_mouse, QWidget* parent = nullptr);

  const QImage& image() const { return picture_.image(); }
  // A new picture size; what was drawn stays, new parts get the background.
  void resize_image(QSize size);
  void clear();

  void set_background(const QColor& colour) { picture_.set_background(colour); }
  void set_text_colour(const QColor& colour) { picture_.set_text_colour(colour); }
  void set_colour(const QColor& colour) { picture_.set_colour(colour); }
  void set_line_style(int mask) { picture_.set_line_style(mask); }
  void set_font(const QFont& font) { picture_.set_font(font); }
  const QFont& font() const { return picture_.font(); }
  void set_text_rotation(int tenths_of_degree) { picture_.set_text_rotation(tenths_of_degree); }

  void move_to(QPoint p) { picture_.move_to(p); }
  void line_to(QPoint p);
  // line_to through each point in turn, repainted once.
  void lines_to(const std::vector<QPoint>& points);
  void polygon(const std::vector<QPoint>& points, bool filled);
  // Text with its upper left corner at `at`, turned counter-clockwise by the text rotation.
  void draw_text(QPoint at, const QString& text);
  int text_extent(const QString& text) const { return picture_.text_extent(text); }
  void set_pixel(QPoint p, const QColor& colour);
  QRgb pixel(QPoint p) const { return picture_.pixel(p); }  // the background outside the picture
  // Inverts each of the pixels (see CanvasImage::invert_pixel) and repaints them at once.
  void invert_pixels(const std::vector<QPoint>& points);

  // Text lines written to the window, in text cells of its font from the upper left.
  void write_text(const QString& text, bool end_line);

  // Keeps the picture with its drawing state; `restore_kept` puts it back (false: none kept).
  void keep_picture() { kept_ = picture_.kept(); }
  bool restore_kept();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  void report(QMouseEvent* event, int left_event, int right_event);
  // The picture changed: the window asks once for a repaint of all of it, and not again before
  // that repaint (a picture of many thousand strokes changes many thousand times).
  void changed();

  CanvasImage picture_;
  MouseHandler on_mouse_;
  bool repaint_asked_ = false;  // a repaint of the whole window is asked for and not yet done
  std::optional<CanvasImage::Kept> kept_;  // the picture kept by keep_picture
};

}  // namespace tarvo
