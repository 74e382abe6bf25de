// The pen-plot call and its clipper, read back from the PostScript lines it produces: device
// coordinates equal world coordinates and the clip window is 0..100 on both axes.
#include <gtest/gtest.h>

#include <tuple>

#include "plot_fixture.h"
#include "plotlib/pen_plot.h"

namespace tarvo {
namespace {

using testing::PlotProgram;

// One PLOTX call: the point in world coordinates and the pen code passed with it.
struct Stroke {
  float x, y;
  int pen;
};

// One clipper case: the name is printed when the case fails, and `lines` are the drawing lines
// expected between the prolog and the trailer.
struct ClipCase {
  const char* name;
  std::vector<Stroke> strokes;
  std::vector<std::string> lines;
};

// Plots the strokes on a fresh PostScript page with the unit transform, closes the file and
// returns only its drawing lines.
std::vector<std::string> run(const std::vector<Stroke>& strokes, bool page_open = true) {
  PlotProgram t;
  t.open_postscript();
  t.unit_transform();
  t.p.PLOT_DEVICE.PAGE_OPEN = page_open;
  for (const Stroke& s : strokes) PLOTX(t.p, s.x, s.y, s.pen);
  // PAGE_OPEN is set back to true before close_postscript, whatever the strokes ran with.
  t.p.PLOT_DEVICE.PAGE_OPEN = true;
  return PlotProgram::drawing_lines(t.close_postscript());
}

// Worked corner case: (150,50) to (130,150) runs from beyond the right edge to beyond the top, so
// the path goes to the corner "100 100". The stroke back to (50,50) then enters the top edge where
// y = 100, at x = 130 − 50·80/100 = 90, giving "90 100 l".
TEST(PenPlot, ClipperCasesSendTheVisibleParts) {
  const ClipCase cases[] = {
      {"inside", {{10, 10, 3}, {20, 20, 2}}, {"10 10 m", "20 20 l"}},
      {"entering after a move starts with the pen up on the boundary",
       {{-10, 50, 3}, {50, 50, 2}},
       {"0 50 m", "50 50 l"}},
      {"leaving ends at the boundary", {{50, 50, 3}, {150, 50, 2}}, {"50 50 m", "100 50 l"}},
      {"back over the neighbouring edge goes round the corner",
       {{50, 50, 3}, {150, 50, 2}, {130, 150, 2}, {50, 50, 2}},
       {"50 50 m", "100 50 l", "100 100 l", "90 100 l", "50 50 l"}},
      {"back over the opposite edge inserts no corner",
       {{50, 50, 3}, {150, 50, 2}, {150, -50, 2}, {-50, -50, 2}, {-50, 50, 2}, {50, 50, 2}},
       {"50 50 m", "100 50 l", "0 50 l", "50 50 l"}},
      {"a path begun outside is closed at the next move",
       {{-10, 50, 3}, {50, 50, 2}, {50, 150, 2}, {10, 10, 3}},
       {"0 50 m", "50 50 l", "50 100 l", "0 100 l", "0 50 l", "10 10 m"}},
      {"a crossing stroke after a move enters with the pen up (vertical, cut at both edges)",
       {{50, -10, 3}, {50, 110, 2}},
       {"50 0 m", "50 100 l"}},
      {"both ends beyond one edge send nothing", {{150, 10, 3}, {150, 90, 2}, {120, 50, 2}}, {}},
      {"pen codes 103 and 102 act as 3 and 2, 205 makes draws pen 5, 466 does nothing, 1 marks",
       {{10, 10, 103}, {20, 20, 102}, {0, 0, 205}, {30, 30, 2}, {0, 0, 466}, {0, 0, 202}, {40, 40, 1}},
       {"10 10 m", "20 20 l", "30 30 m", "40 40 p"}},
      {"two decimals, shortened", {{10.0f, 20.5f, 3}, {56.693f, 0.0f, 2}}, {"10 20.5 m", "56.69 0 l"}},
  };
  // Streaming the case name makes a failing case identifiable among the ten.
  for (const ClipCase& c : cases) EXPECT_EQ(run(c.strokes), c.lines) << c.name;
}

// With PAGE_OPEN false, PLOTX still records last_x and last_outside. The later draw from (150,50)
// therefore starts with a move to where it enters the right edge, "100 50 m".
TEST(PenPlot, WithoutAPageNothingIsSentButTheLastPointFollows) {
  PlotProgram t;
  t.open_postscript();
  t.unit_transform();
  t.p.PLOT_DEVICE.PAGE_OPEN = false;
  PLOTX(t.p, 150, 50, 3);
  EXPECT_EQ(t.p.PEN_PLOT.last_x, 150.0f);
  EXPECT_TRUE(t.p.PEN_PLOT.last_outside);
  t.p.PLOT_DEVICE.PAGE_OPEN = true;
  PLOTX(t.p, 50, 50, 2);
  EXPECT_EQ(PlotProgram::drawing_lines(t.close_postscript()), (std::vector<std::string>{"100 50 m", "50 50 l"}));
}

// After pen −3 at (2,1), later points are offset by (2,1): (0,0) is drawn at "2 1" and (1,1) at "3
// 2".
TEST(PenPlot, NegativePenCodeMovesTheOriginToThePoint) {
  PlotProgram t;
  t.open_postscript();
  t.unit_transform();
  PLOTX(t.p, 2, 1, -3);
  PLOTX(t.p, 0, 0, 2);
  PLOTX(t.p, 1, 1, 2);
  EXPECT_EQ(PlotProgram::drawing_lines(t.close_postscript()), (std::vector<std::string>{"2 1 m", "2 1 l", "3 2 l"}));
}

}  // namespace
}  // namespace tarvo
