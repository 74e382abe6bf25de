// TRANS: beam transport of one slice with the space-charge kick, the phase advance and the
// recording of the listing kind's quantities into RESULT_BUFFER.
#include "optics/beam_transport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/apertures.h"
#include "optics/matrix_algebra.h"
#include "optics/symbolic_terms.h"
#include "program/program.h"

namespace tarvo {

namespace {

// RESULT_BUFFER word 3 holds the record count as an integer, and slot k is word COUNT_WORD + k, so
// slot 1 is word 4.
constexpr int COUNT_WORD = 3;  // word of RESULT_BUFFER after the 8-character tag

// Per-call settings that transport_step derives from its mode: transport for mode 1 and up,
// no_record for mode 2. The recorded pair is coordinates 1 and 3, and both are 5 for listing kind
// 7.
struct Step {
  bool transport = false;
  bool no_record = false;
  int b1 = 1, b2 = 3;          // coordinates of the recorded pair
  double dmux = 0.0, dmuy = 0.0;  // phase advance of the step in degrees
};

// An emittance that is zero, negative or NaN gives 0 rather than a division. For example, s11 = 4
// and emittance 2 give 2.
double beta_of(double s11, double emittance) { return emittance > 0.0 ? s11 / emittance : 0.0; }

// Phase advance of a step in degrees from the step matrix R and the beam S after it.
double phase_advance(const Matrix6& R, const Matrix6& S, int p, double emittance, double degree) {
  // The comparison is written negated so that a NaN emittance also returns 0.
  if (!(emittance > 0.0)) return 0.0;
  const double x = 1000.0 * (S(p, p) * R(p + 1, p + 1) - S(p, p + 1) * R(p, p + 1)) / emittance;
  return std::atan2(R(p, p + 1), x) / degree;
}

using Dispersion = LineDispersion;

Dispersion dispersion(const Program& p) { return line_dispersion(p); }

// A kind outside 1..last falls back to 1, the default listing. For example, kind 8 in the earlier
// build lists as kind 1.
int kind_of(const Program& p) {
  const int k = p.CALC_CONTROL.DIAGRAM_KIND;
  // The earlier build knows no kind 8 (the symbolic matrix term).
  const int last = p.earlier_build() ? 7 : 8;
  return (k >= 1 && k <= last) ? k : 1;
}

// Uses a = 2·slice_length·current·factor over |s11| + √|s11·s33| (and |s33| + the same root). For
// example, s11 = 4 and s33 = 1 give q = 2, kx = a/6 and ky = a/3. The strengths come from the beam
// as it is before this step's transport.
void space_charge_strengths(Program& p, double& kx, double& ky) {
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const double q = std::sqrt(std::fabs(S(1, 1) * S(3, 3)));
  const double a = 2.0 * p.BEAM_STATE.slice_length * p.ENGINE_RUN_STATE.beam_current * p.BEAM_STATE.space_charge_factor;
  const double dx = std::fabs(S(1, 1)) + q;
  const double dy = std::fabs(S(3, 3)) + q;
  kx = dx > 0.0 ? a / dx : 0.0;  // a beam without width gets no kick
  ky = dy > 0.0 ? a / dy : 0.0;
}

// Forms S ← K·S·Kᵀ, where K is the identity with K(2,1) = kx and K(4,3) = ky. The uncoupled branch
// updates only the entries K touches. It relies on S being symmetric, and it computes u before
// S(2,2) so that S22 gains 2kx·S21 + kx²·S11.
void kick_beam(Program& p, int n) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const double kx = e.trans.kx, ky = e.trans.ky;
  if (p.CALC_CONTROL.UNCOUPLED) {
    double u = S(2, 1) + kx * S(1, 1);
    S(2, 2) += kx * (S(2, 1) + u);
    S(2, 1) = S(1, 2) = u;
    u = S(4, 3) + ky * S(3, 3);
    S(4, 4) += ky * (S(4, 3) + u);
    S(4, 3) = S(3, 4) = u;
    if (n == 6) {
      S(2, 5) += kx * S(1, 5);
      S(2, 6) += kx * S(1, 6);
      S(4, 5) += ky * S(3, 5);
      S(4, 6) += ky * S(3, 6);
      S(5, 2) = S(2, 5);
      S(6, 2) = S(2, 6);
      S(5, 4) = S(4, 5);
      S(6, 4) = S(4, 6);
    }
    return;
  }
  // The coupled branch multiplies through the scratch matrices WORK_A and WORK_B, using the kick
  // matrix that transport_step built for this step.
  Matrix6& W = p.TRANSFER_MATRICES.WORK_A;
  Matrix6& T = p.TRANSFER_MATRICES.WORK_B;
  MATMAL(W, e.trans.kick, S, n, n, n);
  MATTRN(T, e.trans.kick, n, n);
  MATMAL(S, W, T, n, n, n);
}

// Request modes 1 and 2 overwrite the first slots with one point and keep no count. Slot 1 is
// centre plus half-width, and slot 2 is centre minus half-width in ellipse mode or 0 otherwise.
void single_point(Program& p, const Step& st) {
  TransState& s = p.ENGINE_RUN_STATE.trans;
  const bool ellipse = p.CALC_CONTROL.CALCULATION_MODE == 0;
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  switch (kind_of(p)) {
    case 2:
    case 7:
      set_result_slot(p, 1, static_cast<float>(s.px + s.hx));
      set_result_slot(p, 2, ellipse ? static_cast<float>(s.px - s.hx) : 0.0f);
      set_result_slot(p, 3, static_cast<float>(s.px));
      break;
    case 3:
      set_result_slot(p, 1, static_cast<float>(s.py + s.hy));
      set_result_slot(p, 2, ellipse ? static_cast<float>(s.py - s.hy) : 0.0f);
      set_result_slot(p, 3, static_cast<float>(s.py));
      break;
    case 4:
      set_result_slot(p, 1, static_cast<float>(std::fabs(s.px) + s.hx));
      set_result_slot(p, 2, static_cast<float>(std::fabs(s.py) + s.hy));
      break;
    case 5: {
      const Dispersion d = dispersion(p);
      // A negative LINE_TURNS flips the sign of the dispersions.
      const double sign = p.TIME_STATE.LINE_TURNS < 0.0f ? -1.0 : 1.0;
      set_result_slot(p, 1, static_cast<float>(beta_of(S(1, 1), p.BEAM_STATE.horizontal_emittance)));
      set_result_slot(p, 2, static_cast<float>(beta_of(S(3, 3), p.BEAM_STATE.vertical_emittance)));
      set_result_slot(p, 3, static_cast<float>(sign * d.Dx));
      set_result_slot(p, 4, static_cast<float>(-sign * d.Dy));
      break;
    }
    case 6:
      // In kind 6, px and py carry the running phase sums rather than offsets.
      if (st.transport) {
        s.px += st.dmux;
        s.py += st.dmuy;
      }
      set_result_slot(p, 1, static_cast<float>(s.px));
      set_result_slot(p, 2, static_cast<float>(s.py));
      break;
    case 8:
      set_result_slot(p, 1, static_cast<float>(ARMAT(p, 0)));
      break;
    default:
      set_result_slot(p, 1, static_cast<float>(s.hx));
      set_result_slot(p, 2, static_cast<float>(s.hy));
      set_result_slot(p, 3, static_cast<float>(s.hx * s.hy));
      break;
  }
}

// Appends one five-slot record, in which slot 3 is the path position, while the count is below
// RESULT_RECORDS_MAX. Most kinds store their vertical quantities negated.
void record_list(Program& p, const Step& st) {
  if (st.no_record) return;
  TransState& s = p.ENGINE_RUN_STATE.trans;
  CalcControl& c = p.CALC_CONTROL;
  const double z = p.BEAM_STATE.path_position;
  int count = record_count(p);
  bool append = count < RESULT_RECORDS_MAX;
  // After a step with negative slice length, nothing is recorded until the path position returns
  // to where it turned back. For example, with backward_start = 10, steps at 8 and 9 are skipped,
  // and at 10 recording resumes and the flag clears.
  if (append && s.backward) {
    if (z < s.backward_start)
      append = false;
    else
      s.backward = false;
  }
  if (append) {
    count += 1;
    set_record_count(p, count);
    const int base = 5 * (count - 1);
    auto field = [&](int f, double v) { set_result_slot(p, base + f, static_cast<float>(v)); };
    field(3, z);
    const bool ellipse = c.CALCULATION_MODE == 0;
    const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
    switch (kind_of(p)) {
      case 2:
      case 7:
        field(1, s.px + s.hx);
        field(2, ellipse ? s.px - s.hx : 0.0);
        field(4, s.px);
        break;
      case 3:
        field(1, s.py + s.hy);
        field(2, ellipse ? s.py - s.hy : 0.0);
        field(4, s.py);
        break;
      case 4:
        field(1, std::fabs(s.px) + s.hx);
        field(2, -(std::fabs(s.py) + s.hy));
        field(4, std::fabs(s.px));
        field(5, -std::fabs(s.py));
        break;
      case 5: {
        const Dispersion d = dispersion(p);
        const double sign = p.TIME_STATE.LINE_TURNS < 0.0f ? -1.0 : 1.0;
        field(1, beta_of(S(1, 1), p.BEAM_STATE.horizontal_emittance));
        field(2, -beta_of(S(3, 3), p.BEAM_STATE.vertical_emittance));
        field(4, sign * d.Dx);
        field(5, -sign * d.Dy);
        break;
      }
      case 6:
        // Phase sums build on the previous record's slots. Because slot 2 holds the negated
        // vertical phase, dmuy is subtracted.
        if (count == 1) {
          field(1, 0.0);
          field(2, 0.0);
        } else {
          const int prev = base - 5;
          const double f1 = result_slot(p, prev + 1), f2 = result_slot(p, prev + 2);
          field(1, st.transport ? f1 + st.dmux : f1);
          field(2, st.transport ? f2 - st.dmuy : f2);
        }
        break;
      case 8:
        field(1, ARMAT(p, 0));
        field(2, 0.0);
        break;
      default:
        field(1, s.hx);
        field(2, -s.hy);
        break;
    }
  }
  // A full buffer sets RUN_LIMIT to 0 and switches to request mode 5, for which transport_step
  // records nothing more.
  if (record_count(p) >= RESULT_RECORDS_MAX) {
    c.RUN_LIMIT = 0;
    c.REQUEST_MODE = 5;
  }
}

// Writes a single record: slots 1, 2, 4 and 5 hold the beam entries over the emittances, and slots
// 6, 7, 9 and 10 hold the dispersions. Slots 3 and 8 are not written. The phase sums are kept in
// px and py and reach slots 11 and 12.
void optical_functions(Program& p, const Step& st) {
  TransState& s = p.ENGINE_RUN_STATE.trans;
  const BeamState& b = p.BEAM_STATE;
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const Dispersion d = dispersion(p);
  set_record_count(p, 1);
  const double ex = b.horizontal_emittance, ey = b.vertical_emittance;
  set_result_slot(p, 1, static_cast<float>(beta_of(S(1, 1), ex)));
  set_result_slot(p, 2, static_cast<float>(beta_of(S(1, 2), ex)));
  set_result_slot(p, 4, static_cast<float>(beta_of(S(3, 3), ey)));
  set_result_slot(p, 5, static_cast<float>(beta_of(S(3, 4), ey)));
  set_result_slot(p, 6, static_cast<float>(d.Dx));
  set_result_slot(p, 7, static_cast<float>(d.Dxp));
  set_result_slot(p, 9, static_cast<float>(d.Dy));
  set_result_slot(p, 10, static_cast<float>(d.Dyp));
  if (st.transport) {
    s.px += st.dmux;
    s.py += st.dmuy;
  }
  // The earlier build's record carries no phase advances.
  if (p.earlier_build()) return;
  set_result_slot(p, 11, static_cast<float>(s.px));
  set_result_slot(p, 12, static_cast<float>(s.py));
}

// Smallest distance of the reference trajectory to the apertures, in beam half-widths.
void acceptance(Program& p) {
  TransState& s = p.ENGINE_RUN_STATE.trans;
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const auto& X = p.BEAM_STATE.running_trajectory;
  const double ox = X[0], oy = X[2];
  const double sx = std::sqrt(std::fabs(S(1, 1))), sy = std::sqrt(std::fabs(S(3, 3)));
  const int number = p.CALC_CONTROL.LISTING_ELEMENT_NUMBER;
  if (number == 0) {
    s.Fx = s.Fy = NO_VALUE;
  } else {
    // A ratio over a half-width of 0 is left out: a beam without width fits any aperture.
    auto ratio = [](double distance, double width) { return width > 0.0 ? distance / width : NO_VALUE; };
    double a = 0, bb = 0, cc = 0, dd = 0;
    ELAPER(p, number + 1, -2, a, bb, cc, dd);
    s.Fx = std::min({s.Fx, ratio(a - s.hx, s.px), ratio(s.hx + bb, s.px), ratio(cc - ox, sx), ratio(ox + dd, sx)});
    ELAPER(p, number + 1, -3, a, bb, cc, dd);
    s.Fy = std::min({s.Fy, ratio(a - s.hy, s.py), ratio(s.hy + bb, s.py), ratio(cc - oy, sy), ratio(oy + dd, sy)});
  }
  s.hx = ox;
  s.hy = oy;
  s.px = sx;
  s.py = sy;
  // These go to RESULT_BUFFER.values, not the slot view, and acceptance_factor reads them back.
  p.RESULT_BUFFER.values[1] = s.Fx;
  p.RESULT_BUFFER.values[2] = s.Fy;
}

// Offsets of the recorded pair and the dispatch by request mode (steps 5 to 9 of the routine).
void record(Program& p, const Step& st) {
  // For kinds 2, 3, 4 and 7, px and py are replaced by the trajectory coordinates b1 and b2, so
  // that the recorders see centre offsets.
  TransState& s = p.ENGINE_RUN_STATE.trans;
  const int kind = kind_of(p);
  if (kind == 2 || kind == 3 || kind == 4 || kind == 7) {
    s.px = p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(st.b1 - 1)];
    s.py = p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(st.b2 - 1)];
  }
  switch (p.CALC_CONTROL.REQUEST_MODE) {
    case 1:
    case 2: single_point(p, st); break;
    case 3: record_list(p, st); break;
    case 4: acceptance(p); break;
    default: break;
  }
}

}  // namespace

