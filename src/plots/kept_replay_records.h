// The record of the last replay of the whole display list on the screen, apart from its routines
// (plots/display_list_replay.cpp) so that `Program` can hold it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plotlib/eps_file_names_records.h"
#include "plotlib/pen_plot_records.h"
#include "plotlib/picture_layouts_records.h"
#include "plotlib/plot_device_records.h"
#include "plotlib/plot_text_records.h"
#include "plotlib/screen_driver_records.h"
#include "plotlib/text_pages_records.h"
#include "plots/plot_settings.h"

namespace tarvo {

// What a replay of the display list on the screen reads and changes besides the list: the
// records of the plot library.
struct ReplayPlotState {
  PlotSettings settings;
  PlotDeviceState device;
  EpsFileNames eps_names;
  PenPlotState pen;
  SymblxState symblx;
  HpboxState hpbox;
  SheetGrid sheet;
  ScreenSettings screen;
  std::array<Point, SCREEN_PATH_LENGTH> screen_path{};  // the points collected; 0 past them
};

// The list's own words that a replay reads before its first record or leaves after its last.
struct ReplayListWords {
  std::int32_t segment_count = 0;
  std::int32_t segments_passed = 0;
  std::int32_t page_result = 0;
  std::int32_t cursor = 0;
  std::int32_t replay_mode = 0;
  std::array<char, 4> replay_tag{};
  std::array<bool, 256> frame_flag{};
};

// KEPT_REPLAY: a replay of the whole list on the screen as it went. The next such replay that
// starts from the same state, reads the same words and finds the frame still keeping the same
// drawing calls draws and leaves exactly what this one did: the frame repeats the calls and the
// state after it is put back, instead of carrying out every record again.
struct KeptReplay {
  std::uint64_t frame_drawing = 0;  // the frame's number of the drawing calls; 0: nothing kept
  std::array<char, 4> tag{};        // the replay's tag and mode
  std::int32_t mode = 0;
  ReplayPlotState plot_before;
  ReplayPlotState plot_after;
  ReplayPlotState plot_now;  // room for the state of a replay to come, to compare
  ReplayListWords list_before;
  ReplayListWords list_after;
  // The pages read, in order: the in-core page first, then pages of the page file. Pages between
  // the first and the last are known by their number and the stamp of their copy; of the first
  // and the last, the words read are kept. `ended_without_page`: a page mark after the last found
  // no page to go on with.
  struct Page {
    int number = 0;
    std::uint64_t stamp = 0;
    std::vector<std::int32_t> words;
  };
  std::vector<Page> pages;
  bool ended_without_page = false;
};

}  // namespace tarvo
