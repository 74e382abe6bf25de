// ISOFIX and ISOFIX_SETPAR: the interactive analysis of resonant slow extraction in the phase-space
// window (clicks on the icon bar and in the diagrams, a typed digit for the axis assignment), with
// its records in the fixed-point log; the septum bar BAR_PLOT and the icon bar ICONLEISTE_KOMP.
#include "shell/fixed_point_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/time_helpers.h"
#include "ring/compression.h"
#include "model/constants.h"
#include "optics/beam_definition.h"
#include "optics/compressed_tracking.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "model/phase_display.h"
#include "plotlib/diagram_frames.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_file_names.h"
#include "plots/hardcopy.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/display_list_replay.h"
#include "plots/icon_bar.h"
#include "plots/phase_space_plot.h"
#include "plots/phase_strokes.h"
#include "plots/point_sets_plot.h"
#include "program/program.h"
#include "ring/cloud_positions.h"
#include "interp/help_file.h"
#include "shell/window_services.h"
#include "ring/cloud_generator.h"
#include "ring/dynamic_aperture.h"
#include "ring/fixed_points.h"
#include "ring/momentum_scan.h"
#include "ring/particle_sets.h"
#include "ring/ring_parameters.h"
#include "ring/ring_services.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

constexpr int FIXI_HELP_COMMAND = 103;

// `slot` is the icon-bar slot that arms the action, with 0 for none. `clicks` is how many diagram
// clicks the action needs: 0 runs it as soon as the icon is clicked, 1 on the next diagram click,
// and 2 after a second click in the same diagram.
struct ActionEntry {
  int slot;
  int clicks;
};
// FIXI_ACTION_TABLE: icon-bar slot (0 none) and clicks of actions 1..37.
constexpr ActionEntry ACTIONS[38] = {
    {0, 0},  {1, 0},  {26, 0}, {10, 0}, {18, 0}, {9, 1},  {6, 0},  {11, 1}, {0, 1},  {20, 1},
    {21, 1}, {0, 1},  {0, 1},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {0, 0},  {16, 0},
    {3, 2},  {2, 2},  {15, 0}, {5, 0},  {4, 2},  {0, 2},  {7, 2},  {8, 1},  {8, 2},  {14, 0},
    {19, 0}, {17, 0}, {12, 0}, {13, 0}, {22, 1}, {23, 1}, {25, 0}, {24, 1}};

// The "+cursor" line of the click into the protocol file while it is open.
void log_click(Program& p) {
  // The protocol unit is passed only while it is open; otherwise `CURSOR_LOG` gets 0.
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  CURSOR_LOG(p, p.units.inquire(unit).opened ? unit : 0);
}

// A new `Analysis` is made for each `ISOFIX` call. It holds only references into the ring, beam
// and calculation state, so whatever must last from one click to the next lives in `FixiRun` and
// `FixiState`. Only `log` belongs to the single call.
struct Analysis {
  Program& p;
  FixiRun& r;
  FixiState& f;
  BeamState& b;
  CalcControl& c;
  int log = 0;  // the fixed-point log's unit, opened at the first record

  explicit Analysis(Program& prog)
      : p(prog), r(prog.RING_STATE.run), f(prog.RING_STATE.fixi), b(prog.BEAM_STATE), c(prog.CALC_CONTROL) {}

  // `f.p` and `f.q` are 1-based coordinate numbers. Clamping them to 1..6 keeps the indices inside
  // the six-element trajectories even when `plane_valid` is false; for example, p = 0 gives index
  // 0.
  std::size_t ip() const { return static_cast<std::size_t>(std::clamp(f.p, 1, 6) - 1); }
  std::size_t iq() const { return static_cast<std::size_t>(std::clamp(f.q, 1, 6) - 1); }

  void log_line(std::string_view format, std::initializer_list<fio::OutItem> items) {
    if (log == 0) log = fixed_point_log_unit(p);
    p.units.write(log, format, items);
  }

  // The ring summary and its log line.
  void summary() {
    // `W` views `r.summary` itself, so what `SYNPAR_ORBIT` writes stays in the run state.
    std::span<double> W(r.summary);
    int n = 0, fx = 0, fy = 0;
    SYNPAR_ORBIT(p, W, n, fx, fy);
    r.summary_count = n;
    const double dp = b.start_trajectory[5];
    // `QDIA` writes behind the first n + 8 values. The offset is clamped to `W`'s size, so the
    // subspan never goes past its end.
    const int from = std::clamp(n + 8, 0, static_cast<int>(W.size()));
    QDIA(p, dp - 0.0005, 0.001, 2, W.subspan(static_cast<std::size_t>(from)));
    log_line("(20X,A,F7.4,A,F7.4,A,F8.4,A,F8.4,A,F8.4)",
             {std::string_view(" Qh="), W[4], std::string_view(" Qv="), W[10], std::string_view(" xih="), W[35],
              std::string_view(" xiv="), W[36], std::string_view(" gamma-t="), W[11]});
  }

