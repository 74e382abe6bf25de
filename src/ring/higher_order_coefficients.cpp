// TIJK, UIJKL and IL2: numerical higher-order coefficients. The linear part subtracted from the
// offset runs comes from a base run with the multipole order 0 and the exact dipole trajectory
// off; the offset runs use the user's settings. Every routine puts the start ray and the two
// switches back and ends with a run from the user's start ray.
#include "ring/higher_order_coefficients.h"

#include <cmath>
#include <array>
#include <string_view>

#include "interp/file_slots.h"
#include "model/engine_messages.h"
#include "optics/higher_order.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

bool tracing(const Program& p) { return p.RUN_FLAGS.trace_level == 1; }

void trace(Program& p, std::string_view text) {
  if (tracing(p)) p.units.write(COMMAND_WINDOW_UNIT, "(A)", {text});
}

// The user's start ray, multipole order and exact-dipole switch, put back when the object ends.
class KeptSettings {
public:
  explicit KeptSettings(Program& p)
      : p_(p), ray_(p.BEAM_STATE.start_trajectory), order_(p.CALC_CONTROL.CALC_ORDER), exact_(p.RUN_FLAGS.EXACT_DIPOLE) {}
  ~KeptSettings() { restore_all(); }
  KeptSettings(const KeptSettings&) = delete;
  KeptSettings& operator=(const KeptSettings&) = delete;
  void linear() {
    p_.CALC_CONTROL.CALC_ORDER = 0;
    p_.RUN_FLAGS.EXACT_DIPOLE = false;
  }
  void restore_switches() {
    p_.CALC_CONTROL.CALC_ORDER = order_;
    p_.RUN_FLAGS.EXACT_DIPOLE = exact_;
  }
  // The user's settings and start ray back, and one run from them.
  void restore_all() {
    if (done_) return;
    done_ = true;
    restore_switches();
    p_.BEAM_STATE.start_trajectory = ray_;
    MATRIX(p_);
  }

private:
  Program& p_;
  std::array<double, 6> ray_;
  std::int16_t order_;
  bool exact_;
  bool done_ = false;
};

double& start(Program& p, int k) { return p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(k - 1)]; }
double end_ray(const Program& p, int i) { return p.BEAM_STATE.running_trajectory[static_cast<std::size_t>(i - 1)]; }
double R(const Program& p, int i, int j) { return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(i, j); }

// Offset of coordinate m: its start half-width times its step factor; 0 (after an error line)
// when the beam has no width there.
double offset(Program& p, int m) {
  const double d = p.BEAM_STATE.start_half_widths[static_cast<std::size_t>(m - 1)] *
                   p.BEAM_STATE.derivative_step_factors[static_cast<std::size_t>(m - 1)];
  if (d == 0.0 || !std::isfinite(d)) engine_message(p, EngineText::ZeroHalfWidth, {}, m);
  return d;
}

bool closed_orbit(Program& p) {
  trace(p, " --- clorb --- ");
  int status = 0;
  CLORB(p, status);
  return status <= 0;
}

void set_failed(bool* ok) {
  if (ok != nullptr) *ok = false;
}

}  // namespace

int IL2(int a, int b) {
  for (int n = 1; n <= SECOND_ORDER_PAIRS; ++n) {
    const IndexPair pr = PAIR_TABLE[static_cast<std::size_t>(n - 1)];
    if (pr.j == a && pr.k == b) return n;
  }
  return 0;
}

