// The desktop frame under a running event loop, offscreen: the test thread is the window thread
// and plays the user; each test's program body runs on a program thread as in the real program.
#include "platform/frame/qt/qt_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "platform/frame/qt/canvas_window.h"
#include "support/event_pump.h"
#include "platform/frame/qt/command_window.h"
#include "platform/frame/qt/dialog_box.h"
#include "platform/frame/qt/font_choice.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/menu_bar.h"

// The font library keeps a cache that it never frees; sanitized builds are told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

// Opens graphics window `unit` of width x height pixels with a white background, focused.
void open_white_canvas(Frame& f, int unit, int width, int height) {
  f.open_child(unit, "USER", true);
  f.focus(unit);
  WindowConfig config = f.get_config();
  config.numxpixels = width;
  config.numypixels = height;
  f.set_config(config);
  f.set_background_rgb(unit, rgb(255, 255, 255));
}

class QtFrameTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (QApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_frame_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }

  // A body that still waits is ended by closing the frame, so that no test hangs.
  void TearDown() override {
    if (!program_.joinable()) return;
    frame_->window().close();
    if (!finish()) {
      ADD_FAILURE() << "the program thread did not end";
      std::abort();
    }
    program_.join();
  }

  void start(std::function<void(Frame&)> body) {
    program_ = std::thread([this, body = std::move(body)] {
      body(*frame_);
      finished_ = true;
    });
    program_id_ = program_.get_id();
  }

  static bool pump_until(const std::function<bool()>& done, int ms = 5000) { return testing::pump_until(done, ms); }

  bool finish() { return pump_until([this] { return finished_.load(); }); }
  bool wait_for_line() { return pump_until([this] { return frame_->window().waiting_for_line(); }); }

  void type_line(const QString& text) {
    QLineEdit* input = frame_->window().command_window()->input();
    input->setText(text);
    QTest::keyClick(input, Qt::Key_Return);
  }

  QString command_text() { return frame_->window().command_window()->text(); }

  std::unique_ptr<QtFrame> frame_ = std::make_unique<QtFrame>();
  std::thread program_;
  std::thread::id program_id_;
  std::atomic<bool> finished_{false};
};

TEST_F(QtFrameTest, TypedLinesReachTheProgramThreadInLatin1) {
  std::vector<std::optional<std::string>> lines;
  std::thread::id reader;
  start([&](Frame& f) {
    reader = std::this_thread::get_id();
    lines.push_back(f.read_line(0, 256));
    lines.push_back(f.read_line(0, 3));
    lines.push_back(f.read_line(0, 256));
    lines.push_back(f.read_line(0, 256));  // after the window is closed: end of input
  });
  ASSERT_TRUE(wait_for_line());
  type_line(QString::fromUtf8("Größe 1"));
  type_line("zweite");  // typed ahead of the program
  type_line("dritte");
  ASSERT_TRUE(pump_until([this] { return command_text().contains("dritte"); }));
  frame_->window().close();
  ASSERT_TRUE(finish());

  EXPECT_NE(reader, std::this_thread::get_id());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::optional<std::string>("Gr\xF6\xDF" "e 1"));
  EXPECT_EQ(lines[1], std::optional<std::string>("zwe"));
  EXPECT_EQ(lines[2], std::optional<std::string>("dritte"));
  EXPECT_EQ(lines[3], std::nullopt);
  EXPECT_EQ(command_text(), QString::fromUtf8("Größe 1\nzwe\ndritte\n"));
}

// The idle work runs on the program thread once each time it is about to wait for input.
TEST_F(QtFrameTest, IdleWorkRunsOnTheProgramThreadBeforeItWaits) {
  std::atomic<int> runs{0};
  std::thread::id reader, idle_thread;
  std::optional<std::string> first;
  start([&](Frame& f) {
    reader = std::this_thread::get_id();
    f.set_idle_work([&] {
      idle_thread = std::this_thread::get_id();
      ++runs;
    });
    first = f.read_line(0, 256);
    f.read_line(0, 256);  // ended by closing the window
    f.set_idle_work({});
  });
  ASSERT_TRUE(wait_for_line());
  ASSERT_TRUE(pump_until([&] { return runs.load() == 1; }));
  pump_until([] { return false; }, 50);
  EXPECT_EQ(runs.load(), 1) << "the idle work runs once before a wait, not again while nothing comes";
  type_line("eins");
  ASSERT_TRUE(pump_until([&] { return runs.load() == 2; }));
  frame_->window().close();
  ASSERT_TRUE(finish());
  EXPECT_EQ(first, std::optional<std::string>("eins"));
  EXPECT_EQ(idle_thread, reader);
}

TEST_F(QtFrameTest, PromptStaysOnItsLineUntilTheAnswerComes) {
  start([](Frame& f) {
    f.write_text(0, " Element-Nr.: ", false);
    const auto answer = f.read_line(0, 256);
    f.write_text(0, " Antwort " + answer.value_or("?") + "   ", true);
    f.write_text(0, " Befehl:", false);
    f.end_open_line(0);
    f.end_open_line(0);  // nothing is open any more
    f.write_text(0, " Gr\xFC\xDF" "e", true);
  });
  ASSERT_TRUE(wait_for_line());
  EXPECT_EQ(command_text(), " Element-Nr.: ");
  type_line("5");
  ASSERT_TRUE(finish());
  EXPECT_EQ(command_text(), QString::fromUtf8(" Element-Nr.: 5\n Antwort 5\n Befehl:\n Grüße\n"));
}

