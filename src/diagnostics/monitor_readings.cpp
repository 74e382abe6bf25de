// SUFKOP and SUFKAT over MONITOR_READINGS (see monitor_readings.h). The start ray is corrected in
// the engine's units (mm, rad); R(k,k) and R(k,k+1) tie a monitor position to the start ray.
#include "diagnostics/monitor_readings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "diagnostics/engine_runs.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "ring/fit_iteration.h"
#include "ring/fit_table.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int SINGULAR_READINGS = 1800;
constexpr double AGREEMENT = 0.01;  // mm: a monitor agrees with its reading
constexpr int MAX_REREADS = 3;

double& start(Program& p, int k) { return p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(k - 1)]; }

// Parameter 7 holds the measurement, and its difference to parameter 4 is the same deviation that
// SUFKOP stores as dA or dB.
bool agrees(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  return std::fabs(t.param(e, 7) - t.param(e, 4)) <= AGREEMENT;
}

// Feeds the stored measurement and desired position back through SUFKOP, which takes the matrix
// terms afresh from the corrected start ray.
void reread(Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  SUFKOP(p, e, t.param(e, 7), t.param(e, 5), true);
}

// The steerers between the line start and the farther monitor: the requested ones, or the last
// two upstream of the nearer monitor.
void search_steerers(Program& p, int steerer1, int steerer2) {
  MonitorReadings& m = p.MONITOR_READINGS;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int plane = (m.last_plane + 1) / 2;
  m.plane_number = plane;
  const bool requested = (m.reading_count == 1 && steerer1 > 1) ||
                         (m.reading_count == 2 && steerer1 > 1 && steerer2 > 1);
  m.requested_steerer = requested ? steerer1 : 0;
  m.steerer_count = 0;
  const int lo = std::min(m.monitor_a, m.monitor_b), hi = std::max(m.monitor_a, m.monitor_b);
  NEXTEL_START(p, 1, hi, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    int code = 0;
    // Type 4 + plane with a nonzero parameter 4 counts as code 8, and subtype 1 of type 20 + plane
    // counts as code 1; any other element is passed over.
    if (t.type(e) == 4 + plane && t.param(e, 4) != 0.0)
      code = 8;
    else if (t.subtype(e) == 1 && t.type(e) == 20 + plane)
      code = 1;
    if (code == 0) continue;
    const bool wanted = e == m.requested_steerer;
    // With a request, only the requested steerer is taken, and the second request is then looked
    // for further down. Without one, every steerer upstream of the nearer monitor is taken, and
    // the shift keeps the last two.
    if (!wanted && !(m.requested_steerer == 0 && e < lo)) continue;
    m.steerer_1 = m.steerer_2;
    m.code_1 = m.code_2;
    m.steerer_2 = e;
    m.steerer_count += 1;
    m.code_2 = code == 8 ? 10 * m.steerer_count + 8 : 1;
    if (wanted) m.requested_steerer = steerer2;
  }
  m.search_pending = false;
}

