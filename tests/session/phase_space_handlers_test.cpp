// The commands of the phase-space pictures and the envelope window through the dispatcher: the
// resonance chart's settings, the bunch, the automatic-fit setting, the reversal of the line and
// the animated run's state 303.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "dispatcher_driver.h"
#include "interp/language.h"
#include "model/element_queries.h"
#include "model/undo_journal.h"
#include "plots/display_list.h"
#include "plots/envelope_window.h"
#include "plots/player.h"
#include "plots/resonance_chart.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

TEST(PhaseSpaceCommands, ResokStoresTheChartAndPreparesTheTuneWindows) {
  DispatcherDriver d("RESOK,0,0,6.1,3,5,12\nRESOK,4,3,0.6,-2,0,8\n");
  d.build_line();
  d.run();
  const ResonanceChart& c = d.p.PLOT_SETTINGS.RESONANCE_CHART;
  EXPECT_EQ(c.tune_h_start, 4.0f);
  EXPECT_EQ(c.tune_span, 0.6f);
  EXPECT_EQ(c.order_limit, -2.0f);
  EXPECT_EQ(c.superperiods, 8.0f);
  const auto& w = d.p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord;
  EXPECT_EQ(w[3], (std::array<std::int32_t, 2>{7, 0}));
  EXPECT_EQ(w[4], (std::array<std::int32_t, 2>{7, 6}));
}

TEST(PhaseSpaceCommands, ResokRefusesChartsBeyondWhatTheyCanShow) {
  // Orders above 9 in either family, or more lines than the chart holds: refused with a message,
  // the chart kept. The structure order is not looked at without a superperiod.
  struct Case {
    const char* line;
    bool refused;
  };
  for (const Case c : {Case{"RESOK,4,3,0.6,10,5,12", true}, Case{"RESOK,4,3,0.6,-3,-12,12", true},
                       Case{"RESOK,19,20,,-349.632", true}, Case{"RESOK,0,0,30000,1,0,0", true},
                       Case{"RESOK,0,0,9000,1,0,0", false}, Case{"RESOK,4,3,0.6,-9,40,0", false}}) {
    SCOPED_TRACE(c.line);
    DispatcherDriver d(std::string(c.line) + "\n");
    d.build_line();
    d.start();
    const ResonanceChart& chart = d.p.PLOT_SETTINGS.RESONANCE_CHART;
    const ResonanceChart before = chart;
    d.run();
    EXPECT_EQ(d.shows_line(" +++ Fehler: die Resonanzkarte zeigt Ordnungen bis 9 und bis zu 20000 Linien - RESOK nicht "
                           "ausgef\xC3\xBChrt"),
              c.refused)
        << d.output();
    EXPECT_EQ(chart.tune_span == before.tune_span && chart.order_limit == before.order_limit, c.refused);
  }
  ResonanceChart wide;
  for (const float span : {1.0e10f, 3.4e38f}) {
    wide.tune_span = span;
    EXPECT_FALSE(chart_fits(wide)) << span;
  }
}

TEST(PhaseSpaceCommands, MatrixTermsAreChosenOnlyInTheLaterBuild) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    DispatcherDriver d("PMOD,802\n", "D", v);
    d.build_line();
    d.run();
    const bool later = v == BuildVariant::Later;
    EXPECT_EQ(d.p.CALC_CONTROL.TERM_SELECTOR, later ? 2 : 0);
    EXPECT_EQ(d.p.CALC_CONTROL.DIAGRAM_KIND, 8);  // the earlier build's runs record it as kind 1
    EXPECT_EQ(message_text(d.p, 46).substr(224, 7) == " r(1,2)", later);
  }
}

TEST(PhaseSpaceCommands, BunchSetsTheLongitudinalBeamAndTheBucket) {
  DispatcherDriver d("BUNCH,60,0.005,4,1\n");
  d.build_line();
  d.start();
  d.p.TIME_STATE.LINE_LENGTH_SP = 600.0f;
  d.run();
  const BeamState& b = d.p.BEAM_STATE;
  EXPECT_DOUBLE_EQ(b.S(5, 7), (60.0 * 600.0 / 1440.0) * (60.0 * 600.0 / 1440.0));
  EXPECT_DOUBLE_EQ(b.S(6, 7), 0.005 * 0.005);
  EXPECT_EQ(b.S(7, 7), 0.0);
  EXPECT_EQ(d.p.CALC_CONTROL.BUNCH_NUMBER, 4);
  EXPECT_TRUE(d.p.CALC_CONTROL.CLOUD_STALE);
}

