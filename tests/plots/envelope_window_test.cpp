// The interactive envelope window over a small doublet line: opening and closing, the strength
// step of a click above a quadrupole with its undo, the zoom through the overview strip, the
// quick fit on another element, the automatic macro after a step, and the states of the icon bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "../optics/optics_line.h"
#include "model/element_queries.h"
#include "model/undo_journal.h"
#include "plotlib/diagram_table.h"
#include "plots/envelope_window.h"
#include "plots/icon_bar.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

struct EnvelopeWindow : testing::OpticsLine {
  int q1 = 0, q2 = 0, d1 = 0;
  EnvelopeWindow() {
    testing::open_screen(p);
    for (int k = 1; k <= 8; ++k) p.PLOT_SETTINGS.WINDOW_SCALES[static_cast<std::size_t>(k)] = {50.0f, 40.0f};
    d1 = drift(1000.0);
    q1 = quad(0.002, 200.0);
    drift(500.0);
    q2 = quad(-0.002, 200.0);
    drift(1000.0);
    for (int q : {q1, q2}) table.param(q, 6) = table.param(q, 7) = 30.0;
    start_beam(10.0, 10.0, 4.0, 4.0);
    run();
    p.SETTINGS_VARIABLES.penloepen = 1;
  }
  int open() { return CURS(p, 0, 1, table.count, 1); }
  // A left click (modifier: 1 shift, 2 control) in diagram d at (x, y).
  int click(int d, float x, float y, int modifier = 0) {
    p.CLICK_STATE.diagram_number = d;
    p.CLICK_STATE.button_code = 10 * modifier + 1;
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = y;
    return CURS(p, 1, 0, 0, 1);
  }
  int icon(int id) { return CURS(p, 2, id, 0, 1); }
  int state(int id) const { return p.ENVELOPE_WINDOW_STATE.icon_state[static_cast<std::size_t>(id)]; }
  // s in the middle of element e.
  float middle(int e) {
    double len = 0.0, ang = 0.0;
    ELLANG(p, 1, e, len, ang);
    return static_cast<float>(len - table.param(e, 4) / 2.0);
  }
};

TEST_F(EnvelopeWindow, OpensClosesAndRefusesAnEmptyRange) {
  EXPECT_EQ(CURS(p, 0, 50, 60, 1), 0) << "no element in the range";
  EXPECT_EQ(open(), 1);
  EXPECT_TRUE(p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE]);
  EXPECT_FALSE(p.ENVELOPE_WINDOW_STATE.full_redraw);
  EXPECT_GE(p.ENVELOPE_WINDOW_STATE.picture_count, 1);
  EXPECT_EQ(CURS(p, -1, 0, 0, 0), 0);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.picture_count, 0);
  EXPECT_EQ(CURS(p, -2, 0, 0, 0), 1) << "reopened with the stored range";
  EXPECT_EQ(icon(7), 0) << "the exit icon closes the window";
}

TEST_F(EnvelopeWindow, ClickAboveAQuadrupoleStepsItWithOneUndoStep) {
  open();
  const double k0 = table.param(q1, 5);
  const float y = 12.0f;
  ASSERT_EQ(click(3, middle(q1), y), 1);
  // a = min(aperture 30, plot limit 50); step = −0.1 (y/a)² / L.
  const double expected = k0 - 0.1 * (y / 30.0) * (y / 30.0) / 200.0;
  EXPECT_NEAR(table.param(q1, 5), expected, 1e-12);
  EXPECT_EQ(UNDO_STATE(p), 1) << "one step to undo, nothing to redo";
  // Below the axis the step goes the other way, with the vertical aperture.
  click(3, middle(q2), -y);
  EXPECT_NEAR(table.param(q2, 5), -0.002 + 0.1 * (y / 30.0) * (y / 30.0) / 200.0, 1e-12);
  icon(2);
  EXPECT_DOUBLE_EQ(table.param(q2, 5), -0.002);
  icon(2);
  EXPECT_DOUBLE_EQ(table.param(q1, 5), k0);
  EXPECT_EQ(UNDO_STATE(p), 2);
  icon(3);
  EXPECT_NEAR(table.param(q1, 5), expected, 1e-12);
}

TEST_F(EnvelopeWindow, AutofitMacroAfterAStepIsQueuedForTheNestedRunner) {
  // A program without the dispatcher: the window's command runner is the queue of the nested runs.
  open();
  p.PLOT_SETTINGS.autofit = 4;
  click(3, middle(q1), 12.0f);
  ASSERT_EQ(p.MACRO_QUEUE.queued.size(), 1u);
  EXPECT_EQ(p.MACRO_QUEUE.queued[0].trimmed(), "@AutoFit.mak");
}