// Reads word 3 as an integer, 0 for a fresh list.
int record_count(const Program& p) { return p.RESULT_BUFFER.word_int(COUNT_WORD); }

void set_record_count(Program& p, int n) { p.RESULT_BUFFER.set_word(COUNT_WORD, static_cast<std::uint32_t>(n)); }

float result_slot(const Program& p, int k) { return p.RESULT_BUFFER.word_float(COUNT_WORD + k); }

// The float's bit pattern is copied whole into the 32-bit word, and result_slot reinterprets it.
void set_result_slot(Program& p, int k, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  p.RESULT_BUFFER.set_word(COUNT_WORD + k, bits);
}

// Reads the record layout that optical_functions writes.
ElementOptics element_optics(const Program& p) {
  // The earlier build's record holds no phase advances: its slots 11 and 12 keep whatever an
  // other record left there, so they are not read.
  const bool phases = !p.earlier_build();
  return {result_slot(p, 1), result_slot(p, 2), result_slot(p, 4), result_slot(p, 5), result_slot(p, 6),
          result_slot(p, 7), result_slot(p, 9), result_slot(p, 10), phases ? result_slot(p, 11) : 0.0f,
          phases ? result_slot(p, 12) : 0.0f};
}

// Each plane is C applied to (d, d′, …, 1), with the start dispersion as the first two components
// and column 6 as the constant term, all times dispersion_scale. For example, Dx = (d0·C11 +
// d1·C12 + C16)·f.
LineDispersion line_dispersion(const Program& p) {
  const Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  const BeamState& b = p.BEAM_STATE;
  const auto& d = b.start_dispersion;
  const double f = b.dispersion_scale;
  return {(d[0] * C(1, 1) + d[1] * C(1, 2) + C(1, 6)) * f, (d[0] * C(2, 1) + d[1] * C(2, 2) + C(2, 6)) * f,
          (d[2] * C(3, 3) + d[3] * C(3, 4) + C(3, 6)) * f, (d[2] * C(4, 3) + d[3] * C(4, 4) + C(4, 6)) * f};
}