TEST_F(QtFrameTest, CommandWindowConfigurationAndPlacementFollowTheFont) {
  WindowConfig full, chosen, read_back;
  WindowPlacement frame_size, placed;
  bool accepted = false;
  start([&](Frame& f) {
    full = f.get_config();
    frame_size = f.get_size(-1);
    chosen = full;
    chosen.numxpixels = -1;
    chosen.numypixels = -1;
    chosen.numtextcols = 105;
    chosen.numtextrows = 501;
    chosen.fontsize = pack_font_size(8, 12);
    chosen.extendfontname = std::string_view("Lucida Console\0", 15);
    chosen.extendfontsize = pack_font_size(8, 12);
    accepted = f.set_config(chosen);
    read_back = f.get_config();
    f.set_size(6, {4, 0, 0, 20, 105});
    placed = f.get_size(6);
  });
  ASSERT_TRUE(finish());

  const QSize cell = cell_size(make_font(FontRequest{"Lucida Console", 12}));
  EXPECT_EQ(full.numxpixels, frame_size.width);
  EXPECT_EQ(full.numypixels, frame_size.height);
  EXPECT_GT(full.numtextcols, 0);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(chosen.numxpixels, 105 * cell.width());
  EXPECT_EQ(chosen.numypixels, 501 * cell.height());
  EXPECT_EQ(chosen.fontsize, pack_font_size(8, 12));  // given, so kept
  EXPECT_EQ(read_back.numtextcols, 105);
  EXPECT_EQ(read_back.numtextrows, 501);
  EXPECT_EQ(placed.width, 105);
  EXPECT_EQ(placed.height, 20);
}

