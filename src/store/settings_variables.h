// SETTINGS_VARIABLES: the values kept in the settings file "tarvo.inf" (read at start by the start
// hook, written back by the close-down), in the order the file's reader knows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/fixed_text.h"

namespace tarvo {

struct SettingsVariables {
  // Sign factors of the edition, set from xversion when the settings are read: profile grids and
  // monitors (the settings name pg_xvz and pg_yvz), and steerers (st_xvz and st_yvz). They start at
  // +1 so that a run without a settings file does not zero what they multiply.
  double monitor_polarity_h = 1.0;
  double monitor_polarity_v = 1.0;
  double steerer_polarity_h = 1.0;
  double steerer_polarity_v = 1.0;
  // System to select first at start; four blanks from the start of reading on (the selection then
  // falls back to its own default).
  FixedText<4> system = std::string_view("\0\0\0\0", 4);
  std::int32_t intergraph = 1;  // interactive graphics on (1) or off
  std::int32_t penloepen = 1;   // redraw of the envelope window: 1 clear and draw, 2 draw only
  std::int32_t autoupdate = 1;  // 1: the envelope window is redrawn automatically after changes
  std::int32_t extgraphik = 1;  // 1: the graphics-mode switches appear in the envelope window
  std::int32_t xversion = 1;    // edition: 1 standard, 2, 3 and 4 the facility editions
  std::int32_t devicemode = 1;  // device values: 1 device access, 2 typed in, 3 internal values

  // What the reading of an existing settings file found amiss, shown once the command window is
  // open: lines of a known key whose value could not be taken, and keys the file does not hold.
  // Either way the setting keeps its value.
  std::vector<std::string> unreadable_lines;
  std::vector<std::string> missing_keys;
};

}  // namespace tarvo
