// The records of the animated phase-space run over turns (plots/player.h), apart from its routines
// so that `Program` can hold them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int PLAYER_SLOTS = 13;  // slots of the run's bar; 11..13 are the frame slider

// PLAYER_STATE: what a run of PLAYER keeps between its clicks.
struct PlayerState {
  std::int32_t start_turn = 0;          // turn of the first picture
  std::int32_t turns_per_transfer = 0;  // signed; handed to the cloud transport and the header
  std::int32_t step = 0;                // |turns per transfer|
  std::int32_t transfer_count = 0;      // transfers N after the first picture
  std::array<std::int32_t, 2> layout_digits{1, 1};  // per phase-space window: 1 one picture, 2 a grid of all
  bool grid_only = false;               // both windows show grids
  std::int32_t clear_code = 0;          // cleared before each picture: −1 both windows, 1 the first, 2 the second, 0 none
  double time_step = 0.0;               // s per turn
  double time = 0.0;                    // s, time of the picture last shown
  std::int32_t particle_count = 0;      // particles of the cloud for the header; 0 outside cloud mode
  std::int32_t current_frame = 0;       // picture on display, 1-based
  std::int32_t last_frame = 0;          // pictures computed so far
  OneBased<bool, PLAYER_SLOTS> slot_usable;  // the slots of the bar that react
  std::int32_t pressed_slot = 0;        // slot of the last click
  std::int32_t hardcopy_frame = 0;      // picture number of the hardcopy caption
  FixedText<4> hardcopy_tag;            // device tag of the hardcopy replays
  FixedText<80> hardcopy_file;          // the PostScript file written
  FixedText<28> title;                  // title handed to the phase-space plot (never set: blank)
  std::int32_t step_result = 0;         // segments moved by the last display-list step
  // The drawing of one picture into the phase-space window: the phase-space plot unless a caller
  // installs another (arguments: title, cell, second cell, cloud mode).
  std::function<void(Program&, std::string_view, int, int, int)> draw_picture;
};

}  // namespace tarvo