TEST_F(QtFrameTest, DrawingStaysInTheGraphicsImage) {
  WindowConfig config;
  bool accepted = false;
  RgbColour on_line = 0, corner = 0, marked = 0;
  int extent = 0;
  start([&](Frame& f) {
    f.open_child(3, "USER", true);
    f.focus(3);
    config = f.get_config();
    config.numxpixels = 200;
    config.numypixels = 100;
    config.numtextcols = -1;
    config.numtextrows = -1;
    config.title = "Graphikfenster";
    accepted = f.set_config(config);
    f.remap_palette(3, 32, rgb(255, 255, 255));
    f.set_background_index(3, 32);
    f.clear(3);
    f.set_colour_rgb(3, rgb(255, 0, 0));
    f.move_to(3, {10, 20});
    f.line_to(3, {60, 20});
    f.set_colour_rgb(3, rgb(0, 0, 255));
    f.polygon(3, {{100, 10}, {140, 10}, {140, 50}, {100, 50}}, true);
    f.set_colour_rgb(3, rgb(0, 128, 0));
    f.set_line_style(3, 0xAAAA);
    f.move_to(3, {10, 80});
    f.line_to(3, {41, 80});
    f.set_pixel(3, {5, 5}, rgb(1, 2, 3));
    on_line = f.get_pixel(3, {30, 20});
    corner = f.get_pixel(3, {0, 0});
    marked = f.get_pixel(3, {5, 5});
    extent = f.text_extent(3, "Q1");
  });
  ASSERT_TRUE(finish());

  ASSERT_TRUE(accepted);
  EXPECT_EQ(config.numtextcols, 200 / cell_size(make_font(FontRequest{"Lucida Console", 12})).width());
  EXPECT_EQ(on_line, rgb(255, 0, 0));
  EXPECT_EQ(corner, rgb(255, 255, 255));
  EXPECT_EQ(marked, rgb(1, 2, 3));
  EXPECT_GT(extent, 0);

  CanvasWindow* canvas = frame_->window().canvas(3);
  ASSERT_NE(canvas, nullptr);
  const QImage& image = canvas->image();
  ASSERT_EQ(image.size(), QSize(200, 100));
  for (int x : {10, 35, 60}) EXPECT_EQ(image.pixelColor(x, 20), QColor(255, 0, 0)) << x;
  EXPECT_EQ(image.pixelColor(35, 21), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(120, 30), QColor(0, 0, 255));
  for (int x = 10; x < 40; ++x)  // the dotted style draws every other pixel
    EXPECT_EQ(image.pixelColor(x, 80), x % 2 == 0 ? QColor(0, 128, 0) : QColor(255, 255, 255)) << x;
  EXPECT_EQ(frame_->window().sub_window(3)->windowTitle(), "Graphikfenster");

  // Shrinking and growing the window loses nothing, and the window shows the picture.
  frame_->window().sub_window(3)->resize(60, 40);
  QCoreApplication::processEvents();
  frame_->window().sub_window(3)->resize(400, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(canvas->grab().toImage().pixelColor(35, 20), QColor(255, 0, 0));
}

// A polyline goes to the window thread as one task and one painter; it paints exactly what its
// single lines paint, in every line style, with the dash phase carried from piece to piece and
// lines of no length marking their pixel.
TEST_F(QtFrameTest, PolylinePaintsWhatItsSingleLinesPaint) {
  std::vector<std::vector<Point>> lines = {
      {{5, 5}, {60, 5}, {60, 40}, {5, 40}, {5, 5}},
      {{10, 50}, {90, 58}, {90, 58}, {150, 20}, {151, 21}, {190, 90}},
      {{100, 95}, {100, 95}},
      {{0, 0}, {199, 99}, {0, 99}, {199, 0}},
      {{-20, 30}, {230, 35}, {120, -10}, {120, 140}},
  };
  // Curves of short steps, often standing still, as an envelope of many points gives them.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> step(-3, 3);
  for (int k = 0; k < 12; ++k) {
    std::vector<Point> curve{{static_cast<int>(random() % 200), static_cast<int>(random() % 100)}};
    for (int n = 0; n < 60; ++n) {
      const Point last = curve.back();
      curve.push_back(random() % 3 == 0 ? last : Point{last.x + step(random), last.y + step(random)});
    }
    lines.push_back(curve);
  }
  start([&](Frame& f) {
    for (int unit : {3, 4}) {
      open_white_canvas(f, unit, 200, 100);
      f.clear(unit);
      int n = 0;
      for (int style : {0xFFFF, 0xAAAA, 0xEEEE, 0xF0F0, 0}) {
        f.set_line_style(unit, style);
        for (const auto& line : lines) {
          f.set_colour_rgb(unit, rgb(40 * (n % 6), 255 - 30 * (n % 8), 17 * n % 256));
          ++n;
          if (unit == 3) {
            f.polyline(unit, line);
            continue;
          }
          f.move_to(unit, line.front());
          for (std::size_t k = 1; k < line.size(); ++k) f.line_to(unit, line[k]);
        }
      }
    }
  });
  ASSERT_TRUE(finish());
  CanvasWindow* by_polyline = frame_->window().canvas(3);
  CanvasWindow* by_lines = frame_->window().canvas(4);
  ASSERT_NE(by_polyline, nullptr);
  ASSERT_NE(by_lines, nullptr);
  const QImage a = by_polyline->image(), b = by_lines->image();
  ASSERT_EQ(a.size(), b.size());
  int differing = 0, painted = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
      painted += a.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(painted, 1000);
}

// Drawing calls travel in batches, and a colour or line style that changes nothing is left out
// of them: a palette change between two choices of one colour index still recolours the next line,
// and a style chosen and chosen back draws solid.
TEST_F(QtFrameTest, ColoursAndStylesFollowPaletteChangesBetweenDrawingCalls) {
  start([&](Frame& f) {
    open_white_canvas(f, 3, 100, 60);
    f.clear(3);
    f.remap_palette(3, 40, rgb(255, 0, 0));
    f.set_colour_index(3, 40);
    f.polyline(3, std::vector<Point>{{0, 10}, {99, 10}});
    f.remap_palette(3, 40, rgb(0, 0, 255));
    f.set_colour_index(3, 40);
    f.polyline(3, std::vector<Point>{{0, 20}, {99, 20}});
    f.set_colour_rgb(3, rgb(0, 200, 0));
    f.set_colour_index(3, 40);
    f.set_line_style(3, 0xAAAA);
    f.set_line_style(3, 0xFFFF);
    f.polyline(3, std::vector<Point>{{0, 30}, {99, 30}});
    f.set_colour_rgb(3, rgb(0, 200, 0));
    f.polygon(3, {{10, 40}, {20, 40}, {20, 50}, {10, 50}}, true);
    f.set_colour_index(3, 40);
    f.polyline(3, std::vector<Point>{{30, 45}, {40, 45}});
  });
  ASSERT_TRUE(finish());
  const QImage image = frame_->window().canvas(3)->image();
  for (int x : {0, 1, 50, 99}) {
    EXPECT_EQ(image.pixelColor(x, 10), QColor(255, 0, 0)) << x;
    EXPECT_EQ(image.pixelColor(x, 20), QColor(0, 0, 255)) << x;
    EXPECT_EQ(image.pixelColor(x, 30), QColor(0, 0, 255)) << x;
  }
  EXPECT_EQ(image.pixelColor(15, 45), QColor(0, 200, 0));
  EXPECT_EQ(image.pixelColor(35, 45), QColor(0, 0, 255));
}

// Measuring a graphics window's text needs no round trip: the program thread measures it in the
// font the window has at that point (chosen by name or by the configuration record), even while
// the window thread is busy, and gets what the window itself measures.
TEST_F(QtFrameTest, TextExtentOfAGraphicsWindowDoesNotWaitForTheWindowThread) {
  std::atomic<int> stage{0};
  std::vector<int> measured;
  int bad_font = 0;
  start([&](Frame& f) {
    f.open_child(3, "USER", true);
    f.focus(3);
    WindowConfig config = f.get_config();
    config.numxpixels = 300;
    config.numypixels = 200;
    config.extendfontname = "Courier New";
    config.extendfontsize = pack_font_size(0, 20);
    f.set_config(config);
    stage = 1;
    // The window thread runs no events from here until the measures are done.
    measured.push_back(f.text_extent(3, "Quadrupol Q1"));
    f.polyline(3, std::vector<Point>{{0, 5}, {200, 5}});
    bad_font = f.choose_font(3, "t'Arial");
    f.choose_font(3, "t'Arial'h30e");
    measured.push_back(f.text_extent(3, "Quadrupol Q1"));
    f.choose_font(3, "t'Lucida Console'h9");
    measured.push_back(f.text_extent(3, "Quadrupol Q1"));
    stage = 2;
  });
  ASSERT_TRUE(pump_until([&] { return stage.load() >= 1; }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (stage.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(stage.load(), 2) << "the program thread waited for the window thread";
  ASSERT_TRUE(finish());
  ASSERT_EQ(measured.size(), 3u);
  EXPECT_EQ(bad_font, -1);
  const QString text = "Quadrupol Q1";
  const std::vector<int> by_window = {
      QFontMetrics(make_font(FontRequest{"Courier New", 20})).horizontalAdvance(text),
      QFontMetrics(make_font(FontRequest{"Arial", 30, 0, true})).horizontalAdvance(text),
      QFontMetrics(make_font(FontRequest{"Lucida Console", 9})).horizontalAdvance(text),
  };
  EXPECT_EQ(measured, by_window);
  EXPECT_NE(measured[0], measured[1]);
  // The window's own font is the last one chosen.
  EXPECT_EQ(frame_->window().text_extent(3, text), by_window[2]);
}

// The window asks for one repaint for many strokes; a stroke after that repaint asks again, so
// what the window shows is the picture as it is now.
TEST_F(QtFrameTest, TheWindowShowsEveryStrokeAfterItsLastRepaint) {
  std::atomic<int> stage{0};
  start([&](Frame& f) {
    open_white_canvas(f, 3, 100, 60);
    f.clear(3);
    f.set_colour_rgb(3, rgb(255, 0, 0));
    for (int y = 0; y < 20; ++y) f.polyline(3, std::vector<Point>{{0, y}, {99, y}});
    f.is_open(3);
    stage = 1;
    while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.set_colour_rgb(3, rgb(0, 0, 255));
    f.polyline(3, std::vector<Point>{{0, 40}, {99, 40}});
    f.is_open(3);
  });
  CanvasWindow* canvas = nullptr;
  ASSERT_TRUE(pump_until([&] { return stage.load() == 1; }));
  canvas = frame_->window().canvas(3);
  ASSERT_NE(canvas, nullptr);
  QWidget* top = canvas->window();
  auto shown = [&](int x, int y) {
    const QPoint at = canvas->mapTo(top, QPoint(x, y));
    return QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage().pixelColor(at);
  };
  pump_until([] { return false; }, 100);  // the repaint of the first strokes
  EXPECT_EQ(shown(50, 10), QColor(255, 0, 0));
  stage = 2;
  ASSERT_TRUE(finish());
  pump_until([] { return false; }, 100);
  EXPECT_EQ(shown(50, 40), QColor(0, 0, 255));
}

// A picture redrawn by the same calls is put back rather than painted again, with the drawing
// state those calls leave; a palette change, calls that draw with a colour set before them, or
// another call in between make the calls painted as they come.
TEST_F(QtFrameTest, RepeatedDrawingPutsBackItsPictureOnlyWhileNothingChanged) {
  std::vector<QImage> pictures;
  std::vector<int> put_back;
  start([&](Frame& f) {
    auto& frame = static_cast<QtFrame&>(f);
    open_white_canvas(f, 3, 100, 60);
    f.remap_palette(3, 40, rgb(255, 0, 0));
    auto picture = [&] {
      f.is_open(3);  // every call before is painted when this comes back
      QImage image;
      QMetaObject::invokeMethod(&frame.window(), [&] { image = frame.window().canvas(3)->image().copy(); },
                                Qt::BlockingQueuedConnection);
      pictures.push_back(image);
      put_back.push_back(frame.pictures_put_back());
    };
    // The repeated picture: a red line and a text; it ends with the pen at (90, 10).
    auto redraw = [&](bool colour_first, bool other_call, int end_x = 90, const char* text = "Tarvo") {
      f.begin_repeatable_drawing(3);
      f.clear(3);
      if (colour_first) f.set_colour_index(3, 40);
      f.set_line_style(3, 0xFFFF);
      f.polyline(3, std::vector<Point>{{10, 10}, {end_x, 10}});
      if (other_call) f.write_text(0, "between", true);
      f.set_text_rotation(3, 0);
      f.draw_text(3, {10, 30}, text);
      f.end_repeatable_drawing(3);
    };
    auto elsewhere = [&] {  // other drawing in green that leaves the pen at (50, 50)
      f.set_colour_rgb(3, rgb(0, 200, 0));
      f.polyline(3, std::vector<Point>{{0, 50}, {50, 50}});
    };
    auto from_pen = [&] { f.line_to(3, {90, 20}); };  // in the colour and from the pen in force

    redraw(true, false);  // 0: painted and kept
    picture();
    elsewhere();
    redraw(true, false);  // 1: put back
    picture();
    from_pen();           // 2: red, from (90, 10)
    picture();
    f.remap_palette(3, 40, rgb(0, 0, 255));
    redraw(true, false);  // 3: painted in blue and kept
    picture();
    elsewhere();
    redraw(false, false);  // 4: the colour comes from before the calls: painted green
    picture();
    redraw(true, true);   // 5: a call between: painted
    picture();
    redraw(true, false);  // 6: put back
    picture();
    redraw(true, false, 91);  // 7: one corner a pixel further: painted and kept
    picture();
    redraw(true, false, 91, "Tarvi");  // 8: one letter other: painted and kept
    picture();
    redraw(true, false, 91, "Tarvi");  // 9: put back
    picture();
  });
  ASSERT_TRUE(finish());
  ASSERT_EQ(pictures.size(), 10u);
  EXPECT_EQ(put_back, (std::vector<int>{0, 1, 1, 1, 1, 1, 2, 2, 2, 3}));
  EXPECT_EQ(pictures[1], pictures[0]);
  EXPECT_EQ(pictures[0].pixelColor(50, 10), QColor(255, 0, 0));
  EXPECT_EQ(pictures[0].pixelColor(25, 50), QColor(255, 255, 255));
  EXPECT_EQ(pictures[2].pixelColor(90, 15), QColor(255, 0, 0));
  EXPECT_EQ(pictures[2].pixelColor(50, 15), QColor(255, 255, 255));
  EXPECT_EQ(pictures[3].pixelColor(50, 10), QColor(0, 0, 255));
  EXPECT_EQ(pictures[4].pixelColor(50, 10), QColor(0, 200, 0));
  EXPECT_EQ(pictures[5], pictures[3]);
  EXPECT_EQ(pictures[6], pictures[3]);
  EXPECT_EQ(pictures[6].pixelColor(91, 10), QColor(255, 255, 255));
  EXPECT_EQ(pictures[7].pixelColor(91, 10), QColor(0, 0, 255));
  EXPECT_NE(pictures[8], pictures[7]);
  EXPECT_EQ(pictures[9], pictures[8]);
  // The text is there in each.
  auto dark_pixels = [](const QImage& image) {
    int n = 0;
    for (int y = 25; y < 55; ++y)
      for (int x = 0; x < 100; ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return n;
  };
  EXPECT_GT(dark_pixels(pictures[1]), 10);
  EXPECT_EQ(dark_pixels(pictures[1]), dark_pixels(pictures[0]));
}

// A kept picture repeated by its number as the first call after a begin is put back, with the
// pen, colour and font its calls leave; the number is refused, with nothing done, once the
// palette changed or other calls were kept, or when a call came before it.
TEST_F(QtFrameTest, AKeptPictureIsRepeatedByItsNumberWhileNothingChanged) {
  std::vector<QImage> pictures;
  std::vector<int> put_back;
  std::vector<bool> repeated;
  std::vector<std::uint64_t> numbers;
  std::vector<int> widths;
  start([&](Frame& f) {
    auto& frame = static_cast<QtFrame&>(f);
    open_white_canvas(f, 3, 100, 60);
    f.remap_palette(3, 40, rgb(255, 0, 0));
    auto picture = [&] {
      f.is_open(3);
      QImage image;
      QMetaObject::invokeMethod(&frame.window(), [&] { image = frame.window().canvas(3)->image().copy(); },
                                Qt::BlockingQueuedConnection);
      pictures.push_back(image);
      put_back.push_back(frame.pictures_put_back());
    };
    auto calls = [&](int end_x) {
      f.clear(3);
      f.set_colour_index(3, 40);
      f.set_line_style(3, 0xFFFF);
      f.polyline(3, std::vector<Point>{{10, 10}, {end_x, 10}});
      f.set_text_rotation(3, 0);
      f.choose_font(3, "t'Arial'h30b");
      f.draw_text(3, {10, 30}, "Tarvo");
    };
    auto elsewhere = [&] {  // in green, and back to the font before the picture
      f.set_colour_rgb(3, rgb(0, 200, 0));
      f.polyline(3, std::vector<Point>{{0, 50}, {50, 50}});
      f.choose_font(3, "t'Courier New'h12");
    };
    elsewhere();
    f.begin_repeatable_drawing(3);
    calls(90);
    numbers.push_back(f.end_repeatable_drawing(3));  // painted and kept
    picture();
    elsewhere();
    f.begin_repeatable_drawing(3);
    repeated.push_back(f.repeat_drawing(3, numbers[0]));
    numbers.push_back(f.end_repeatable_drawing(3));
    widths.push_back(f.text_extent(3, "Tarvo"));  // in the font the calls chose
    picture();                                   // put back
    f.line_to(3, {90, 20});                      // red, from (90, 10)
    picture();
    elsewhere();
    widths.push_back(f.text_extent(3, "Tarvo"));  // in the font before the calls
    f.begin_repeatable_drawing(3);
    f.clear(3);
    repeated.push_back(f.repeat_drawing(3, numbers[0]));  // not the first call
    calls(90);
    f.end_repeatable_drawing(3);
    elsewhere();
    f.remap_palette(3, 40, rgb(0, 0, 255));
    f.begin_repeatable_drawing(3);
    repeated.push_back(f.repeat_drawing(3, numbers[0]));  // the palette changed
    calls(90);
    numbers.push_back(f.end_repeatable_drawing(3));
    picture();                                             // painted in blue and kept
    elsewhere();
    f.begin_repeatable_drawing(3);
    calls(91);
    numbers.push_back(f.end_repeatable_drawing(3));        // other calls kept
    elsewhere();
    f.begin_repeatable_drawing(3);
    repeated.push_back(f.repeat_drawing(3, numbers[2]));  // no longer kept
    calls(90);
    f.end_repeatable_drawing(3);
    widths.push_back(f.text_extent(3, "Tarvo"));
  });
  ASSERT_TRUE(finish());
  EXPECT_EQ(repeated, (std::vector<bool>{true, false, false, false}));
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_NE(numbers[0], 0u);
  EXPECT_EQ(numbers[1], numbers[0]);
  EXPECT_NE(numbers[2], numbers[0]);
  EXPECT_NE(numbers[3], numbers[2]);
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(put_back, (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(pictures[1], pictures[0]);
  EXPECT_EQ(pictures[0].pixelColor(50, 10), QColor(255, 0, 0));
  EXPECT_EQ(pictures[2].pixelColor(90, 15), QColor(255, 0, 0));
  EXPECT_EQ(pictures[3].pixelColor(50, 10), QColor(0, 0, 255));
  ASSERT_EQ(widths.size(), 3u);
  EXPECT_EQ(widths[0], widths[2]);
  EXPECT_NE(widths[0], widths[1]);
}

TEST_F(QtFrameTest, MenuCallbackRunsOnTheProgramThreadWhileItWaitsForALine) {
  std::vector<bool> results;
  std::thread::id callback_thread;
  bool checked = false;
  bool grey_ran = false;
  std::optional<std::string> line;
  start([&](Frame& f) {
    results = {
        f.insert_menu(1, 0, "Datei", MENU_ENABLED, {}),  // before the frame's own menus
        f.append_menu(1, "Status", MENU_ENABLED,
                      [&](bool on) {
                        callback_thread = std::this_thread::get_id();
                        checked = on;
                        f.write_text(0, " Status gew\xE4hlt", true);
                      }),
        f.append_menu(1, "Grau", MENU_GRAYED, [&](bool) { grey_ran = true; }),
        f.modify_menu_flags(1, 1, MENU_CHECKED),
        f.insert_menu(9, 0, "zu weit", MENU_ENABLED, {}),
        f.append_menu(1, "", MENU_SEPARATOR, {}),
        f.delete_menu(1, 3),
    };
    line = f.read_line(0, 256);
  });
  ASSERT_TRUE(wait_for_line());
  MenuBar& menus = frame_->window().menus();
  EXPECT_EQ(menus.action(1, 0)->text(), "Datei");
  EXPECT_EQ(menus.action(1, 3), nullptr);
  menus.action(1, 2)->trigger();  // grayed: nothing happens
  menus.action(1, 1)->trigger();
  ASSERT_TRUE(pump_until([this] { return command_text().contains(QString::fromUtf8("Status gewählt")); }));
  type_line("weiter");
  ASSERT_TRUE(finish());

  EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, false, true, true}));
  EXPECT_EQ(callback_thread, program_id_);
  EXPECT_TRUE(checked);
  EXPECT_TRUE(menus.action(1, 1)->isChecked());  // the program sets check marks, not the click
  EXPECT_FALSE(grey_ran);
  EXPECT_EQ(line, std::optional<std::string>("weiter"));
}

// Escape in a menu opened from the bar closes it and leaves the bar in its keyboard mode, where it
// holds the focus: the command typed next reaches the program all the same, as a line typed at the
// input line, and its Return opens no menu. Typing goes to whatever widget has the focus.
TEST_F(QtFrameTest, ACommandTypedAfterEscapeClosedAMenuReachesTheProgram) {
  std::optional<std::string> line;
  start([&](Frame& f) {
    f.insert_menu(1, 0, "Datei", MENU_ENABLED, {});
    f.append_menu(1, "Status", MENU_ENABLED, [](bool) {});
    line = f.read_line(0, 256);
  });
  ASSERT_TRUE(wait_for_line());
  FrameWindow& window = frame_->window();
  window.activateWindow();
  ASSERT_TRUE(pump_until([] { return QApplication::focusWidget() != nullptr; }));
  QMenuBar* bar = window.menuBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window.menus().action(1, 0)).center());
  ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() != nullptr; }));
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
  ASSERT_TRUE(pump_until([] { return QApplication::activePopupWidget() == nullptr; }));
  pump_until([] { return false; }, 50);
  QWidget* keys_to = QApplication::focusWidget();
  ASSERT_NE(keys_to, nullptr);
  QTest::keyClicks(keys_to, "AELE");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(pump_until([] { return QApplication::activePopupWidget() != nullptr; }, 100))
      << "Return opened the menu again";
  if (QWidget* popup = QApplication::activePopupWidget()) {
    popup->close();
    pump_until([] { return QApplication::activePopupWidget() == nullptr; });
  }
  ASSERT_TRUE(pump_until([this] { return finished_.load(); }, 1000)) << "the line did not reach the program";
  EXPECT_EQ(line, std::optional<std::string>("AELE"));
}