TEST_F(EnvelopeWindow, AStepThroughZeroRebuildsTheWindow) {
  open();
  table.param(q1, 5) = 1e-6;
  click(3, middle(q1), 29.0f);
  EXPECT_LT(table.param(q1, 5), 0.0);
  EXPECT_FALSE(p.ENVELOPE_WINDOW_STATE.full_redraw) << "the rebuild clears the flag again";
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.picture_count, 1);
}

TEST_F(EnvelopeWindow, ZoomBetweenTwoOverviewClicks) {
  open();
  icon(29);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.clicks_needed, 2);
  EXPECT_EQ(state(29), 3) << "selected while its clicks are pending";
  click(6, 600.0f, 0.0f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.selected_slot, 11);
  click(6, 1800.0f, 0.0f);
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  PLDIAG_GET_WINDOW(p, 3, x1, x2, y1, y2);
  EXPECT_NEAR(x1, 600.0f, 1.0f);
  EXPECT_NEAR(x2, 1800.0f, 1.0f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.view_flag, 0);
  EXPECT_EQ(state(33), -2);
  icon(33);
  PLDIAG_GET_WINDOW(p, 3, x1, x2, y1, y2);
  EXPECT_NEAR(x2 - x1, p.ENVELOPE_WINDOW_STATE.full_max - p.ENVELOPE_WINDOW_STATE.full_min, 1.0f);
}

TEST_F(EnvelopeWindow, QuickFitOnADriftKeepsItsLength) {
  open();
  p.SETTINGS_VARIABLES.penloepen = 2;
  click(3, middle(d1), 5.0f);
  EXPECT_DOUBLE_EQ(table.param(d1, 4), 1000.0) << "the length scaled for the fit is restored";
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.upper_target, NO_VALUE);
}

TEST_F(EnvelopeWindow, IconStatesFollowTheProgramState) {
  open();
  EXPECT_EQ(state(2), 1) << "nothing to undo";
  EXPECT_EQ(state(3), 1);
  EXPECT_EQ(state(4), 1) << "no fit rows";
  EXPECT_EQ(state(34), 3) << "display kind 1";
  EXPECT_EQ(state(35), 2);
  EXPECT_EQ(state(53), 3) << "autoupdate on";
  EXPECT_EQ(state(52), 2);
  icon(52);
  EXPECT_EQ(p.SETTINGS_VARIABLES.penloepen, 2);
  EXPECT_EQ(state(52), 3);
  EXPECT_NE(t.output().find("drübermalen"), std::string::npos);
  p.SETTINGS_VARIABLES.intergraph = 0;
  icon(26);
  for (int id : {1, 2, 3, 4, 37, 54}) EXPECT_EQ(state(id), 1) << id;
  EXPECT_EQ(state(7), 2);
  // A click (not a request) on a slot that needs intergraph does nothing.
  click(5, 2.5f, 0.5f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.selected_slot, 0);
  icon(35);
  EXPECT_EQ(p.CALC_CONTROL.DIAGRAM_KIND, 2);
  EXPECT_EQ(state(35), 3);
  EXPECT_EQ(state(34), 2);
}

TEST_F(EnvelopeWindow, AnIconPressedAfterARightClickStillActs) {
  open();
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.button_code = 3;
  p.CLICK_STATE.x = middle(q1);
  EXPECT_EQ(CURS(p, 1, 0, 0, 0), 1);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.element, q1) << "the right click shows the quadrupole";
  EXPECT_EQ(CURS(p, 2, 52, 0, 0), 1);
  EXPECT_EQ(p.SETTINGS_VARIABLES.penloepen, 2);
}

// Line k (1..20) of the info text, without the blanks around it.
std::string info_line(const Program& p, int k) {
  const std::string_view line = p.LISTING_STATE.info.INFO_TEXT.view().substr(static_cast<std::size_t>(32 * (k - 1)), 32);
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(line.substr(first, line.find_last_not_of(' ') + 1 - first));
}