TEST(PhaseSpaceCommands, BunchWithoutWavelengthIsRefused) {
  DispatcherDriver d("BUNCH,60,0.005,0.4,1\nBUNCH,60,0.005,3.5,0\n");
  d.build_line();
  d.start();
  d.p.TIME_STATE.LINE_LENGTH_SP = 600.0f;
  d.p.CALC_CONTROL.BUNCH_NUMBER = 9;
  d.run();
  EXPECT_EQ(d.count("Harmonische 0 oder Linienlänge 0"), 1) << d.output();
  EXPECT_EQ(d.p.CALC_CONTROL.BUNCH_NUMBER, 0) << "3.5 gives h = 4, the bucket switched off";
  EXPECT_DOUBLE_EQ(d.p.BEAM_STATE.S(5, 7), (60.0 * 600.0 / 1440.0) * (60.0 * 600.0 / 1440.0));
}

TEST(PhaseSpaceCommands, AutofitShowsModeAndUndoFlag) {
  DispatcherDriver d("AUTOFIT,-1,0\nAUTOFIT,2,-1\nAUTOFIT,7\nAUTOFIT,4\n");
  d.build_line();
  d.run();
  EXPECT_TRUE(d.shows_line(" AutoFit = 0  AutoUndo = 1")) << d.output();
  EXPECT_TRUE(d.shows_line(" Autofit-Mode im Enveloppenbild ist 0 (-)"));
  EXPECT_TRUE(d.shows_line(" AutoFit = 2  AutoUndo = 0"));
  EXPECT_EQ(d.count(" Autofit-Mode im Enveloppenbild ist 2 (sync)"), 2) << "7 keeps the mode";
  EXPECT_TRUE(d.shows_line(" Autofit-Mode im Enveloppenbild ist 4 (@...)"));
  EXPECT_EQ(d.p.PLOT_SETTINGS.autofit, 4);
}

TEST(PhaseSpaceCommands, RevertTwiceGivesTheLineBack) {
  DispatcherDriver d("REVERT\n");
  d.build_line();
  d.run();
  const ElementTable& t = d.p.ELEMENT_TABLE;
  EXPECT_EQ(t.type(1), 16) << "the start stays first";
  EXPECT_EQ(t.label(2).trimmed(), "D3");
  EXPECT_EQ(t.label(4).trimmed(), "D1");
}

TEST(PhaseSpaceCommands, PlayerWaitsForClicksUntilTheExitIcon) {
  DispatcherDriver d("PLAYER,0,1,5,11\n");
  d.build_line();
  d.start();
  int drawn = 0;
  d.p.PLAYER_STATE.draw_picture = [&drawn](Program& q, std::string_view, int, int, int) {
    ++drawn;
    SPLOT_SEGMENT(q);
  };
  EXPECT_EQ(d.run(), 303);
  EXPECT_EQ(drawn, 6);
  Program& p = d.p;
  p.CLICK_STATE.diagram_number = player_bar_diagram(p);
  p.CLICK_STATE.x = 2.5f;
  EXPECT_EQ(TARVO(p, 303), 303);
  EXPECT_EQ(p.PLAYER_STATE.current_frame, 1);
  p.CLICK_STATE.x = 1.5f;
  EXPECT_EQ(TARVO(p, 303), 1);
  EXPECT_TRUE(p.CALC_CONTROL.MATRICES_STALE);
  EXPECT_EQ(p.SESSION_LOOP_STATE.ANIMATION_STATE, 0);
}

