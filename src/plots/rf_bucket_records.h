// The records of the RF bucket and multiturn-injection plots (plots/rf_bucket.h), apart from their
// routines so that `Program` can hold them.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo {

inline constexpr int MULTITURN_TURNS = 200;  // highest turn index a study records

// MULTITURN_RECORD: the result of a multiturn-injection study (written by the study's test tool).
struct MultiturnRecord {
  std::int32_t INJECTED_TURNS = 0;     // turns of the study; upper end of the marker lines
  std::int32_t last_turn = -1;         // index of the last recorded turn, −1 after the start, at most 200
  std::int32_t capture_threshold = 0;  // captured turns wanted
  std::int32_t window_limit = 0;       // highest turn index the window search uses
  std::array<float, MULTITURN_TURNS + 1> turn_efficiency{};  // per turn 0..200 the fraction still alive
};

// MI_PLOT's saved result of the search for the best window of consecutive turns.
struct MultiturnWindow {
  std::int32_t first_turn = 0;
  std::int32_t last_turn = 0;
  std::int32_t length = 0;
  float best_sum = 0.0f;   // 0 when no window sum exceeds the threshold
  float threshold = 0.0f;  // threshold in use (3.33e33 once a window was found)
};

}  // namespace tarvo