// A menu kept free for later entries ("& ", nothing in it) takes no place on the bar, where it
// would show as a lone underline; it shows once it holds an item or gets a title.
TEST_F(QtFrameTest, AnEmptyPlaceholderMenuTakesNoPlaceOnTheBar) {
  start([&](Frame& f) {
    f.insert_menu(1, 0, "Graphik", MENU_ENABLED, {});
    for (int m = 2; m <= 4; ++m) f.insert_menu(m, 0, std::string("& ") + '\0', MENU_ENABLED, {});
    f.append_menu(3, "Laden", MENU_ENABLED, {});
    f.delete_menu(4, 0);
    f.insert_menu(4, 0, "&Optik", MENU_ENABLED, {});
  });
  ASSERT_TRUE(finish());
  MenuBar& menus = frame_->window().menus();
  EXPECT_TRUE(menus.action(1, 0)->isVisible());
  EXPECT_FALSE(menus.action(2, 0)->isVisible());
  EXPECT_TRUE(menus.action(3, 0)->isVisible());
  EXPECT_TRUE(menus.action(4, 0)->isVisible());
}

// A child window placed so far down (or right) that it would reach beyond the frame moves up (or
// left) until the whole picture shows, as long as the frame is large enough for it.
TEST_F(QtFrameTest, AWindowPlacedBeyondTheFramesEdgeMovesInWhole) {
  WindowPlacement area, placed;
  start([&](Frame& f) {
    area = f.get_size(-1);
    open_white_canvas(f, 3, area.width / 2, area.height / 2);
    f.set_size(3, {4, 1000, 1000, 1000, 1000});  // its corner far beyond the lower right edge
    placed = f.get_size(3);
  });
  ASSERT_TRUE(finish());
  QMdiSubWindow* sub = nullptr;
  for (QMdiSubWindow* w : frame_->window().findChildren<QMdiSubWindow*>())
    if (w->windowTitle() == "USER") sub = w;
  ASSERT_NE(sub, nullptr);
  const QRect outer = sub->geometry();
  EXPECT_LE(outer.bottom(), area.height);
  EXPECT_LE(outer.right(), area.width);
  const QSize shown = sub->widget()->size();
  EXPECT_GE(shown.height(), area.height / 2) << "the picture's lower edge (the x axis labels) shows";
  EXPECT_GE(shown.width(), area.width / 2);
}

