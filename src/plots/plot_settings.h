// PLOT_SETTINGS: the settings of the optics windows that the beam-line plots keep for the whole
// run. Only the fields that the main program, the file-slot manager and the settings file use are
// declared so far; the plots issue adds the rest.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

struct PlotSettings {
  FixedText<4> picture_tag = "HKR ";  // tag of the picture kind; INIT(0, ...) makes it "W32 "
  std::int32_t picture_word = 0;      // the integer kept with the tag; INIT(0, ...) makes it 4
  std::int32_t ramp_base = 16;        // palette index below the colour ramp (fixed)
  std::int32_t ramp_top = 16;         // highest palette index of the colour ramp; the main program sets 222
  // What follows a change in the envelope window: 0 nothing, 1 fit, 2 fit and ring summary, 3 tune
  // fit and ring summary, 4 the macro "@AutoFit.mak". Kept across runs in the settings file.
  std::int32_t autofit = 0;
};

}  // namespace tarvo
