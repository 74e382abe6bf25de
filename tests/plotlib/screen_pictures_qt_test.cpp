// The terminal frame's pictures painted by the desktop canvas's code: the same picture drawn
// through the Qt frame (offscreen) and through the terminal frame has its frame, fill and texts at
// the same pixels; the picture files come at each clear after drawing and at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <sstream>

#include "platform/frame/qt/canvas_image.h"
#include "platform/frame/qt/picture_files.h"
#include "platform/frame/qt/qt_frame.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/plot_device.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"
#include "support/desktop_pictures.h"
#include "support/test_program.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace tarvo {
namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// A framed diagram with a filled triangle, its axis texts and a left-aligned label.
void draw_picture(Frame& frame) {
  auto program = Program::create(frame);
  Program& p = *program;
  testing::open_graphics_window(frame, p, WIDTH, HEIGHT);
  testing::use_test_palette(frame);
  GRAPH_OPEN(p, "HKR ");
  HPBOX(p, "HKR ", 10, " ");
  HPBOX_DIAGRAM(p, 1, 0, 120, 0, "s [mm]", 6, 11, -2, 2, 0, "x [mm]", 6, 11);
  PLOTX(p, 10, -1, 3);
  PLOTX(p, 60, 1.5f, 2);
  PLOTX(p, 110, -1, 2);
  PLOTX(p, 10, -1, 2);
  COLOURX(p, 5);
  FILLAREAX(p, 3);
  COLOURX(p, 1);
  SYMBLX(p, 15, 1.0f, 0.4f, "Q1 Label", 0.0f, 8);
}

QApplication& application() { return testing::offscreen_application(); }

// The picture through the desktop frame.
QImage desktop_picture() { return testing::desktop_picture(draw_picture); }

QImage terminal_picture() {
  application();
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame(in, out);
  draw_picture(frame);
  return paint_drawing(frame.drawing(GRAPHICS_WINDOW_UNIT), QSize(WIDTH, HEIGHT), 0xFFFFFF);
}

bool drawn(const QImage& image, int x, int y) { return image.pixelColor(x, y) != QColor(Qt::white); }

// The smallest rectangle holding every drawn pixel of `area`.
QRect drawn_box(const QImage& image, const QRect& area) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (drawn(image, x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(ScreenPictures, TerminalPicturesMatchTheDesktopCanvas) {
  const QImage desktop = desktop_picture();
  const QImage terminal = terminal_picture();
  if (qEnvironmentVariableIsSet("TARVO_PICTURES_OUT")) {
    desktop.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/desktop.png");
    terminal.save(qEnvironmentVariable("TARVO_PICTURES_OUT") + "/terminal.png");
  }
  ASSERT_EQ(desktop.size(), QSize(WIDTH, HEIGHT));
  ASSERT_EQ(terminal.size(), desktop.size());
  // The frame and the fill: every pixel of the middle row and the middle column agree.
  int frame_pixels = 0;
  for (int x = 0; x < WIDTH; ++x) {
    EXPECT_EQ(terminal.pixel(x, HEIGHT / 2), desktop.pixel(x, HEIGHT / 2)) << "x " << x;
    frame_pixels += drawn(desktop, x, HEIGHT / 2) ? 1 : 0;
  }
  for (int y = 0; y < HEIGHT; ++y) EXPECT_EQ(terminal.pixel(WIDTH / 2, y), desktop.pixel(WIDTH / 2, y)) << "y " << y;
  EXPECT_GT(frame_pixels, 2);
  // The fill is coloured, not black or white, at the same place in both.
  const QRect whole(0, 0, WIDTH, HEIGHT);
  const QRect box = drawn_box(desktop, whole);
  ASSERT_FALSE(box.isEmpty());
  EXPECT_EQ(drawn_box(terminal, whole), box);
  // The left-aligned label: the same pixels in its neighbourhood.
  int differing = 0, text_pixels = 0;
  for (int y = 0; y < HEIGHT; ++y)
    for (int x = 0; x < WIDTH; ++x) {
      if (terminal.pixel(x, y) != desktop.pixel(x, y)) ++differing;
      text_pixels += drawn(desktop, x, y) ? 1 : 0;
    }
  // Centred axis numbers may stand a few pixels apart (the terminal frame measures 8 pixels a
  // character); everything else agrees.
  EXPECT_LT(differing, text_pixels / 10) << differing << " of " << text_pixels;
}

TEST(ScreenPictures, FilesAtEachClearAfterDrawingAndAtTheEnd) {
  application();
  testing::ScratchDir dir;
  std::istringstream in;
  std::ostringstream out;
  TerminalFrame frame(in, out);
  int argc = 1;
  char name[] = "t";
  char* argv[] = {name, nullptr};
  const std::string prefix = dir.file("pic");
  frame.write_pictures(prefix, png_picture_writer(argc, argv));
  frame.clear(GRAPHICS_WINDOW_UNIT);  // nothing drawn yet: no file
  draw_picture(frame);               // the screen device clears the window before it draws
  frame.clear(GRAPHICS_WINDOW_UNIT);
  frame.move_to(GRAPHICS_WINDOW_UNIT, {1, 1});
  frame.line_to(GRAPHICS_WINDOW_UNIT, {20, 1});
  frame.write_remaining_pictures();
  const QImage first(QString::fromStdString(prefix + "-001.png"));
  const QImage second(QString::fromStdString(prefix + "-002.png"));
  EXPECT_EQ(first.size(), QSize(WIDTH, HEIGHT));
  EXPECT_TRUE(drawn(second, 10, 1));
  EXPECT_FALSE(std::filesystem::exists(prefix + "-003.png"));
}

}  // namespace
}  // namespace tarvo
