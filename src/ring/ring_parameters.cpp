// SYNPAR, SYNPAR_ORBIT, SYNPAR_CHROM and the ring getters of the twiss export.
#include "ring/ring_parameters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "interp/language.h"
#include "platform/fio/internal_file.h"
#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "optics/ellipse_helpers.h"
#include "program/program.h"
#include "ring/eigen_analysis.h"
#include "ring/momentum_scan.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int TEXT_EIGENTUNES = 2700;     // the tunes of a coupled ring are those of its eigen-modes
constexpr int TEXT_RING_UNSTABLE = 2701;  // not every eigenvalue of the one-turn matrix has modulus 1

constexpr double HALF_STEP = 0.0005;  // the chromaticity scan: dp0 ± 0.0005, step 0.001
constexpr double CHROMA_STEP = 0.001;

// MATAN of the present one-turn matrix with the beam's emittances into the module's store.
void eigen_analysis(Program& p) {
  // MATAN reads the cumulative matrix, so this needs a fresh COSM run first; SYNPAR and both
  // vector forms call it only after COSM. It fills the eigenvectors and the matched beam for the
  // beam's two emittances straight into the store.
  RingParameterStore& s = p.RING_STATE.synpar;
  const BeamState& b = p.BEAM_STATE;
  ComplexVector4 lambda{};
  MATAN(p.TRANSFER_MATRICES.CUMULATIVE_MATRIX, b.horizontal_emittance, b.vertical_emittance, lambda, s.eigenvectors,
        s.matched_beam);
  // The four complex eigenvalues are split into re/im pairs at indices 0..7; indices 8..11 stay as
  // they were until eigenvalue_report writes the moduli there.
  for (std::size_t k = 0; k < 4; ++k) {
    s.eigenvalues[2 * k] = lambda[k].real();
    s.eigenvalues[2 * k + 1] = lambda[k].imag();
  }
}

// The two-point momentum scan around the start ray's dp/p into W from slot count + 9.
void chromaticity_scan(Program& p, std::span<double> W, int count, int available) {
  const double dp0 = p.BEAM_STATE.start_trajectory[5];
  // Slot count + 9 sits at index count + 8. After a run count is 12, so the scan starts at index
  // 20. In SYNPAR, with 100 slots and 92 − 12 = 80 available, n is 80; in SYNPAR_CHROM, with 69
  // slots and 61 − 12 = 49 available, n is 49. A negative `available` gives n = 0.
  const std::size_t first = static_cast<std::size_t>(count + 8);
  if (first >= W.size()) return;
  const std::size_t n = std::min(W.size() - first, static_cast<std::size_t>(std::max(available, 0)));
  QDIA(p, dp0 - HALF_STEP, CHROMA_STEP, 2, W.subspan(first, n));
}

// Particles at the tune-shift limit 0.25 for the smaller emittance.
double space_charge_limit(Program& p) {
  RingParameterStore& s = p.RING_STATE.synpar;
  const BeamState& b = p.BEAM_STATE;
  const double v2 = b.velocity * b.velocity * 1e-4;
  // gamma is stored even when v2 ≥ 1 makes it non-finite; the next line then gives a limit of 0
  // instead of dividing by a zero charge or using that gamma.
  s.gamma = 1.0 / std::sqrt(1.0 - v2);
  const double q = b.charge_state;
  if (q == 0.0 || !std::isfinite(s.gamma)) return 0.0;
  const double c = std::numbers::pi * 1.0 / (1.333 * 1.53e-18) * b.mass_number / (q * q) * v2 *
                   s.gamma * s.gamma * s.gamma * 5e-7;
  const double eh = b.horizontal_emittance, ev = b.vertical_emittance;
  // A negative product of the emittances is clamped to 0, so the root never becomes NaN.
  const double root = std::sqrt(std::max(eh * ev, 0.0));
  // The smaller emittance plus the geometric mean, scaled by 0.25. Example: eh = 4 and ev = 1 give
  // (1 + 2)·c·0.25 = 0.75·c.
  return ((ev <= eh ? ev : eh) + root) * c * 0.25;
}

// The summary's values as its listings show them: momentum compaction and transition gamma exist
// only for a ring that is stable in both planes.
std::array<double, 100> shown_values(const Program& p, const std::array<double, 100>& w) {
  // This copy keeps the store's own summary intact. Indices 5 and 11 are slots 6 and 12, the
  // values GETEDGTQVALUE and GETGAMMATRANSITION read.
  std::array<double, 100> v = w;
  const RingParameterStore& s = p.RING_STATE.synpar;
  if (s.stable_h != 1 || s.stable_v != 1) v[5] = v[11] = NO_VALUE;
  return v;
}

