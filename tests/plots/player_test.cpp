// The animated phase-space run over a short line: the pictures as display-list segments, winding
// by the bar and the slider, one more transfer, the layouts and the refusals. The pictures are
// drawn by a stand-in that writes "picture n" into the cell, so that the picture on display can
// be read off the frame's drawing.
#include <gtest/gtest.h>

#include <string>

#include "../optics/optics_line.h"
#include "ring/cloud_transport.h"
#include "plots/display_list.h"
#include "plots/player.h"
#include "recorded_list.h"

namespace tarvo {
namespace {

struct Player : testing::OpticsLine {
  int pictures = 0;
  Player() {
    testing::open_screen(p);
    drift(1000.0);
    quad(0.001, 200.0);
    drift(1000.0);
    start_beam(10.0, 10.0, 4.0, 4.0);
    run();
    p.PLAYER_STATE.draw_picture = [this](Program& q, std::string_view, int cell, int, int) {
      // As the phase-space plot does it: the segment mark after the frame, the picture after it.
      ++pictures;
      SPLOT_SEGMENT(q);
      SPLOT_SELECT(q, 3, 1);
      const std::string text = "picture " + std::to_string(cell);
      SPLOT_TEXT(q, 0.0f, 0.0f, 0.4f, text, 0.0f, static_cast<int>(text.size()));
    };
  }
  int click(float x) {
    p.CLICK_STATE.diagram_number = player_bar_diagram(p);
    p.CLICK_STATE.x = x;
    return KOYANNISQATSI(p, 1, 0, 0, 0, 0);
  }
  // The picture text drawn last on the graphics window.
  std::string shown() const {
    const auto& ops = t.frame.drawing(3);
    for (auto it = ops.rbegin(); it != ops.rend(); ++it)
      if (it->text.rfind("picture", 0) == 0) return it->text;
    return {};
  }
  int current() const { return p.PLAYER_STATE.current_frame; }
};

TEST_F(Player, OnePictureAtATimeWindsThroughTheSegments) {
  ASSERT_EQ(KOYANNISQATSI(p, 0, 0.0, 1.0, 5.0, 11), 1);
  EXPECT_EQ(pictures, 6);
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, 6);
  EXPECT_EQ(p.PLAYER_STATE.clear_code, -1);
  EXPECT_EQ(click(2.5f), 1);
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(shown(), "picture 1");
  click(3.5f);
  EXPECT_EQ(current(), 1) << "one back from the first stays there";
  click(5.5f);
  EXPECT_EQ(current(), 6);
  EXPECT_EQ(shown(), "picture 6");
  click(11.1f);
  EXPECT_EQ(shown(), "picture 1") << "the slider's left end";
  click(13.9f);
  EXPECT_EQ(shown(), "picture 6") << "the slider's right end";
  click(4.5f);
  EXPECT_EQ(current(), 6);
  click(7.5f);
  click(30.0f);
  EXPECT_EQ(current(), 6) << "slots without action and clicks outside the bar leave the run";
}

TEST_F(Player, OneMoreTransferFollowsTheLastPicture) {
  KOYANNISQATSI(p, 0, 0.0, 1.0, 2.0, 11);
  click(2.5f);
  click(6.5f);
  EXPECT_EQ(p.PLAYER_STATE.last_frame, 4);
  EXPECT_EQ(current(), 4);
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, 4) << "no picture lost";
  click(2.5f);
  EXPECT_EQ(shown(), "picture 1");
}

TEST_F(Player, HardcopyOfThePictureOnDisplay) {
  KOYANNISQATSI(p, 0, 0.0, 1.0, 5.0, 11);
  click(2.5f);
  for (int k = 0; k < 3; ++k) click(4.5f);
  ASSERT_EQ(current(), 4);
  t.in.str(t.dir.file("anim.PS") + "\n");  // the file the hardcopy asks for
  EXPECT_EQ(click(8.5f), 1);
  EXPECT_NE(t.dir.read("anim.PS").find("%!PS"), std::string::npos) << "the file named is written";
  EXPECT_NE(output().find(" Hardcopy auf \""), std::string::npos) << output();
  EXPECT_NE(output().find("\" geschrieben"), std::string::npos);
  EXPECT_EQ(current(), 4) << "the screen is back on the picture of the hardcopy";
  EXPECT_EQ(shown(), "picture 4");
  EXPECT_EQ(p.PLAYER_STATE.hardcopy_frame, 4);
}

TEST_F(Player, GridLayoutsAndTheEnd) {
  KOYANNISQATSI(p, 0, 0.0, 1.0, 8.0, 22);
  const PlayerState& s = p.PLAYER_STATE;
  EXPECT_TRUE(s.grid_only);
  EXPECT_EQ(s.clear_code, 0);
  const auto& grid = p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid;
  EXPECT_EQ(grid[3], (std::array<std::int32_t, 4>{9, 3, 3, grid[3][3]})) << "N = 8: a grid side of 3";
  EXPECT_FALSE(s.slot_usable[2]);
  EXPECT_FALSE(s.slot_usable[11]);
  click(2.5f);
  EXPECT_EQ(current(), 9) << "stepping has no meaning in a grid";
  EXPECT_EQ(click(1.5f), 0);
  EXPECT_EQ(grid[3][0], 1);
  EXPECT_EQ(grid[4][1], 1);
  KOYANNISQATSI(p, 0, 0.0, 1.0, 9.0, 12);
  EXPECT_EQ(p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid[4][1], 4) << "N = 9: a grid side of 4";
  EXPECT_EQ(p.PLAYER_STATE.clear_code, 1);
}

