// The graphics window's services on the terminal frame: the mouse-mode registry,
// the self-erasing rubber band, the "+cursor" line, the info window's buttons.
#include "shell/window_services.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "interp/file_slots.h"
#include "program/program.h"
#include "listing/info_box.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// The terminal frame takes the callback as the desktop does, so that its "::mouse" lines click,
// but reports none: it brings no clicks of its own. Modes without a callback leave none.
TEST(MouseModes, TerminalFrameTakesTheCallbackAndReportsNone) {
  testing::TestProgram t;
  Program& p = t.p();
  EXPECT_EQ(MAUSESPECK(p, 2), 0);
  EXPECT_EQ(MAUSESPECK(p, 0), 0);
  EXPECT_EQ(mouse_mode(p), 2);
  EXPECT_TRUE(t.frame.trigger_mouse({3, MOUSE_LBUTTONDOWN, KEY_LBUTTON, 5, 5}));
  t.frame.run_queued();
  for (int mode : {5, 7}) {
    MAUSESPECK(p, 4);
    EXPECT_EQ(MAUSESPECK(p, mode), 0);
    EXPECT_EQ(mouse_mode(p), 0);
    EXPECT_FALSE(t.frame.trigger_mouse({3, MOUSE_LBUTTONDOWN, KEY_LBUTTON, 5, 5}));
  }
}

TEST(RubberBand, DrawingTwiceRestoresThePicture) {
  testing::TestProgram t;
  Program& p = t.p();
  t.frame.set_pixel(3, {10, 20}, rgb(12, 34, 56));
  t.frame.set_pixel(3, {13, 29}, rgb(0, 0, 0));
  RECHTECK(p, 10, 20, 19, 29);
  EXPECT_EQ(t.frame.get_pixel(3, {10, 20}), rgb(243, 221, 199));
  EXPECT_EQ(t.frame.get_pixel(3, {19, 20}), rgb(0, 0, 0));  // the top right corner, white before
  EXPECT_EQ(t.frame.get_pixel(3, {13, 29}), rgb(255, 255, 255));  // a band shows on black too
  RECHTECK(p, 19, 29, 10, 20);  // the same band from its other corner
  EXPECT_EQ(t.frame.get_pixel(3, {10, 20}), rgb(12, 34, 56));
  EXPECT_EQ(t.frame.get_pixel(3, {19, 20}), rgb(255, 255, 255));
  EXPECT_EQ(t.frame.get_pixel(3, {13, 29}), rgb(0, 0, 0));
  const std::size_t ops = t.frame.drawing(3).size();
  RECHTECK(p, 10, 29, 19, 20);  // mixed directions
  RECHTECK(p, 10, 20, 10, 29);  // empty
  EXPECT_EQ(t.frame.drawing(3).size(), ops);
}

TEST(SavedRectangle, RestoringPutsBackWhatWasDrawnOver) {
  testing::TestProgram t;
  Program& p = t.p();
  for (int x = 0; x < 12; ++x) t.frame.set_pixel(3, {x, 5 + x % 3}, rgb(10 * x, 7, 200 - x));
  auto picture = [&] {
    std::vector<RgbColour> v;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 14; ++x) v.push_back(t.frame.get_pixel(3, {x, y}));
    return v;
  };
  const std::vector<RgbColour> before = picture();
  EXPECT_EQ(RECHTECK_S(p, 11, 9, 1, 3, 1, 1), 0);  // corners in either order
  EXPECT_EQ(RECHTECK_S(p, 0, 0, 2, 2, 7, 1), 0);   // the second slot
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) t.frame.set_pixel(3, {x, y}, rgb(1, 2, 3));
  RECHTECK(p, 1, 3, 10, 6);  // a band inside the rectangle
  EXPECT_EQ(RECHTECK_S(p, 1, 3, 11, 9, 1, 2), 0);
  EXPECT_EQ(RECHTECK_S(p, 0, 0, 2, 2, 2, 2), 0);
  const std::vector<RgbColour> after = picture();
  // Rows 0..9, columns 0..11 were painted over; only the two saved rectangles come back.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) {
      const bool saved = (x >= 1 && x < 11 && y >= 3 && y < 9) || (x < 2 && y < 2);
      const bool painted = x < 12 && y < 10;
      const std::size_t k = static_cast<std::size_t>(y * 14 + x);
      EXPECT_EQ(after[k], saved || !painted ? before[k] : rgb(1, 2, 3)) << x << "," << y;
    }
}