  // The tunes of the periodic solution with the multipole order set to `order`, and its flags.
  std::array<double, 2> tunes(int order, int& j, int& k) {
    // `CALC_ORDER` is changed only around `MATRIX` and `COSM` and then put back, so the caller's
    // order is unchanged. Entries 4 and 10 of the results are returned as the two tunes.
    const std::int16_t kept = c.CALC_ORDER;
    c.CALC_ORDER = static_cast<std::int16_t>(order);
    MATRIX(p);
    std::array<double, 20> results{};
    int offset = 0;
    COSM(p, "S", results, offset, j, k, static_cast<int>(results.size()));
    c.CALC_ORDER = kept;
    return {results[4], results[10]};
  }
  void order_two_tunes() {
    const std::array<double, 2> q = tunes(2, r.j, r.k);
    // A tune that `COSM` returns as `NO_VALUE` is replaced by that plane's unperturbed `Q0`.
    for (std::size_t i = 0; i < 2; ++i) r.qa[i] = q[i] == NO_VALUE ? r.Q0[i] : q[i];
  }

  // Scales the first value of the order-n multipoles by `factor`: the fit variables among them, or
  // all of them when none is a fit variable.
  void scale_order(int n, double factor) {
    ElementTable& t = p.ELEMENT_TABLE;
    // Pass 1 scales only the order-n elements that are fit variables (code entry 2 nonzero). Only
    // if it scaled none does pass 2 scale every order-n element. If no element has order n at all,
    // nothing changes.
    for (int pass = 1; pass <= 2; ++pass) {
      int scaled = 0;
      for (int i = 1; i <= t.count; ++i) {
        if (t.subtype(i) % 10 != n) continue;
        if (pass == 1 && t.ELEMENT_CODES[static_cast<std::size_t>(i)][2] == 0) continue;
        t.param(i, 5) *= factor;
        ++scaled;
      }
      if (scaled > 0) break;
    }
  }

  std::string_view title() const { return p.PROGRAM_TITLE.text.view(); }

  void redraw() {
    // After `PELPUN`, the septum line is drawn only when a septum position is set, that is when
    // `xs` is nonzero.
    PELPUN(p, title(), f.xs, 0);
    if (f.xs != 0.0f) ELL_STRICH(p, 1, 1, f.xs);
  }

  // One picture step back (rewind) or forward, and the window redrawn from its list.
  void step_picture(int n) {
    int steps = 0;
    SPLOT_UNDO(p, n, steps);
    SPLOT_REPLAY(p, 0, "HKR ", 1, 0);
  }

  void fixed_point_search() {
    // `FIXPU` starts from the current start trajectory. When it reports a nonzero status, message
    // 91 is shown and neither `found` nor `fixed_point` changes.
    show_formatted(p, "(A,2F12.7)", {std::string_view(" Startpunkt:"), f.u, f.a}, 5);
    int status = 0;
    FIXPU(p, r.N, r.K, status);
    if (status != 0) {
      show_message(p, 91, {}, 5);
      return;
    }
    // The fixed point is read from the start trajectory, where `FIXPU` leaves its result, and
    // narrowed to float.
    for (std::size_t i = 0; i < 6; ++i) f.fixed_point[i] = static_cast<float>(b.start_trajectory[i]);
    r.found = true;
    const auto& fp = f.fixed_point;
    show_formatted(p, "(A,6F14.6)", {std::string_view(" Fixpunkt:"), fp[0], fp[1], fp[2], fp[3], fp[4], fp[5]}, 0);
    log_line("(20X,A,6F14.6)", {std::string_view(" Fixpunkt:"), fp[0], fp[1], fp[2], fp[3], fp[4], fp[5]});
    // `JUMPER` runs from the septum position only when `SEPPUN` returns 0.
    if (SEPPUN(p, f.xs, f.a) == 0) JUMPER(p, f.xs, 1);
    redraw();
    BAR_PLOT(p);
  }

  // Compresses one period to third order (when not compressed); false after a failure.
  bool compress(int a1, int a2, int a3) {
    // A line that is already compressed is used as it stands. In that case `r.N`, `r.M` and `r.K`
    // keep their earlier values, and the arguments of this call are not stored.
    if (c.COMPRESSION_STATE == 1) return true;
    RPMOD_PLANES(p, 1, 1, 0);
    int status = 0;
    KOMP(p, 3, status);
    // Two statuses get a message of their own. Any other status except `KOMP_DONE` fails without a
    // message.
    if (status == KOMP_NO_MATRIX_ROOM || status == KOMP_TABLE_FULL) {
      show_message(p, status == KOMP_NO_MATRIX_ROOM ? 144 : 145, {}, 0);
      return false;
    }
    if (status != KOMP_DONE) return false;
    r.compressed_by_fixi = true;
    r.N = a1;
    r.M = a2;
    r.K = a3;
    // The start trajectory goes back to the one `start()` saved before compressing.
    b.start_trajectory = r.saved_start;
    return true;
  }

  void resonance_tunes() {
    // A period count of at least 1 rules out division by zero. Each resonance tune is the tune
    // count times the periods, rounded, then divided by the periods: with P = 4 and 4.31,
    // trunc(17.24 + 0.5) = 17, and 17/4 gives 4.25.
    const double P = std::max<int>(c.PERIOD_COUNT, 1);
    for (std::size_t i = 0; i < 2; ++i) r.QR[i] = std::trunc(P * b.TUNE_COUNTS[i] + 0.5) / P;
  }

