// The envelope window's plot after a step or a fit goes on from the last run before the first
// changed element: the picture, its display list and the engine's state at the end of the line
// are those of a run through the whole line, to the bit, and a change the window did not make
// (the start beam) makes the plot run the whole line again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../optics/optics_line.h"
#include "interp/file_slots.h"
#include "model/element_queries.h"
#include "plots/display_list.h"
#include "plots/envelope_window.h"
#include "platform/frame/terminal_frame.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

struct EnvelopeResumeLine : testing::OpticsLine {
  std::vector<int> quads;
  EnvelopeResumeLine() {
    testing::open_screen(p);
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 40.0f};
    // 800 cells of 8 sliced elements: more points than one filling of the result buffer holds.
    for (int cell = 0; cell < 200; ++cell) {
      add(2, 500.0, 0.0, 8);
      const int q = add(3, 200.0, cell % 2 == 0 ? 0.002 : -0.002, 8);
      table.param(q, 6) = table.param(q, 7) = 40.0;
      quads.push_back(q);
      add(2, 300.0, 0.0, 8);
      add(5, 1.0, 5000.0, 8);
    }
    start_beam(10.0, 10.0, 4.0, 4.0);
    run();
    p.SETTINGS_VARIABLES.penloepen = 1;
    p.PLOT_SETTINGS.autofit = 0;
    CURS(p, 0, 1, table.count, 1);
  }
  int click(float x, float y) {
    p.CLICK_STATE.diagram_number = 3;
    p.CLICK_STATE.button_code = 1;
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = y;
    return CURS(p, 1, 0, 0, 1);
  }
  float middle(int e) {
    double len = 0.0, ang = 0.0;
    ELLANG(p, 1, e, len, ang);
    return static_cast<float>(len - table.param(e, 4) / 2.0);
  }
  int resumed_from() const { return p.ENVELOPE_PLOT.resume.resumed_from; }
};

// What a plot leaves: every word of the display list (the pages in the page file, in order, then
// the in-core page), the engine's state at the end of the line and the fit's values.
struct Picture {
  std::vector<std::int32_t> words;
  Matrix6 R, S;
  std::array<double, 6> X{};
  double s = 0.0;
  // What the run leaves alone: the fit's values.
  std::array<double, 6> fit_values{};
  std::array<double, 144> fit_matrix_values{};
};

// The records of one page up to its page or end mark (the words after it are left over).
void append_records(std::vector<std::int32_t>& out, const std::int32_t* page) {
  for (int at = 0; at < PAGE_WORDS;) {
    const std::int32_t op = page[at];
    if (op == OP_PAGE_MARK || op == OP_END) return;
    int n = 4;
    switch (op) {
      case 73: n = 1; break;
      case 100: case 210: n = 3; break;
      case 110: n = 11; break;
      case 120: n = 12 + (page[at + 2] + 3) / 4 + (page[at + 3] + 3) / 4; break;
      case 130: n = 6; break;
      case 131: n = 6 + ((page[at + 1] < 0 ? -page[at + 1] : page[at + 1]) + 3) / 4; break;
      case 140: case 150: case 200: n = 2; break;
      case 160: n = 2 + (page[at + 1] + 3) / 4; break;
      case 170: n = 5; break;
      case 180: n = 6; break;
      case 190: n = 10; break;
      default: break;
    }
    out.insert(out.end(), page + at, page + std::min(at + n, PAGE_WORDS));
    at += n;
  }
}

Picture picture(const Program& p) {
  Picture out;
  const DisplayList& d = p.DISPLAY_LIST;
  // The list's pages in the file come before the in-core page: up to the page last stored, or
  // before the page last fetched, which the in-core page holds now. Pages after it are cut off.
  const int last = d.append == 1 ? d.current_page : d.current_page - 1;
  for (int k = 1; k <= last; ++k) {
    if (d.page_owner[static_cast<std::size_t>(k)] != 1) continue;
    append_records(out.words, d.page_copy.at(static_cast<std::size_t>(k)).data());
  }
  std::vector<std::int32_t> in_core(d.page.begin(), d.page.end());
  in_core[static_cast<std::size_t>(d.fill)] = OP_END;
  append_records(out.words, in_core.data());
  out.R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  out.S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  out.X = p.BEAM_STATE.running_trajectory;
  out.s = p.BEAM_STATE.path_position;
  out.fit_values = p.BEAM_STATE.fit_values;
  out.fit_matrix_values = p.TRANSFER_MATRICES.FIT_VALUES;
  return out;
}

