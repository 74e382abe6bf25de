// The commands of the phase-space pictures and the interactive envelope window: the resonance
// chart RESOK, the bunch BUNCH, the animated run PLAYER with its clicks, the envelope window CURS,
// the automatic fit AUTOFIT and the reversal of the line REVERT.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/numbers.h"
#include "interp/command_reader.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "listing/fit_listing.h"
#include "model/element_stretches.h"
#include "ring/beam_store.h"
#include "optics/fit_listings.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "model/undo_journal.h"
#include "plots/phase_space_plot.h"
#include "plots/player.h"
#include "plots/resonance_chart.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "shell/window_services.h"

namespace tarvo::commands {

namespace {

double argument(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }

// The line's end cuts a block or a tool box.
constexpr int TEXT_RANGE_CUTS_BLOCK = 1007;

// The names of the autofit modes 0..4 in message 318.
constexpr std::string_view AUTOFIT_NAMES[] = {"-", "rech", "sync", "tune", "@..."};

// One step of the animated run; 303 while it waits for the next click.
int animation_step(Program& p) {
  SessionLoopState& s = p.SESSION_LOOP_STATE;
  s.ANIMATION_STATE = KOYANNISQATSI(p, s.ANIMATION_STATE, argument(p, 1), argument(p, 2), argument(p, 3),
                                    whole(argument(p, 4)));
  if (s.ANIMATION_STATE > 0) return 303;
  return END_MARK_STALE(p);
}

}  // namespace

int RESOK(Program& p) {
  ResonanceChart typed;
  for (int k = 1; k <= 6; ++k) typed.value(k) = static_cast<float>(argument(p, k));
  // A chart of more orders or lines than it can show is refused; the chart kept is unchanged.
  if (!chart_fits(typed)) {
    show_message(p, 1655, {MAX_RESONANCE_ORDER, MAX_RESONANCE_LINES}, 0);
    return END_COMMAND(p);
  }
  p.PLOT_SETTINGS.RESONANCE_CHART = typed;
  // The chart is a picture of the phase-space window, which takes over the window and its clicks.
  MAUSESPECK(p, PLOT_MOUSE_PHASE_SPACE);
  RESOK_PRAEP(p);
  PELL(p, p.PROGRAM_TITLE.text.view(), 1, 1, 0);
  return END_COMMAND(p);
}

int BUNCH(Program& p) {
  const int h = round_to_int(argument(p, 3)).value_or(0);
  const double L = p.TIME_STATE.LINE_LENGTH_SP;
  // A harmonic number 0 or a line of length 0 give no wavelength: refused, nothing changed.
  if (h == 0 || L == 0.0) {
    show_message(p, 1652, {}, 0);
    return END_COMMAND(p);
  }
  BeamState& b = p.BEAM_STATE;
  const double a = h * 360.0 / L;
  const double z = argument(p, 1) / a;
  b.S(5, 7) = z * z;
  b.S(6, 7) = argument(p, 2) * argument(p, 2);
  b.S(7, 7) = 0.0;
  EKEL(p);
  EKEL_START(p);
  p.CALC_CONTROL.BUNCH_NUMBER = argument(p, 4) != 0.0 ? h : 0;
  return END_MARK_STALE(p);
}

int PLAYER(Program& p) {
  protocol_formatted(p, "(A,16X,4F14.7)", {std::string_view("+"), argument(p, 1), argument(p, 2), argument(p, 3), argument(p, 4)});
  MAUSESPECK(p, 5);
  p.SESSION_LOOP_STATE.ANIMATION_STATE = 0;
  return animation_step(p);
}

int PLAYER_CLICK(Program& p) { return animation_step(p); }

int CURS(Program& p) {
  GETANW_SEEK(p, 63);
  p.ARG_RECORD.ARG_PRESET_COUNT = 0;
  return 103;
}

int AUTOFIT(Program& p) {
  const int a = whole(argument(p, 1)), b = whole(argument(p, 2));
  std::int32_t& mode = p.PLOT_SETTINGS.autofit;
  if (a >= 0 && a <= 4)
    mode = a;
  else if (mode < 0 || mode > 4)
    mode = 0;
  p.ENVELOPE_WINDOW_STATE.undo_after_failed_fit = b >= 0 ? 1 : 0;
  show_formatted(p, "(A,I2,A,I2)", {std::string_view(" AutoFit ="), mode, std::string_view("  AutoUndo ="),
                                    p.ENVELOPE_WINDOW_STATE.undo_after_failed_fit},
                 0);
  show_message(p, 318, {mode, AUTOFIT_NAMES[mode]}, 0);
  if (mode > 0) {
    AVAR(p, 1);
    if (p.CALC_CONTROL.FIT_ROW_COUNT > 0) ASOL(p, 0);
  }
  return END_COMMAND(p);
}

int REVERT(Program& p) {
  if (p.CALC_CONTROL.MATRICES_STALE) MATRIX(p);
  KeptBeam store;
  SAVLES(p, 1, store);
  {
    const UndoTableStep step(p, 2, TableStepKind::LineForm);  // the line and its beam, one undo step
    const int end = p.CALC_CONTROL.END_ELEMENT;
    if (SPIGEL(p, 2, end) == 2) {
      // A line whose end cuts a block stays as it is, and so does its beam.
      show_message(p, TEXT_RANGE_CUTS_BLOCK, {}, 0);
      return END_COMMAND(p);
    }
    turn_for_reversed_travel(p, 2, end);
    SAVLES(p, 3, store);
  }
  return END_RECALC(p);
}

}  // namespace tarvo::commands
