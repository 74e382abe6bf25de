// The ring commands: the tune fit TUNE, the ring summary SYNC (phase mixing in particle-cloud
// mode), the momentum scan QDIA with its listing; the random seed KZUF, the cloud generator WOLKE
// and the histogram bins BIN; the fixed points of the compressed ring AFIX and the interactive
// fixed-point analysis FIXI.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "interp/small_utilities.h"
#include "model/constants.h"
#include "model/preparation_pass.h"
#include "program/program.h"
#include "common/numbers.h"
#include "plots/phase_space_plot.h"
#include "plots/resonance_chart.h"
#include "ring/cloud_generator.h"
#include "ring/cloud_mixing.h"
#include "shell/fixed_point_analysis.h"
#include "ring/fixed_points.h"
#include "ring/particle_sets.h"
#include "session/commands/handler_support.h"
#include "ring/momentum_scan.h"
#include "ring/resonance_coefficients.h"
#include "ring/ring_parameters.h"
#include "ring/tune_fit.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "shell/window_services.h"

namespace tarvo::commands {

namespace {

double argument(const Program& p, int k) { return p.ARG_RECORD.ARG_VALUE[static_cast<std::size_t>(k)]; }

constexpr std::string_view SCAN_HEADING = "   dp/p        Qh        Qv        gammat   (delta)";
constexpr int TEXT_MATCHED_BEAM_INSTALLED = 2901;
constexpr int TEXT_COMPRESSED_SCAN = 1170;  // the compressed line has no tunes at other momenta

using StartBeam = std::array<double, 36>;

StartBeam start_beam(const Program& p) {
  StartBeam s{};
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) s[static_cast<std::size_t>(6 * (i - 1) + j - 1)] = p.BEAM_STATE.S(i, j);
  return s;
}

// The ring summary installs the ring's matched beam as the start beam: when that changed the start
// beam, one line says so with the half-widths before and after, and how a kept beam comes back.
void ring_summary(Program& p) {
  const StartBeam before = start_beam(p);
  SYNPAR(p);
  const StartBeam after = start_beam(p);
  if (after == before) return;
  auto half_width = [](const StartBeam& s, int k) { return std::sqrt(std::fabs(s[static_cast<std::size_t>(7 * (k - 1))])); };
  show_message(p, TEXT_MATCHED_BEAM_INSTALLED,
               {half_width(before, 1), half_width(after, 1), half_width(before, 3), half_width(after, 3)}, 0);
}

}  // namespace

int TUNE(Program& p) {
  int status = 0;
  const double qh = argument(p, 1), qv = argument(p, 2);
  tarvo::TUNE(p, qh, qv, status);
  protocol_formatted(p, "('+',16X,2F16.6,I3)", {qh, qv, status});
  if (status % 10 != 0) {
    const int variables = p.CALC_CONTROL.FIT_ROW_COUNT;
    if (variables != 2) {
      show_message(p, 118, {variables});
      return END_RECALC(p);
    }
    show_message(p, 117, {});
  }
  ring_summary(p);
  VARUS(p);
  return END_RECALC(p);
}

int SYNC(Program& p) {
  if (p.CALC_CONTROL.CALCULATION_MODE <= 1)
    ring_summary(p);
  else
    SYNC_MIX(p);
  return END_MARK_STALE(p);
}

int QDIA(Program& p) {
  const double first = argument(p, 1), last = argument(p, 2), step = argument(p, 3);
  const int n = scan_points(first, last, step);
  std::span<double> W(p.RESULT_BUFFER.values.data(), RESULT_BUFFER_DOUBLES);
  const int refused = momentum_scan(p, first, step, n, W);
  if (refused != 0) {
    ERRMESS(p, refused);
    return END_COMMAND(p);
  }
  const int m = (p.RING_STATE.scan.last_slot + 3) / 11;
  auto value = [&](int s) -> double& { return W[static_cast<std::size_t>(s - 1)]; };
  double smallest = NO_VALUE, reference = 0.0;
  for (int k = 1; k <= m; ++k) {
    const double dp = value(14 + 11 * (k - 1)), gamma_t = value(15 + 11 * (k - 1));
    if (std::fabs(dp) < smallest) {
      smallest = std::fabs(dp);
      reference = gamma_t;
    }
  }
  show_formatted(p, "(A)", {SCAN_HEADING}, 1);
  // A tune or transition gamma that a point does not have is listed as not available.
  const std::string na = not_available_mark(p);
  for (int k = 1; k <= m; ++k) {
    const int r = 8 + 11 * (k - 1);
    const double gamma_t = value(r + 7);
    value(r + 7) = available(gamma_t) && available(reference) ? gamma_t - reference : NO_VALUE;
    show_formatted(p, "(1X,F10.5,2F10.5,2F10.5)",
                   {value(r + 6), listed(value(r), na), listed(value(r + 1), na), listed(gamma_t, na),
                    listed(value(r + 7), na)},
                   1);
  }
  const MomentumScanStore& scan = p.RING_STATE.scan;
  if (scan.compressed_points > 0) show_message(p, TEXT_COMPRESSED_SCAN, {scan.compressed_deviation}, 1);
  // Before the phase-space window has drawn its first frame, the tune diagram and the isochronism
  // diagram are set up. While a window shows the isochronism diagram, its axes take the scanned
  // dp/p (values 1 to 3: first, last, step) and the gamma-t differences as listed, both signs.
  PhaseWindowState& w = p.PHASE_WINDOW;
  if (!w.opened) RESOK_PRAEP(p);
  const int d = isochronism_diagram(p);
  if (p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[static_cast<std::size_t>(d)] == std::array<std::int32_t, 2>{7, 6}) {
    double lo = NO_VALUE, hi = -NO_VALUE;
    for (int k = 1; k <= m; ++k) {
      const double delta = value(15 + 11 * (k - 1));
      if (!available(delta)) continue;
      lo = std::min(lo, delta);
      hi = std::max(hi, delta);
    }
    if (lo > hi) lo = hi = 0.0;
    // A flat curve gets a band of its own around it.
    if (hi - lo == 0.0) {
      lo -= 0.01;
      hi += 0.01;
    }
    const double span = hi - lo;
    w.ranges[static_cast<std::size_t>(d)] = {static_cast<float>(value(1) - value(3)), static_cast<float>(lo - 0.1 * span),
                                             static_cast<float>((value(2) - value(1)) + 2.0 * value(3)),
                                             static_cast<float>(1.2 * span)};
  }
  PELL(p, p.PROGRAM_TITLE.text.view(), 1, 1, 0);
  MAUSESPECK(p, 2);
  const int rows = (p.RING_STATE.scan.last_slot - 7) / 11;
  QDIA_PLOT(p, tune_diagram(p), W, 8, 9, 11, rows);
  QDIA_PLOT(p, isochronism_diagram(p), W, 14, 15, 11, rows);
  return END_COMMAND(p);
}

