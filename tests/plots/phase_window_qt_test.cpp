// The phase-space window painted on the desktop canvas (offscreen): PELL's frames and the start
// ellipse reach the graphics window through the Qt frame from the program thread.
#include <gtest/gtest.h>

#include <QImage>

#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "model/phase_display.h"
#include "plots/phase_space_plot.h"
#include "program/program.h"
#include "support/desktop_pictures.h"
#include "support/phase_space_picture.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 400;

void draw_phase_space(Frame& frame, int& records) {
  auto program = Program::create(frame);
  Program& p = *program;
  testing::draw_start_beam_phase_space(frame, p, WIDTH, HEIGHT);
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
