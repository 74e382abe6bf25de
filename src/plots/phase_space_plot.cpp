// PELL: the phase-space dispatcher. It frames the window, starts the segment of its curves and
// walks the diagrams of the display code; the drawings are the sub-plots of the window.
#include "plots/resonance_chart.h"
#include "plots/rf_bucket.h"
#include "plots/phase_space_plot.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "listing/element_info.h"
#include "ring/cloud_transport.h"
#include "optics/matrix_engine.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/screen_driver.h"
#include "plots/coefficient_squares.h"
#include "plots/display_list.h"
#include "plots/particle_cloud_plot.h"
#include "plots/phase_frame.h"
#include "plots/phase_strokes.h"
#include "program/program.h"
#include "ring/cloud_statistics.h"

namespace tarvo {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// What one call keeps: the cell number, the two header flags and the curve attribute.
struct PellCall {
  Program& p;
  int cell;
  int cloud_mode;
  int curve_attr;
  bool header_pending[3] = {false, true, true};  // clouds 1 and 2
};

// MATRIX runs only when the stored matrices are flagged stale.
void run_matrix_if_stale(Program& p) {
  if (p.CALC_CONTROL.MATRICES_STALE) MATRIX(p);
}

void transport_cloud_if_stale(Program& p) {
  if (p.CALC_CONTROL.CLOUD_STALE) MATRIX_W(p, p.CALC_CONTROL.CLOUD_CHOICE);
}

// The store needs record 0, count particles, then the centroid and sigma records: count + 3
// records in all.
bool store_holds_cloud(const Program& p, int c) {
  const CloudStore& s = p.CLOUD_STORE;
  return s.count > 0 && s.clouds[at(c - 1)].size() >= static_cast<std::size_t>(s.count) + 3;
}

// Cloud 1 uses start_time, and every other cloud number uses end_time.
double cloud_time(const Program& p, int c) { return c == 1 ? p.CLOUD_COUNTS.start_time : p.CLOUD_COUNTS.end_time; }

// The three listing lines of cloud c: header, centroid and width (x', y' in mrad, dp/p in %).
void list_cloud(Program& p, int c) {
  const int n = p.CLOUD_STORE.count;
  // x' and y' are converted from rad to mrad (× 1000) and dp/p to percent (× 100), so an x' of
  // 0.0015 prints as 1.5.
  static constexpr double SCALE[6] = {1.0, 1000.0, 1.0, 1000.0, 1.0, 100.0};
  LineBuffer& b = p.LINE_BUFFER;
  b.set_line(1, std::string(" Wolke ") + (c == 1 ? "(ein)" : "(aus)") +
                    "    x[mm]         x'[mrad]        y[mm]         y'[mrad]        z[mm]         dp/p[%]");
  for (int k = 0; k < 2; ++k) {
    // Records n+1 and n+2 hold the centroid and the sigma.
    const CloudParticle& rec = p.CLOUD_STORE.at(c, n + 1 + k);
    double v[6];
    for (int j = 0; j < 6; ++j) v[j] = rec.x[at(j)] * SCALE[j];
    b.set_line(2 + k, fio::format_record("(A,6F15.7)", {std::string_view(k == 0 ? "    xs= " : " sigma= "), v[0], v[1],
                                                        v[2], v[3], v[4], v[5]}));
  }
  ZEISIG(p, 3, 1);
}

// The cloud of the diagram: its transport when stale (cloud 2) and its listing once per call.
void prepare_cloud(PellCall& call, int c) {
  Program& p = call.p;
  // Cloud 2 is transported on every call when stale, not only on the first call.
  if (c == 2) transport_cloud_if_stale(p);
  if (!call.header_pending[c]) return;
  call.header_pending[c] = false;
  // An empty store has no centroid to list.
  if (!store_holds_cloud(p, c)) return;
  // Runs before list_cloud reads records n+1 and n+2.
  SCHWERSTAB(p, c, p.PLOT_SETTINGS.population_selection);
  list_cloud(p, c);
}

void cloud_info(Program& p, int c) {
  const double t = cloud_time(p, c);
  const double U = phase_window_voltage(p, t);
  EL_INFO_PHASE(p, p.CALC_CONTROL.CLOUD_CHOICE, p.CLOUD_STORE.count, t, U);
}

// The RF bucket in the (z, dp/p) plane of a diagram of the start (c = 1) or the end (c = 2).
void bucket(Program& p, int h, int c) {
  BeamState& b = p.BEAM_STATE;
  RunFlags& f = p.RUN_FLAGS;
  const double t = cloud_time(p, c);
  const double kept_time = b.fixed_generator_time;
  const std::int32_t kept_switch = f.FGEN_TIME_MODE;
  // A nonzero FGEN_TIME_MODE is switched off, and the generator time is fixed at the cloud's time
  // for this MATRIX run. Both are restored at the end.
  if (kept_switch != 0) {
    b.fixed_generator_time = t;
    f.FGEN_TIME_MODE = 0;
  }
  // The bucket is computed from the reference orbit through the axis; the user's start ray comes
  // back afterwards and the results are marked for a recalculation.
  const std::array<double, 6> kept_ray = b.start_trajectory;
  b.start_trajectory.fill(0.0);
  MATRIX(p);
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  // The trace of the longitudinal 2×2 block, rows and columns 5 and 6.
  const double trace = R(5, 5) + R(6, 6);
  const double v = b.velocity;
  const double L = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
  const double Q = b.charge_state, A = b.mass_number;
  // |trace| ≤ 2 keeps acos defined and |v| < 100 keeps the root under gamma positive. L·h ≠ 0
  // makes the half-length finite, and A > 0 the half-height.
  const bool sound = std::abs(trace) <= 2.0 && v != 0.0 && std::abs(v) < 100.0 && L * h != 0.0 && A > 0.0;
  // Qs is the phase advance in turns: a trace of 1.9 gives acos(0.95) ≈ 0.318, so Qs ≈ 0.0506.
  double Qs = sound ? std::acos(trace / 2.0) / 6.2831853072 : 0.0;
  // gamma = 1/√(1 − (v/100)²), so v = 50 gives about 1.155.
  const double gamma = sound ? 100.0 / std::sqrt(10000.0 - v * v) : 0.0;
  // A Qs of 0 or a gamma of 1 or below would zero the denominator of the half-height, so no bucket
  // is drawn.
  if (sound && (Qs == 0.0 || gamma <= 1.0)) Qs = 0.0;
  phase_comment(p, "% ----- Bucket-Plot ----------------------------------------");
  if (!sound || Qs == 0.0) {
    show_message(p, 1600, {}, 0);
  } else {
    // For example, L = 200 with h = 4 gives a half-length of 25.
    const auto half_length = static_cast<float>(L / (2.0 * h));
    const double U = phase_window_voltage(p, t);
    const auto half_height = static_cast<float>(Q * U * 1000.0 * gamma / (gamma + 1.0) /
                                                ((gamma - 1.0) * Qs * 3.1415926536 * A * 931494043.0));
    BUCKET_PLOT(p, half_length, half_height);
  }
  // The stored matrices now belong to the zero ray, which is why the results are marked before the
  // generator settings are put back.
  b.start_trajectory = kept_ray;
  mark_for_recalculation(p.CALC_CONTROL);
  b.fixed_generator_time = kept_time;
  f.FGEN_TIME_MODE = kept_switch;
}

void phase_plane(PellCall& call, int d, int a, int b) {
  Program& p = call.p;
  PhaseWindowState& s = p.PHASE_WINDOW;
  // A negative display code draws the start state (cloud 1 or the start beam); otherwise the end
  // state is drawn.
  const bool start = s.window_negative[at(d)];
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  PLDIAG_GET_WINDOW(p, d, xmin, xmax, ymin, ymax);
  const float ox = s.window_offset[at(d)][0], oy = s.window_offset[at(d)][1];
  // The viewport is shifted by the window's offset while the curves are drawn, and it is set back
  // at the end.
  SPLOT_VIEWPORT(p, d, xmin - ox, xmax - ox, ymin - oy, ymax - oy);
  SPLOT_SELECT(p, d, call.cell);
  SPLOT_ATTR(p, call.curve_attr);
  const int fold = s.fold_selector[at(d)];
  const std::array<double, 6>& O0 = p.BEAM_STATE.start_trajectory;
  // ray takes coordinates numbered from 1.
  const auto ray = [&](int k) { return p.BEAM_STATE.running_trajectory[at(k - 1)]; };
  // Mode 2 draws clouds, mode 1 a single particle and mode 0 ellipses.
  switch (p.CALC_CONTROL.CALCULATION_MODE) {
    case 2:
      if (start) {
        phase_comment(p, "% ----- Punktwolke --------------------------------------------");
        WOLKENPLOT(p, a, b, 1, fold, call.cloud_mode);
        cloud_info(p, 1);
      } else {
        transport_cloud_if_stale(p);
        phase_comment(p, "% ----- vor WolkenPLOT ----------------------------------------");
        WOLKENPLOT(p, a, b, 2, fold, call.cloud_mode);
        cloud_info(p, 2);
      }
      break;
    case 1: {
      phase_comment(p, "% ----- Einzelteilchen ----------------------------------------");
      if (start) {
        const Matrix6& B0 = p.TRANSFER_MATRICES.START_BEAM;
        EINPLOT(p, O0[at(a - 1)], O0[at(b - 1)], B0(a, 1), B0(b, 1), 0);
      } else {
        run_matrix_if_stale(p);
        const Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
        EINPLOT(p, ray(a), ray(b), B(a, 1), B(b, 1), 0);
      }
      break;
    }
    case 0: {
      phase_comment(p, "% ----- Ellipsen ----------------------------------------------");
      if (start) {
        const Matrix6& B0 = p.TRANSFER_MATRICES.START_BEAM;
        ELPLOT(p, O0[at(a - 1)], O0[at(b - 1)], B0(b, a), B0(a, a), B0(b, b), 60);
      } else {
        run_matrix_if_stale(p);
        const Matrix6& B = p.TRANSFER_MATRICES.CURRENT_BEAM;
        ELPLOT(p, ray(a), ray(b), B(b, a), B(a, a), B(b, b), 60);
      }
      break;
    }
    default:
      phase_comment(p, "% ----- ??? ---------------------------------------------------");
      break;
  }
  const int h = p.CALC_CONTROL.BUNCH_NUMBER;  // the RF harmonic number of BUNCH
  // The bucket is drawn only in the diagram of coordinates 5 and 6, and only with a positive
  // BUNCH_NUMBER.
  if (h > 0 && a == 5 && b == 6) bucket(p, h, start ? 1 : 2);
  SPLOT_FILL(p, 1);
  SPLOT_VIEWPORT(p, d, xmin, xmax, ymin, ymax);
}

void histogram(PellCall& call, int d, int a) {
  Program& p = call.p;
  // Histograms are drawn only for clouds, that is in mode 2.
  if (p.CALC_CONTROL.CALCULATION_MODE != 2) return;
  const PhaseWindowState& s = p.PHASE_WINDOW;
  SPLOT_SELECT(p, d, call.cell);
  SPLOT_ATTR(p, 13);
  phase_comment(p, "% ----- Histogramm --------------------------------------------");
  // An iv of 0 makes WOLKENPLOT draw the histogram, or the colour legend when cloud_mode is 3.
  WOLKENPLOT(p, a, 0, s.window_negative[at(d)] ? 1 : 2, s.fold_selector[at(d)], call.cloud_mode);
  SPLOT_FILL(p, 3);
}

void special_kind(PellCall& call, int d, int b) {
  Program& p = call.p;
  PhaseWindowState& s = p.PHASE_WINDOW;
  // Code 0 draws the resonance chart in the call's cell, while codes 1..6 draw into cell 1.
  if (b == 0) {
    SPLOT_SELECT(p, d, call.cell);
    phase_comment(p, "% ----- Resonanzkarte ----------------------------------------");
    RESOK(p, -1, 1);
    return;
  }
  if (b < 1 || b > 6) return;
  SPLOT_SELECT(p, d, 1);
  SPLOT_ATTR(p, s.phase_attribute);
  static constexpr std::string_view COMMENT[7] = {
      "",
      "% ----- Funktionsgenerator ----------------------------------------",
      "% ----- Multiturn-Injektion (1) ---------------------------------------",
      "% ----- Multiturn-Injektion (2) ---------------------------------------",
      "% ----- Steererpolygon zur Justierfehlerkorrektur in x ----------------",
      "% ----- Steererpolygon zur Justierfehlerkorrektur in y ----------------",
      "% ----- Isochroniediagramm ----------------"};
  // COMMENT is indexed by b, which was checked to lie in 1..6 above.
  phase_comment(p, COMMENT[b]);
  switch (b) {
    case 1: FGENPLOT(p, 1, s.FG_TIME_RANGE[0], s.FG_TIME_RANGE[1]); break;
    case 2:
    case 3:
      MI_PLOT(p, b - 1);
      break;
    case 4: JUPELL(p, 1, 2); break;
    case 5: JUPELL(p, 3, 4); break;
    default: break;  // the isochronism diagram has only its frame
  }
  SPLOT_FILL(p, 1);
}

}  // namespace

