// A report page with a screen page code on the desktop frame (Qt, offscreen): the screenshot of the
// graphics window shows the sheet painted in its fill colour (white) with the date line, not
// painted over in the drawing colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "model/preparation_pass.h"
#include "platform/frame/qt/canvas_window.h"
#include "platform/frame/qt/frame_window.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"
#include "reports/report_sheet.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

void report_page(Frame& frame) {
  auto program = Program::create(frame);
  Program& p = *program;
  ElementTable& t = p.ELEMENT_TABLE;
  t.count = 2;
  t.type(1) = 16;
  t.type(2) = 2;
  t.param(2, 4) = 1000.0;
  VARUS(p);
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
  // The palette as the main program sets it: white, black, then colours.
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32, rgb(255, 255, 255));
  frame.remap_palette(GRAPHICS_WINDOW_UNIT, 33, rgb(0, 0, 0));
  for (int k = 2; k < 16; ++k)
    frame.remap_palette(GRAPHICS_WINDOW_UNIT, 32 + k, rgb(16 * k, 255 - 16 * k, (64 * k) % 256));
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
  GRAPH_OPEN(p, "HKR ");
  // A 2 by 2 grid; frames in the lower left and the upper right cell.
  for (const char* line : {"-p HKR  2 1 3 1.5 2 2 - 0.5 1.0", "-t 0.3 0.2 0.2 0 0 0 0", "-d + 1 1 1 1 0 1000 0 1 7",
                           "-d + 2 2 1 1 0 1000 0 1 7"}) {
    p.INPUT_LINE = line;
    REPORT(p);
  }
}

QApplication& application() {
  if (QApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tarvo_report_qt_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

int drawn_pixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
  return n;
}

TEST(ReportScreen, DesktopScreenshotShowsTheWhiteSheetWithItsDateLine) {
  application();
  QtFrame frame;
  std::atomic<bool> done{false};
  std::thread body([&] {
    report_page(frame);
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
  ASSERT_EQ(image.size(), QSize(WIDTH, HEIGHT));
  if (qEnvironmentVariableIsSet("TARVO_PICTURES_OUT"))
    image.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/report.png");
  // The date line below the grid in the lower left quarter; the rest of the sheet stays white.
  EXPECT_GT(drawn_pixels(image, QRect(0, HEIGHT / 2, WIDTH / 2, HEIGHT / 2)), 20);
  EXPECT_LT(drawn_pixels(image, QRect(0, 0, WIDTH, HEIGHT)), WIDTH * HEIGHT / 20);
}

}  // namespace
}  // namespace tarvo