// Applies the pending readings to the start ray, re-reading the monitors until they agree (at most
// five corrections). Returns 0, or SINGULAR_READINGS when the readings fix no correction.
int apply_readings(Program& p) {
  MonitorReadings& m = p.MONITOR_READINGS;
  const int k = m.last_plane;
  while (m.pending_count == 2) {
    // series_plane is cleared so that the rereads below rebuild the pair in the order A, B instead
    // of shifting it.
    m.series_plane = 0;
    // Cramer's rule solves R1A·a + R2A·b = dA and R1B·a + R2B·b = dB: R1A = R1B = 1, R2A = 0, R2B
    // = 2, dA = 1, dB = 3 give D = 2, a = 1, b = 1.
    const double D = m.R2B * m.R1A - m.R2A * m.R1B;
    if (D == 0.0) return SINGULAR_READINGS;
    const double a = (m.dA * m.R2B - m.dB * m.R2A) / D;
    const double b = -(m.dA * m.R1B - m.dB * m.R1A) / D;
    start(p, k) += a;
    start(p, k + 1) += b;
    m.start_correction_a = a;
    m.start_correction_b = b;
    // iteration starts at 0 and grows by one per reread, so corrections are applied at iterations
    // 0 to 4, and the last one ends the loop without a check.
    if (m.iteration > MAX_REREADS) break;
    const int A = m.monitor_a, B = m.monitor_b;
    run_from_start(p, std::max(A, B));
    if (agrees(p, A) && agrees(p, B)) break;
    m.iteration += 1;
    reread(p, A);
    reread(p, B);
  }
  while (m.pending_count == 1) {
    m.series_plane = 0;
    if (m.R2A == 0.0) return SINGULAR_READINGS;
    const double b = m.dA / m.R2A;
    start(p, k + 1) += b;
    m.start_correction_a = 0.0;
    m.start_correction_b = b;
    if (m.iteration > MAX_REREADS) break;
    const int A = m.monitor_a;
    run_from_start(p, A);
    if (agrees(p, A)) break;
    m.iteration += 1;
    reread(p, A);
  }
  return 0;
}

// The angle at F of the trajectory through the desired positions at N and F.
double angle_through_targets(Program& p, int N, int F, int k) {
  if (N == F) return 0.0;
  const Transfer t = run_between(p, N, F);
  const ElementTable& tab = p.ELEMENT_TABLE;
  const double ck = t.c[static_cast<std::size_t>(k - 1)], ck1 = t.c[static_cast<std::size_t>(k)];
  // Solves x_F = R11·x_N + R12·x'_N + c_k for x'_N and puts it into the angle row, taking the
  // block determinant as 1; for a drift of length 2 with no offset, targets 1 at N and 3 at F give
  // an angle of 1.
  return ((tab.param(F, 5) - ck) * t.R(k + 1, k + 1) - tab.param(N, 5)) / t.R(k, k + 1) + ck1;
}

void list_fit_history(Program& p) {
  std::array<double, 200> chi{};
  const int n = std::min<int>(RECH_HISTORY(p, chi), static_cast<int>(chi.size()));
  std::vector<fio::OutItem> items;
  for (int i = 0; i < n; ++i) items.emplace_back(chi[static_cast<std::size_t>(i)]);
  show_formatted(p, message_text(p, 79), items, 0);
}

int fit_steerers(Program& p) {
  MonitorReadings& m = p.MONITOR_READINGS;
  ElementTable& tab = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  const int k = m.last_plane;
  if (m.steerer_count == 0) return 271;
  int found = 0;
  VSTD(p, 10000, 0, 3, 0, 0, found);
  const int N = std::min(m.monitor_a, m.monitor_b), F = std::max(m.monitor_a, m.monitor_b);
  // With two steerers and two readings, the angle at F becomes a second fit condition; otherwise
  // only the position at F is fitted.
  if (m.steerer_count > 1 && m.reading_count > 1) {
    m.target_angle = angle_through_targets(p, N, F, k);
    FSTD(p, 101, k + 1, 1000.0 * m.target_angle);  // the fit compares slopes in mrad
    tab.coupling(m.steerer_1) = m.code_1;
  }
  FSTD(p, 101, k, tab.param(F, 5));
  tab.coupling(m.steerer_2) = m.code_2;
  const int kept_end = c.END_ELEMENT;
  const std::int32_t kept_order_word = c.MULTIPOLE_ORDER_WORD;
  const std::int16_t kept_order = c.CALC_ORDER;
  // The fit runs to F with order at least 1; the end element and orders are put back afterwards,
  // and VARUS runs again only when the end changed.
  c.END_ELEMENT = F;
  c.MULTIPOLE_ORDER_WORD = std::max<std::int32_t>(c.MULTIPOLE_ORDER_WORD, 1);
  c.CALC_ORDER = std::max<std::int16_t>(c.CALC_ORDER, 1);
  VARUS(p);
  int iterations = 0, status = 0;
  RECH(p, iterations, status);
  mark_for_recalculation(c);
  if (kept_end != F) {
    c.END_ELEMENT = kept_end;
    VARUS(p);
  }
  c.MULTIPOLE_ORDER_WORD = kept_order_word;
  c.CALC_ORDER = kept_order;
  if (status > 0) {
    list_fit_history(p);
    return 274;
  }
  // After a successful fit the measurements are set to the desired positions, so the monitors read
  // as on target.
  tab.param(m.monitor_a, 7) = tab.param(m.monitor_a, 5);
  tab.param(m.monitor_b, 7) = tab.param(m.monitor_b, 5);
  // A single steerer is reported as 272 even when its fit went through.
  return m.steerer_count == 1 ? 272 : k;
}

}  // namespace

