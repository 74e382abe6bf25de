// The display list: record layouts, the page spill into the page file, segments with undo and
// redo, the replay's cut, filters and pick pass, and the page store's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "interp/file_slots.h"
#include "plots/element_picking.h"
#include "plotlib/plot_device.h"
#include "plotlib/plot_fixture.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

struct DisplayListTest : ::testing::Test, testing::PlotProgram {
  DisplayList& d = p.DISPLAY_LIST;
  std::int32_t w(int k) const { return d.page[static_cast<std::size_t>(k)]; }
  float f(int k) const { return std::bit_cast<float>(w(k)); }
  std::string chars(int first, int count) const {
    std::string s(static_cast<std::size_t>(count), ' ');
    std::memcpy(s.data(), &d.page[static_cast<std::size_t>(first)], static_cast<std::size_t>(count));
    return s;
  }
  void reset() { LOESCH(p, 0); }
  // A position record naming element `index` at (x, 0).
  void position(float x, int index) {
    WalkRecord rec;
    rec.REC_POSITION = x;
    rec.REC_INDEX = index;
    rec.REC_COUNT = 10 + index;
    SPLOT_POSITION(p, rec);
  }
  // The element nearest to (x, 0) by the pick pass.
  int pick(float x) {
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = 0;
    WalkRecord rec;
    PROXIPU(p, 0, rec);
    SPLOT_REPLAY(p, 0, "    ", 3, 0);
    return PROXIPU(p, -1, rec);
  }
};

TEST_F(DisplayListTest, RecordsHaveTheirLayouts) {
  reset();
  SPLOT(p, 1.5f, -2.0f, 3);
  EXPECT_EQ(d.fill, 4);
  EXPECT_EQ(w(1), 1);
  EXPECT_EQ(w(2), 3);
  EXPECT_EQ(f(3), 1.5f);
  EXPECT_EQ(f(4), -2.0f);
  EXPECT_EQ(w(5), 99);
  EXPECT_EQ(d.cursor, 0);

  struct Case {
    const char* what;
    std::string text;
    int n;
    int recorded_chars;
  };
  const Case cases[] = {{"n = -5", "ABCDEFG", -5, 5}, {"NUL ends", std::string("AB\0CD", 5), 0, 3},
                        {"no NUL", "ABC", 0, 1}, {"plain", "Hello", 5, 5}};
  for (const Case& c : cases) {
    reset();
    SPLOT_TEXT(p, 1, 2, 0.3f, c.text, 90, c.n);
    EXPECT_EQ(w(1), 131) << c.what;
    EXPECT_EQ(w(2), c.n) << c.what;
    EXPECT_EQ(d.fill, 6 + (c.recorded_chars + 3) / 4) << c.what;
  }
  EXPECT_EQ(w(7), std::bit_cast<std::int32_t>(std::array<char, 4>{'H', 'e', 'l', 'l'}));
  // The text without NUL is one word that starts with NUL.
  reset();
  SPLOT_TEXT(p, 1, 2, 0.3f, "ABC", 0, 0);
  EXPECT_EQ(chars(7, 4), std::string("\0   ", 4));

  reset();
  SPLOT_BEGIN(p, "HKR ", 102, "short");
  EXPECT_EQ(d.fill, 11);
  EXPECT_EQ(chars(2, 4), "HKR ");
  EXPECT_EQ(w(3), 102);
  EXPECT_EQ(chars(4, 32), "short" + std::string(27, ' '));

  reset();
  SPLOT_DIAGRAM(p, 3, 0, 100, 0, " Weglänge [mm]  ", 16, 10, -5, 5, 0, "y[mm]     x[mm]", 15, 10);
  EXPECT_EQ(d.fill, 12 + 4 + 4);
  EXPECT_EQ(w(2), 3);
  EXPECT_EQ(w(3), 16);
  EXPECT_EQ(w(4), 15);
  EXPECT_EQ(chars(17, 15), "y[mm]     x[mm]");
}