TEST_F(QtFrameTest, FileDialogIsAnsweredOrCancelled) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("beam.mak");
  std::optional<std::string> chosen = std::string("not yet");
  std::optional<std::string> cancelled = std::string("not yet");
  start([&, dir = folder.path().toStdString()](Frame& f) {
    chosen = f.file_dialog({false, "TARVO-Makro", {{"mak-Files", "*.mak"}, {"Alle Files(*.*)", "*.*"}}, dir, ""});
    cancelled = f.file_dialog({true, "Report-File", {{"ps-Files", "*.ps"}}, dir, "report.ps"});
  });

  // Plays the user: answers the open dialog with a file and cancels the save dialog. An answer
  // given while the dialog still reads its folder may not take; the next tick gives it again.
  QStringList filters;
  QString title;
  bool save_dialog_seen = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    if (dialog->acceptMode() == QFileDialog::AcceptOpen) {
      filters = dialog->nameFilters();
      title = dialog->windowTitle();
      dialog->selectFile(path);
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      save_dialog_seen = true;
      dialog->reject();
    }
  });
  user.start(10);
  ASSERT_TRUE(finish());

  EXPECT_EQ(chosen, std::optional<std::string>(path.toStdString()));
  EXPECT_EQ(cancelled, std::nullopt);
  EXPECT_EQ(filters, (QStringList{"mak-Files (*.mak)", "Alle Files(*.*)"}));
  EXPECT_EQ(title, "TARVO-Makro");
  EXPECT_TRUE(save_dialog_seen);
}