TEST(SavedRectangle, EmptyAndTooLargeRectanglesTouchNothing) {
  testing::TestProgram t;
  Program& p = t.p();
  t.frame.set_pixel(3, {0, 0}, rgb(9, 9, 9));
  struct Case {
    int x1, y1, x2, y2, result;
  };
  for (const Case c : {Case{0, 0, 40, 100, 0}, Case{4, 4, 4, 9, 1}, Case{4, 4, 9, 4, 1}, Case{0, 0, 40, 101, 2},
                       Case{100, 0, 0, 41, 2}}) {
    EXPECT_EQ(RECHTECK_S(p, c.x1, c.y1, c.x2, c.y2, 1, 1), c.result) << c.x2 << "," << c.y2;
    if (c.result == 0) continue;
    t.frame.set_pixel(3, {0, 0}, rgb(5, 5, 5));
    EXPECT_EQ(RECHTECK_S(p, c.x1, c.y1, c.x2, c.y2, 1, 2), c.result);
    EXPECT_EQ(t.frame.get_pixel(3, {0, 0}), rgb(5, 5, 5));  // nothing restored
  }
}

// A terminal frame that notes each band it is asked to invert.
struct BandNotingFrame : TerminalFrame {
  struct Band {
    Point top_left, bottom_right;
    int spacing;
  };
  std::vector<Band> bands;
  using TerminalFrame::TerminalFrame;
  void invert_dotted_band(int unit, Point top_left, Point bottom_right, int spacing) override {
    bands.push_back({top_left, bottom_right, spacing});
    TerminalFrame::invert_dotted_band(unit, top_left, bottom_right, spacing);
  }
};

TEST(RubberBand, TheWholeBandIsOneFrameCall) {
  std::istringstream in;
  std::ostringstream out;
  BandNotingFrame frame{in, out};
  auto program = Program::create(frame);
  RECHTECK(*program, 40, 60, 10, 20);
  ASSERT_EQ(frame.bands.size(), 1u);
  const BandNotingFrame::Band& b = frame.bands[0];
  EXPECT_EQ(std::tuple(b.top_left.x, b.top_left.y, b.bottom_right.x, b.bottom_right.y, b.spacing),
            std::tuple(10, 20, 40, 60, 3));
  RECHTECK(*program, 10, 60, 40, 20);  // mixed directions: no call
  EXPECT_EQ(frame.bands.size(), 1u);
}

TEST(CursorLine, FiveNumbersAndTheFilesItGoesTo) {
  testing::TestProgram t;
  Program& p = t.p();
  p.CLICK_STATE.diagram_number = 4;
  p.CLICK_STATE.x = 0.5f;
  p.CLICK_STATE.y = 12.0f;
  p.CLICK_STATE.button_code = 13;
  EXPECT_EQ(cursor_line(p), "+cursor,4.00000,0.50000,12.00000,3.00000,1.00000");
  EXPECT_EQ(CURSOR_LOG(p, 0), 0);
  // The protocol file is closed: nothing is written, and nothing fails.
  EXPECT_EQ(CURSOR_LOG(p, 2), 2);
  fio::OpenOptions o;
  o.file = t.dir.file("prot");
  o.status = fio::FileStatus::Unknown;
  o.action = fio::Action::Write;
  p.units.open(p.UNIT_TABLE[UNIT_PROTOCOL], o);
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.x = 1.25f;
  p.CLICK_STATE.y = -0.5f;
  p.CLICK_STATE.button_code = 3;
  EXPECT_EQ(CURSOR_LOG(p, 2), 2);
  p.units.close(p.UNIT_TABLE[UNIT_PROTOCOL]);
  EXPECT_EQ(t.dir.read("prot"), "+cursor,3.00000,1.25000,-0.50000,3.00000,0.00000\n");
}

TEST(InfoWindow, ButtonsAreDrawnByStateAndFoundWithTheirEdges) {
  testing::TestProgram t;
  Program& p = t.p();
  InfoBoxState box;
  box.line_length = 25;
  box.line_count = 7;
  box.text = "Hier";
  INFOUT(p, 0, box);
  int polygons = 0;
  for (const DrawOp& op : t.frame.drawing(4)) polygons += op.kind == DrawKind::Polygon;
  EXPECT_EQ(polygons, 1) << "only the panel: every button starts inactive";
  EXPECT_EQ(WELCHER_BUTT(p, 1, 6, 5, 250), 0);

  p.INFO_BUTTONS[1].state = 1;
  p.INFO_BUTTONS[4].state = 2;
  INFOUT(p, 0, box);
  EXPECT_EQ(WELCHER_BUTT(p, 1, 6, 5, 250), 1);
  EXPECT_EQ(WELCHER_BUTT(p, 1, 6, 1 + 74, 246 + 15), 1);  // right and bottom edge
  EXPECT_EQ(WELCHER_BUTT(p, 1, 6, 76, 250), 0);           // the gap
  EXPECT_EQ(WELCHER_BUTT(p, 1, 6, 1, 263), 4);
  EXPECT_EQ(p.INFO_BUTTONS[4].y + p.INFO_BUTTONS[4].height, 278) << "the last row of the window's 279 pixels";
  EXPECT_EQ(p.INFO_BUTTONS[6].x, 155);
  std::string labels;
  for (const DrawOp& op : t.frame.drawing(4))
    if (op.kind == DrawKind::Text && op.at.y > 240) labels += "[" + op.text + "]";
  EXPECT_EQ(labels, "[   lesen   ][ Multipole ]");
}

}  // namespace
}  // namespace tarvo