TEST_F(DisplayListTest, TheEarlierBuildRecordsNoZoom) {
  reset();
  SPLOT_ZOOM(p, 3, 1);
  EXPECT_EQ(d.fill, 3);
  EXPECT_EQ(w(1), 210);
  testing::TestProgram earlier("", BuildVariant::Earlier);
  Program& q = earlier.p();
  LOESCH(q, 0);
  SPLOT_ZOOM(q, 3, 1);
  EXPECT_EQ(q.DISPLAY_LIST.fill, 0);
}

TEST_F(DisplayListTest, AFullPageGoesToThePageFileAndTheReplayFollowsIt) {
  reset();
  SPLOT_SEGMENT(p);
  position(5.0f, 7);
  while (d.fill + 6 <= 7992) position(-1000.0f, 1);
  while (d.fill < 7994) SPLOT_ATTR(p, 0);
  ASSERT_EQ(d.page_count, 0);
  // A position record (6 words) and the end mark do not fit: the page goes to the page file.
  position(900.0f, 42);
  EXPECT_EQ(d.fill, 6);
  EXPECT_EQ(w(1), 130);
  EXPECT_EQ(d.page_count, 1);
  // The pick pass reads every page: the first and the last position are both found, twice.
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(pick(5.0f), 7);
    EXPECT_EQ(pick(900.0f), 42);
  }
  // Recording goes on after the replay; a reset frees the pages.
  position(950.0f, 43);
  EXPECT_EQ(pick(950.0f), 43);
  reset();
  EXPECT_EQ(d.page_count, 0);
  EXPECT_EQ(pick(900.0f), 0);
}

// A replay reads the stored pages where the program keeps them and ends with the page it read
// last as the in-core page, word for word as it was recorded, so that recording goes on in it.
TEST_F(DisplayListTest, AReplayOverSeveralPagesEndsWithTheLastPageInCore) {
  reset();
  SPLOT_SEGMENT(p);
  int index = 0;
  while (d.page_count < 2) {
    ++index;
    position(static_cast<float>(index), index % 1000);
  }
  const std::vector<std::int32_t> last(d.page.begin(), d.page.end());
  for (const int mode : {1, 3, 0}) {
    SCOPED_TRACE(mode);
    SPLOT_REPLAY(p, 0, "    ", mode, 0);
    EXPECT_EQ(d.current_page, 3);
    EXPECT_TRUE(std::equal(d.page.begin(), d.page.end(), last.begin()));
  }
  position(-5.0f, 999);
  EXPECT_EQ(pick(-5.0f), 999);
}

// A stored page whose last word begins a record that would run past the page's end (a damaged
// page) is replayed up to its end and not beyond it.
TEST_F(DisplayListTest, AReplayReadsNothingPastTheEndOfADamagedStoredPage) {
  LARRY(p, -1);
  LARRY(p, 0);
  std::fill(d.page.begin(), d.page.end(), 0);
  d.page[1] = OP_PAGE_MARK;
  ASSERT_EQ(LARRY(p, 2), 2);
  // Attribute records of two words up to word PAGE_WORDS - 2, then a text record of five
  // characters whose words would follow the page's last word.
  std::vector<std::int32_t> damaged(static_cast<std::size_t>(PAGE_WORDS));
  for (std::size_t k = 0; k + 2 < damaged.size(); k += 2) damaged[k] = OP_ATTR;
  damaged[damaged.size() - 2] = OP_TEXT;
  damaged.back() = 5;
  std::copy(damaged.begin(), damaged.end(), d.page.begin());
  ASSERT_EQ(LARRY(p, 2), 2);
  d.recorded = true;
  d.segment_top = 0;
  d.page_result = 1;
  d.page_modified = false;
  SPLOT_REPLAY(p, 0, "    ", 1, 0);
  EXPECT_EQ(d.current_page, 2);
  EXPECT_GE(d.cursor, PAGE_WORDS);
  EXPECT_TRUE(std::equal(d.page.begin(), d.page.end(), damaged.begin()));
}

