// The phase-space window painted on the desktop canvas (offscreen): PELL's frames and the start
// ellipse reach the graphics window through the Qt frame from the program thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/phase_display.h"
#include "plots/phase_space_plot.h"
#include "program/program.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 400;

QApplication& application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_phase_window_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

// The phase-space picture of a start beam (x: s11 = 25 mm², x': s22 = 4e-6) in diagram 3.
void draw_phase_space(Frame& frame, int& records) {
  auto program = Program::create(frame);
  Program& p = *program;
  frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  frame.focus(GRAPHICS_WINDOW_UNIT);
  WindowConfig config = frame.get_config();
  config.numxpixels = WIDTH;
  config.numypixels = HEIGHT;
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.numcolors = 256;
  frame.set_config(config);
  PLOTS_SET_CONFIG(p, config);
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
  GRAPH_OPEN(p, "HKR ");
  RPMOD(p, 0);
  RPMOD_WINDOW(p, 0, 3, -1, -2);
  for (auto& grid : p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid) grid = {1, 1, 1, 0};
  for (int c = 1; c <= 6; ++c) p.PLOT_SETTINGS.PLOT_SCALES[static_cast<std::size_t>(c)] = c % 2 == 1 ? 10.0f : 0.004f;
  p.TRANSFER_MATRICES.START_BEAM(1, 1) = 25.0;
  p.TRANSFER_MATRICES.START_BEAM(2, 2) = 4e-6;
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  PELL(p, " ", 1, 1, 0);
  records = p.DISPLAY_LIST.fill;
}

TEST(PhaseWindowQt, PellPaintsTheCanvas) {
  application();
  QtFrame frame;
  std::atomic<bool> done{false};
  int records = 0;
  std::thread body([&] {
    draw_phase_space(frame, records);
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  body.join();
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents);
  CanvasWindow* canvas = frame.window().canvas(GRAPHICS_WINDOW_UNIT);
  ASSERT_NE(canvas, nullptr);
  const QImage image = canvas->image().copy();
  frame.window().close();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  EXPECT_GT(records, 100);
  // Every quarter of the window holds one framed diagram: each has drawn pixels.
  for (int q = 0; q < 4; ++q) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = q * image.width() / 4; x < (q + 1) * image.width() / 4; ++x)
        drawn += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(drawn, 100) << "quarter " << q;
  }
}

}  // namespace
}  // namespace tarvo
