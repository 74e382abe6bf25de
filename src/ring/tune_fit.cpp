// TUNE, QMAT and QSCAN.
#include "ring/tune_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "model/constants.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "model/preparation_pass.h"
#include "optics/fit_iteration.h"
#include "optics/fit_sets.h"
#include "optics/fit_table.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr double PI = std::numbers::pi;
using RingVector = std::array<double, 100>;

struct Periodic {
  RingVector w{};
  int count = 0, fx = 0, fy = 0;
  double Qh() const { return w[4]; }
  double Qv() const { return w[10]; }
  double cell_phase(int plane) const { return w[plane == 1 ? 3 : 9]; }  // degrees
};

Periodic periodic(Program& p, const char* mode = " ") {
  Periodic r;
  COSM(p, mode, r.w, r.count, r.fx, r.fy, static_cast<int>(r.w.size()));
  return r;
}

double& variable(Program& p, int row) {
  const FitRow& r = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(row)];
  return p.ELEMENT_TABLE.slot(r.variable_element, r.variable_slot);
}

bool is_tune_row(const Program& p, int row, int code) {
  const FitRow& r = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(row)];
  return r.CODE_I == -code && r.CODE_J == code;
}

struct Estimate {
  double FH = 1.0, SH = 0.0, SV = 0.0, SGN = 1.0;
};

// One cycle of the estimate (step 7a); false when it is to be left.
bool estimate_cycle(Program& p, const Estimate& e) {
  RingState& ring = p.RING_STATE;
  const double deg = PI / 180.0;
  Periodic now = periodic(p);
  // An unstable plane has no phase advance per cell to estimate from: the fit takes over.
  if (now.fx != 1 || now.fy != 1) return false;
  if (std::fabs(now.Qh() - ring.QHT) + std::fabs(now.Qv() - ring.QVT) < 0.2) return false;
  const double Sh0 = std::sin(e.FH * now.cell_phase(1) * deg / 2.0);
  const double Sv0 = std::sin(e.FH * now.cell_phase(2) * deg / 2.0);
  double C[3][3] = {};  // C[j][1] horizontal, C[j][2] vertical
  for (int j = 1; j <= 2; ++j) {
    const double K0 = variable(p, j) * variable(p, j);
    const double delta = -0.001 * variable(p, j);
    KORR(p, j, delta, 0);
    Periodic stepped = periodic(p);
    const double K1 = variable(p, j) * variable(p, j);
    const double Shj = std::sin(e.FH * stepped.cell_phase(1) * deg / 2.0);
    const double Svj = std::sin(e.FH * stepped.cell_phase(2) * deg / 2.0);
    const int other = 3 - j;
    C[j][j] = 1.1 * K0 / (j == 1 ? e.SH : e.SV);
    C[j][other] = 0.0;
    const double own = j == 1 ? Sh0 : Sv0;
    if (own > 0.0) C[j][j] = K0 / own;
    const double D = Sv0 * Shj - Sh0 * Svj;
    if (D != 0.0 && Sh0 != 0.0) {
      C[j][2] = (K0 * Shj - Sh0 * K1) / D;
      C[j][1] = (K0 - Sv0 * C[j][2]) / Sh0;
    }
    KORR(p, j, -delta, 0);
  }
  const double X1 = C[1][1] * e.SH + C[1][2] * e.SV;
  const double X2 = C[2][1] * e.SH + C[2][2] * e.SV;
  if (!(X1 > 0.0) || !(X2 > 0.0)) return false;
  KORR(p, 1, -(variable(p, 1) + e.SGN * std::sqrt(X1)), 0);
  KORR(p, 2, e.SGN * std::sqrt(X2) - variable(p, 2), 0);
  return true;
}

