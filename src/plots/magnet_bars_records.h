// The settings of the magnet-strength bar plot (plots/magnet_bars.h), kept from call to call.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

struct MagnetBarSettings {
  double full_scale = 8.0;       // upper end of the y axis
  double spacing = 80.0;         // gap between bars
  double lower_extent = 0.8;     // the y axis starts at −lower_extent
  float height = 0.352778f;      // height of the names, cm
  bool signed_bars = false;      // bars keep the sign of the field
  bool true_positions = false;   // bars stand at their path positions
  std::int32_t mode = 1;         // 1 quadrupoles, 2 steerers, 3 sextupoles
  std::int32_t slots = 1;        // bar slots per element
  std::int32_t slot = 1;         // slot of this picture
  double unit_width = 0.0;       // bar slot width in modes 2 and 3
  double centring = 0.0;         // subtracted from every bar position
  std::int32_t x_text = 313;     // language text of the x axis
  FixedText<20> y_text{"  B', B'-max [T/m]  "};
};

}  // namespace tarvo
