// The animated phase-space run on the desktop canvas (offscreen): the program thread waits for
// clicks as the main loop does, and presses on the canvas step the run and end it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_engine.h"
#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/player.h"
#include "program/program.h"
#include "support/graphics_window.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 400;

QApplication& application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_player_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// What the program thread tells the test: the pixels of two slots of the bar and the run's state.
struct Shared {
  std::atomic<int> slot2_x{-1}, slot2_y{-1}, slot1_x{-1}, slot1_y{-1};
  std::atomic<int> current{0};
  std::atomic<bool> ended{false};
};

// A pixel of the canvas in the middle of slot `slot` of the bar, found through the diagram's own
// conversion from pixels to world coordinates.
bool slot_pixel(Program& p, int slot, int& px, int& py) {
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      float wx = 0, wy = 0, sx = 0, sy = 0;
      PLDIAG_PIXEL_TO_WORLD(p, player_bar_diagram(p), static_cast<float>(x), static_cast<float>(y), wx, wy, sx, sy);
      if (wx > slot + 0.4f && wx < slot + 0.6f && wy > 0.4f && wy < 0.6f) {
        px = x, py = y;
        return true;
      }
    }
  return false;
}

void run(Frame& frame, Shared& s) {
  auto program = Program::create(frame);
  Program& p = *program;
  testing::open_graphics_window(frame, p, WIDTH, HEIGHT);
  GRAPH_OPEN(p, "HKR ");
  INITB(p);
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 2;
  t.clear_element(1);
  t.type(1) = 16;
  t.clear_element(2);
  t.type(2) = 2;
  t.param(2, 4) = 1000.0;
  p.CALC_CONTROL.END_ELEMENT = 2;
  p.BEAM_STATE.charge_state = 6;
  p.BEAM_STATE.mass_number = 12;
  p.BEAM_STATE.velocity = 30;
  VARUS(p);
  MATRIX(p);
  p.PLAYER_STATE.draw_picture = [](Program& q, std::string_view, int, int, int) { SPLOT_SEGMENT(q); };
  if (KOYANNISQATSI(p, 0, 0.0, 1.0, 3.0, 11) != 1) return;
  // The stand-in pictures draw no phase-space frames, and the boxes that clearing their windows
  // gives would cover the bar: only the bar is a diagram to click in.
  auto only_the_bar = [&p] {
    for (int n = 1; n < DIAGRAM_COUNT; ++n)
      if (n != player_bar_diagram(p)) p.PLOT_DEVICE.DIAGRAM_ACTIVE[static_cast<std::size_t>(n)] = false;
  };
  only_the_bar();
  int x = 0, y = 0;
  if (slot_pixel(p, 2, x, y)) s.slot2_x = x, s.slot2_y = y;
  if (slot_pixel(p, 1, x, y)) s.slot1_x = x, s.slot1_y = y;
  s.current = p.PLAYER_STATE.current_frame;
  for (;;) {
    float px = 0, py = 0;
    int key = 1;
    if (!PLOTS_WAIT_MOUSE(p, px, py, key)) break;
    int diagram = 0;
    only_the_bar();
    CURSORY(p, diagram, px, py, p.CLICK_STATE.x_scale, p.CLICK_STATE.y_scale, key);
    p.CLICK_STATE.diagram_number = diagram;
    p.CLICK_STATE.x = px;
    p.CLICK_STATE.y = py;
    const int r = KOYANNISQATSI(p, 1, 0.0, 0.0, 0.0, 0);
    s.current = p.PLAYER_STATE.current_frame;
    if (r == 0) break;
  }
}

void press(CanvasWindow* canvas, int x, int y) {
  const QPointF at(x, y);
  QMouseEvent down(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &down);
}

template <typename Done>
bool spin(Done done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

// Presses until the program thread, which may not be waiting yet, has taken the click.
template <typename Done>
bool press_until(CanvasWindow* canvas, int x, int y, Done done) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    press(canvas, x, y);
    if (spin(done, 500)) return true;
  }
  return false;
}

TEST(PlayerQt, PressesOnTheCanvasStepAndEndTheRun) {
  application();
  QtFrame frame;
  Shared s;
  std::thread body([&] {
    run(frame, s);
    s.ended = true;
  });
  const bool started = spin([&] { return s.current.load() == 4 || s.ended.load(); }, 20000);
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  bool stepped = false, ended = false;
  if (started && canvas != nullptr && s.slot2_x >= 0 && s.slot1_x >= 0) {
    stepped = press_until(canvas, s.slot2_x, s.slot2_y, [&] { return s.current.load() == 1; });
    ended = press_until(canvas, s.slot1_x, s.slot1_y, [&] { return s.ended.load(); });
  }
  if (!s.ended) {
    frame.window().close();  // lets a program thread that still waits for a click go
    spin([&] { return s.ended.load(); }, 20000);
  }
  body.join();
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ASSERT_TRUE(started);
  ASSERT_NE(canvas, nullptr);
  EXPECT_GE(s.slot2_x.load(), 0) << "slot 2 of the bar lies on the canvas";
  EXPECT_TRUE(stepped) << "the press on slot 2 rewound to the first picture";
  EXPECT_TRUE(ended) << "the press on slot 1 ended the run";
}

}  // namespace
}  // namespace tarvo
