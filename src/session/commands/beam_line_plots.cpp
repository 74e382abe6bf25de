// The picture commands of the optics window: PAGE redraws it from its display list, DELP takes
// the last drawing step back, LOES clears it, AXEN sets the axis maxima of the envelope pictures,
// PSUR draws the floor plan, LABMOD sets its labels and POVRAY writes the POV-Ray scene of the line.
#include <string>

#include "common/numbers.h"
#include "interp/command_table.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "model/constants.h"
#include "ring/calculation_mode.h"
#include "plotlib/axis_numbers.h"
#include "plotlib/screen_driver.h"
#include "plots/aperture_diagram.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/floor_plan_plot.h"
#include "plots/magnet_bars.h"
#include "plots/plot_settings.h"
#include "plots/scene_export.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "shell/window_services.h"

namespace tarvo::commands {

namespace {

int whole(double v) { return typed_int_or(v, 0); }

constexpr int TEXT_AXIS_BEYOND_LABELS = 2860;

// Whether every value of arguments `first`..`last` can stand on an axis; else the statement is
// refused with a message.
bool axis_values_refused(Program& p, int first, int last) {
  for (int k = first; k <= last; ++k)
    if (!labelled_axis_value(p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)])) {
      show_message(p, TEXT_AXIS_BEYOND_LABELS, {}, 0);
      return true;
    }
  return false;
}

void redraw(Program& p) {
  SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, 0);
  PLOTS_FOCUS_TEXT(p, 0);
}

}  // namespace

int PENV(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (p.CALC_CONTROL.CALCULATION_MODE == 2 && p.CLOUD_STORE.count > 100) {
    const std::string keyword(used_part(current_command_record(p).CMD_KEYWORDS[63].view()));
    show_message(p, 308, {std::string_view(keyword)}, 0);
    ::tarvo::ELLI(p);
  }
  p.ARG_RECORD.ARG_PRESET_COUNT = 0;
  if (p.PLOT_SETTINGS.picture_flag[APERTURE_PICTURE]) {
    // The arguments still hold the preceding command's values: the picture is refreshed in place.
    PLAPER(p, whole(a.ARG_VALUE[1]) + 1, whole(a.ARG_VALUE[2]) + 1, 3, -whole(a.ARG_VALUE[3]), 1, 0, 1,
           p.PROGRAM_TITLE.text.view());
    if (p.CALC_CONTROL.CALCULATION_MODE != 2) PLENV(p, 3, 0, 0, -1, 0);
    PLOTS_FOCUS_TEXT(p, 0);
  }
  return 108;
}

int PAGE(Program& p) {
  redraw(p);
  return END_COMMAND(p);
}

int DELP(Program& p) {
  int steps = 0;
  SPLOT_UNDO(p, 1, steps);
  if (steps == 1) redraw(p);
  return END_COMMAND(p);
}

int LOES(Program& p) {
  if (p.PLOT_SETTINGS.picture_flag[WINDOW_IN_USE]) LOESCH(p, 0);
  // The envelope window's refresh before the next command line would draw the cleared picture
  // again: a cleared window keeps no envelope mouse handler.
  if (mouse_mode(p) == PLOT_MOUSE_ENVELOPE) MAUSESPECK(p, PLOT_MOUSE_REMOVE);
  return END_COMMAND(p);
}

int AXEN(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  PlotSettings& ps = p.PLOT_SETTINGS;
  if (axis_values_refused(p, 1, 9)) return END_COMMAND(p);
  // A missing (NO_VALUE), zero or negative value keeps the maximum as it is.
  for (std::size_t i = 1; i <= 9; ++i) {
    const double v = a.ARG_VALUE[i];
    if (v != NO_VALUE && v > 0.0) ps.PLOT_SCALE_VALUES[i] = static_cast<float>(v);
  }
  const auto& m = ps.PLOT_SCALE_VALUES;
  protocol_formatted(p, "('+',1X,9F16.6)", {m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]});
  fill_window_scales(ps);
  return END_COMMAND(p);
}

int PSUR(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (axis_values_refused(p, 4, 5)) return END_COMMAND(p);  // the frame's x and y maxima
  protocol_formatted(p, "('+',1X,7F16.6)", {a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4],
                                            a.ARG_VALUE[5], a.ARG_VALUE[6], a.ARG_VALUE[7]});
  MAUSESPECK(p, 3);
  STRAPL(p, a.ARG_VALUE[1], a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], a.ARG_VALUE[5], a.ARG_VALUE[6],
         a.ARG_VALUE[7], p.PROGRAM_TITLE.text.view());
  PLOTS_FOCUS_TEXT(p, 0);
  return END_COMMAND(p);
}

int LABMOD(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  STRAPL_TYPES(p, whole(a.ARG_VALUE[1]));
  LABELLO_SET(p, a.ARG_VALUE[2], a.ARG_VALUE[3], a.ARG_VALUE[4], a.ARG_VALUE[5]);
  return END_COMMAND(p);
}

int POVRAY(Program& p) {
  POV_GEN(p, PLAN_NO_VALUE, 0, 0, 0, 0, 0);
  return END_COMMAND(p);
}

int QPGRAD(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  if (axis_values_refused(p, 2, 2)) return END_COMMAND(p);  // the full scale of the bars
  // The bars take the window over, and with it the clicks (as the menu item does), so that the
  // envelope window's refresh before the next command line does not paint over them.
  MAUSESPECK(p, PLOT_MOUSE_MAGNET_BARS);
  QUAGRA(p, a.ARG_VALUE[2], a.ARG_VALUE[3], 0.0f, whole(a.ARG_VALUE[1]), 1, 1);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
