// The diagnostics and orbit-correction commands: monitor readings SPOS and their use KPOS, the
// orbit bumps DEFBUMP and BUMP, the orbit error budget MISAL, the acceptance PAKZ and the
// acceptance ellipse KAKZ, the alignment study ALIGN.
#include <algorithm>
#include <array>

#include "diagnostics/acceptance.h"
#include "diagnostics/acceptance_setting.h"
#include "plots/alignment.h"
#include "diagnostics/error_budget.h"
#include "diagnostics/monitor_readings.h"
#include "diagnostics/orbit_bumps.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/constants.h"
#include "plotlib/screen_driver.h"
#include "plots/acceptance_plots.h"
#include "shell/window_services.h"
#include "program/program.h"
#include "ring/ring_services.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

double argument(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }

// The acceptance polygons into the phase-space window, its mouse callback, the focus back on the
// text window.
void draw_acceptance_polygons(Program& p) {
  ::tarvo::PAKZ(p, p.PROGRAM_TITLE.text.view());
  MAUSESPECK(p, 2);
  PLOTS_FOCUS_TEXT(p, 0);
}

}  // namespace

int SPOS(Program& p) {
  const int element = table_position(argument(p, 1));
  double desired = argument(p, 3);
  // A desired position left out keeps the monitor's own, so that no "no value" mark enters a fit.
  if (desired == NO_VALUE && element >= 1 && element <= p.ELEMENT_TABLE.count)
    desired = p.ELEMENT_TABLE.param(element, 5);
  const int result = SUFKOP(p, element, argument(p, 2), desired, typed(p, 2));
  if (result > 3) ERRMESS(p, result);
  return END_COMMAND(p);
}

int KPOS(Program& p) {
  const int result = SUFKAT(p, whole(argument(p, 1)), table_position(argument(p, 2)), table_position(argument(p, 3)));
  if (result > 3) ERRMESS(p, result);
  return END_COMMAND(p);
}

int DEFBUMP(Program& p) {
  const int result = tarvo::DEFBUMP(p);
  show_formatted(p, "(A,I3)", {" --- defbump=", result}, 0);
  return END_COMMAND(p);
}

int BUMP(Program& p) {
  tarvo::BUMPI(p);
  return END_COMMAND(p);
}

int MISAL(Program& p) {
  std::array<double, 20> ring{};
  int offset = 0, stable_h = 0, stable_v = 0;
  COSM(p, " ", ring, offset, stable_h, stable_v, 20);
  std::array<double, 12> r{};
  JUFEL(p, argument(p, 1), argument(p, 2), argument(p, 3), argument(p, 4), ring[4], ring[10], r);
  show_message(p, 230, {r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]}, 0);
  return END_COMMAND(p);
}

int PAKZ(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  if (c.SPACE_CHARGE) {  // the beam current acts in ellipse mode
    ERRMESS(p, 141);
    return END_COMMAND(p);
  }
  int status = 0;
  AUGIAS(p, status);
  c.MATRICES_STALE = true;  // the acceptance ran the engine with its own settings
  if (status == 0) {
    draw_acceptance_polygons(p);
  } else if (status == ACCEPTANCE_ENGINE_FAILED) {
    ERRMESS(p, TEXT_ACCEPTANCE_ENGINE_FAILED);
  } else {
    ERRMESS(p, status == 1 ? 142 : 143);
  }
  return END_COMMAND(p);
}

int KAKZ(Program& p) {
  std::array<double, 6> values{};
  for (int k = 1; k <= 6; ++k) values[static_cast<std::size_t>(k - 1)] = argument(p, k);
  tarvo::KAKZ(p, values);
  return END_COMMAND(p);
}

int ALIGN(Program& p) {
  // A steerer not given in this statement is none, whatever an earlier statement gave.
  auto steerer = [&](int k) { return typed(p, k) ? std::clamp(table_position(argument(p, k)), 2, std::max(p.ELEMENT_TABLE.count, 2)) : 0; };
  const int s1 = steerer(3), s2 = steerer(4);
  const int mode = std::clamp(whole(argument(p, 1)), -6, 4);
  const int task = std::clamp(whole(argument(p, 2)), 0, 3);
  const int result = tarvo::ALIGN(p, mode, task, s1, s2);
  if (result > 2) ERRMESS(p, result);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
