// The interactive envelope window of a line of 2000 elements on the desktop canvas (offscreen):
// after opening and after each strength step, the canvas holds pixel for pixel the picture that a
// plain painter paints from the same drawing calls, one line piece, polygon and text at a time,
// also when a step's redraw of the line's picture is put back rather than painted again.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "model/start_beam.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_engine.h"
#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/font_choice.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_text.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/envelope_window.h"
#include "program/program.h"
#include "support/desktop_pictures.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int UNIT = GRAPHICS_WINDOW_UNIT;

// The desktop frame, noting every drawing call on the graphics window as a plain painter's step.
class RecordingFrame : public QtFrame {
public:
  // Paints the noted calls, each with a painter of its own, on a white picture of `size`.
  QImage plain_picture(QSize size) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (const auto& step : steps_) step(image);
    return image;
  }
  int dashed_pieces() const { return dashed_pieces_; }
  int unmapped_colours() const { return unmapped_colours_; }

  bool set_config(WindowConfig& config) override {
    const WindowConfig asked = config;
    const bool done = QtFrame::set_config(config);
    if (done && focus_ == UNIT) font_ = config_font(asked);
    return done;
  }
  void focus(int unit) override {
    focus_ = unit;
    QtFrame::focus(unit);
  }
  void clear(int unit) override {
    if (unit == UNIT) {
      const QColor background = background_;
      steps_.push_back([background](QImage& image) { image.fill(background); });
    }
    QtFrame::clear(unit);
  }
  void remap_palette(int unit, int index, RgbColour colour) override {
    if (unit == UNIT) palette_[index] = colour;
    QtFrame::remap_palette(unit, index, colour);
  }
  void set_background_rgb(int unit, RgbColour colour) override {
    if (unit == UNIT) background_ = to_qcolor(colour);
    QtFrame::set_background_rgb(unit, colour);
  }
  void set_background_index(int unit, int index) override {
    if (unit == UNIT) background_ = palette_colour(index);
    QtFrame::set_background_index(unit, index);
  }
  int choose_font(int unit, std::string_view description) override {
    const auto request = parse_font_description(description);
    if (unit == UNIT && request) font_ = make_font(*request);
    return QtFrame::choose_font(unit, description);
  }
  void set_colour_rgb(int unit, RgbColour colour) override {
    if (unit == UNIT) colour_ = to_qcolor(colour);
    QtFrame::set_colour_rgb(unit, colour);
  }
  void set_colour_index(int unit, int index) override {
    if (unit == UNIT) colour_ = palette_colour(index);
    QtFrame::set_colour_index(unit, index);
  }
  void set_line_style(int unit, int mask) override {
    if (unit == UNIT) style_ = mask & 0xFFFF;
    QtFrame::set_line_style(unit, mask);
  }
  void move_to(int unit, Point p) override {
    if (unit == UNIT) pen_ = {p.x, p.y};
    QtFrame::move_to(unit, p);
  }
  void line_to(int unit, Point p) override {
    if (unit == UNIT) line({p.x, p.y});
    QtFrame::line_to(unit, p);
  }
  void polyline(int unit, std::span<const Point> points) override {
    if (unit == UNIT && !points.empty()) {
      pen_ = {points.front().x, points.front().y};
      for (const Point& p : points.subspan(1)) line({p.x, p.y});
    }
    QtFrame::polyline(unit, points);
  }
  void polygon(int unit, const std::vector<Point>& points, bool filled) override {
    if (unit == UNIT && !points.empty()) {
      EXPECT_TRUE(filled || style_ == 0xFFFF) << "an outlined polygon in a dashed style";
      QPolygon corners;
      for (const Point& p : points) corners << QPoint(p.x, p.y);
      const QColor colour = colour_;
      steps_.push_back([corners, colour, filled](QImage& image) {
        QPainter painter(&image);
        painter.setPen(QPen(colour, 1));
        painter.setBrush(filled ? QBrush(colour) : QBrush(Qt::NoBrush));
        painter.drawPolygon(corners);
      });
    }
    QtFrame::polygon(unit, points, filled);
  }
  void set_text_rotation(int unit, int tenths_of_degree) override {
    if (unit == UNIT) rotation_ = tenths_of_degree;
    QtFrame::set_text_rotation(unit, tenths_of_degree);
  }
  void draw_text(int unit, Point at, std::string_view latin1) override {
    if (unit == UNIT) {
      const QFont font = font_;
      const QColor colour = colour_;
      const int rotation = rotation_;
      const QString text = to_qstring(latin1);
      steps_.push_back([=](QImage& image) {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(colour);
        painter.translate(at.x, at.y);
        painter.rotate(-rotation / 10.0);
        painter.drawText(QPoint(0, QFontMetrics(font).ascent()), text);
      });
    }
    QtFrame::draw_text(unit, at, latin1);
  }
  // A drawing the frame keeps is noted with its steps and the state it leaves; repeated, its
  // steps come again and it leaves that state again.
  void begin_repeatable_drawing(int unit) override {
    if (unit == UNIT) {
      held_from_ = steps_.size();
      repeated_ = false;
    }
    QtFrame::begin_repeatable_drawing(unit);
  }
  std::uint64_t end_repeatable_drawing(int unit) override {
    const std::uint64_t kept = QtFrame::end_repeatable_drawing(unit);
    if (unit == UNIT && kept != 0 && !repeated_)
      kept_[kept] = {{steps_.begin() + static_cast<std::ptrdiff_t>(held_from_), steps_.end()}, pen_state()};
    return kept;
  }
  bool repeat_drawing(int unit, std::uint64_t kept) override {
    if (!QtFrame::repeat_drawing(unit, kept)) return false;
    const KeptSteps& k = kept_.at(kept);
    steps_.insert(steps_.end(), k.steps.begin(), k.steps.end());
    std::tie(colour_, font_, style_, rotation_, focus_, pen_) = k.after;
    repeated_ = true;
    ++repeats_;
    return true;
  }
  int repeats() const { return repeats_; }
  void set_pixel(int unit, Point p, RgbColour colour) override {
    if (unit == UNIT) {
      const QColor c = to_qcolor(colour);
      steps_.push_back([p, c](QImage& image) {
        if (image.rect().contains(p.x, p.y)) image.setPixelColor(p.x, p.y, c);
      });
    }
    QtFrame::set_pixel(unit, p, colour);
  }