bool same_bits(const Picture& a, const Picture& b) {
  return a.words == b.words && std::memcmp(a.R.a.data(), b.R.a.data(), sizeof(a.R.a)) == 0 &&
         std::memcmp(a.S.a.data(), b.S.a.data(), sizeof(a.S.a)) == 0 &&
         std::memcmp(a.X.data(), b.X.data(), sizeof(a.X)) == 0 && std::memcmp(&a.s, &b.s, sizeof(a.s)) == 0 &&
         a.fit_values == b.fit_values && a.fit_matrix_values == b.fit_matrix_values;
}

// The same line and window in a second program whose plots never go on from a kept run.
struct WholeRuns : EnvelopeResumeLine {
  void TestBody() override {}
  int click_whole(float x, float y) {
    p.ENVELOPE_PLOT.resume.usable = false;
    const int r = click(x, y);
    EXPECT_EQ(resumed_from(), 0);
    return r;
  }
};

// The page file holds every page as the program keeps it in memory once the stored pages are
// written, as whenever the program waits for input (a store of the words a page holds already
// writes nothing).
void expect_page_file_as_kept(Program& p, const char* what) {
  write_stored_pages(p);
  std::string name;
  int unit = 0;
  INIT_GETNAME(p, SLOT_PAGE_FILE, name, unit);
  const DisplayList& d = p.DISPLAY_LIST;
  int compared = 0;
  for (std::size_t k = 1; k < d.page_copy.size(); ++k) {
    if (d.page_copy[k].empty()) continue;
    std::vector<std::int32_t> file(static_cast<std::size_t>(PAGE_WORDS));
    ASSERT_EQ(p.units.read_unformatted(unit, std::as_writable_bytes(std::span(file)), static_cast<int>(k)), 0) << what;
    EXPECT_EQ(file, d.page_copy[k]) << what << ": page " << k;
    ++compared;
  }
  EXPECT_GT(compared, 1) << what;
}

void expect_same(EnvelopeResumeLine& line, const WholeRuns& whole, const char* what) {
  EXPECT_GT(line.p.DISPLAY_LIST.page_count, 1) << what;
  EXPECT_TRUE(same_bits(picture(line.p), picture(whole.p))) << what;
  expect_page_file_as_kept(line.p, what);
}

TEST_F(EnvelopeResumeLine, StepsAndAFitGoOnFromTheLastRunAsTheWholeRunDoes) {
  WholeRuns whole;
  const int first = quads.front(), mid = quads[quads.size() / 2], last = quads.back();
  struct Case {
    int quad;
    float y;
    const char* what;
  };
  for (const Case& k : {Case{first, 9.0f, "step at the first quadrupole"}, Case{mid, -7.0f, "step in the middle"},
                        Case{last, 6.0f, "step at the last quadrupole"}, Case{mid, 5.0f, "a step before the last"}}) {
    ASSERT_EQ(click(middle(k.quad), k.y), 1);
    whole.click_whole(middle(k.quad), k.y);
    EXPECT_GT(resumed_from(), 0) << k.what;
    EXPECT_LT(resumed_from(), k.quad) << k.what;
    EXPECT_GT(resumed_from(), k.quad - 70) << k.what << ": only the line after the step is run";
    expect_same(*this, whole, k.what);
  }
  // A quick fit through a drift near the end: its changed elements decide where the run goes on.
  const auto params = table.ELEMENT_PARAMS;
  ASSERT_EQ(click(middle(last + 1), 8.0f), 1);
  whole.click_whole(middle(last + 1), 8.0f);
  int changed = 0;
  for (int e = table.count; e >= 1; --e)
    if (table.ELEMENT_PARAMS[e] != params[e]) changed = e;
  ASSERT_GT(changed, 0) << "the fit changed an element";
  EXPECT_GT(resumed_from(), 0) << "the plot after a fit goes on from before its first changed element";
  EXPECT_LT(resumed_from(), changed);
  EXPECT_GT(resumed_from(), changed - 70);
  expect_same(*this, whole, "quick fit");
}