TEST_F(QtFrameTest, ModalDialogReturnsThePushedButtonAndRunsCallbacksOnTheProgramThread) {
  auto control = [](int id, ControlKind kind, const char* text, int y, int state = 0, bool enabled = true) {
    DialogControl c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.x = 10;
    c.y = y;
    c.width = 120;
    c.height = 12;
    c.state = state;
    c.enabled = enabled;
    return c;
  };
  Dialog dialog;
  dialog.title = "Status";
  dialog.width = 200;
  dialog.height = 140;
  dialog.controls = {
      control(1228, ControlKind::DefaultPushButton, "OK", 5),
      control(1227, ControlKind::PushButton, "Abbruch", 20),
      control(1240, ControlKind::RadioButton, "Ellipsen", 35, 1),
      control(1242, ControlKind::RadioButton, "Wolken", 50),
      control(1237, ControlKind::Edit, "", 65, 0, false),
      control(1243, ControlKind::RadioButton, "komprimieren", 80, 1),
      control(1244, ControlKind::RadioButton, "lassen", 95),
  };
  std::vector<int> called;
  std::vector<std::thread::id> threads;
  auto note = [&](int id) {
    called.push_back(id);
    threads.push_back(std::this_thread::get_id());
  };
  dialog.callbacks = {
      {1242, [&](Dialog& d, int id, int) {
         note(id);
         d.control(1237)->enabled = true;
         d.control(1237)->text = "5";
       }},
      {1237, [&](Dialog&, int id, int) { note(id); }},
  };
  int pushed = 0, closed = 0;
  bool answerable = false;
  start([&](Frame& f) {
    pushed = f.show_modal(dialog);
    closed = f.show_modal(dialog);
    answerable = f.dialogs_answerable();
  });

  DialogBox* box = nullptr;
  ASSERT_TRUE(pump_until([&] {
    box = dynamic_cast<DialogBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible();
  }));
  auto* turns = box->findChild<QLineEdit*>("1237");
  ASSERT_NE(turns, nullptr);
  EXPECT_FALSE(turns->isEnabled());
  box->findChild<QRadioButton*>("1242")->click();
  // The callback ran on the program thread and its changes reached the window.
  ASSERT_TRUE(pump_until([&] { return turns->isEnabled() && turns->text() == "5"; }));
  EXPECT_FALSE(box->findChild<QRadioButton*>("1240")->isChecked());
  QTest::keyClicks(turns, "7");
  box->findChild<QRadioButton*>("1244")->click();
  box->findChild<QPushButton*>("1228")->click();

  DialogBox* second = nullptr;
  ASSERT_TRUE(pump_until([&] {
    second = dynamic_cast<DialogBox*>(QApplication::activeModalWidget());
    return second != nullptr && second != box && second->isVisible();
  }));
  second->reject();  // closed by Escape or the window's close button
  ASSERT_TRUE(finish());

  EXPECT_EQ(pushed, 1228);
  EXPECT_EQ(closed, DIALOG_CANCEL);
  EXPECT_TRUE(answerable);  // a closed box is no end: the window can show the dialog again
  EXPECT_EQ(called, (std::vector<int>{1242, 1237}));
  for (const auto& id : threads) EXPECT_EQ(id, program_id_);
  EXPECT_EQ(dialog.control(1240)->state, 0);
  EXPECT_EQ(dialog.control(1242)->state, 1);
  EXPECT_EQ(dialog.control(1243)->state, 0);
  EXPECT_EQ(dialog.control(1244)->state, 1);
  EXPECT_EQ(dialog.control(1237)->text, "57");
}

