// The outline file of the import's mode -1: its polygons drawn into diagram 1 of the window on the
// recording terminal frame, each closed; comments and unreadable lines drawn nowhere.
#include <gtest/gtest.h>

#include <vector>

#include "exchange/exchange_import.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_fixture.h"
#include "plots/display_list.h"
#include "session/export_writers.h"

namespace tarvo {
namespace {

TEST(OutlinePlot, PolygonsAreDrawnClosedIntoDiagramOne) {
  testing::PlotProgram f;
  Program& p = f.p;
  install_export_writers(p);
  f.open_screen();
  HPBOX(p, "HKR ", 10, " ");
  HPBOX_DIAGRAM(p, 1, 0, 1000, 0, "s [mm]", 6, 11, -20, 20, 0, "x [mm]", 6, 11);
  const std::size_t before = f.screen_ops().size();
  f.t.dir.write("o.dat", "* two polygons\n     100.0       5.0\n     500.0       5.0\n     500.0      10.0\n"
                         "       0.0       0.0\n     900.0     -10.0\n    1000.0     -10.0\n     950.0     -15.0\n");
  POLLYPLOT(p, f.t.dir.file("o.dat"));
  std::vector<DrawOp> lines, moves;
  for (std::size_t k = before; k < f.screen_ops().size(); ++k) {
    const DrawOp& op = f.screen_ops()[k];
    if (op.kind == DrawKind::LineTo) lines.push_back(op);
    if (op.kind == DrawKind::MoveTo) moves.push_back(op);
  }
  // Two triangles: three sides each, the last one back at the first point.
  ASSERT_EQ(lines.size(), 6u) << f.t.output();
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(lines[2].at.x, moves[moves.size() - 2].at.x);
  EXPECT_EQ(lines[2].at.y, moves[moves.size() - 2].at.y);
  EXPECT_EQ(lines[5].at.x, moves.back().at.x);
  EXPECT_EQ(lines[5].at.y, moves.back().at.y);
  EXPECT_EQ(f.t.output().find("not available"), std::string::npos) << f.t.output();
  EXPECT_GT(p.DISPLAY_LIST.fill, 0);
}

}  // namespace
}  // namespace tarvo