// Plane 1 gives Fx, and any other plane gives Fy.
double acceptance_factor(const Program& p, int plane) { return p.RESULT_BUFFER.values[plane == 1 ? 1 : 2]; }

namespace {

void transport_step(Program& p, int mode, const SliceShape* known_shape) {
  EngineRunState& e = p.ENGINE_RUN_STATE;
  TransState& s = e.trans;
  // Mode −1 only clears the phase sums, with no advance of path or time.
  if (mode == -1) {
    s.px = s.py = 0.0;
    return;
  }
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;
  TransferMatrices& m = p.TRANSFER_MATRICES;
  Step st;
  st.transport = mode >= 1;
  st.no_record = mode == 2;
  const int request = c.REQUEST_MODE;
  const int n = c.CALC_DIMENSION == 4 ? 4 : 6;

  // An empty list clears the backward state. A negative slice length marks where recording paused,
  // taken before this step's advance of path_position.
  if (record_count(p) == 0) {
    s.backward = false;
  } else if (b.slice_length < 0.0) {
    if (!s.backward) s.backward_start = b.path_position;
    s.backward = true;
  }
  // Request modes 2, 6 and 7 keep whatever tag is already present.
  if (request == 1 || request == 3 || request == 4) p.RESULT_BUFFER.set_tag("TRAN    ");
  b.path_position += b.slice_length;
  b.flight_time += b.slice_flight_time;
  if (kind_of(p) == 7) st.b1 = st.b2 = 5;

  const Matrix6& R = m.SLICE_MATRIX;
  Matrix6& S = m.CURRENT_BEAM;
  // In single-particle mode, column 1 of CURRENT_BEAM holds the ray. It is multiplied through a
  // temporary vector so that each row uses the old coordinates. Request 0 or below returns before
  // anything is recorded.
  if (c.CALCULATION_MODE == 1) {
    if (st.transport) {
      std::array<double, 6> r{};
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) r[static_cast<std::size_t>(i - 1)] += R(i, j) * S(j, 1);
      for (int i = 1; i <= n; ++i) S(i, 1) = r[static_cast<std::size_t>(i - 1)];
    }
    if (request <= 0) return;
    s.hx = S(st.b1, 1);
    s.hy = S(st.b2, 1);
    record(p, st);
    return;
  }