// One attempt (steps 7a to 7c): true when the tunes came within 0.1 (status set).
bool attempt(Program& p, const Estimate& e, int& status, bool& give_up) {
  RingState& ring = p.RING_STATE;
  const CalcControl& c = p.CALC_CONTROL;
  for (int cycle = 0; cycle < 3; ++cycle)
    if (!estimate_cycle(p, e)) break;
  int cycles = 0;
  for (;;) {
    if (cycles == 10) {
      status = 2;
      give_up = true;
      return false;
    }
    ++cycles;
    int orbit = 0;
    CLORB(p, orbit);
    if (orbit > 0) {
      status = 2;
      give_up = true;
      return false;
    }
    int passes = 0;
    RECH(p, passes, status);
    if (status != 0 || passes == 0 || (!c.HIGH_MULTIPOLE && !c.SPACE_CHARGE)) break;
  }
  Periodic now = periodic(p);
  if (std::fabs(now.Qh() - ring.QHT) + std::fabs(now.Qv() - ring.QVT) < 0.1) {
    if (status == 0) status = 10 * cycles;
    return true;
  }
  return false;
}

}  // namespace

int TUNE(Program& p, double qh, double qv, int& status) {
  RingState& ring = p.RING_STATE;
  CalcControl& c = p.CALC_CONTROL;
  if (qh != 0.0) ring.QHT = std::fabs(qh);
  if (qv != 0.0) ring.QVT = std::fabs(qv);
  if (ring.QHT == 0.0 && ring.QVT == 0.0) {
    Periodic now = periodic(p);
    if (now.fx == 1) ring.QHT = now.Qh();
    if (now.fy == 1) ring.QVT = now.Qv();
  }
  const double P = std::max<int>(c.SUPERPERIODS, 1);
  const double passes = std::max<int>(c.PERIOD_COUNT, 1);
  const double TH = 2.0 * std::cos(2.0 * PI * ring.QHT * passes / P);
  const double TV = 2.0 * std::cos(2.0 * PI * ring.QVT * passes / P);
  FitConstraints& f = p.FIT_CONSTRAINTS;
  if (is_tune_row(p, 1, 12) && is_tune_row(p, 2, 34)) {
    f.TARGET[1] = TH;
    f.TARGET[2] = TV;
  } else {
    FSTD(p, 7, TH, TV);
  }
  if (qh > 0.0) {
    int found = 0;
    p.FIT_STATE.vstd.current = 0;
    VSTD(p, 1000, 2, 3, 0, 0, found);
    p.FIT_STATE.vstd.current = 0;
  }
  VARUS(p);
  FITN_RECORD(p);
  FITN_RECORD_ON(p, 0);
  const int variables = c.FIT_ROW_COUNT;
  if (variables != 2) {
    status = 1;
    FITN_RECORD_ON(p, 1);
    return variables;
  }
  Estimate e;
  e.SGN = variable(p, 1) > 0.0 ? -1.0 : 1.0;
  const double Nc = std::max<int>(c.RING_PERIODS, 1);
  e.FH = (ring.QHT / Nc < 0.5 && ring.QVT / Nc < 0.5) ? 1.0 : 0.5;
  e.SH = std::sin(PI * e.FH * ring.QHT / Nc);
  e.SV = std::sin(PI * e.FH * ring.QVT / Nc);
  status = 2;
  for (int k = 0; k < 3; ++k) {
    bool give_up = false;
    if (attempt(p, e, status, give_up)) break;
    status = 2;
    if (give_up) break;
  }
  FITN_RECORD_ON(p, 1);
  return variables;
}

int QMAT(Program& p, double qh, double qv, int element, double& kl, double& dkl_dqh, double& dkl_dqv) {
  const double delta = static_cast<double>(0.0001f);
  auto strength = [&] { return -(ELNG(p, element) * ELTES(p, element, 0.0) * 0.001); };
  int st = 0;
  TUNE(p, -qh, qv, st);
  kl = strength();
  int result = std::max(0, st % 10);
  TUNE(p, -(qh + delta), qv, st);
  result = std::max(result, st % 10);
  dkl_dqh = (strength() - kl) / delta;
  TUNE(p, -qh, qv + delta, st);
  result = std::max(result, st % 10);
  dkl_dqv = (strength() - kl) / delta;
  TUNE(p, -qh, qv, st);
  return result;
}