TEST(PhaseSpaceCommands, PlayerRefusesRunsThePictureCannotShow) {
  // The info box shows the turns of a transfer in four digits and the turn reached in six; a count
  // that is no integer at all is refused as well. The last case would run about 10^9 turns.
  struct Case {
    const char* line;
    bool refused;
  };
  for (const Case c : {Case{"PLAYER,0,3.4e38,5,11", true}, Case{"PLAYER,3.4e38,1,5,11", true},
                       Case{"PLAYER,0,10000,0,11", true}, Case{"PLAYER,0,-10000,0,11", true},
                       Case{"PLAYER,0,9999,0,11", false}, Case{"PLAYER,14,32767,32768,11", true}}) {
    SCOPED_TRACE(c.line);
    DispatcherDriver d(std::string(c.line) + "\n");
    d.build_line();
    d.start();
    int drawn = 0;
    d.p.PLAYER_STATE.draw_picture = [&drawn](Program& q, std::string_view, int, int, int) {
      ++drawn;
      SPLOT_SEGMENT(q);
    };
    d.run();
    EXPECT_EQ(d.shows_line(" +++ Fehler: PLAYER nicht ausgef\xC3\xBChrt - h\xC3\xB6" "chstens 9999 Uml\xC3\xA4ufe je Transfer, "
                           "bis Umlauf 999999"),
              c.refused)
        << d.output();
    EXPECT_EQ(drawn, c.refused ? 0 : 1);
  }
}

TEST(PhaseSpaceCommands, LongPlayerRunStopsWhenTheInputHasEnded) {
  // 5000 turns per transfer: the third transfer would pass 10000 turns with nobody left to watch.
  DispatcherDriver d("PLAYER,0,5000,3,11\n");
  d.build_line();
  d.start();
  int drawn = 0;
  d.p.PLAYER_STATE.draw_picture = [&drawn](Program& q, std::string_view, int, int, int) {
    ++drawn;
    SPLOT_SEGMENT(q);
  };
  d.run();
  EXPECT_EQ(drawn, 3) << d.output();
  EXPECT_TRUE(d.shows_line(" +++ Warnung: Eingabe zu Ende - PLAYER nach     2 Transfers abgebrochen")) << d.output();
}

// The envelope window over the example doublet line, driven as the main loop drives it without a
// mouse callback: state 301 after the window opened, each click recorded and handed over.
TEST(PhaseSpaceCommands, EnvelopeWindowStepsAQuadrupoleOfTheExampleLine) {
  DispatcherDriver d("SKIP,'-2D-'\nCURS\n0,100,1\n");
  EXPECT_EQ(d.run(), 301) << d.output();
  Program& p = d.p;
  const ElementTable& t = p.ELEMENT_TABLE;
  int q = 0;
  for (int e = 1; e <= t.count && q == 0; ++e)
    if (t.type(e) == 3) q = e;
  ASSERT_GT(q, 0);
  double s = 0.0, bend = 0.0;
  ELLANG(p, 1, q, s, bend);
  const double L = t.param(q, 4), k0 = t.param(q, 5);
  const float y = 5.0f;
  auto click = [&](int diagram, float x, float yy) {
    p.CLICK_STATE.diagram_number = diagram;
    p.CLICK_STATE.button_code = 1;
    p.CLICK_STATE.x = x;
    p.CLICK_STATE.y = yy;
    return TARVO(p, 301);
  };
  EXPECT_EQ(click(3, static_cast<float>(s - L / 2.0), y), 301);
  const double a = std::min(t.param(q, 6), static_cast<double>(p.PLOT_SETTINGS.WINDOW_SCALES[1][0]));
  EXPECT_NEAR(t.param(q, 5), k0 - 0.1 * (y / a) * (y / a) / L, 1e-12) << d.output();
  EXPECT_EQ(UNDO_STATE(p), 1);
  EXPECT_EQ(click(5, 3.5f, 0.5f), 301) << "icon 2 in slot 3";
  EXPECT_DOUBLE_EQ(t.param(q, 5), k0);
  EXPECT_EQ(click(5, 1.5f, 0.5f), 1) << "the exit icon ends the cursor mode";
}