TEST_F(EnvelopeResumeLine, ARebuildOfAnUnchangedLineRunsOnlyItsEnd) {
  WholeRuns whole;
  CURS(p, 2, 73, 0, 1);  // the rescale after the slider
  whole.p.ENVELOPE_PLOT.resume.usable = false;
  CURS(whole.p, 2, 73, 0, 1);
  EXPECT_GT(resumed_from(), table.count - 70);
  expect_same(*this, whole, "rescale");
}

TEST_F(EnvelopeResumeLine, AChangeTheWindowDidNotMakeRunsTheWholeLine) {
  WholeRuns whole;
  const int last = quads.back();
  ASSERT_EQ(click(middle(last), 6.0f), 1);
  whole.click_whole(middle(last), 6.0f);
  ASSERT_GT(resumed_from(), 0);
  // A wider start beam, set behind the window's back: no kept state before the step stands.
  p.TRANSFER_MATRICES.START_BEAM(1, 1) *= 4.0;
  whole.p.TRANSFER_MATRICES.START_BEAM(1, 1) *= 4.0;
  ASSERT_EQ(click(middle(last), -6.0f), 1);
  whole.click_whole(middle(last), -6.0f);
  EXPECT_EQ(resumed_from(), 0);
  expect_same(*this, whole, "after a change of the start beam");
  // A changed element far before the clicked one: the plot goes on from before it.
  const int early = quads[3];
  table.param(early, 5) *= 1.5;
  whole.table.param(early, 5) *= 1.5;
  ASSERT_EQ(click(middle(last), 6.0f), 1);
  whole.click_whole(middle(last), 6.0f);
  EXPECT_LT(resumed_from(), early);
  expect_same(*this, whole, "after a change of an earlier element");
}

// A change outside the element words of the line (the start beam, the start ray) may act on
// any element: the plot after the next step runs the whole line, and its picture is that of the
// whole run.
TEST_F(EnvelopeResumeLine, AGlobalChangeRunsTheWholeLine) {
  struct Case {
    const char* what;
    void (*change)(Program&);
  };
  const Case cases[] = {
      {"a wider start beam", [](Program& q) { q.TRANSFER_MATRICES.START_BEAM(3, 3) *= 2.0; }},
      {"a momentum deviation", [](Program& q) { q.BEAM_STATE.start_trajectory[5] = 0.5; }},
  };
  for (const Case& k : cases) {
    WholeRuns line, whole;  // the first goes on from kept runs, the second never does
    const int last = line.quads.back();
    ASSERT_EQ(line.click(line.middle(last), 6.0f), 1) << k.what;
    whole.click_whole(whole.middle(last), 6.0f);
    ASSERT_GT(line.resumed_from(), 0) << k.what;
    const Picture before = picture(whole.p);
    k.change(line.p);
    k.change(whole.p);
    ASSERT_EQ(line.click(line.middle(last), -6.0f), 1) << k.what;
    whole.click_whole(whole.middle(last), -6.0f);
    EXPECT_EQ(line.resumed_from(), 0) << k.what;
    expect_same(line, whole, k.what);
    ASSERT_EQ(line.click(line.middle(last), 6.0f), 1) << k.what;
    whole.click_whole(whole.middle(last), 6.0f);
    EXPECT_FALSE(same_bits(picture(whole.p), before)) << k.what << " changes the picture";
    EXPECT_GT(line.resumed_from(), 0) << k.what << ": the step after goes on from the kept run again";
    expect_same(line, whole, k.what);
  }
}

// The same line and window in a program whose frame keeps no drawing: every redraw of the line
// picture carries out each record of the display list.
struct ReplaysMade : EnvelopeResumeLine {
  ReplaysMade() { t.frame.set_keeping_drawings(false); }
  void TestBody() override {}
};