  // The cumulative-matrix update equals left-multiplying it by the kick matrix. The kick is
  // applied to the beam only after the transport.
  if (c.SPACE_CHARGE) {
    space_charge_strengths(p, s.kx, s.ky);
    if (!c.UNCOUPLED) {
      s.kick = Matrix6{};
      MATIDN(s.kick, n);
      s.kick(2, 1) = s.kx;
      s.kick(4, 3) = s.ky;
    }
    Matrix6& C = m.CUMULATIVE_MATRIX;
    for (int j = 1; j <= n; ++j) {
      C(2, j) += s.kx * C(1, j);
      C(4, j) += s.ky * C(3, j);
    }
  }
  if (st.transport) {
    // A caller-supplied shape is trusted. For a six-dimensional slice of shape PlanesApartFinite,
    // the entries come from SLICE_ENTRIES rather than from R.
    const SliceShape shape = known_shape != nullptr ? *known_shape : slice_shape(R, n);
    if (known_shape != nullptr && n == 6 && shape == SliceShape::PlanesApartFinite)
      transform_symmetric(S, R, m.SLICE_ENTRIES);
    else
      transform_symmetric(S, R, n, shape);
  }
  if (c.SPACE_CHARGE) kick_beam(p, n);

  const int kind = kind_of(p);
  // Phase advances are computed only where a record uses them; otherwise dmux and dmuy stay 0.
  const bool phases = (kind == 6 && (request == 1 || request == 2 || request == 3)) || request == 6 || request == 7;
  if (st.transport && phases) {
    st.dmux = phase_advance(R, S, 1, b.horizontal_emittance, b.degree_factor);
    st.dmuy = phase_advance(R, S, 3, b.vertical_emittance, b.degree_factor);
  }
  switch (request) {
    // Request 4 bypasses the half-width computation below, because acceptance takes its own roots
    // of s11 and s33.
    case 4:
      acceptance(p);
      return;
    case 6:
      optical_functions(p, st);
      return;
    case 7:
      optical_functions(p, st);
      // A RUN_LIMIT of 0 stops the run after this element.
      c.RUN_LIMIT = 0;
      return;
    case 1:
    case 2:
    case 3:
      break;
    default:
      // Requests 0 and 5 return with nothing updated. Other unlisted modes refresh the half-widths
      // but record nothing.
      if (request != 0 && request != 5 && kind != 5 && kind != 6) {
        s.hx = std::sqrt(std::fabs(S(st.b1, st.b1)));
        s.hy = std::sqrt(std::fabs(S(st.b2, st.b2)));
      }
      return;
  }
  // Kinds 5 and 6 do not read hx and hy, so they are not computed. Kind 7 takes both from S(5,5).
  if (kind != 5 && kind != 6) {
    s.hx = std::sqrt(std::fabs(S(st.b1, st.b1)));
    s.hy = std::sqrt(std::fabs(S(st.b2, st.b2)));
  }
  record(p, st);
}

}  // namespace

void TRANS(Program& p, int mode) { transport_step(p, mode, nullptr); }

// The shape is passed by address to a copy that lives through the call.
void TRANS(Program& p, int mode, SliceShape shape) { transport_step(p, mode, &shape); }

}  // namespace tarvo