// A curve's drawn points handed over together draw, record and leave behind exactly what the
// same points do one SPLOT at a time: on the screen, in the list and its page file, and in the
// pen's and the screen path's state.
TEST(DisplayListCurves, PointsTogetherDoWhatTheyDoOneAtATime) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> x, y;
    int fill_before = 0;    // attribute records first, to bring the page's end near
    int report_word = 0;    // the report runs: nothing recorded
    int pen_code = 0;       // a pen code above 200 first (the drawing pen changed)
  };
  std::vector<Case> cases = {
      {"inside", {10, 20, 30, 40, 50}, {5, 6, 7, 8, 9}},
      {"out over the top, in over the left, out over the bottom",
       {20, 50, 120, 150, -20, 30, 60, 70, 80}, {50, 90, 150, 130, 40, 50, 60, -30, -40}},
      {"not-a-number points", {10, nan, 20, 30, 40}, {10, 10, nan, 30, 40}},
      {"starting outside", {-10, 10, 20, 200}, {50, 50, 60, 60}},
  };
  Case many{"a path longer than the screen's", {}, {}};
  for (int k = 0; k < 2600; ++k) {
    many.x.push_back(static_cast<float>(k % 97));
    many.y.push_back(static_cast<float>((k * 37) % 101));
  }
  cases.push_back(many);
  Case page_end = many;
  page_end.what = "records across the page's end";
  page_end.fill_before = 7000;
  cases.push_back(page_end);
  Case report = cases[1];
  report.what = "while the report runs";
  report.report_word = 2;
  cases.push_back(report);
  Case points = cases[1];
  points.what = "the drawing pen set to points";
  points.pen_code = 201;
  cases.push_back(points);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::PlotProgram one, together;
    for (testing::PlotProgram* t : {&one, &together}) {
      t->open_screen();
      t->unit_transform();
      LOESCH(t->p, 0);
      while (t->p.DISPLAY_LIST.fill < c.fill_before) SPLOT_ATTR(t->p, 0);
      t->p.RUN_FLAGS.REPORT_WORD = c.report_word;
      if (c.pen_code != 0) SPLOT(t->p, 0, 0, c.pen_code);
      SPLOT(t->p, 50, 50, 3);
    }
    for (std::size_t k = 0; k < c.x.size(); ++k) SPLOT(one.p, c.x[k], c.y[k], 2);
    SPLOT_DRAW(together.p, c.x.data(), c.y.data(), c.x.size());

    const DisplayList &a = one.p.DISPLAY_LIST, &b = together.p.DISPLAY_LIST;
    EXPECT_EQ(a.fill, b.fill);
    EXPECT_EQ(a.cursor, b.cursor);
    EXPECT_EQ(a.page_count, b.page_count);
    EXPECT_EQ(a.page_modified, b.page_modified);
    EXPECT_TRUE(std::equal(a.page.begin(), a.page.end(), b.page.begin()));
    if (a.page_count > 0) {  // the page that went to the page file
      for (testing::PlotProgram* t : {&one, &together}) {
        LARRY(t->p, 0);
        ASSERT_EQ(LARRY(t->p, 1), 1);
      }
      EXPECT_TRUE(std::equal(a.page.begin(), a.page.end(), b.page.begin()));
    }
    const PenPlotState &pa = one.p.PEN_PLOT, &pb = together.p.PEN_PLOT;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pa.last_x), std::bit_cast<std::uint32_t>(pb.last_x));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pa.last_y), std::bit_cast<std::uint32_t>(pb.last_y));
    EXPECT_EQ(pa.last_outside, pb.last_outside);
    EXPECT_EQ(pa.path_pen, pb.path_pen);
    EXPECT_EQ(pa.entry_pending, pb.entry_pending);
    EXPECT_EQ(pa.exit_edge, pb.exit_edge);
    for (testing::PlotProgram* t : {&one, &together}) SPLOT_FILL(t->p, 1);
    const std::vector<DrawOp>& sa = one.screen_ops();
    const std::vector<DrawOp>& sb = together.screen_ops();
    ASSERT_EQ(sa.size(), sb.size());
    ASSERT_GT(sa.size(), 2u);
    for (std::size_t k = 0; k < sa.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(sa[k].kind, sb[k].kind);
      EXPECT_EQ(sa[k].colour, sb[k].colour);
      EXPECT_EQ(sa[k].style, sb[k].style);
      EXPECT_EQ(sa[k].at.x, sb[k].at.x);
      EXPECT_EQ(sa[k].at.y, sb[k].at.y);
    }
  }
}