TEST_F(Player, NegativeCountOrNoVelocityIsRefused) {
  EXPECT_EQ(KOYANNISQATSI(p, 0, 0.0, 1.0, -3.0, 11), 0);
  EXPECT_EQ(pictures, 0);
  b.velocity = 0.0;
  EXPECT_EQ(KOYANNISQATSI(p, 0, 0.0, 1.0, 3.0, 11), 0);
  EXPECT_EQ(pictures, 0);
  EXPECT_NE(output().find("negative Anzahl"), std::string::npos);
  EXPECT_NE(output().find("Geschwindigkeit 0"), std::string::npos);
}

// A run keeps every picture in the display list: more transfers than it holds pictures for are
// refused before anything is computed, as many as it holds are run.
TEST_F(Player, MoreTransfersThanTheListHoldsAreRefused) {
  EXPECT_EQ(KOYANNISQATSI(p, 0, 1.0, 0.0, 1000000.0, 1), 0);
  EXPECT_EQ(KOYANNISQATSI(p, 0, 1.0, 0.0, MAX_PLAYER_TRANSFERS + 1.0, 1), 0);
  EXPECT_EQ(pictures, 0);
  const std::string said = output();
  const std::size_t first = said.find("2047 Transfers, so viele Bilder");
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_NE(said.find("2047 Transfers, so viele Bilder", first + 1), std::string::npos) << said;
  EXPECT_EQ(KOYANNISQATSI(p, 0, 1.0, 0.0, MAX_PLAYER_TRANSFERS, 11), 1);
  EXPECT_EQ(pictures, MAX_PLAYER_TRANSFERS + 1);
  EXPECT_EQ(p.DISPLAY_LIST.segment_count, MAX_PLAYER_TRANSFERS + 1);
}

TEST_F(Player, WindingStopsWhereTheListCannotMove) {
  KOYANNISQATSI(p, 0, 0.0, 1.0, 2.0, 11);
  click(2.5f);
  ASSERT_EQ(current(), 1);
  // More pictures claimed than the list holds segments: the forward steps end at the last one.
  p.PLAYER_STATE.last_frame = 9;
  EXPECT_EQ(click(5.5f), 1);
  EXPECT_EQ(current(), 3);
  EXPECT_EQ(shown(), "picture 3");
}

// In cloud mode each transfer hands its transported cloud on as the start of the next one; the
// beam store (cloud 3) stays as it was.
TEST_F(Player, TheTransportedCloudStartsTheNextTransfer) {
  c.CALCULATION_MODE = 2;
  CloudStore& s = p.CLOUD_STORE;
  s.count = 3;
  for (auto& k : s.clouds) k.assign(6, CloudParticle{});
  for (int i = 1; i <= 3; ++i) {
    s.at(1, i).x = {0.5 * i, 0.001 * i, -0.25 * i, 0.0005, 0.0, 0.0};
    s.at(3, i).x = {9.0 + i, 0.0, 0.0, 0.0, 0.0, 0.0};
  }
  const std::vector<CloudParticle> beam_store = s.clouds[2];
  const std::vector<CloudParticle> first = s.clouds[0];
  // One pass per transfer, particle by particle (a negative count: no compressed line).
  ASSERT_EQ(KOYANNISQATSI(p, 0, 0.0, -1.0, 2.0, 11), 1);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.at(1, i).x, s.at(2, i).x) << i;
    EXPECT_EQ(s.at(3, i).x, beam_store[static_cast<std::size_t>(i)].x) << i;
  }
  EXPECT_NE(s.at(2, 1).x, first[1].x) << "the cloud went through the line";

  // One more transfer goes on from there: the same as one pass of the handed-over cloud.
  const std::vector<CloudParticle> handed = s.clouds[0];
  click(6.5f);
  const std::vector<CloudParticle> after = s.clouds[1];
  s.clouds[0] = handed;
  MATRIX_W(p, -1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(after[static_cast<std::size_t>(i)].x, s.at(2, i).x) << i;
}

TEST_F(Player, ACancelledHardcopyWritesNothingAndSaysNothing) {
  KOYANNISQATSI(p, 0, 0.0, 1.0, 2.0, 11);
  click(2.5f);
  EXPECT_EQ(click(8.5f), 1);  // the typed input has ended: the file question is cancelled
  EXPECT_EQ(output().find("Hardcopy auf"), std::string::npos) << output();
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(shown(), "picture 1");
}

// The grid words of the run go to the first two standard windows, 3 and 4; the earlier build's
// are windows 1 and 2.
TEST(PlayerWindows, GridWordsOfWindowsThreeAndFourOrOneAndTwoInTheEarlierBuild) {
  struct Line : testing::OpticsLine {
    explicit Line(BuildVariant v) : OpticsLine(v) {}
    void TestBody() override {}
  };
  for (const BuildVariant variant : {BuildVariant::Later, BuildVariant::Earlier}) {
    Line l(variant);
    Program& p = l.p;
    testing::open_screen(p);
    l.drift(1000.0);
    l.start_beam(10.0, 10.0, 4.0, 4.0);
    l.run();
    p.PLAYER_STATE.draw_picture = [](Program& q, std::string_view, int, int, int) { SPLOT_SEGMENT(q); };
    ASSERT_EQ(KOYANNISQATSI(p, 0, 0.0, 1.0, 8.0, 22), 1);
    const auto& grid = p.PLOT_SETTINGS.PHASE_DISPLAY.window_grid;
    const int first = variant == BuildVariant::Later ? 3 : 1, other = variant == BuildVariant::Later ? 1 : 3;
    for (int w : {first, first + 1}) EXPECT_EQ(grid[static_cast<std::size_t>(w)][0], 9) << w;
    for (int w : {other, other + 1}) EXPECT_NE(grid[static_cast<std::size_t>(w)][0], 9) << w;
  }
}

}  // namespace
}  // namespace tarvo