int RKOF(Program& p) {
  const int m = whole(argument(p, 1)), n = whole(argument(p, 2)), s = whole(argument(p, 3));
  std::array<double, 2>& k = p.RING_STATE.resonance;
  double& dele = p.RING_STATE.dele;
  const int refused = RESKOF(p, m, n, s, k, dele, 1);
  if (refused != 0) ERRMESS(p, refused);
  const auto& Q = p.BEAM_STATE.TUNE_COUNTS;
  show_message(p, 150, {Q[0], Q[1], m, n, s, std::hypot(k[0], k[1]), dele}, 1);
  return END_COMMAND(p);
}

int KZUF(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  c.RANDOM_SEED = std::abs(whole(argument(p, 1)));
  protocol_formatted(p, "('+',16X,I16)", {c.RANDOM_SEED});
  return END_RECALC(p);
}

int WOLKE(Program& p) {
  const int count = whole(argument(p, 1));
  PUNGEN_WO(p, whole(argument(p, 4)), count, whole(argument(p, 2)), whole(argument(p, 3)), argument(p, 4));
  if (p.CLOUD_STORE.allocation_status != 0) {
    show_message(p, 307, {count});
    return END_COMMAND(p);
  }
  p.CALC_CONTROL.CLOUD_STALE = true;
  p.BEAM_STATE.start_time = 0.0;
  p.CLOUD_COUNTS.start_time = 0.0;
  return END_COMMAND(p);
}

int BIN(Program& p) {
  PlotSettings& s = p.PLOT_SETTINGS;
  const int old = s.HISTOGRAM_BINS;
  s.HISTOGRAM_BINS = std::clamp(whole(argument(p, 1)), 1, 256);
  if (typed(p, 2))
    s.COUNTS_PER_BIN = std::max(whole(argument(p, 2)), 1);
  else
    s.COUNTS_PER_BIN = std::max(whole(static_cast<double>(s.COUNTS_PER_BIN) * old / s.HISTOGRAM_BINS), 1);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands

namespace tarvo::commands {

int AFIX(Program& p) {
  if (p.CALC_CONTROL.COMPRESSION_STATE != 1) {
    show_message(p, 146, {});
    return END_COMMAND(p);
  }
  int status = 0;
  FIXPU(p, 100, 100, status);
  if (status >= 2) {
    show_message(p, 91, {});
    return END_RECALC(p);
  }
  show_message(p, 149, {static_cast<int>(p.CALC_CONTROL.PERIOD_COUNT), std::string_view(status == 0 ? "IN" : "  ")});
  PRIPUN(p, p.UNIT_TABLE[UNIT_COMMAND_WINDOW], 2);
  return END_RECALC(p);
}

int FIXI(Program& p) {
  const int points = whole(argument(p, 1)), turns = whole(argument(p, 2)), separatrix = whole(argument(p, 3));
  protocol_formatted(p, "('+',1X,3I6)", {points, turns, separatrix});
  const bool registered = MAUSESPECK(p, 4) > 0;
  int& state = p.RING_STATE.run.state;
  state = ISOFIX(p, 0, 0, 0, -1);
  state = ISOFIX(p, points, turns, separatrix, state);
  // Without the window's mouse callback the clicks come to the dispatcher in state 302.
  if (state > 0 && !registered) return 302;
  return END_COMMAND(p);
}

int FIXI_CLICK(Program& p) {
  int& state = p.RING_STATE.run.state;
  state = ISOFIX(p, 0, 0, 0, state == 2 ? 2 : 1);
  if (state > 0) return 302;
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
