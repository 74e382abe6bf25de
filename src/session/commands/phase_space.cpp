// The phase-space commands: PELL draws the phase-space window with the acceptance ellipses, PMOD
// chooses the envelope display mode, the phase planes of the four diagrams and the particle
// selection of the cloud plots, CBIN sets the cells and the full scale of the density pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "common/numbers.h"
#include "interp/protocol_file.h"
#include "optics/symbolic_terms.h"
#include "plotlib/screen_driver.h"
#include "plots/acceptance_plots.h"
#include "model/phase_display.h"
#include "plots/phase_space_plot.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "shell/window_services.h"

namespace tarvo::commands {

namespace {

int whole(double v) { return typed_int_or(v, 0); }

// "ab" (mod 1000, with the argument's sign) as abscissa a and ordinate b of window w.
void set_window(Program& p, int w, double value) {
  const int v = whole(value) % 1000;
  RPMOD_WINDOW(p, 0, w, v / 10, v % 10);
}

}  // namespace

int PELL(Program& p) {
  MAUSESPECK(p, 2);
  const std::string_view title = p.PROGRAM_TITLE.text.view();
  ::tarvo::PELL(p, title, 1, 1, 0);
  PELZAK(p, title);
  PLOTS_FOCUS_TEXT(p, 0);
  return END_COMMAND(p);
}

int PMOD(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  CalcControl& c = p.CALC_CONTROL;
  const int m = whole(a.ARG_VALUE[1]);
  // The earlier build has no matrix terms: a code of 800 or more is only a kind above its seven.
  if (m >= 800 && !p.earlier_build()) {
    c.DIAGRAM_KIND = 8;
    c.TERM_SELECTOR = m - 800;
    ARMATT(p);
  } else {
    c.DIAGRAM_KIND = static_cast<std::int16_t>(m < 1 ? 1 : m > 8 ? 8 : m);
  }
  protocol_formatted(p, "(A,6I6)", {std::string_view("+ "), m, whole(a.ARG_VALUE[2]), whole(a.ARG_VALUE[3]),
                                    whole(a.ARG_VALUE[4]), whole(a.ARG_VALUE[5]), whole(a.ARG_VALUE[6])});
  set_window(p, 3, a.ARG_VALUE[2]);
  set_window(p, 4, a.ARG_VALUE[3]);
  const int k = whole(a.ARG_VALUE[4]);
  if (k >= 1 && k <= 3) {
    p.PLOT_SETTINGS.population_selection = k;
    RPMOD_WINDOW(p, 0, 5, 0, 0);
    RPMOD_WINDOW(p, 0, 6, 0, 0);
  } else {
    set_window(p, 5, a.ARG_VALUE[4]);
    set_window(p, 6, a.ARG_VALUE[5]);
    const int s = whole(a.ARG_VALUE[6]);
    if (s >= 1 && s <= 3) p.PLOT_SETTINGS.population_selection = s;
  }
  return END_COMMAND(p);
}

int CBIN(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  PlotSettings& s = p.PLOT_SETTINGS;
  const int old_count = s.CLOUD_BIN_COUNT;
  const int cells = std::clamp(whole(a.ARG_VALUE[1]), 1, 256);
  s.CLOUD_BIN_COUNT = cells;
  if ((a.ARG_GIVEN_BITS & 2) != 0) {
    s.CLOUD_FULL_SCALE = std::max(0, whole(a.ARG_VALUE[2]));
  } else {
    // The full scale follows the area of one cell.
    const double ratio = static_cast<double>(old_count) / cells;
    const double scaled = std::trunc(s.CLOUD_FULL_SCALE * ratio * ratio);
    s.CLOUD_FULL_SCALE = scaled < 2.0e9 ? static_cast<std::int32_t>(scaled) : 2000000000;
  }
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