  int set_up(int a1, int a2, int a3) {
    // After a failed compression the run is closed, so later clicks and digits return 0.
    if (!compress(a1, a2, a3)) {
      r.open = false;
      return 0;
    }
    // The resonance tunes come from the tunes of the line as it now stands, not from whatever an
    // earlier command left.
    int j = 0, k = 0;
    const std::array<double, 2> q0 = tunes(0, j, k);
    resonance_tunes();
    for (std::size_t i = 0; i < 2; ++i) r.Q0[i] = q0[i] == NO_VALUE ? b.TUNE_COUNTS[i] : q0[i];
    ParticleSetArea(p.RESULT_BUFFER).set_fill(0);
    PELPUN(p, title(), f.xs, -1);
    // Clearing `found` makes the actions that need a fixed point refuse until one has been
    // searched.
    r.found = false;
    ICONLEISTE_KOMP(p);
    HPTEXF_FLUSH(p);
    return 1;
  }

  int start(int a1, int a2, int a3) {
    std::string name;
    int unit = 0;
    INIT_GETNAME(p, 18, name, unit);
    // Trailing blanks are trimmed. An all-blank name gives npos + 1 = 0, which is an empty string.
    const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);
    std::string time, date;
    UHRDAT(p, time, date);
    log_line("(5A)", {std::string_view("! ----- "), std::string_view(trimmed), std::string_view(" ----- "),
                      std::string_view(date).substr(0, 10),
                      std::string_view(" ------------------------------------------------------")});
    log_line("(A)", {std::string_view(" ")});
    show_formatted(p, "(A,I6,A,I3,A,I4,/,2A)",
                   {std::string_view(" --- Start fixi,"), a1, std::string_view(","), a2, std::string_view(","), a3,
                    std::string_view("     log auf "), std::string_view(trimmed)},
                   4);
    // `saved_start` and `reference` take the start before `summary()` may change it, and the start
    // is restored from `saved_start` right after.
    r.saved_start = r.reference = b.start_trajectory;
    summary();
    b.start_trajectory = r.saved_start;
    MULTAUS(p);
    // The run is marked open before `set_up`, which closes it again if the compression fails.
    r.open = true;
    return set_up(a1, a2, a3);
  }

  int finish(bool restore_start) {
    // Without an open run there is nothing to undo, so `finish` only returns 0.
    if (!r.open) return 0;
    PLOTS_FOCUS_TEXT(p, 1);
    // Only a compression made by this run is expanded; a line that was already compressed stays
    // compressed.
    if (r.compressed_by_fixi) {
      EXPA(p);
      r.compressed_by_fixi = false;
    }
    summary();
    // Action 1 restores the start saved when the run began, while mode -1 keeps the current start.
    if (restore_start) b.start_trajectory = r.saved_start;
    KOMP_RESTORE_START(p);
    EKEL(p);
    EKEL_START(p);
    show_formatted(p, "(A)", {std::string_view(" --- Ende fixi")}, 4);
    log_line("(//)", {});
    r.open = false;
    HPTEXF_FLUSH(p);
    return 0;
  }

  // The beam of the analysed plane from the last jump over the septum.
  void beam_from_jump(double E) {
    // The emittance of the analysed plane (`p` 1 or 2 is horizontal) becomes `E`, and the other
    // plane keeps its own.
    double ex = f.p <= 2 ? E : b.horizontal_emittance, ey = f.p <= 2 ? b.vertical_emittance : E;
    KEMI(p, ex, ey);
    const double h = f.half_jump, g = f.a;
    // With half jump h = 2 and `f.a` = 0.5, these entries become 4, 1, -2 and -0.5.
    b.S(static_cast<int>(ip()) + 1, 7) = h * h;
    b.S(static_cast<int>(iq()) + 1, 7) = g * h;
    b.S(7, static_cast<int>(ip()) + 1) = -h;
    b.S(7, static_cast<int>(iq()) + 1) = -g;
    b.S(7, 6) = 0.0;
    EKEL(p);
    EKEL_START(p);
    // The new start is saved for plane `ip()` + 1.
    KOMP_SAVE_START(p, static_cast<int>(ip()) + 1);
    PELL(p, title(), 1, 1, 0);
  }

  // The plane index 0 (horizontal) or 1 (vertical) of the last clicked diagram; −1 for a diagram
  // that shows no transverse plane with a tune.
  int tune_plane() const { return r.diagram == 3 ? 0 : r.diagram == 4 ? 1 : -1; }

  void match_separatrix_area() {
    log_line("(20X,A)", {std::string_view(" Anpassung der Separatrixfl\xE4"
                                          "che an die die Emittanz durch Tune\xE4nderung:")});
    // The plane is computed before the checks but used only after them.
    const int i = tune_plane();
    if (!r.plane_valid) return;
    if (!r.found) {
      log_line("(20X,A)", {std::string_view(" +++ Fehler: mangels Fixpunkt ist keine Berechnung m\xF6glich.")});
      return;
    }
    auto abandon = [&] {
      log_line("(20X,A)", {std::string_view(" +++ Fehler: Berechnung wegen irgendwelcher Probleme abgebrochen.")});
    };
    if (i < 0) return abandon();
    const auto si = static_cast<std::size_t>(i);
    // The loop always runs ten passes, with no convergence test. Each pass measures the separatrix
    // area F and sets fakt = sqrt(F/(eps/1000)); for example, F = 0.004 with eps = 1 gives 2. It
    // then derives the order-2 scale from the tune shift, scales the multipoles, moves the start
    // to the fixed point divided by fakt, and finds the closed orbit.
    for (int pass = 1; pass <= 10; ++pass) {
      const double F = SEPARATRIXFLECHE(p);
      r.fakt = static_cast<float>(std::sqrt(F / (b.horizontal_emittance / 1000.0)));
      r.n = 2;
      order_two_tunes();
      r.fakm = static_cast<float>(((r.qa[si] - r.QR[si]) / r.fakt + r.QR[si] - r.Q0[si]) / (r.qa[si] - r.Q0[si]));
      // The calculation is abandoned when fakm lies outside 0.001..1000 (NaN included, because the
      // test is negated), when the `COSM` flags are not both 1, or when qa equals Q0, which would
      // make the division above zero.
      if (!(std::fabs(r.fakm) >= 0.001f && std::fabs(r.fakm) <= 1000.0f && r.j == 1 && r.k == 1 && r.qa[si] != r.Q0[si]))
        return abandon();
      scale_order(2, r.fakm);
      b.start_trajectory[ip()] = f.fixed_point[ip()] / r.fakt;
      b.start_trajectory[iq()] = f.fixed_point[iq()] / r.fakt;
      order_two_tunes();
      int status = 0;
      CLORB(p, status);
      // The closed orbit becomes the fixed point that the next pass starts from.
      for (std::size_t m = 0; m < 6; ++m) f.fixed_point[m] = static_cast<float>(b.start_trajectory[m]);
    }
    step_picture(1);
    const double F = SEPARATRIXFLECHE(p);
    log_line("(20X,A,3P,F10.4,A,0P,F10.4,A)", {std::string_view(" gefunden: F="), F, std::string_view(" f\xFCr eps="),
                                               b.horizontal_emittance, std::string_view(" pi*mm*mrad")});
    fixed_point_search();
  }

  void move_fixed_point(int action) {
    if (!r.plane_valid || !r.found) return;
    // Actions 9..12 give n = 2..5, the order that gets scaled.
    const int n = action - 7;
    const auto& range = p.PLOT_SETTINGS.PLOT_SCALE_VALUES;
    const double rp = range[ip() + 1], rq = range[iq() + 1];
    const double fp = f.fixed_point[ip()], fq = f.fixed_point[iq()];
    // fakt is the ratio of the scaled distance of the fixed point to that of the click. A fixed
    // point at (10, 0) and a click at (5, 0) with scale 10 give to = 0.25 and fakt = sqrt(1/0.25)
    // = 2.
    const double to = (f.u / rp) * (f.u / rp) + (f.a / rq) * (f.a / rq);
    if (to == 0.0 || rp == 0.0 || rq == 0.0) return;
    r.fakt = static_cast<float>(std::sqrt(((fp / rp) * (fp / rp) + (fq / rq) * (fq / rq)) / to));
    if (n == 2) {
      const int i = tune_plane();
      if (i < 0) return;
      const auto si = static_cast<std::size_t>(i);
      order_two_tunes();
      show_formatted(p, "(3(A,2F8.5),A,2I3)",
                     {std::string_view(" Q0="), r.Q0[0], r.Q0[1], std::string_view(" - QR="), r.QR[0], r.QR[1],
                      std::string_view(" - qa="), r.qa[0], r.qa[1], std::string_view("  -  j,k="), r.j, r.k},
                     1);
      r.fakm = static_cast<float>(((r.qa[si] - r.QR[si]) / r.fakt + r.QR[si] - r.Q0[si]) / (r.qa[si] - r.Q0[si]));
      show_formatted(p, "(A,2F10.5)", {std::string_view(" fakt,fakm="), r.fakt, r.fakm}, 1);
      // Order 2 goes on only with both `COSM` flags at 1 and qa different from Q0.
      if (r.j != 1 || r.k != 1 || r.qa[si] == r.Q0[si]) return;
    } else {
      // For n of 3 or more, fakm = fakt^(n−2): fakt = 2 gives 2 for n = 3 and 4 for n = 4.
      r.fakm = static_cast<float>(std::pow(static_cast<double>(r.fakt), n - 2));
    }
    if (!(std::fabs(r.fakm) >= 0.001f && std::fabs(r.fakm) <= 1000.0f)) return;
    r.n = n;
    scale_order(n, r.fakm);
    // The search starts from the old fixed point shrunk by fakt.
    b.start_trajectory[ip()] = fp / r.fakt;
    b.start_trajectory[iq()] = fq / r.fakt;
    if (n == 2) order_two_tunes();
    fixed_point_search();
  }

  void particle_set(int action) {
    // No set is made when the second click repeats the first.
    if (!r.plane_valid || (f.u == r.u2 && f.a == r.a2)) return;
    int ca = r.N, cb = 1;
    const auto& range = p.PLOT_SETTINGS.PLOT_SCALE_VALUES;
    // Action 24 splits `r.N` into ca × cb from the shape of the rectangle, with ca =
    // sqrt(|Δu|·N·rq/(rp·|Δa|)) kept in 1..N and cb = N/ca by integer division. For N = 100, equal
    // differences and equal scales, the ratio is 100 and ca = cb = 10.
    if (action == 24) {
      if (f.u == r.u2 || f.a == r.a2) return;
      const double rp = range[ip() + 1], rq = range[iq() + 1];
      const double ratio = std::fabs(f.u - r.u2) * r.N * rq / (rp * std::fabs(f.a - r.a2));
      ca = std::max(1, std::min(r.N, static_cast<int>(std::clamp(std::sqrt(ratio), 0.0, 1e9))));
      cb = r.N / ca;
    }
    // Action 28 turns `append` on after its set, so every later set is added to the earlier ones.
    const int append = r.append ? 1 : 0;
    if (action == 26) {
      b.start_trajectory = r.reference;
      // Action 26 starts from the reference and passes kind 7. Actions 24, 25 and 28 pass action −
      // 18, which is 6, 7 and 10.
      PUNGEN(p, append, f.p, f.q, 7, ca, cb, f.u, f.a, r.u2, r.a2);
    } else {
      PUNGEN(p, append, f.p, f.q, action - 18, ca, cb, f.u, f.a, r.u2, r.a2);
    }
    if (action == 28) r.append = true;
    redraw();
  }

  void three_momenta() {
    if (!r.plane_valid) return;
    const double dp = b.start_trajectory[5];
    // A zero momentum gives the momenta +0.0005, −0.0005 and 0, narrowed through float; any other
    // dp gives −dp, 0 and dp.
    r.DP = dp == 0.0 ? std::array<double, 3>{static_cast<float>(0.0005), static_cast<float>(-0.0005), 0.0}
                     : std::array<double, 3>{-dp, 0.0, dp};
    log_line("(20X,A,2P,F8.3,A)", {std::string_view(" Suche der Fixpunkte f\xFCr dp/p=+/-"), std::fabs(r.DP[0]),
                                   std::string_view(" % und dp/p=0:")});
    int status = 0;
    const float u = f.u, a = f.a;
    // For each momentum the line is expanded, given the momentum, set on its closed orbit,
    // compressed again to third order and searched from the clicked point. A failed search leaves
    // that momentum's jump values as they were.
    for (std::size_t j = 0; j < 3; ++j) {
      EXPA(p);
      b.start_trajectory[5] = r.DP[j];
      CLORB(p, status);
      KOMP(p, 3, status);
      b.start_trajectory[ip()] = u;
      b.start_trajectory[iq()] = a;
      FIXPU(p, r.N, r.K, status);
      if (status != 0) {
        show_message(p, 91, {}, 5);
        continue;
      }
      for (std::size_t m = 0; m < 6; ++m) f.fixed_point[m] = static_cast<float>(b.start_trajectory[m]);
      const auto& fp = f.fixed_point;
      log_line("(20X,A,6F12.7)", {std::string_view(" Fixpunkt:"), fp[0], fp[1], fp[2], fp[3], fp[4], fp[5]});
      if (SEPPUN(p, f.xs, f.a) == 0) {
        JUMPER(p, f.xs, 1);
        r.XJ[j] = static_cast<float>(b.start_trajectory[0]);
        r.XPJ[j] = static_cast<float>(b.start_trajectory[1]);
      }
      PELPUN(p, title(), f.xs, 0);
      BAR_PLOT(p);
    }
    if (f.xs != 0.0f) ELL_STRICH(p, 1, 1, f.xs);
    // `status` is the last one `FIXPU` set, the one from the third momentum. R16 divides the jump
    // difference between the first and third momenta by their difference, which is −2dp, or 0.0005
    // when dp was 0. `found` is set even if an earlier search failed.
    if (status < 2) {
      const double d = r.DP[0] - r.DP[2];
      const double R16 = (r.XJ[0] - r.XJ[2]) / d, R26 = (r.XPJ[0] - r.XPJ[2]) / d;
      log_line("(20X,A,E14.7,A,E14.7)", {std::string_view(" Anfangsdispersion:  R16="), R16, std::string_view(" R26="), R26});
      r.found = true;
    }
  }

  void follow_jump() {
    if (!r.plane_valid) return;
    float x = f.xs;
    double E = 0.0;
    bool jumped = false;
    // There are at most 25 jumps, stopping at the first position `SEPPUN` rejects. Each step
    // starts the next try at `xs` minus the last jump, and `E` is a fifth of the last half jump.
    for (int i = 1; i <= 25; ++i) {
      if (SEPPUN(p, x, f.a) != 0) break;
      JUMPER(p, x, 0);
      jumped = true;
      E = std::fabs(f.jump / 2.0) * 0.2;
      x = static_cast<float>(f.xs - f.jump);
    }
    if (jumped) beam_from_jump(E);
  }

  void septum_position() {
    // The septum is placed at the clicked abscissa.
    f.xs = f.u;
    show_formatted(p, "(A,F8.2,A)", {std::string_view(" Septumposition x="), f.xs, std::string_view(" mm")}, 1);
    log_line("(20X,A,F8.2,A)", {std::string_view(" Septumposition x="), f.xs, std::string_view(" mm")});
    if (r.plane_valid && SEPPUN(p, f.xs, f.a) == 0) {
      JUMPER(p, f.xs, 1);
      beam_from_jump(std::fabs(f.jump / 2.0) * 0.2);
    }
  }

  void extraction_cloud() {
    if (!r.plane_valid || f.xs == 0.0f) return;
    show_formatted(p, "(A)", {std::string_view(" Start Wolkenberechnung")}, 0);
    const float u = f.u, a = f.a;
    // The run's starting momentum is kept and put back at the end.
    const double dp0 = r.saved_start[5];
    int status = 0;
    EXPA(p);
    b.start_trajectory[5] = 0.0;
    KOMP(p, 3, status);
    b.start_trajectory[ip()] = u;
    b.start_trajectory[iq()] = a;
    FIXPU(p, r.N, r.K, status);
    // `xr` and `xpr` stay 0 when no jump happens; the exit coordinates are then not taken relative
    // to one.
    double xr = 0.0, xpr = 0.0;
    if (SEPPUN(p, f.xs, f.a) == 0) {
      JUMPER(p, f.xs, 1);
      xr = b.start_trajectory[ip()];
      xpr = b.start_trajectory[iq()];
    }
    // The clicked values are put back into `f` before the cloud is generated.
    f.u = u;
    f.a = a;
    PUNGEN_WO(p, 0, r.N, 1234, 2, 1.0);
    const int count = p.CLOUD_STORE.count;
    const bool offsets = cloud_offsets(p);  // the clouds are worked on as positions
    // Both clouds are turned into positions for the tracking and turned back into offsets at the
    // end.
    if (offsets) {
      cloud_to_positions(p.CLOUD_STORE, 1);
      cloud_to_positions(p.CLOUD_STORE, 2);
    }
    std::vector<std::array<double, 3>> factors(static_cast<std::size_t>(std::max(count, 0)));
    // The factors of every particle are drawn before any tracking starts and also stored in cloud
    // 1: a momentum in ±dp0 and two start scales slightly above 1.
    for (int i = 1; i <= count; ++i) {
      auto& x = p.CLOUD_STORE.at(1, i).x;
      auto& fac = factors[static_cast<std::size_t>(i - 1)];
      fac[0] = (1.0 - 2.0 * static_cast<double>(RANDOM_(p, 0))) * dp0;
      fac[1] = 1.0 + 0.005 * (1.0 + static_cast<double>(RANDOM_(p, 0)));
      fac[2] = 1.0 + 0.005 * (1.0 + static_cast<double>(RANDOM_(p, 0)));
      x[5] = fac[0];
      x[ip()] = fac[1];
      x[iq()] = fac[2];
    }
    // Each particle is given its own momentum, compressed and put on its closed orbit. Its scaled
    // start is then tracked turn by turn, for at most 500 turns, until it passes the septum at
    // `xs`. Its exit coordinates, relative to the reference jump, go into cloud 2.
    for (int i = 1; i <= count; ++i) {
      const auto& fac = factors[static_cast<std::size_t>(i - 1)];
      CloudParticle& particle = p.CLOUD_STORE.at(1, i);
      EXPA(p);
      b.start_trajectory[5] = fac[0];
      KOMP(p, 3, status);
      b.start_trajectory[ip()] = u;
      b.start_trajectory[iq()] = a;
      CLORB(p, status);
      // Without a closed orbit the particle keeps its values of the first step.
      if (status <= 0) {
        b.start_trajectory[ip()] *= fac[1];
        b.start_trajectory[iq()] *= fac[2];
        bool out = false;
        for (int pass = 1; pass <= 500 && !out; ++pass) {
          MATRIK(p, status);
          const auto& X = b.running_trajectory;
          if (X[ip()] > f.xs) {
            particle.x[ip()] = X[ip()] - xr;
            particle.x[iq()] = X[iq()] - xpr;
            // The exit values are printed only for fewer than 101 particles.
            if (r.N < 101)
              show_formatted(p, "(1X,I3,A,5E16.8)",
                             {i, std::string_view(": "), particle.x[ip()], particle.x[iq()], particle.x[2], particle.x[3],
                              particle.x[5]},
                             0);
            out = true;
          } else {
            b.start_trajectory = X;
          }
        }
        if (!out) show_formatted(p, "(A,I5,A)", {std::string_view(" nnn="), i, std::string_view(" - Das Teilchen hat den Ausgang nicht gefunden")}, 0);
        p.CLOUD_STORE.at(2, i) = particle;
      }
      if (i % 1000 == 0) show_formatted(p, "(1X,I6,A)", {i, std::string_view(" Teilchen erzeugt")}, 0);
    }
    // The final count is printed only when the progress lines inside the loop did not already show
    // it.
    if (count % 1000 != 0) show_formatted(p, "(1X,I6,A)", {count, std::string_view(" Teilchen erzeugt")}, 0);
    show_formatted(p, "(A)", {std::string_view(" Ende Wolkenberechnung")}, 0);
    if (offsets) {
      cloud_to_offsets(p.CLOUD_STORE, 1);
      cloud_to_offsets(p.CLOUD_STORE, 2);
    }
    // The line is compressed again at the starting momentum.
    EXPA(p);
    b.start_trajectory[5] = dp0;
    KOMP(p, 3, status);
  }

  // Runs the armed action; returns the result of the click.
  int run_action() {
    const int action = r.action;
    // Clearing `awaiting_second` means the next diagram click starts afresh.
    r.awaiting_second = false;
    if (r.diagram > 0) PLDIAG(p, r.diagram);
    switch (action) {
      // The cases that return here skip the icon-bar redraw and flush at the end; the cases that
      // break get them.
      case 1: return finish(true);
      case 2:
        PLOTS_FOCUS_TEXT(p, 1);
        HELPMI(p, 103, 2, 0);
        return 1;
      case 3:
      case 8:
        if (action == 8) {
          if (!r.plane_valid) return 1;
          // The first five coordinates come from the reference and the momentum is kept; the
          // clicked point then replaces the analysed pair.
          for (std::size_t m = 0; m < 5; ++m) b.start_trajectory[m] = r.reference[m];
          b.start_trajectory[ip()] = f.u;
          b.start_trajectory[iq()] = f.a;
        }
        VAZIZA(p, 0, r.N, 0);
        redraw();
        break;
      case 4:
        TRAHAM(p, r.M);
        redraw();
        break;
      case 5:
        if (r.plane_valid) {
          r.reference[ip()] = f.u;
          r.reference[iq()] = f.a;
          b.start_trajectory = r.reference;
        }
        return 1;
      case 6: match_separatrix_area(); break;
      case 7:
        if (!r.plane_valid) return 1;
        b.start_trajectory[ip()] = f.u;
        b.start_trajectory[iq()] = f.a;
        log_line("(20X,A,2P,F8.3,A)", {std::string_view(" Suche des Fixpunktes f\xFCr dp/p="), b.start_trajectory[5],
                                       std::string_view(" %:")});
        fixed_point_search();
        break;
      case 9:
      case 10:
      case 11:
      case 12: move_fixed_point(action); break;
      case 13:
      case 14:
      case 15:
      case 16:
      case 17:
      case 18:
        // With a clicked diagram the action returns 2 and leaves the axes to `assign_axes`.
        // Without one, it compresses to order action − 12 (1..6) and recomputes the resonance
        // tunes.
        if (r.diagram > 0) return 2;
        {
          int status = 0;
          KOMP(p, action - 12, status);
        }
        resonance_tunes();
        break;
      case 19:
        PLOTS_FOCUS_TEXT(p, 1);
        PRIPUN(p, 2, 0);
        return 1;
      case 20:
      case 21:
        PLDIAG_ZOOM(p, r.diagram, f.u, r.u2, f.a, r.a2, action == 20 ? -1 : 1);
        SPLOT_REPLAY(p, 0, "HKR ", 1, 0);
        return 1;
      case 22: SPLOT_REPLAY(p, 0, "HKR ", 1, 0); return 1;
      case 32:
      case 33: step_picture(action == 32 ? 1 : -1); return 1;
      case 23:
        DYNAPERT(p, r.K);
        redraw();
        break;
      case 24:
      case 25:
      case 26:
      case 28: particle_set(action); break;
      case 27: three_momenta(); break;
      case 29:
        LOESCH(p, 0);
        return set_up(r.N, r.M, r.K);
      case 30:
        TRAHAM(p, r.M);
        PUNTAU(p, 1, 1000, 2, 1);
        {
          // The second tracking runs at order 0, and the caller's order is restored before the
          // second `PUNTAU`.
          const std::int16_t kept = c.CALC_ORDER;
          c.CALC_ORDER = 0;
          TRAHAM(p, r.M);
          c.CALC_ORDER = kept;
        }
        PUNTAU(p, 1, 1000, 2, 1);
        redraw();
        break;
      case 31:
        // A hardcopy is written only when the particle-set area is tagged, and its file name is
        // shown when `HCOP` returns 0 or more.
        if (ParticleSetArea(p.RESULT_BUFFER).tagged() && HCOP(p, " ", 1, 0) >= 0)
          show_message(p, 275, {used_part(EPS_GET_FILE_NAME(p))}, 1);
        return 1;
      case 34: follow_jump(); break;
      case 35: septum_position(); break;
      case 36:
        r.stampede = !r.stampede;
        show_formatted(p, "(A,L1)", {std::string_view(" stampede="), r.stampede}, 1);
        return 1;
      case 37: extraction_cloud(); break;
      default: return 1;
    }
    ICONLEISTE_KOMP(p);
    HPTEXF_FLUSH(p);
    return 1;
  }

  int click() {
    log_click(p);
    const int d = p.CLICK_STATE.diagram_number;
    const float x = p.CLICK_STATE.x, y = p.CLICK_STATE.y;
    if (d == 2) {
      // In diagram 2, `x` is read as the icon slot; clamping it first keeps the conversion to int
      // from overflowing.
      const int slot = static_cast<int>(std::clamp(x, -1e6f, 1e6f));
      for (int a = 1; a <= 37; ++a) {
        // The lowest action with the clicked slot wins, so slot 8 arms action 27, not 28. A slot
        // with no action returns 1 and leaves the armed action as it was.
        if (ACTIONS[a].slot != slot || slot == 0) continue;
        r.action = a;
        r.awaiting_second = false;
        if (ACTIONS[a].clicks == 0) return run_action();
        return 1;
      }
      return 1;
    }
    // Diagram numbers below 1 are ignored.
    if (d < 1) return 1;
    // When no action is armed, a diagram click runs action 8.
    if (r.action == 0) r.action = 8;
    if (r.awaiting_second) {
      // A second click in a different diagram is ignored, and the run keeps waiting for the second
      // point.
      if (d != r.diagram) return 1;
      r.u2 = x;
      r.a2 = y;
    } else {
      r.diagram = d;
      f.u = x;
      f.a = y;
      // The clicked diagram's window coordinates give the two coordinate numbers, with their signs
      // dropped. The plane is valid only when both lie in 1..6.
      const auto& w = p.PLOT_SETTINGS.PHASE_DISPLAY.window_coord[static_cast<std::size_t>(std::clamp(d, 1, 8))];
      f.p = std::abs(w[0]);
      f.q = std::abs(w[1]);
      r.plane_valid = f.p >= 1 && f.p <= 6 && f.q >= 1 && f.q <= 6;
      // An action that needs two clicks stores this point and waits for the second one.
      if (ACTIONS[r.action].clicks == 2) {
        r.awaiting_second = true;
        return 1;
      }
    }
    return run_action();
  }

  // The axis assignment of actions 13..18: the clicked diagram takes coordinate action − 12 as
  // abscissa and the typed digit (key code − 48) as ordinate.
  int assign_axes() {
    log_click(p);
    r.u2 = p.CLICK_STATE.x;
    r.a2 = p.CLICK_STATE.y;
    // The typed key gives the ordinate: '3' minus '0' is coordinate 3.
    RPMOD_WINDOW(p, 0, r.diagram, r.action - 12, p.CLICK_STATE.button_code - '0');
    SPLOT_REPLAY(p, 0, "HKR ", 1, 0);
    ICONLEISTE_KOMP(p);
    HPTEXF_FLUSH(p);
    return 1;
  }
};

}  // namespace