private:
  // The program remaps every colour index it draws with; an index it did not remap is counted.
  QColor palette_colour(int index) {
    auto it = palette_.find(index);
    if (it != palette_.end()) return to_qcolor(it->second);
    ++unmapped_colours_;
    return Qt::black;
  }
  // A solid piece from the pen to `to` with a one-pixel pen; a piece of no length marks its pixel.
  void line(QPoint to) {
    const QPoint from = pen_;
    pen_ = to;
    if (style_ == 0) return;
    if (style_ != 0xFFFF) {
      ++dashed_pieces_;
      return;
    }
    const QColor colour = colour_;
    steps_.push_back([from, to, colour](QImage& image) {
      if (from == to) {
        if (image.rect().contains(to)) image.setPixelColor(to, colour);
        return;
      }
      QPainter painter(&image);
      QPen pen(colour, 1);
      pen.setCapStyle(Qt::SquareCap);
      painter.setPen(pen);
      painter.drawLine(from, to);
    });
  }

  using PenState = std::tuple<QColor, QFont, int, int, int, QPoint>;
  PenState pen_state() const { return {colour_, font_, style_, rotation_, focus_, pen_}; }
  struct KeptSteps {
    std::vector<std::function<void(QImage&)>> steps;
    PenState after;
  };

  std::vector<std::function<void(QImage&)>> steps_;
  std::size_t held_from_ = 0;
  bool repeated_ = false;
  int repeats_ = 0;
  std::map<std::uint64_t, KeptSteps> kept_;
  std::map<int, RgbColour> palette_;
  QColor background_{Qt::white};
  QColor colour_{Qt::black};
  QFont font_ = make_font({});
  int style_ = 0xFFFF;
  int rotation_ = 0;
  int focus_ = 0;
  QPoint pen_;
  int dashed_pieces_ = 0;
  int unmapped_colours_ = 0;
};

// Carbon 12 (6+) at 30 % of c; cells of a drift, a quadrupole, a drift and a dipole of 1°.
void envelope_line(Program& p) {
  INITB(p);
  BeamState& b = p.BEAM_STATE;
  b.charge_state = 6;
  b.mass_number = 12;
  b.velocity = 30;
  b.horizontal_emittance = b.vertical_emittance = 10;
  b.S(1, 7) = b.S(3, 7) = 4;
  EKEL(p);
  EKEL_START(p);
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
  auto add = [&t](int type, double p4, double p5) {
    const int n = ++t.count;
    t.clear_element(n);
    t.type(n) = type;
    t.subtype(n) = 1;
    t.param(n, 4) = p4;
    t.param(n, 5) = p5;
    return n;
  };
  for (int cell = 0; cell < 500; ++cell) {
    add(2, 500, 0);
    const int q = add(3, 200, cell % 2 == 0 ? 0.002 : -0.002);
    t.param(q, 6) = t.param(q, 7) = 40;
    add(2, 300, 0);
    add(5, 1.0, 5000);
  }
  p.CALC_CONTROL.END_ELEMENT = t.count;
  for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 50.0f};
  VARUS(p);
}

int differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return n;
}

TEST(EnvelopeWindowQt, OpenedAndSteppedPicturesAreWhatAPlainPainterPaints) {
  testing::offscreen_application();
  RecordingFrame frame;
  QImage opened, stepped, plain_opened, plain_stepped, back, plain_back;
  std::vector<QImage> again, plain_again;
  int put_back_after_first = -1, put_back_after_second = -1;
  {
    std::unique_ptr<Program> program;
    auto canvas_now = [&] {
      frame.is_open(UNIT);  // every queued stroke is painted when this comes back
      QImage image;
      QMetaObject::invokeMethod(&frame.window(), [&] { image = frame.window().canvas(UNIT)->image().copy(); },
                                Qt::BlockingQueuedConnection);
      return image;
    };
    testing::on_program_thread([&] {
      program = Program::create(frame);
      Program& p = *program;
      frame.open_child(UNIT, "USER", true);
      frame.focus(UNIT);
      WindowConfig config = frame.get_config();
      config.numxpixels = 800;
      config.numypixels = 600;
      config.numtextrows = -1;
      config.numtextcols = -1;
      config.numcolors = 256;
      frame.set_config(config);
      testing::use_test_palette(frame);  // colours of their own: a wrong colour shows
      envelope_line(p);
      PLOTS_SET_CONFIG(p, config);
      GRAPH_OPEN(p, "HKR ");
      MATRIX(p);
      p.SETTINGS_VARIABLES.penloepen = 1;
      p.PLOT_SETTINGS.autofit = 0;
      CURS(p, 0, 1, p.ELEMENT_TABLE.count, 1);
      opened = canvas_now();
      plain_opened = frame.plain_picture(opened.size());
      double len = 0.0, bend = 0.0;
      ELLANG(p, 1, 3, len, bend);  // the first quadrupole: a click above its middle steps it
      p.CLICK_STATE.diagram_number = 3;
      p.CLICK_STATE.button_code = 1;
      p.CLICK_STATE.x = static_cast<float>(len - 100.0);
      p.CLICK_STATE.y = 5.0f;
      CURS(p, 1, 0, 0, 1);
      stepped = canvas_now();
      plain_stepped = frame.plain_picture(stepped.size());
      put_back_after_first = frame.pictures_put_back();
      p.CLICK_STATE.y = -5.0f;  // and down again
      CURS(p, 1, 0, 0, 1);
      back = canvas_now();
      plain_back = frame.plain_picture(back.size());
      put_back_after_second = frame.pictures_put_back();
      for (const float y : {5.0f, -5.0f}) {  // the same steps again: their redraws are repeated
        p.CLICK_STATE.y = y;
        CURS(p, 1, 0, 0, 1);
        again.push_back(canvas_now());
        plain_again.push_back(frame.plain_picture(again.back().size()));
      }
      program.reset();
    });
  }
  frame.window().close();
  QCoreApplication::processEvents();

  if (qEnvironmentVariableIsSet("TARVO_PICTURES_OUT")) {
    opened.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/envelope_opened.png");
    stepped.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/envelope_stepped.png");
  }
  ASSERT_EQ(opened.size(), QSize(800, 600));
  EXPECT_EQ(frame.dashed_pieces(), 0) << "the plain painter here draws solid lines only";
  EXPECT_EQ(frame.unmapped_colours(), 0);
  EXPECT_EQ(differing_pixels(opened, plain_opened), 0);
  EXPECT_EQ(differing_pixels(stepped, plain_stepped), 0);
  EXPECT_EQ(differing_pixels(back, plain_back), 0);
  // The second step's redraw of the line's picture repeats the first one's: it was put back.
  EXPECT_EQ(put_back_after_first, 0);
  EXPECT_EQ(put_back_after_second, 1);
  // Repeated by the program, the same steps paint what the plain painter paints from every call.
  EXPECT_GE(frame.repeats(), 1);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(differing_pixels(again[0], plain_again[0]), 0);
  EXPECT_EQ(differing_pixels(again[1], plain_again[1]), 0);
  EXPECT_EQ(differing_pixels(again[0], stepped), 0);
  EXPECT_EQ(differing_pixels(again[1], back), 0);
  // The step changed the picture: the envelope moved.
  EXPECT_GT(differing_pixels(opened, stepped), 50);
}

}  // namespace
}  // namespace tarvo