int SUFKOP(Program& p, int element, double measured, double desired, bool store_measured) {
  MonitorReadings& m = p.MONITOR_READINGS;
  ElementTable& t = p.ELEMENT_TABLE;
  if (!m.started) {
    m.started = true;
    m.series_plane = m.pending_count = m.iteration = 0;
  }
  int e = element;
  if (e < 1 || e > t.count) return 270;
  // Type 29 gives k = 1 and type 30 gives k = 3; an element of another type is replaced by the
  // next element, if there is one, which must then be a monitor.
  int k = 2 * t.type(e) - 57;
  if (k != 1 && k != 3 && e < t.count) {
    e += 1;
    k = 2 * t.type(e) - 57;
  }
  if ((k != 1 && k != 3) || (m.series_plane > 0 && k != m.series_plane)) return 270;
  m.last_plane = k;
  m.readings_refused = false;
  const Transfer run = run_from_start(p, e);
  // Rereads from apply_readings arrive with iteration above 0 and so ask for no new steerer
  // search.
  m.search_pending = m.iteration == 0;
  if (store_measured) t.param(e, 7) = measured;
  t.param(e, 5) = desired;
  const double d = t.param(e, 7) - t.param(e, 4);
  const double R1 = run.R(k, k), R2 = run.R(k, k + 1);
  // The first reading of a series becomes monitor A and later ones go to B; once two are held, B
  // first shifts into A, so the pair is always the last two readings.
  if (m.series_plane == 0) {
    m.monitor_a = m.monitor_b = e;
    m.dA = d, m.R1A = R1, m.R2A = R2;
    m.series_plane = k;
    m.reading_count = m.pending_count = 1;
    return k;
  }
  if (m.reading_count == 2) {
    m.monitor_a = m.monitor_b;
    m.dA = m.dB, m.R1A = m.R1B, m.R2A = m.R2B;
  }
  m.monitor_b = e;
  m.dB = d, m.R1B = R1, m.R2B = R2;
  m.reading_count = m.pending_count = 2;
  return k;
}

int SUFKAT(Program& p, int mode, int steerer1, int steerer2) {
  MonitorReadings& m = p.MONITOR_READINGS;
  if (mode < 1 || mode > 2) return 270;
  if (m.reading_count < 1) return 273;
  // Readings refused once stay refused: no fit of the steerers on a start ray they did not fix.
  if (m.readings_refused) return SINGULAR_READINGS;
  RECH_LIMIT(p, 0.001);
  if (m.search_pending) search_steerers(p, steerer1, steerer2);
  int result = m.last_plane;
  // pending_count and iteration are cleared whatever apply_readings returns, and a refusal also
  // ends the series, so the next reading starts a new one.
  if (m.pending_count > 0) {
    const int refused = apply_readings(p);
    m.pending_count = 0;
    m.iteration = 0;
    if (refused != 0) {
      m.series_plane = 0;
      m.readings_refused = true;
      RECH_LIMIT(p, 0.0);
      return refused;
    }
  }
  if (mode == 2) result = fit_steerers(p);
  // The fit limit of 0.001 set above is put back to 0 on each return after it.
  RECH_LIMIT(p, 0.0);
  return result;
}

}  // namespace tarvo