// Writes the protocol lines. w[35] and w[36] are slots 36 and 37, the chromaticities, here widened
// to 7.3; the window shows them at 8.4.
void protocol_table(Program& p, const std::array<double, 100>& w, std::string_view na) {
  const double brho = p.RING_STATE.synpar.rigidity;
  const std::string xih = widened(w[35], 7, 3, na), xiv = widened(w[36], 7, 3, na);
  protocol_formatted(p, "('! Qh=',F7.4,' Qv=',F7.4,' xih=',A,' xiv=',A,' gamma-t=',F7.3)",
                     {listed(w[4], na), listed(w[10], na), std::string_view(xih), std::string_view(xiv), listed(w[11], na)});
  protocol_formatted(p, message_text(p, 261),
                     {listed(w[4], na), listed(w[35], na), 0.0, listed(w[12], na), listed(w[13], na), w[16], w[17],
                      listed(w[5], na), listed(w[11], na), listed(w[10], na), listed(w[36], na), 0.0, listed(w[14], na),
                      listed(w[15], na), w[18], w[19], 0.0, brho});
}

void orbit_report(Program& p) {
  const BeamState& b = p.BEAM_STATE;
  const int status = p.RING_STATE.synpar.orbit_status;
  // Status 1 (singular) gives message 265 and status 3 (failed engine run) gives 266; neither
  // lists a ray.
  if (status == 1 || status == 3) {
    ERRMESS(p, status == 1 ? 265 : 266);
    return;
  }
  const auto& X = b.start_trajectory;
  protocol_formatted(p, message_text(p, 263), {X[0], X[1], X[2], X[3], X[4], X[5], status});
  show_message(p, 263, {X[0], X[1], X[2], X[3], X[4], X[5], status});
  // Statuses 1 and 3 returned above, so only status 2 (no convergence) gets past this line. It
  // also lists the running trajectory and message 264.
  if (status <= 0) return;
  const auto& E = b.running_trajectory;
  protocol_formatted(p, message_text(p, 263), {E[0], E[1], E[2], E[3], E[4], E[5]});
  show_message(p, 263, {E[0], E[1], E[2], E[3], E[4], E[5]});
  protocol_formatted(p, message_text(p, 264), {});
  show_message(p, 264, {});
}

void eigenvalue_report(Program& p) {
  auto& e = p.RING_STATE.synpar.eigenvalues;
  // Each modulus is hypot(re, im) of a pair. Message 267 lists the four real parts, then the four
  // imaginary parts, then the moduli; protocol message 268 lists them as interleaved pairs.
  for (std::size_t i = 0; i < 4; ++i) e[8 + i] = std::hypot(e[2 * i], e[2 * i + 1]);
  show_message(p, 267, {e[0], e[2], e[4], e[6], e[1], e[3], e[5], e[7], e[8], e[9], e[10], e[11]});
  protocol_formatted(p, message_text(p, 268), {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11]});
}

}  // namespace

// NO_VALUE itself, NaN and infinities all count as not available.
bool available(double value) { return std::isfinite(value) && std::fabs(value) < NO_VALUE; }

std::string not_available_mark(const Program& p) { return fio::format_record(message_text(p, 1508), {}); }

fio::OutItem listed(double value, std::string_view mark) {
  if (available(value)) return value;
  return mark;
}

std::string widened(double value, int width, int decimals, std::string_view mark) {
  if (!available(value)) return fio::format_record("(A" + std::to_string(width) + ")", {mark});
  // The field grows one character at a time until the output has no asterisks, with 40 as the
  // limit. Example: −285.15 overflows F7.3, because "-285.150" needs 8 characters, so F8.3 is
  // returned.
  for (int w = width;; ++w) {
    std::string text = fio::format_record("(F" + std::to_string(w) + "." + std::to_string(decimals) + ")", {value});
    if (text.find('*') == std::string::npos || w >= 40) return text;
  }
}