void QSCAN(Program& p, int steps, int& status) {
  CalcControl& c = p.CALC_CONTROL;
  ElementTable& t = p.ELEMENT_TABLE;
  auto& buffer = p.RESULT_BUFFER.values;  // slot s at index s − 1
  const int NS = std::clamp(steps + 1, 1, 164);
  c.CALC_DIMENSION = 6;
  c.MULTIPOLE_ORDER_WORD = 0;
  double theta = PI / 2.0;
  const double dtheta = theta / NS;
  const double Nc = std::max<int>(c.RING_PERIODS, 1);
  const double P = std::max<int>(c.SUPERPERIODS, 1);
  status = 1;
  int st = 0;
  TUNE(p, Nc * 0.5 - 0.001, Nc * 0.5 - 0.001, st);
  if (st == 1) return;
  const int last = std::min(c.END_ELEMENT, t.count);
  std::vector<float> start(static_cast<std::size_t>(last) + 1, 0.0f);
  for (int i = 1; i <= last; ++i)
    if (t.type(i) == 3) start[static_cast<std::size_t>(i)] = static_cast<float>(t.param(i, 5));
  std::array<double, 2> previous{};
  for (int k = 1; k <= NS; ++k) {
    const int m = 10 * (k - 1);
    std::span<double> w(buffer.data() + m + 10, 20);
    int count = 0, fx = 0, fy = 0;
    COSM(p, "K", w, count, fx, fy, 20);
    const int flags[2] = {fx, fy};
    for (int plane = 0; plane < 2; ++plane) {
      if (flags[plane] != 1) continue;
      double& q = w[plane == 0 ? 4 : 10];
      if (k > 1)
        for (int n = 0; n < 10 && q > previous[static_cast<std::size_t>(plane)] + P / 2.0; ++n) q -= P;
      previous[static_cast<std::size_t>(plane)] = q;
    }
    const double rec[10] = {w[4], w[10], w[12], w[13], w[14], w[15], w[16], w[17], w[12], w[11]};
    for (int j = 0; j < 10; ++j) buffer[static_cast<std::size_t>(m + j)] = rec[j];
    if (fx == 1) {
      const double bx = rec[2], ax = rec[3], D = rec[6], Dp = rec[7];
      buffer[static_cast<std::size_t>(m + 8)] = std::sqrt(bx * Dp * Dp + D * D * (1.0 + ax * ax) / bx);
      const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
      const double F = R(5, 1) * D + R(5, 2) * Dp + R(5, 6);
      const double L = static_cast<double>(p.TIME_STATE.LINE_LENGTH_SP);
      double g = 1e10;
      if (F < 0.0) g = std::sqrt(-L / F);
      if (F > 0.0) g = -std::sqrt(L / F);
      buffer[static_cast<std::size_t>(m + 9)] = g;
    }
    if (k == NS) break;
    theta -= dtheta;
    for (int i = 1; i <= last; ++i)
      if (t.type(i) == 3) t.param(i, 5) = std::sqrt(std::sin(theta)) * static_cast<double>(start[static_cast<std::size_t>(i)]);
    mark_for_recalculation(c);
  }
  for (int col = 1; col <= 2; ++col) {
    double reference = NO_VALUE;
    for (int k = NS; k >= 1 && reference == NO_VALUE; --k) {
      const double v = buffer[static_cast<std::size_t>(10 * (k - 1) + col - 1)];
      if (v < NO_VALUE) reference = v;
    }
    if (reference == NO_VALUE) continue;
    double O = 0.0;
    for (int n = 0; n < 10; ++n) {
      if (O + reference < 0.0)
        O += P;
      else if (O + reference > P)
        O -= P;
    }
    for (int k = 1; k <= NS; ++k) buffer[static_cast<std::size_t>(10 * (k - 1) + col - 1)] += O;
  }
  c.RESULT_COUNT = 10 * NS;
}

}  // namespace tarvo
