// A report page with a screen page code on the desktop frame (Qt, offscreen): the screenshot of the
// graphics window shows the sheet painted in its fill colour (white) with the date line, not
// painted over in the drawing colour, and the frames of the diagrams in their cells.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "model/preparation_pass.h"
#include "plotlib/plot_device.h"
#include "program/program.h"
#include "reports/report_sheet.h"
#include "support/desktop_pictures.h"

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
  testing::open_graphics_window(frame, p, WIDTH, HEIGHT);
  testing::use_test_palette(frame);
  GRAPH_OPEN(p, "HKR ");
  // A 2 by 2 grid with two envelope diagrams, lower left and upper right.
  for (const char* line : {"-p HKR  2 1 3 1.5 2 2 - 0.5 1.0", "-t 0.3 0.2 0.2 0 0 0 0", "-d + 1 1 1 1 0 1000 0 1 1 1",
                           "-d + 2 2 1 1 0 1000 0 1 1 1"}) {
    p.INPUT_LINE = line;
    REPORT(p);
  }
}

int drawn_pixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
  return n;
}

int black_pixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
  return n;
}

TEST(ReportScreen, DesktopScreenshotShowsTheWhiteSheetWithItsDateLineAndTheCells) {
  const QImage image = testing::desktop_picture(report_page);
  ASSERT_EQ(image.size(), QSize(WIDTH, HEIGHT));
  if (qEnvironmentVariableIsSet("TARVO_PICTURES_OUT"))
    image.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/report.png");
  // The date line below the grid; the margin left of the cells stays white (the sheet is not
  // painted over in the drawing colour).
  EXPECT_GT(drawn_pixels(image, QRect(0, 380, WIDTH / 2, HEIGHT - 380)), 20);
  EXPECT_EQ(drawn_pixels(image, QRect(0, 0, 60, 380)), 0);
  // Above the date line: the frames of the cells with their ticks, numbers and texts, in black
  // (the window shows the sheet at its screen scale: the first cell whole, the second in part).
  EXPECT_GT(black_pixels(image, QRect(0, 0, WIDTH, 380)), 1000);
}

}  // namespace
}  // namespace tarvo