// A redraw of the whole list repeated from the last one draws what carrying out its records
// draws: a word changed on the first page, on a page between or on the last page read makes the
// redraw carry out its records again.
TEST(DisplayListRedraws, ARepeatedRedrawFollowsEveryChangeOfTheWordsItReads) {
  testing::PlotProgram kept, made;
  made.t.frame.set_keeping_drawings(false);
  for (testing::PlotProgram* t : {&kept, &made}) {
    t->open_screen();
    LOESCH(t->p, 0);
    SPLOT_SEGMENT(t->p);
    SPLOT_BEGIN(t->p, "HKR ", 11, "redraw");
    for (int k = 0; t->p.DISPLAY_LIST.page_count < 3 || k % 50 != 0; ++k)
      SPLOT(t->p, static_cast<float>(k % 50) * 0.4f, static_cast<float>((k * 7) % 30) * 0.5f, k % 50 == 0 ? 3 : 2);
  }
  // A pen record's y on page k (0: the in-core page) made 1 cm larger, as a store of the page does.
  auto change = [](Program& p, int k) {
    DisplayList& d = p.DISPLAY_LIST;
    if (k == 0) {
      d.page[8] = std::bit_cast<std::int32_t>(std::bit_cast<float>(d.page[8]) + 1.0f);
      return;
    }
    const DisplayList saved = d;
    std::copy(d.page_copy[static_cast<std::size_t>(k)].begin(), d.page_copy[static_cast<std::size_t>(k)].end(),
              d.page.begin());
    d.page[400] = std::bit_cast<std::int32_t>(std::bit_cast<float>(d.page[400]) + 1.0f);  // y of the 100th record
    d.current_page = k;
    d.append = 0;
    ASSERT_EQ(LARRY(p, 2), 2);
    std::copy(saved.page.begin(), saved.page.end(), d.page.begin());
    d.current_page = saved.current_page;
    d.append = saved.append;
    d.page_result = saved.page_result;
  };
  struct Step {
    const char* what;
    int page;  // the page changed before the redraw; -1 none
    int repeated;
  };
  // The redraw after one that drew other points starts from another path (its last points are
  // still collected): it is carried out, and the one after it repeated.
  // A redraw from another pen position (page -2: the pen's last point moved) is carried out too,
  // and so is the next one, which starts from where the redraw leaves the pen.
  const Step steps[] = {{"first redraw", -1, 0},   {"second", -1, 0},       {"third", -1, 1},
                        {"a page between", 2, 1},  {"after it", -1, 2},     {"the first page", 1, 2},
                        {"after that", -1, 3},     {"the last page", 4, 3}, {"from other points", -1, 3},
                        {"and after that", -1, 4}, {"another pen", -2, 4},  {"from the usual pen", -1, 4},
                        {"and once more", -1, 5}};
  ASSERT_EQ(kept.p.DISPLAY_LIST.page_count, 3);
  for (const Step& step : steps) {
    for (testing::PlotProgram* t : {&kept, &made}) {
      if (step.page == 4) {  // the in-core page goes to the page file as page 4 at each redraw
        ASSERT_EQ(t->p.DISPLAY_LIST.current_page, 4) << step.what;
        t->p.DISPLAY_LIST.page[12] = std::bit_cast<std::int32_t>(std::bit_cast<float>(t->p.DISPLAY_LIST.page[12]) + 1.0f);
        t->p.DISPLAY_LIST.page_modified = true;
      } else if (step.page > 0) {
        change(t->p, step.page);
      } else if (step.page == -2) {
        t->p.PEN_PLOT.last_x = 7.0f;
      }
      SPLOT_REPLAY(t->p, 0, "HKR ", 1, 0);
    }
    EXPECT_EQ(kept.t.frame.drawings_repeated(), step.repeated) << step.what;
    const std::vector<DrawOp>& a = kept.screen_ops();
    const std::vector<DrawOp>& b = made.screen_ops();
    ASSERT_EQ(a.size(), b.size()) << step.what;
    ASSERT_GT(a.size(), 100u);
    for (std::size_t k = 0; k < a.size(); ++k) {
      ASSERT_EQ(a[k].kind, b[k].kind) << step.what << ' ' << k;
      ASSERT_EQ(a[k].at.x, b[k].at.x) << step.what << ' ' << k;
      ASSERT_EQ(a[k].at.y, b[k].at.y) << step.what << ' ' << k;
      ASSERT_EQ(a[k].colour, b[k].colour) << step.what << ' ' << k;
    }
    EXPECT_TRUE(std::equal(kept.p.DISPLAY_LIST.page.begin(), kept.p.DISPLAY_LIST.page.end(),
                           made.p.DISPLAY_LIST.page.begin()))
        << step.what;
    EXPECT_EQ(kept.p.DISPLAY_LIST.cursor, made.p.DISPLAY_LIST.cursor) << step.what;
    testing::expect_same_plot_state(kept.p, made.p, step.what);
  }
}