double phase_window_voltage(Program& p, double t) {
  return U_UM(p, t);
}

void PELL(Program& p, std::string_view title, int cell, int /*ignored*/, int cloud_mode) {
  const bool report = p.RUN_FLAGS.REPORT_WORD != 0;
  const bool earlier = p.earlier_build();
  // No frame is drawn in report mode.
  if (!report) PELL_BOX(p, title, 1);
  const int mode = p.CALC_CONTROL.CALCULATION_MODE;
  // The curve attribute is 11 for single particles and phase_attribute for ellipses. It is 12 for
  // clouds and for any other mode.
  PellCall call{p, cell, cloud_mode, mode == 1 ? 11 : mode == 0 ? p.PHASE_WINDOW.phase_attribute : 12};
  SPLOT_SEGMENT(p);
  const PhaseDisplay& display = p.PLOT_SETTINGS.PHASE_DISPLAY;
  PhaseWindowState& s = p.PHASE_WINDOW;
  for (int k = 1; k <= display.window_count && k <= 6; ++k) {
    // The earlier build draws windows 1 and 2 into diagrams 1 and 2.
    const int d = report ? 1 : earlier ? k : k + 2;
    const int a = std::abs(display.window_coord[at(d)][0]);
    const int b = std::abs(display.window_coord[at(d)][1]);
    // Codes 77 and 78 are the coefficient displays; every other code goes to the dispatch below.
    const int kind = 10 * a + b;
    if (kind == 77 || kind == 78) {
      if (earlier) continue;  // the earlier build has no coefficient displays
      SPLOT_SELECT(p, d, 1);
      if (kind == 77)
        TIJK_MAL(p);
      else
        UIJKL_MAL(p);
      continue;
    }
    // A density window turns cloud mode 0 into 3, and any other cloud_mode passes through
    // unchanged. It is set for each window because the call is shared across windows.
    call.cloud_mode = cloud_mode == 0 && s.window_density[at(d)] ? 3 : cloud_mode;
    if (mode == 2) {
      // A negative code picks cloud 1, and any other code picks cloud 2.
      const int c = s.window_negative[at(d)] ? 1 : 2;
      // The earlier build lists no cloud here, but it draws the transported cloud as it is now.
      if (!earlier)
        prepare_cloud(call, c);
      else if (c == 2)
        transport_cloud_if_stale(p);
    }
    // Two coordinates give a phase plane, an ordinate of 0 gives a histogram and an abscissa of 7
    // gives a special diagram. Any other code draws nothing.
    if (a >= 1 && a <= 6 && b >= 1 && b <= 6)
      phase_plane(call, d, a, b);
    else if (b == 0 && a >= 1 && a <= 6)
      histogram(call, d, a);
    else if (a == 7)
      special_kind(call, d, b);
  }
  SPLOT_FILL(p, 1);
  PLOTS_FOCUS_TEXT(p, 1);
}

}  // namespace tarvo
