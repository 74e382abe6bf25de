// The records of the interactive envelope window (plots/envelope_window.h), its decorations
// (plots/window_decorations.h) and its icon bar (plots/icon_bar.h), apart from their routines so
// that `Program` can hold them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int ENVELOPE_BAR_SLOTS = 31;  // slots of the envelope window's icon bar
inline constexpr int ICON_COUNT = 70;          // icon ids 1..70 of the artwork

// A world point of a click.
struct ClickPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The slider box of the envelope window: a drag changes the offset value (left half) or the scale
// value (right half); a rescale takes the change into the display kind's y range. APER_MAL resets it.
struct EnvelopeSlider {
  float offset_value = 0.0f;      // current offset of the drag
  float reference_offset = 0.0f;  // offset when the window was rebuilt (0)
  float base_line = 0.0f;         // S0 = y1 + h/6 of the envelope diagram's y window y1..y2
  float scale_value = 0.0f;       // current handle height (h/6 after a rebuild)
  float reference_scale = 0.0f;   // handle height when the window was rebuilt
};

// ENVELOPE_WINDOW_STATE: what the envelope window keeps between its calls for the whole run.
struct EnvelopeWindowState {
  std::int32_t internal_mode = 0;  // mode of the current call
  std::int32_t icon_id = 0;        // icon of a mode-2 call
  std::int32_t first_element = 1;            // element range of the window as requested
  std::int32_t last_element = 1000000000;
  std::int32_t fit_kind = 1;       // 1 clicks change values and run the quick fit; 2 clicks only refit (tune fit)
  std::int32_t selected_slot = 0;  // selected slot of the icon bar (0 none)
  std::int32_t previous_slot = 0;  // the slot selected before the current click
  std::int32_t clicks_needed = 0;  // clicks the selected icon collects before it acts
  std::int32_t clicks_received = 0;
  ClickPoint A;  // first click of a two-click icon, second of a three-click icon
  ClickPoint B;  // first click of a three-click icon
  ClickPoint C;  // the last click
  std::int32_t view_flag = 1;      // 1 the whole range is shown, 0 zoomed
  float zoom_from = 0.0f;          // stored zoom window of the envelope diagram (0, 0: none)
  float zoom_to = 0.0f;
  float full_min = 0.0f;           // full x range of the beam line (read back from the plot library)
  float full_max = 0.0f;
  std::array<float, 4> window{};   // current window of the envelope diagram: x1, x2, y1, y2
  std::int32_t envelope_variant = 1;   // 1 or 2, passed to PLENV
  std::int32_t beamline_variant = 1;   // 1 or 2, passed to PLAPER
  std::int32_t second_curve = 0;       // 1: the second envelope curve is drawn too
  std::int32_t picture_count = 0;      // display-list segments drawn since the last reset
  bool full_redraw = true;             // the next redraw rebuilds the whole window
  std::int32_t refresh_end_element = 0;  // end element at the last refresh
  std::int32_t element = 0;            // element of a clicked position, its length (mm) and the distance into it
  double element_length = 0.0;
  double distance_into = 0.0;
  double lower_target = 3.33e33;       // targets of the quick fit (3.33e33: none)
  double upper_target = 3.33e33;
  float y_factor = 1.0f;               // y factor of the display kind
  EnvelopeSlider slider;
  std::int32_t undo_after_failed_fit = 0;  // 1: a failed fit after a change is undone (command AUTOFIT)
  // Runs a command line nested in the window's action: the session's TARVO_CALL, installed with the
  // dispatcher; a program without the dispatcher queues the line for the next nested run (set with
  // the program's construction).
  std::function<int(Program&, int mode, std::string_view text)> run_command_line;
  OneBased<std::int32_t, ICON_COUNT> icon_state;  // drawn state of each icon id (1 inactive, 2 available, 3 on)
  EnvelopeWindowState() { icon_state.fill(2); }
};

}  // namespace tarvo
