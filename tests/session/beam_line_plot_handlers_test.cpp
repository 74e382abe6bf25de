// The optics-window commands through the dispatcher: PENV frames the envelope of "-BB-" and names
// itself in the status strip, AXEN takes only positive maxima and fills the axes of every envelope
// display mode from them, LOES clears a window that holds a picture.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dispatcher_driver.h"
#include "support/display_list_text.h"
#include "interp/file_slots.h"
#include "plots/display_list.h"
#include "plots/plot_settings.h"

namespace tarvo {
namespace {

using testing::DispatcherDriver;

TEST(BeamLinePlotCommands, PenvFramesTheEnvelopeOfBbAndShowsTheCommandInTheStatusStrip) {
  DispatcherDriver d("SKIP,'-BB-'\nPENV,0,26,2\n");
  d.run();
  ASSERT_TRUE(d.p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE]) << d.output();
  const std::string page = testing::page_characters(d.p);
  EXPECT_NE(page.find(" Wegl\xE4nge [mm]  "), std::string::npos);
  EXPECT_NE(page.find("y[mm]     x[mm]"), std::string::npos);
  EXPECT_NE(page.find("penv,0.,26.,2.,0.   (pmod,1.)"), std::string::npos);
}

// The pages a picture fills go to the page file while the program waits for the next command,
// not while it draws: then the file holds every page as the program keeps it.
TEST(BeamLinePlotCommands, APicturesPagesAreInThePageFileWhileTheNextCommandIsAwaited) {
  DispatcherDriver d("SKIP,'-BB-'\nPENV,0,26,2\nPENV,0,26,2\nPENV,0,26,2\nPENV,0,26,2\n");
  d.run();  // ends at the read after the last PENV, which finds no more input
  const DisplayList& list = d.p.DISPLAY_LIST;
  EXPECT_TRUE(list.unwritten_pages.empty());
  std::string name;
  int unit = 0;
  INIT_GETNAME(d.p, SLOT_PAGE_FILE, name, unit);
  int pages = 0;
  for (std::size_t k = 1; k < list.page_copy.size(); ++k) {
    if (list.page_copy[k].empty()) continue;
    std::vector<std::int32_t> file(static_cast<std::size_t>(PAGE_WORDS));
    ASSERT_EQ(d.p.units.read_unformatted(unit, std::as_writable_bytes(std::span(file)), static_cast<int>(k)), 0);
    EXPECT_EQ(file, list.page_copy[k]) << "page " << k;
    ++pages;
  }
  EXPECT_GE(pages, 2) << "the pictures fill more than one page; fill " << list.fill;
}

TEST(BeamLinePlotCommands, PenvOnACloudOfMoreThanAHundredParticlesSaysSoAndGoesOnWithEllipses) {
  DispatcherDriver d("PENV,0,3,1\n");
  d.build_line();
  d.start();
  d.p.CALC_CONTROL.CALCULATION_MODE = 2;
  d.p.CLOUD_STORE.count = 101;
  d.run();
  EXPECT_EQ(d.count(" +++ Fehler: die Anweisung \"PENV\" geht nicht im PUMA-Mode."), 1) << d.output();
  EXPECT_EQ(d.p.CALC_CONTROL.CALCULATION_MODE, 0);
  EXPECT_TRUE(d.p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE]);
}

TEST(BeamLinePlotCommands, AxenTakesOnlyPositiveMaximaAndFillsTheAxesOfTheDisplayModes) {
  DispatcherDriver d("AXEN,0,-5\nAXEN,0,0,200\n");
  d.start();
  PlotSettings& ps = d.p.PLOT_SETTINGS;
  for (std::size_t i = 1; i <= 9; ++i) ps.PLOT_SCALE_VALUES[i] = 10.0f * static_cast<float>(i);
  d.run();
  for (std::size_t i = 1; i <= 9; ++i)
    EXPECT_EQ(ps.PLOT_SCALE_VALUES[i], i == 3 ? 200.0f : 10.0f * static_cast<float>(i)) << i;
  // The axis table: modes 1, 4, 6 scale their second axis, mode 3 both by maximum 3.
  const std::array<std::array<float, 2>, 8> axes{{{10, 200}, {10, 10}, {200, 200}, {10, 200},
                                                   {70, 70}, {10, 200}, {50, 50}, {80, 80}}};
  for (std::size_t k = 1; k <= 8; ++k) EXPECT_EQ(ps.WINDOW_SCALES[k], axes[k - 1]) << "mode " << k;
  // One trace line per statement on the protocol file.
  const std::string prot = d.written("prot", 2);
  EXPECT_NE(prot.find("+        10.000000       20.000000       30.000000"), std::string::npos) << prot;
  EXPECT_NE(prot.find("+        10.000000       20.000000      200.000000"), std::string::npos) << prot;
}

TEST(BeamLinePlotCommands, LoesClearsAWindowWithAPictureAndLeavesAnEmptyOneAlone) {
  DispatcherDriver drawn("PENV,0,3,1\n");
  drawn.build_line();
  drawn.run();
  ASSERT_TRUE(drawn.p.PLOT_SETTINGS.picture_flag[WINDOW_IN_USE]) << drawn.output();
  ASSERT_GT(drawn.p.DISPLAY_LIST.fill, 0);

  DispatcherDriver cleared("PENV,0,3,1\nLOES\nLOES\n");
  cleared.build_line();
  cleared.run();
  for (int f = 1; f <= 6; ++f) EXPECT_FALSE(cleared.p.PLOT_SETTINGS.picture_flag[static_cast<std::size_t>(f)]) << f;
  EXPECT_EQ(cleared.p.DISPLAY_LIST.fill, 0);
  EXPECT_EQ(cleared.count(" Gib Anweisungen: "), 4) << cleared.output();
}

// A display code of 800 or more: the later build selects a matrix term and puts its label into the
// title of display mode 8; the earlier build has no such terms and leaves the titles as they are.
TEST(BeamLinePlotCommands, PmodMatrixTermOnlyInTheLaterBuild) {
  for (const BuildVariant v : {BuildVariant::Later, BuildVariant::Earlier}) {
    DispatcherDriver d("SKIP,'-BB-'\nPMOD,801\n", "D", v);
    d.run();
    const bool labelled = d.p.MESSAGE_TABLE.text[46].find("2 * R11 * R12**2 * R16") != std::string::npos;
    EXPECT_EQ(labelled, v == BuildVariant::Later);
    EXPECT_EQ(d.p.CALC_CONTROL.TERM_SELECTOR, v == BuildVariant::Later ? 1 : 0);
    EXPECT_EQ(d.p.CALC_CONTROL.DIAGRAM_KIND, 8);
  }
}

}  // namespace
}  // namespace tarvo
