// MEFI_SELECTION: the current selection of control-system data (virtual accelerator and the
// energy, focus and intensity indices), set by the online tools and read by the info window.
#pragma once

#include <cstdint>

namespace tarvo {

struct MefiSelection {
  std::int32_t VACC = 0;         // number of the virtual accelerator
  std::int32_t ENERGY = 200;     // energy index
  std::int32_t FOCUS = 5;        // focus index
  std::int32_t INTENSITY = 1;    // intensity index
  std::int32_t GANTRY = 0;       // gantry-angle index (second edition)
};

}  // namespace tarvo