// A record with a count no recording writes (a negative one, or one longer than a page) comes
// from a damaged page: the replay ends at it rather than read a length it cannot know (a negative
// length would keep it on the same record for ever).
TEST_F(DisplayListTest, ARecordWithACountNoRecordingWritesEndsTheReplay) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> words;
  };
  const Case cases[] = {
      {"a comment of negative length", {OP_COMMENT, -40, 0, 0}},
      {"a diagram label of negative length", {OP_DIAGRAM, 3, -100, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"a text of the lowest count", {OP_TEXT, std::numeric_limits<std::int32_t>::min(), 0, 0, 0, 0, 0}},
      {"a text longer than a page", {OP_TEXT, 4 * PAGE_WORDS + 1, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    reset();
    SPLOT_SEGMENT(p);
    SPLOT(p, 1.0f, 2.0f, 3);
    const int at = d.fill;
    std::copy(c.words.begin(), c.words.end(), d.page.begin() + at);
    d.page[static_cast<std::size_t>(at) + c.words.size() + 1] = OP_END;
    d.fill = at + static_cast<int>(c.words.size());
    for (const int mode : {0, 1, 3}) {
      SPLOT_REPLAY(p, 0, "    ", mode, 0);
      EXPECT_EQ(d.cursor, at) << c.what << ", mode " << mode;
    }
  }
}

TEST_F(DisplayListTest, ARecordThatExactlyFillsThePageStaysInIt) {
  reset();
  while (d.fill + 6 <= 7992) position(1.0f, 1);
  SPLOT_ATTR(p, 0);
  ASSERT_EQ(d.fill, 7994);
  // A 5-word record ends at 7999 and the end mark takes word 8000.
  SPLOT_DIAGRAM_STYLE(p, 3, {1, 1, 1, 0});
  EXPECT_EQ(d.fill, 7999);
  EXPECT_EQ(w(8000), 99);
  EXPECT_EQ(d.page_count, 0);
  // One word more sends the page away; the record starts the new page.
  SPLOT_ATTR(p, 0);
  EXPECT_EQ(d.page_count, 1);
  EXPECT_EQ(d.fill, 2);
  EXPECT_EQ(w(1), 140);
}

TEST_F(DisplayListTest, UndoAndRedoMoveTheSegmentCountWithinItsRange) {
  reset();
  int steps = -9;
  SPLOT_UNDO(p, 1, steps);  // nothing recorded yet: never below 0
  EXPECT_EQ(d.segment_count, 0);
  for (int k = 0; k < 3; ++k) {
    SPLOT_SEGMENT(p);
    position(static_cast<float>(100 * (k + 1)), k + 1);
  }
  ASSERT_EQ(d.segment_count, 3);
  SPLOT_UNDO(p, 1, steps);
  EXPECT_EQ(steps, 1);
  SPLOT_UNDO(p, 1, steps);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(d.segment_count, 1);
  // The replay stops before the first undone segment and cuts the list there.
  EXPECT_EQ(pick(300.0f), 1);
  const int cut = d.fill;
  EXPECT_EQ(w(cut + 1), 73);
  SPLOT_UNDO(p, -5, steps);
  EXPECT_EQ(steps, -2);
  EXPECT_EQ(d.segment_count, 3);
  EXPECT_EQ(pick(300.0f), 3);
  // Back two, forward one, then a continuing replay passes exactly the returned segment.
  SPLOT_UNDO(p, 2, steps);
  SPLOT_REPLAY(p, 0, "HKR ", 0, 0);
  SPLOT_UNDO(p, -1, steps);
  SPLOT_REPLAY(p, 1, "HKR ", 0, 0);
  EXPECT_EQ(d.segments_passed, 2);
  EXPECT_EQ(w(d.fill + 1), 73);
  // A mark written at count 1 ends the redo range.
  SPLOT_UNDO(p, 1, steps);
  SPLOT_REPLAY(p, 0, "HKR ", 0, 0);
  SPLOT_SEGMENT(p);
  EXPECT_EQ(d.segment_count, 2);
  EXPECT_EQ(d.segment_top, 2);
  // After a reset nothing is replayed until the next segment mark.
  SPLOT_UNDO(p, 0, steps);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(d.segment_top, -1);
  EXPECT_EQ(pick(100.0f), 0);
}

TEST_F(DisplayListTest, ThePickPassKeepsToTheChosenDiagram) {
  reset();
  SPLOT_SEGMENT(p);
  SPLOT_SELECT(p, 4, 1);
  position(10.0f, 4);
  SPLOT_SELECT(p, 5, 1);
  position(11.0f, 5);
  EXPECT_EQ(pick(11.0f), 5);
  p.CLICK_STATE.x = 11.0f;
  WalkRecord rec;
  PROXIPU(p, 0, rec);
  SPLOT_REPLAY(p, 0, "    ", 3, 4);
  EXPECT_EQ(PROXIPU(p, -1, rec), 4);
  // Mode 0 feeds nothing to the search.
  PROXIPU(p, 0, rec);
  SPLOT_REPLAY(p, 0, "    ", 0, 0);
  EXPECT_EQ(PROXIPU(p, -1, rec), 0);
}

TEST_F(DisplayListTest, WhileTheReportRunsOnlySegmentMarksAreRecorded) {
  reset();
  p.RUN_FLAGS.REPORT_WORD = 2;
  SPLOT(p, 1, 1, 3);
  position(1, 1);
  SPLOT_COMMENT(p, "% ----- x");
  EXPECT_EQ(d.fill, 0);
  SPLOT_SEGMENT(p);
  EXPECT_EQ(d.fill, 1);
  EXPECT_EQ(d.segment_count, 1);
}

TEST_F(DisplayListTest, APostscriptReplayDrawsFlaggedDiagramsAndWritesTheComments) {
  reset();
  SPLOT_SEGMENT(p);
  SPLOT_COMMENT(p, "% ----- shown");
  SPLOT_SELECT(p, 3, 1);
  SPLOT(p, 10, 10, 3);
  SPLOT(p, 20, 20, 2);
  SPLOT_SELECT(p, 5, 1);
  SPLOT_COMMENT(p, "% ----- hidden");
  d.frame_flag[3] = true;
  d.replay_tag = {'P', 'S', '4', 'P'};  // as the picture start of a hardcopy replay leaves it
  open_postscript();
  unit_transform();
  SPLOT_REPLAY(p, 0, "PS4P", 1, 0);
  const std::string file = close_postscript();
  EXPECT_NE(file.find("% ----- shown"), std::string::npos);
  EXPECT_EQ(file.find("% ----- hidden"), std::string::npos);
}

TEST_F(DisplayListTest, ThePageStoreRefusesWhenFullAndWhenItsFileCannotBeOpened) {
  // All pages taken by another window: a store prints the full line and stores nothing.
  for (int k = 1; k <= PAGE_FILE_PAGES; ++k) d.page_owner[static_cast<std::size_t>(k)] = 2;
  EXPECT_EQ(LARRY(p, 2), 2);
  EXPECT_EQ(d.page_count, 0);
  EXPECT_NE(t.output().find(" +++ LARRY ist voll; ngpuf=        2048 vergrößern"), std::string::npos) << t.output();
  EXPECT_EQ(LARRY(p, 7), 7);
  // Free leaves the other window's pages alone.
  LARRY(p, -1);
  EXPECT_EQ(d.page_owner[1], 2);

  testing::PlotProgram other;
  int unit = 0;
  INIT_SETNAME(other.p, SLOT_PAGE_FILE, other.t.dir.file("missing/folder/plop1"), unit);
  EXPECT_EQ(LARRY(other.p, -1), -1);
  EXPECT_EQ(LARRY(other.p, 2), -1);
  const std::string out = other.t.output();
  const std::string line = "Hilfsdatei für Grafik-Refresh gibt es nicht";
  ASSERT_NE(out.find(line), std::string::npos);
  EXPECT_EQ(out.find(line), out.rfind(line));
}

// Every page stored is in the page file as it was stored once the stored pages are written (as
// the program does whenever it waits for input): a page whose words the file holds already is
// not written again, any other is; a fetch gives the stored words back, written or not.
TEST_F(DisplayListTest, ThePageFileHoldsEveryPageAsItWasStored) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_PAGE_FILE, name, unit);
  auto words = [](int round, int page) {
    std::vector<std::int32_t> w(static_cast<std::size_t>(PAGE_WORDS));
    for (int k = 0; k < PAGE_WORDS; ++k) w[static_cast<std::size_t>(k)] = 100000 * round + 1000 * page + k % 997;
    return w;
  };
  LARRY(p, -1);
  for (const int round : {1, 2, 2, 3, 1}) {
    LARRY(p, 0);
    for (const int page : {1, 2}) {
      const std::vector<std::int32_t> w = words(round, page);
      std::copy(w.begin(), w.end(), d.page.begin());
      ASSERT_EQ(LARRY(p, 2), 2);
      ASSERT_EQ(d.current_page, page);
    }
    LARRY(p, 0);
    for (const int page : {1, 2}) {
      ASSERT_EQ(LARRY(p, 1), 1);
      EXPECT_TRUE(std::equal(d.page.begin(), d.page.begin() + PAGE_WORDS, words(round, page).begin()))
          << "round " << round << ", page " << page;
    }
    write_stored_pages(p);
    EXPECT_TRUE(d.unwritten_pages.empty());
    for (const int page : {1, 2}) {
      std::vector<std::int32_t> file(static_cast<std::size_t>(PAGE_WORDS));
      ASSERT_EQ(p.units.read_unformatted(unit, std::as_writable_bytes(std::span(file)), page), 0);
      EXPECT_EQ(file, words(round, page)) << "round " << round << ", page " << page;
    }
  }
}