// Mode -1 ends the run without restoring the start. Mode 1 is a click and mode 2 a typed digit,
// and both return 0 when no run is open. Any other mode starts a run with a1..a3.
int ISOFIX(Program& p, int a1, int a2, int a3, int mode) {
  Analysis an(p);
  FixiRun& r = p.RING_STATE.run;
  switch (mode) {
    case -1: return an.finish(false);
    case 1: return r.open ? an.click() : 0;
    case 2: return r.open ? an.assign_axes() : 0;
    default: return an.start(a1, a2, a3);
  }
}

int ISOFIX_SETPAR(Program& p, double x) {
  // Only the septum position is stored; nothing is redrawn here.
  p.RING_STATE.fixi.xs = static_cast<float>(x);
  return 0;
}

void BAR_PLOT(Program& p) {
  const FixiState& f = p.RING_STATE.fixi;
  // A septum position of 0 means there is no septum, so no bar is drawn.
  if (f.xs == 0.0f) return;
  // The septum bar in attribute set 11 into the current diagram, kept in the display list.
  SPLOT_ATTR(p, 11);
  SPLOT(p, f.x1, f.y1, 3);
  SPLOT(p, f.x2, f.y2, 2);
  SPLOT_FILL(p, 1);
  // Attribute set 0 is restored so that later strokes do not inherit set 11.
  SPLOT_ATTR(p, 0);
}

void ICONLEISTE_KOMP(Program& p) {
  // The 26 icons of the fixed-point window, slot by slot, all in state 2.
  constexpr int ICONS[26] = {7, 16, 17, 11, 58, 59, 13, 57, 6, 15, 5, 50, 51, 26, 25, 21, 24, 19, 20, 22, 23, 55, 28, 60, 56, 10};
  SETGRATTX(p, p.PLOT_SETTINGS.active_attributes[0]);
  HPBOX_DIAGRAM(p, 2, 1.0f, 27.0f, 0, " ", 0, 0, 0.0f, 1.0f, 0, " ", 0, 0);
  HPBOX_SUBDIAGRAM(p, 2, 1);
  // Slot k holds icon `ICONS[k−1]`, and `click()` reads the abscissa of a click in diagram 2 as
  // such a slot number.
  for (int k = 1; k <= 26; ++k) PROV_ICON(p, ICONS[k - 1], static_cast<float>(k), 2);
}

}  // namespace tarvo
