// Text pages, the sheet grid and the paged document.
#include <gtest/gtest.h>

#include "ghostscript.h"
#include "plot_fixture.h"
#include "plotlib/pen_plot.h"
#include "plotlib/text_pages.h"

namespace tarvo {
namespace {

using testing::PlotProgram;

// P_TEXT and P_TEXT_SKIP return the running line count, which is always 0 on the screen. A skip of
// 3 moves it from 2 to 5. A skip of 0 writes "showpage" and a new page header, and returns 0.
TEST(TextPages, CountsLinesOnlyWithPostScript) {
  PlotProgram t;
  t.open_screen();
  EXPECT_EQ(P_TEXT(t.p, "a", 1), 0);
  t.open_postscript();
  EXPECT_EQ(P_TEXT(t.p, "a", 1), 1);
  EXPECT_EQ(P_TEXT(t.p, "b", 1), 2);
  EXPECT_EQ(P_TEXT_SKIP(t.p, 3), 5);
  EXPECT_EQ(P_TEXT_SKIP(t.p, 0), 0);
  const auto lines = PlotProgram::drawing_lines(t.close_postscript());
  EXPECT_EQ(lines, (std::vector<std::string>{"(a) tx", "(b) tx", "  3 ln", " showpage", "%%Page: 2 2"}));
}

// The grid spans the page inside its margins: x from 2.5 to 21 − 2.5 = 18.5 in three steps of
// 5.33, and y from 2.0 to 29.7 − 2.0 = 27.7 in steps of 8.57.
TEST(TextPages, SheetGridAndCells) {
  PlotProgram t;
  G_BLATT(t.p, "PS4P", 2.5f, 2.5f, 2.0f, 2.0f, 3, 3);
  const float xs[] = {2.5f, 7.83f, 13.17f, 18.5f};
  const float ys[] = {2.0f, 10.57f, 19.13f, 27.7f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(G_BLATT_X(t.p, i), xs[i], 0.005f);
    EXPECT_NEAR(G_BLATT_Y(t.p, i), ys[i], 0.005f);
  }
  float x = 0, w = 0, y = 0, h = 0;
  // Worked cell: x = 2.5 + 0.5 = 3.0 and w = (13.17 − 2.5) − 0.5 = 10.17; y = 10.57 + 0.5 = 11.07
  // and h = (19.13 − 10.57) − 0.5 = 8.07.
  G_BLATT_CELL(t.p, 0, 2, 1, 1, 0.5f, 0.5f, x, w, y, h);
  EXPECT_NEAR(x, 3.0f, 0.005f);
  EXPECT_NEAR(w, 10.17f, 0.005f);
  EXPECT_NEAR(y, 11.07f, 0.005f);
  EXPECT_NEAR(h, 8.07f, 0.005f);
  G_BLATT(t.p, "PS4P", 1, 1, 1, 1, 0, 40);  // outside 1..32: nothing changes
  EXPECT_NEAR(G_BLATT_X(t.p, 1), 7.83f, 0.005f);
}

TEST(TextPages, PagedDocument) {
  PlotProgram t;
  t.open_postscript("doc.eps");
  Program& p = t.p;
  PS_SEITE_LAYOUT(p, "PS4P", 2.0f, 1.0f, 0.5f, 1.5f, 1.0f, 1.0f, 0.5f);
  const float xs[] = {2.5f, 2.0f, 20.5f, 20.0f};
  const float ys[] = {1.5f, 2.0f, 27.7f, 28.7f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(G_BLATT_X(p, i), xs[i], 1e-4);
    EXPECT_NEAR(G_BLATT_Y(p, i), ys[i], 1e-4);
  }
  PS_SEITE_COLUMNS(p, "Seite 000", 3, 9, 9);
  PS_SEITE_TABS(p, "Titel", 0, 0);
  PS_SEITE_ROW(p, 2, 2, 0.35f, 1.0f);
  EXPECT_NEAR(p.TEXT_PAGES.PS_HEAD_Y, 28.35f, 1e-4);
  int lines = 0;
  PS_SEITE_RULE(p, 1, 1, 0.3f, 1.0f, lines);
  // The rule sets 86 lines per page, and that count drives the page breaks checked below.
  EXPECT_EQ(lines, 86);
  EXPECT_NEAR(p.TEXT_PAGES.PS_TEXT_Y, 27.4f, 1e-4);
  int side = -1, page = -1;
  PS_SEITE(p, side, page);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(p.TEXT_PAGES.PS_LABEL.view().substr(0, 9), "Seite   2");
  EXPECT_NEAR(p.TEXT_PAGES.PS_TITLE_X[0], (2.5f + 20.5f) / 2.0f, 1e-4);
  // After 80 of the 86 lines, PS_SEITE_SET reports 6 lines left on the page.
  for (int i = 0; i < 80; ++i) PS_SEITE_LINE(p, "x", 1);
  int left = 0;
  PS_SEITE_SET(p, left);
  EXPECT_EQ(left, 6);
  for (int i = 0; i < 7; ++i) PS_SEITE_LINE(p, "x", 1);  // the 87th line goes onto page 3
  EXPECT_EQ(p.TEXT_PAGES.PS_PAGE, 3);
  // After the reset, the next line starts page 4.
  PS_SEITE_RESET(p);
  PS_SEITE_LINE(p, "y", 1);
  EXPECT_EQ(p.TEXT_PAGES.PS_PAGE, 4);
  PS_SEITE_RULE(p, 0, 2, 9.0f, 9.0f, lines);  // family 0: only the style
  EXPECT_EQ(p.TEXT_PAGES.PS_LINES_PER_PAGE, 86);
  const std::string file = t.close_postscript("doc.eps");
  EXPECT_NE(file.find("(Seite   4) tx"), std::string::npos);
  // Ghostscript must render the closed file without error.
  const auto r = testing::ghostscript(t.t.dir.file("doc.eps"), "png16m", t.t.dir.file("doc.png"));
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace tarvo