double TIJK(Program& p, int i, int j, int k, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (i < 1 || i > 6 || j < 1 || j > 7 || k < 1 || k > 7) return 0.0;
  bool orbit = false;
  if (j == 7) j = 6, orbit = true;
  if (k == 7) k = 6, orbit = true;
  if (tracing(p))
    p.units.write(COMMAND_WINDOW_UNIT, "(A,3I2)", {std::string_view(" Tijk: i,j,k="), i, j, k});
  KeptSettings kept(p);
  p.BEAM_STATE.start_trajectory.fill(0.0);
  kept.linear();
  const double dj = offset(p, j);
  const double dk = offset(p, k);
  if (dj == 0.0 || dk == 0.0) {
    set_failed(ok);
    return 0.0;
  }
  trace(p, " --- a ---");
  MATRIX(p);
  trace(p, " --- b ---");
  const double Rj = R(p, i, j), Rk = R(p, i, k);
  kept.restore_switches();
  // The end ray of the unoffset start with the user's settings: a line whose end orbit is not 0
  // (misalignments, offsets, kicks) would otherwise add X0/δ² to T_ijj.
  double X0 = 0.0;
  if (j == k) {
    MATRIX(p);
    X0 = end_ray(p, i);
  }
  double sum = 0.0;
  constexpr int SIGNS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int n = 1; n <= 4; ++n) {
    const double delta_j = SIGNS[n - 1][0] * dj, delta_k = SIGNS[n - 1][1] * dk;
    if (tracing(p))
      p.units.write(COMMAND_WINDOW_UNIT, "(A,I1,A)", {std::string_view(" --- c --- (iv="), n, std::string_view(")")});
    if (orbit && (j == 6 || k == 6)) {
      start(p, k) = delta_k;
      start(p, j) = delta_j;
      if (!closed_orbit(p)) {
        set_failed(ok);
        return 0.0;
      }
    }
    trace(p, " --- d ---");
    start(p, k) = 0.0;
    start(p, j) = delta_j;
    MATRIX(p);
    const double a1 = end_ray(p, i) - delta_j * Rj;
    if (j == k) {
      sum += (a1 - X0) / (delta_j * delta_j);
      continue;
    }
    start(p, j) = 0.0;
    start(p, k) = delta_k;
    MATRIX(p);
    const double a2 = end_ray(p, i) - delta_k * Rk;
    start(p, j) = delta_j;
    MATRIX(p);
    const double a12 = end_ray(p, i) - delta_j * Rj - delta_k * Rk - a1 - a2;
    sum += a12 / (2.0 * delta_j * delta_k);
  }
  trace(p, " --- f ---");
  kept.restore_all();
  trace(p, " --- g ---");
  return sum / 4.0;
}

double UIJKL(Program& p, int i, int j, int k, int l, int slot, bool* ok) {
  if (ok != nullptr) *ok = true;
  if (tracing(p))
    p.units.write(COMMAND_WINDOW_UNIT, "(A,4I1,A)",
                  {std::string_view(" --- T"), i, j, k, l, std::string_view(" soll berechnet werden")});
  if (slot < 0 || i < 1 || i > 6) return 0.0;
  for (int m : {j, k, l})
    if (m < 1 || m > 7) return 0.0;
  if (j != k || j != l) return 0.0;
  // The second-order coefficient T_ijj that the offset runs subtract.
  double Tjj = 0.0;
  if (slot == 0) {
    trace(p, " --- 1 ---");
    bool t_ok = true;
    Tjj = TIJK(p, i, j, j, &t_ok);
    if (!t_ok) {
      set_failed(ok);
      return 0.0;
    }
    p.units.write(COMMAND_WINDOW_UNIT, "(A,4I1,A,E12.6)", {std::string_view(" --- T"), i, j, k, l, std::string_view(" Tijj="), Tjj});
  } else {
    // A stored slot holds rows 1..5 and the pairs of coordinates 1..6 only.
    const int pair = IL2(j, j);
    if (slot <= HIGHER_ORDER_SLOTS && i <= 5 && pair > 0) Tjj = p.HIGHER_ORDER.T(slot, i, pair);
  }
  bool orbit = false;
  if (j == 7) j = k = l = 6, orbit = true;
  KeptSettings kept(p);
  p.BEAM_STATE.start_trajectory.fill(0.0);
  kept.linear();
  const double d = offset(p, j);
  if (d == 0.0) {
    set_failed(ok);
    return 0.0;
  }
  MATRIX(p);
  trace(p, " --- 5 ---");
  const double Rj = R(p, i, j);
  p.units.write(COMMAND_WINDOW_UNIT, "(A,3I1,A,3E12.6)",
                {std::string_view(" jkl="), j, k, l, std::string_view(" - rij,..k,..l="), Rj, Rj, Rj});
  kept.restore_switches();
  double sum = 0.0;
  for (int n = 0; n < 8; ++n) {
    const double delta = (n < 4 ? 1.0 : -1.0) * d;
    if (orbit) {
      start(p, j) = delta;
      if (!closed_orbit(p)) {
        set_failed(ok);
        return 0.0;
      }
    }
    start(p, j) = delta;
    MATRIX(p);
    sum += (end_ray(p, i) - delta * Rj + delta * delta * Tjj) / (delta * delta * delta);
  }
  kept.restore_all();
  return sum / 8.0;
}

}  // namespace tarvo
