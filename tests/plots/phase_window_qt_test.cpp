// The phase-space window painted on the desktop canvas (offscreen): PELL's frames and the start
// ellipse reach the graphics window through the Qt frame from the program thread.
#include <gtest/gtest.h>

#include <QImage>

#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/phase_display.h"
#include "plots/phase_space_plot.h"
#include "program/program.h"
#include "support/desktop_pictures.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 400;

// The phase-space picture of a start beam (x: s11 = 25 mm², x': s22 = 4e-6) in diagram 3.
void draw_phase_space(Frame& frame, int& records) {
  auto program = Program::create(frame);
  Program& p = *program;
  testing::open_graphics_window(frame, p, WIDTH, HEIGHT);
  frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  frame.clear(GRAPHICS_WINDOW_UNIT);
  GRAPH_OPEN(p, "HKR ");
  RPMOD(p, 0);
  RPMOD_WINDOW(p, 0, 3, -1, -2);
  for (auto& grid : p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid) grid = {1, 1, 1, 0};
  for (int c = 1; c <= 6; ++c) p.PLOT_SETTINGS.PLOT_SCALE_VALUES[static_cast<std::size_t>(c)] = c % 2 == 1 ? 10.0f : 0.004f;
  p.TRANSFER_MATRICES.START_BEAM(1, 1) = 25.0;
  p.TRANSFER_MATRICES.START_BEAM(2, 2) = 4e-6;
  p.CALC_CONTROL.CALCULATION_MODE = 0;
  PELL(p, " ", 1, 1, 0);
  records = p.DISPLAY_LIST.fill;
}

TEST(PhaseWindowQt, PellPaintsTheCanvas) {
  testing::offscreen_application();
  QtFrame frame;
  int records = 0;
  const QImage image = testing::desktop_canvas(frame, [&] { draw_phase_space(frame, records); });
  ASSERT_FALSE(image.isNull());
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