TEST_F(QtFrameTest, ClickEndsTheWaitAndMouseCallbacksFollowTheirMasks) {
  std::optional<MouseEvent> click;
  std::vector<MouseEvent> called;
  std::thread::id callback_thread;
  start([&](Frame& f) {
    f.open_child(3, "USER", true);
    f.register_mouse(3, MOUSE_RBUTTONDOWN, [&](const MouseEvent& e) {
      called.push_back(e);
      callback_thread = std::this_thread::get_id();
    });
    click = f.wait_mouse(3, MOUSE_LBUTTONDOWN);
  });
  ASSERT_TRUE(pump_until([this] { return frame_->window().waiting_for_click(); }));
  CanvasWindow* canvas = frame_->window().canvas(3);
  QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 8));
  ASSERT_TRUE(finish());

  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->unit, 3);
  EXPECT_EQ(click->event, MOUSE_LBUTTONDOWN);
  EXPECT_EQ(click->key_state, KEY_LBUTTON | KEY_SHIFT);
  EXPECT_EQ(click->x, 7);
  EXPECT_EQ(click->y, 8);
  ASSERT_EQ(called.size(), 1u);  // the release is not in the callback's mask
  EXPECT_EQ(called[0].event, MOUSE_RBUTTONDOWN);
  EXPECT_EQ(called[0].x, 5);
  EXPECT_EQ(called[0].y, 6);
  EXPECT_EQ(callback_thread, program_id_);
}