// Pages stored while the program draws wait for the moment it waits for input: the file still
// holds the words written before until the stored pages are written, and a page stored twice in
// between is written once, with its last words.
TEST_F(DisplayListTest, StoredPagesReachTheFileWhenTheyAreWritten) {
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_PAGE_FILE, name, unit);
  auto fill = [&](std::int32_t value) {
    std::fill(d.page.begin(), d.page.begin() + PAGE_WORDS, value);
    ASSERT_EQ(LARRY(p, 2), 2);
  };
  auto in_file = [&](int page) {
    std::vector<std::int32_t> file(static_cast<std::size_t>(PAGE_WORDS));
    EXPECT_EQ(p.units.read_unformatted(unit, std::as_writable_bytes(std::span(file)), page), 0);
    return file;
  };
  LARRY(p, -1);
  LARRY(p, 0);
  fill(7);
  write_stored_pages(p);
  EXPECT_EQ(in_file(1), std::vector<std::int32_t>(PAGE_WORDS, 7));
  for (const std::int32_t value : {8, 9}) {  // page 1 stored twice more
    LARRY(p, 0);
    fill(value);
  }
  EXPECT_EQ(d.unwritten_pages, std::vector<std::int32_t>{1});
  EXPECT_EQ(in_file(1), std::vector<std::int32_t>(PAGE_WORDS, 7));
  write_stored_pages(p);
  EXPECT_EQ(in_file(1), std::vector<std::int32_t>(PAGE_WORDS, 9));
}

}  // namespace
}  // namespace tarvo