void expect_same_drawing(Program& a, Program& b, const char* what) {
  const std::vector<DrawOp>& x = static_cast<TerminalFrame&>(a.frame).drawing(GRAPHICS_WINDOW_UNIT);
  const std::vector<DrawOp>& y = static_cast<TerminalFrame&>(b.frame).drawing(GRAPHICS_WINDOW_UNIT);
  ASSERT_EQ(x.size(), y.size()) << what;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const bool same = x[k].kind == y[k].kind && x[k].unit == y[k].unit && x[k].colour == y[k].colour &&
                      x[k].style == y[k].style && x[k].at.x == y[k].at.x && x[k].at.y == y[k].at.y &&
                      x[k].filled == y[k].filled && x[k].text == y[k].text && x[k].rotation == y[k].rotation &&
                      x[k].points.size() == y[k].points.size() &&
                      std::equal(x[k].points.begin(), x[k].points.end(), y[k].points.begin(),
                                 [](Point u, Point v) { return u.x == v.x && u.y == v.y; });
    ASSERT_TRUE(same) << what << ": operation " << k;
  }
}

// A redraw of the line picture that would go as the last one went is put back: the frame draws
// the kept calls again and the state after it is restored. The window shows, the display list
// holds and the plot library keeps exactly what carrying out every record gives, through steps,
// picture steps, a rescale and another view (which change the list and the state it starts from).
TEST_F(EnvelopeResumeLine, ARedrawThatGoesAsTheLastOneLeavesWhatCarryingOutItsRecordsLeaves) {
  ReplaysMade made;
  const int first = quads.front(), mid = quads[quads.size() / 2];
  struct Step {
    const char* what;
    int icon;  // 0: a click at the quadrupole's middle
    int quad;
    float y;
  };
  const Step steps[] = {{"a step", 0, first, 6.0f},
                        {"the same step again", 0, first, 6.0f},
                        {"a step elsewhere", 0, mid, -4.0f},
                        {"another step", 0, first, -6.0f},
                        {"a picture back", 50, 0, 0.0f},
                        {"a picture forward", 51, 0, 0.0f},
                        {"a step after them", 0, mid, 3.0f},
                        {"a step after that", 0, mid, 3.0f},
                        {"a rescale", 73, 0, 0.0f},
                        {"a step after it", 0, first, -2.0f},
                        {"a step after that one", 0, first, 2.0f},
                        {"another view", 33, 0, 0.0f},
                        {"a step in it", 0, mid, 5.0f},
                        {"and one more", 0, mid, -5.0f}};
  for (const Step& s : steps) {
    for (EnvelopeResumeLine* line : {static_cast<EnvelopeResumeLine*>(this), static_cast<EnvelopeResumeLine*>(&made)}) {
      if (s.icon == 0)
        line->click(line->middle(s.quad), s.y);
      else
        CURS(line->p, 2, s.icon, 0, 1);
    }
    expect_same_drawing(p, made.p, s.what);
    EXPECT_TRUE(same_bits(picture(p), picture(made.p))) << s.what;
    const DisplayList &a = p.DISPLAY_LIST, &b = made.p.DISPLAY_LIST;
    EXPECT_TRUE(a.fill == b.fill && a.cursor == b.cursor && a.page_result == b.page_result &&
                a.current_page == b.current_page && a.segments_passed == b.segments_passed &&
                a.replay_mode == b.replay_mode && a.replay_tag == b.replay_tag &&
                std::equal(a.page.begin(), a.page.end(), b.page.begin()))
        << s.what;
    testing::expect_same_plot_state(p, made.p, s.what);
    EXPECT_EQ(t.output(), made.t.output()) << s.what;
  }
  // The same kind of step after a step repeats its redraw: three times here. A picture step, a
  // rescale or another view changes what the next redraw reads or starts from.
  EXPECT_GE(t.frame.drawings_repeated(), 3);
  EXPECT_EQ(made.t.frame.drawings_repeated(), 0);
}

}  // namespace
}  // namespace tarvo