TEST_F(QtFrameTest, ScreenshotIsSavedWhenTheProgramFirstWaitsForALine) {
  QTemporaryDir folder;
  const QString path = folder.filePath("shot.png");
  frame_ = std::make_unique<QtFrame>(QtFrameOptions{path.toStdString()});
  std::optional<std::string> line = std::string("not yet");
  start([&](Frame& f) {
    f.write_text(0, " Guten Morgen!", true);
    line = f.read_line(0, 256);  // the window closes after the picture: end of input
  });
  ASSERT_TRUE(finish());
  EXPECT_EQ(line, std::nullopt);
  const QImage shot(path);
  ASSERT_FALSE(shot.isNull());
  EXPECT_GE(shot.width(), 200);
}

TEST(FontDescription, OptionTextsAreReadLetterByLetter) {
  const auto info = parse_font_description("t'Lucida Console'h12b");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->family, "Lucida Console");
  EXPECT_EQ(info->height, 12);
  EXPECT_FALSE(info->bold);  // b asks for the best fit
  const auto arial = parse_font_description("t'Arial'h 8be");  // sizes come right-aligned
  ASSERT_TRUE(arial.has_value());
  EXPECT_EQ(arial->height, 8);
  EXPECT_TRUE(arial->bold);
  EXPECT_FALSE(parse_font_description("t'Arial'h**b").has_value());  // a size too large to write
  EXPECT_FALSE(parse_font_description("t'Arial").has_value());
}

}  // namespace
}  // namespace tarvo
