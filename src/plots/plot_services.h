// Routines of the beam-line plots and the interactive envelope window that the dispatcher calls:
// the aperture diagram and the envelope plot (plots/aperture_diagram.h) and the envelope window
// (plots/envelope_window.h).
#pragma once

#include <string_view>

#include "plots/aperture_diagram.h"
#include "plots/envelope_window.h"
#include "model/phase_display.h"