void SYNPAR(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  RingParameterStore& s = p.RING_STATE.synpar;
  // The optics must be six-dimensional before CLORB, because the orbit search and COSM run on that
  // dimension.
  c.CALC_DIMENSION = 6;
  CLORB(p, s.orbit_status);
  auto& w = s.summary;
  COSM(p, " ", w, s.summary_count, s.stable_h, s.stable_v, static_cast<int>(w.size()));
  // Coupling is read from the matrix COSM just left, before anything else recalculates it.
  const bool coupled = one_turn_coupled(p.TRANSFER_MATRICES.CUMULATIVE_MATRIX);
  eigen_analysis(p);
  chromaticity_scan(p, w, s.summary_count, 92 - s.summary_count);
  s.rigidity = p.BEAM_STATE.momentum_per_charge * RIGIDITY_FACTOR;
  const std::string na = not_available_mark(p);
  const std::array<double, 100> v = shown_values(p, w);
  protocol_table(p, v, na);
  s.space_charge_limit = space_charge_limit(p);
  const std::size_t k = static_cast<std::size_t>(s.summary_count);
  // With count 12, k + 23 and k + 24 are indices 35 and 36, where the chromaticity scan wrote
  // slots 36 and 37.
  const std::string xih = widened(v[k + 23], 8, 4, na), xiv = widened(v[k + 24], 8, 4, na);
  show_message(p, 262,
               {listed(v[0], na), listed(v[1], na), v[2], listed(v[3], na), listed(v[4], na), listed(v[5], na),
                listed(v[6], na), listed(v[7], na), v[8], listed(v[9], na), listed(v[10], na), listed(v[11], na),
                std::string_view(xih), std::string_view(xiv), s.space_charge_limit});
  const bool stable = s.stable_h == 1 && s.stable_v == 1;
  if (!stable) show_message(p, TEXT_RING_UNSTABLE, {});
  if (stable && coupled) show_message(p, TEXT_EIGENTUNES, {});
  orbit_report(p);
  // The matched beam is installed only for a ring stable in both planes; otherwise the start beam
  // stays as it was.
  if (s.stable_h == 1 && s.stable_v == 1) ELSA_DISP(p, s.matched_beam);
  eigenvalue_report(p);
  c.RESULTS_STALE = true;
}

void SYNPAR_ORBIT(Program& p, std::span<double> W, int& count, int& fx, int& fy) {
  CalcControl& c = p.CALC_CONTROL;
  RingParameterStore& s = p.RING_STATE.synpar;
  c.CALC_DIMENSION = 6;
  CLORB(p, s.orbit_status);
  COSM(p, " ", W, count, fx, fy, static_cast<int>(W.size()));
  eigen_analysis(p);
  if (fx == 1 && fy == 1) ELSA_DISP(p, s.matched_beam);
  c.RESULTS_STALE = true;
}

void SYNPAR_CHROM(Program& p, std::span<double> W, int& count, int& fx, int& fy) {
  CalcControl& c = p.CALC_CONTROL;
  c.CALC_DIMENSION = 6;
  COSM(p, " ", W, count, fx, fy, static_cast<int>(W.size()));
  // Both COSM calls write the same slots of W, so the second run's values are the ones that
  // remain.
  COSM(p, " ", W, count, fx, fy, static_cast<int>(W.size()));
  eigen_analysis(p);
  // 61 − count lets the scan fill exactly to slot 69 when count is 12.
  chromaticity_scan(p, W, count, 61 - count);
  c.RESULTS_STALE = true;
}

namespace {

// Treats anything above 100000, which includes NO_VALUE, as 0.
double limited(double v) { return v > 100000.0 ? 0.0 : v; }

double tune(Program& p, int slot) {
  std::array<double, 100> w{};
  int count = 0, fx = 0, fy = 0;
  COSM(p, " ", w, count, fx, fy, static_cast<int>(w.size()));
  // Each getter fills a fresh vector with a new engine run, so every call recomputes; slot s is
  // read at index s − 1.
  return limited(w[static_cast<std::size_t>(slot - 1)]);
}

double chromatic_value(Program& p, int slot) {
  std::array<double, 69> w{};
  int count = 0, fx = 0, fy = 0;
  // Each chromatic getter runs the whole SYNPAR_CHROM, which is two COSM runs and a momentum scan.
  SYNPAR_CHROM(p, w, count, fx, fy);
  return w[static_cast<std::size_t>(slot - 1)];
}

}  // namespace

bool line_is_ring(Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  // A compression state of 1 counts as a ring without looking at the bends.
  if (c.COMPRESSION_STATE == 1) return true;
  double length = 0.0, bend = 0.0;
  ELLANG(p, 1, p.ELEMENT_TABLE.count, length, bend);
  // Bends are in degrees. Example: 90° per superperiod × 4 superperiods = 1.0 turn, so the line is
  // a ring; 45° × 4 = 0.5 turn, so it is not. A line with no bends gives whole = 0 and is never a
  // ring.
  const double turns = bend * std::max<int>(c.SUPERPERIODS, 1) / 360.0;
  const double whole = std::round(turns);
  return whole != 0.0 && std::fabs(turns - whole) < 1e-6;
}

double GETHORIZONTALQVALUE(Program& p) { return tune(p, 5); }
double GETVERTICALQVALUE(Program& p) { return tune(p, 11); }
double GETHORIZONTALCHROMATICITY(Program& p) { return chromatic_value(p, 36); }
double GETVERTICALCHROMATICITY(Program& p) { return chromatic_value(p, 37); }
double GETEDGTQVALUE(Program& p) { return limited(chromatic_value(p, 6)); }
double GETGAMMATRANSITION(Program& p) { return chromatic_value(p, 12); }

}  // namespace tarvo