TEST(PhaseSpaceCommands, BunchOnALineOfLengthZeroIsRefused) {
  DispatcherDriver d("BUNCH,60,0.005,4,1\n");
  d.build_line();
  d.start();
  d.p.TIME_STATE.LINE_LENGTH_SP = 0.0f;
  d.p.CALC_CONTROL.BUNCH_NUMBER = 9;
  const double z = d.p.BEAM_STATE.S(5, 7);
  d.run();
  EXPECT_EQ(d.count("Harmonische 0 oder Linienlänge 0"), 1) << d.output();
  EXPECT_EQ(d.p.CALC_CONTROL.BUNCH_NUMBER, 9) << "nothing changed";
  EXPECT_EQ(d.p.BEAM_STATE.S(5, 7), z);
}

TEST(PhaseSpaceCommands, AutofitNamesEveryMode) {
  DispatcherDriver d("AUTOFIT,0\nAUTOFIT,1\nAUTOFIT,2\nAUTOFIT,3\nAUTOFIT,4\n");
  d.build_line();
  d.run();
  const char* names[] = {"-", "rech", "sync", "tune", "@..."};
  for (int mode = 0; mode <= 4; ++mode)
    EXPECT_TRUE(d.shows_line(" Autofit-Mode im Enveloppenbild ist " + std::to_string(mode) + " (" + names[mode] + ")"))
        << mode << "\n" << d.output();
}

// A right click between drawn elements shows the beam at the point: the element under it is cut
// to the point for the calculation and gets its length back, and the end element is the user's again.
TEST(PhaseSpaceCommands, RightClickInsideADriftKeepsItsLength) {
  DispatcherDriver d("SKIP,'-2D-'\nCURS\n0,100,1\n");
  ASSERT_EQ(d.run(), 301) << d.output();
  Program& p = d.p;
  const ElementTable& t = p.ELEMENT_TABLE;
  int drift = 0;
  for (int e = 2; e <= t.count && drift == 0; ++e)
    if (t.type(e) == 2 && t.param(e, 4) > 0.0) drift = e;
  ASSERT_GT(drift, 0);
  double s = 0.0, bend = 0.0;
  ELLANG(p, 1, drift, s, bend);
  const double L = t.param(drift, 4);
  const int end = p.CALC_CONTROL.END_ELEMENT;
  p.CLICK_STATE.diagram_number = 3;
  p.CLICK_STATE.button_code = 3;
  p.CLICK_STATE.x = static_cast<float>(s - 0.3 * L);
  p.CLICK_STATE.y = 0.9f * p.PLOT_SETTINGS.WINDOW_SCALES[1][0];
  EXPECT_EQ(TARVO(p, 301), 301);
  EXPECT_EQ(t.param(drift, 4), L);
  EXPECT_EQ(p.CALC_CONTROL.END_ELEMENT, end);
  // The information shows the drift cut at the point: 0.7 of its length.
  const std::string info(p.LISTING_STATE.info.LAST_INFO.text.view());
  char part[32];
  std::snprintf(part, sizeof part, "  Drift: %9.2f mm", 0.7 * L);
  EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;
}

// Without "extgraphik" the picture icons of slots 21 and 26 to 31 are grey; the display-kind icon
// among them (61) still shows whether its kind is on.
TEST(PhaseSpaceCommands, IconsOfThePictureSwitchesGreyWithoutExtgraphik) {
  DispatcherDriver d("SKIP,'-2D-'\nCURS\n0,100,1\n");
  ASSERT_EQ(d.run(), 301) << d.output();
  Program& p = d.p;
  p.SETTINGS_VARIABLES.extgraphik = 0;
  EXPECT_EQ(CURS(p, 2, 0, 0, 1), 1);  // the empty slot's icon: a full redraw, the bar with it
  const auto state = [&](int id) { return p.ENVELOPE_WINDOW_STATE.icon_state[static_cast<std::size_t>(id)]; };
  for (int id : {50, 51, 26, 52, 25, 53}) EXPECT_EQ(state(id), 1) << id;
  EXPECT_EQ(state(61), 2) << "display kind 8 is not the kind shown";
  EXPECT_EQ(state(34), 3) << "display kind 1 is";
  EXPECT_EQ(state(7), 2) << "the exit stays usable";
}

}  // namespace
}  // namespace tarvo