// The info box measures each element it shows from the one it showed before: "Abstand" between
// their centres, "Platz" the free space between them (entrance − the reference's entrance − its
// length). A quadrupole stepped by a click counts with its own entrance and length, as after a
// right click: q1 enters at 1000 mm with 200 mm, q2 at 1700 mm; the first element is measured from 0.
TEST_F(EnvelopeWindow, AStepShowsTheQuadrupoleWithItsDistancesAndMakesItTheReference) {
  open();
  click(3, middle(q1), 12.0f);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.element, q1);
  EXPECT_EQ(info_line(p, 8), "Abstand   1100.0000 mm");  // 1000 + 200/2
  EXPECT_EQ(info_line(p, 9), "Platz   1000.0000 mm");
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.button_code = 3;
  p.CLICK_STATE.x = middle(q2);
  p.CLICK_STATE.y = 0.0f;
  CURS(p, 1, 0, 0, 0);
  EXPECT_EQ(p.LISTING_STATE.info.LAST_INFO.element, q2);
  EXPECT_EQ(info_line(p, 8), "Abstand    700.0000 mm");  // (1700 − 1000) + (200 − 200)/2
  EXPECT_EQ(info_line(p, 9), "Platz    500.0000 mm");    // 1700 − 1000 − 200
}

// The window's list split at the last segment mark: the picture under the envelope, and the
// pen strokes of the envelope with the attribute each is drawn with.
struct ListParts {
  std::vector<testing::Rec> base;
  std::vector<testing::Stroke> envelope;
};

ListParts list_parts(const Program& p) {
  const std::vector<testing::Rec> all = testing::records(p);
  std::size_t mark = all.size();
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].op == 73) mark = k;
  ListParts parts;
  parts.base.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())));
  int attr = 0;
  for (const testing::Rec& r : parts.base)
    if (r.op == 140) attr = r.w[0];
  for (std::size_t k = mark; k < all.size(); ++k) {
    if (all[k].op == 140) attr = all[k].w[0];
    if (all[k].op == 1) parts.envelope.push_back({all[k].f(2), all[k].f(3), all[k].w[0], attr});
  }
  return parts;
}

bool same_records(const std::vector<testing::Rec>& a, const std::vector<testing::Rec>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].op != b[k].op || a[k].w != b[k].w) return false;
  return true;
}

bool same_strokes(const std::vector<testing::Stroke>& a, const std::vector<testing::Stroke>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::memcmp(&a[k].x, &b[k].x, sizeof(float)) != 0 || std::memcmp(&a[k].y, &b[k].y, sizeof(float)) != 0 ||
        a[k].pen != b[k].pen || a[k].attr != b[k].attr)
      return false;
  return true;
}

// After every step (in the whole view and zoomed, after an undo) the list holds exactly what a
// rebuild of the window records: the same picture under the envelope and the same envelope,
// stroke for stroke.
TEST_F(EnvelopeWindow, AStepRecordsThePictureARebuildRecords) {
  for (int e = 2; e <= table.count; ++e) table.subtype(e) = 1;  // sliced: an envelope of many points
  open();
  const auto step_then_rebuild = [&](int e, float y, const char* what) {
    ASSERT_EQ(click(3, middle(e), y), 1);
    ASSERT_FALSE(p.ENVELOPE_WINDOW_STATE.full_redraw);
    ASSERT_EQ(p.DISPLAY_LIST.page_count, 0) << "the list stays in the in-core page";
    const ListParts stepped = list_parts(p);
    icon(26);
    const ListParts rebuilt = list_parts(p);
    EXPECT_GT(rebuilt.envelope.size(), 20u) << what;
    EXPECT_TRUE(same_records(stepped.base, rebuilt.base)) << what;
    EXPECT_TRUE(same_strokes(stepped.envelope, rebuilt.envelope)) << what;
  };
  step_then_rebuild(q1, 12.0f, "first step");
  step_then_rebuild(q2, -9.0f, "second step, the other plane");
  ASSERT_EQ(click(3, middle(q1), 7.0f), 1);
  ASSERT_EQ(click(3, middle(q2), 5.0f), 1);
  icon(2);
  step_then_rebuild(q1, -6.0f, "step after steps and an undo");
  icon(29);
  click(6, middle(d1), 0.0f);
  click(6, middle(q2) + 300.0f, 0.0f);
  ASSERT_EQ(p.ENVELOPE_WINDOW_STATE.view_flag, 0);
  step_then_rebuild(q2, 8.0f, "step in the zoomed view");
}

TEST_F(EnvelopeWindow, IconBarSlotsByTruncation) {
  open();
  click(5, 31.9f, 0.5f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.selected_slot, 31);
  EXPECT_EQ(p.SETTINGS_VARIABLES.autoupdate, 0) << "slot 31 toggles autoupdate";
  click(5, 32.0f, 0.5f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.selected_slot, 0);
  click(5, 0.5f, 0.5f);
  EXPECT_EQ(p.ENVELOPE_WINDOW_STATE.selected_slot, 0);
  EXPECT_EQ(ICON_BAR_TABLES().icon[12], 33);
}

}  // namespace
}  // namespace tarvo
