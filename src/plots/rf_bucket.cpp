// The RF voltage of the bunchers, the stationary bucket's separatrix from its tabulated upper right
// quarter, and the multiturn-injection plots with the search for the best window of turns.
#include "plots/rf_bucket.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_walk.h"
#include "optics/generator_values.h"
#include "plots/display_list.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Element type of the bunchers; U_UM adds up only elements of this type and skips all others.
constexpr int BUNCHER = 15;
constexpr double PI_10 = 3.1415926536;  // π as the formulas write it, ten decimals
constexpr double LIGHT_SPEED = 299792458.0;

// The upper right quarter of the separatrix with half length and half height 1, from the tip (1, 0)
// to the point next to the top.
constexpr std::array<std::array<float, 2>, 50> BUCKET_CONTOUR{{
    {1.0f, 0.0f},          {0.976185f, 0.0378208f},   {0.9741776f, 0.04100581f}, {0.9720008f, 0.04445868f},
    {0.9696406f, 0.04820184f}, {0.9670813f, 0.05225955f}, {0.9643062f, 0.05665805f}, {0.9612972f, 0.06142575f},
    {0.9580344f, 0.0665933f},  {0.9544966f, 0.07219385f}, {0.9506606f, 0.07826321f}, {0.9465014f, 0.08483994f},
    {0.9419919f, 0.09196561f}, {0.9371024f, 0.09968501f}, {0.9318015f, 0.1080462f},  {0.9260545f, 0.1171008f},
    {0.9198243f, 0.126904f},   {0.9130707f, 0.1375148f},  {0.9057503f, 0.1489962f},  {0.8978162f, 0.1614147f},
    {0.8892181f, 0.1748409f},  {0.8799016f, 0.1893488f},  {0.8698084f, 0.2050157f},  {0.8588758f, 0.2219218f},
    {0.8470371f, 0.2401492f},  {0.8342207f, 0.259781f},   {0.8203507f, 0.2808997f},  {0.8053467f, 0.3035856f},
    {0.7891237f, 0.327914f},   {0.7715928f, 0.353952f},   {0.7526616f, 0.3817549f},  {0.7322347f, 0.4113607f},
    {0.7102147f, 0.4427843f},  {0.6865039f, 0.4760104f},  {0.6610056f, 0.5109851f},  {0.6336266f, 0.5476061f},
    {0.6042804f, 0.585713f},   {0.5728896f, 0.625076f},   {0.5393912f, 0.6653858f},  {0.50374f, 0.7062444f},
    {0.4659145f, 0.7471585f},  {0.425922f, 0.7875378f},   {0.3838038f, 0.8266991f},  {0.3396404f, 0.8638791f},
    {0.2935556f, 0.8982564f},  {0.245719f, 0.9289833f},   {0.1963464f, 0.9552277f},  {0.1456983f, 0.9762211f},
    {0.0940745f, 0.9913093f},  {0.04180718f, 1.0f},
}};

// The search for the shortest window of consecutive turns whose summed efficiency exceeds the
// threshold; mode 2 draws the best sum per length. The turns read end at the last recorded turn.
void search_window(Program& p, bool draw) {
  const MultiturnRecord& r = p.MULTITURN_RECORD;
  MultiturnWindow& w = p.MULTITURN_WINDOW;
  // The limit keeps every index inside turn_efficiency (0..200). After a start, last_turn is −1,
  // so the limit is −1 and the loop over lengths does not run, which leaves best_sum at 0.
  const int limit = std::min({r.window_limit, r.last_turn, MULTITURN_TURNS});
  w.threshold = static_cast<float>(r.capture_threshold);
  w.best_sum = 0.0f;
  // j is the window length. Lengths 1..limit+1 with starts 0..limit−j+1 cover every run of
  // consecutive turns inside 0..limit.
  for (int j = 1; j <= limit + 1; ++j) {
    float best = 0.0f;
    for (int i = 0; i <= limit - j + 1; ++i) {
      float s = 0.0f;
      for (int k = i; k <= i + j - 1; ++k) s += r.turn_efficiency[static_cast<std::size_t>(k)];
      // Written as a negated comparison, so ties and NaN sums are skipped. For each length, the
      // first window with the largest sum is kept.
      if (!(s > best)) continue;
      best = s;
      // Within the first length whose best sum passes the threshold, the window can still change
      // to a later start with a larger sum. The threshold rises only after the inner loop ends.
      if (best > w.threshold) {
        w.first_turn = i;
        w.last_turn = i + j - 1;
        w.length = j;
        w.best_sum = best;
      }
    }
    // Once a window is recorded, the threshold becomes NO_VALUE, so no longer length can replace
    // it. The result is the shortest window, while later lengths are still drawn.
    if (w.best_sum > 0.0f) w.threshold = static_cast<float>(NO_VALUE);
    // Code 3 starts the polyline at length 1 and code 2 continues it, giving the best sum as a
    // function of length.
    if (draw) SPLOT(p, static_cast<float>(j), best, j == 1 ? 3 : 2);
  }
}

// A line from (x, 0) up to (x, top); code 3 moves there, code 2 draws.
void vertical_marker(Program& p, float x, float top) {
  SPLOT(p, x, 0.0f, 3);
  SPLOT(p, x, top, 2);
}

}  // namespace

double U_UM(Program& p, double t) {
  const ElementTable& table = p.ELEMENT_TABLE;
  const double beta_pc = std::fabs(p.BEAM_STATE.velocity);
  const double L = p.TIME_STATE.LINE_LENGTH_SP;
  double S = 0.0;
  int skipped = 0;
  NEXTEL_START(p, 1, table.count, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    if (table.type(e) != BUNCHER) continue;
    const double p7 = table.param(e, 7);
    // A positive p7 is the frequency itself. Otherwise the frequency is derived from −p7 together
    // with the speed and LINE_LENGTH_SP. A zero length or p7 = 0 gives f = 0, and that buncher is
    // then skipped.
    const double f = p7 > 0.0 ? p7 : (L != 0.0 ? -beta_pc * p7 * 1e-5 * LIGHT_SPEED / L : 0.0);
    // The negated test also rejects a NaN frequency; isfinite rejects an infinite one.
    if (!(f > 0.0) || !std::isfinite(f)) {
      ++skipped;
      continue;
    }
    const int g = p.ELEMENT_AUX.GENERATOR_INDEX[static_cast<std::size_t>(e)];
    // With a generator attached, the amplitude parameter 5 is scaled by that generator's time
    // function at t; otherwise it stays constant.
    const double V = g > 0 ? table.param(e, 5) * TFUN(p, g, t) : table.param(e, 5);
    S += V / (f * PI_10);
  }
  if (skipped > 0) show_message(p, 1650, {skipped}, 1);
  // The velocity is in percent of c, so 10000 − β² under the root would be zero or negative from
  // 100 on. The warning is given only if some buncher contributed.
  if (beta_pc >= 100.0) {
    if (S != 0.0) show_message(p, 1651, {}, 1);
    return 0.0;
  }
  return -(beta_pc * beta_pc * beta_pc * p.ELEMENT_AUX.rest_energy_per_charge * 0.05 * LIGHT_SPEED * S) /
         std::sqrt(10000.0 - beta_pc * beta_pc);
}

void BUCKET_PLOT(Program& p, float a, float b) {
  auto u = [](int k) { return BUCKET_CONTOUR[static_cast<std::size_t>(k - 1)][0]; };
  auto v = [](int k) { return BUCKET_CONTOUR[static_cast<std::size_t>(k - 1)][1]; };
  // The contour starts at the right tip (a, 0). The four sweeps mirror the quarter: 1 + 49 + 50 +
  // 49 + 50 = 199 points. The sweeps that start from k = 2 avoid repeating a tip, and the last
  // sweep ends back at (a, 0).
  SPLOT(p, a * u(1), b * v(1), 3);
  for (int k = 2; k <= 50; ++k) SPLOT(p, a * u(k), b * v(k), 2);
  for (int k = 50; k >= 1; --k) SPLOT(p, -a * u(k), b * v(k), 2);
  for (int k = 2; k <= 50; ++k) SPLOT(p, -a * u(k), -b * v(k), 2);
  for (int k = 50; k >= 1; --k) SPLOT(p, a * u(k), -b * v(k), 2);
}

void MI_PLOT(Program& p, int mode) {
  const MultiturnRecord& r = p.MULTITURN_RECORD;
  const MultiturnWindow& w = p.MULTITURN_WINDOW;
  // The search runs for every mode, so the saved window is updated even when nothing is drawn. In
  // mode 2 it also draws the best-sum curve.
  search_window(p, mode == 2);
  if (mode != 1 && mode != 2) return;
  const int last = std::min(r.last_turn, MULTITURN_TURNS);
  const float top = static_cast<float>(r.INJECTED_TURNS);
  if (mode == 1) {
    for (int i = 0; i <= last; ++i)
      SPLOT(p, static_cast<float>(i), r.turn_efficiency[static_cast<std::size_t>(i)], i == 0 ? 3 : 2);
    if (!(w.best_sum > 0.0f)) return;
    SPLOT_FILL(p, 1);
    SPLOT_ATTR(p, 10);
    vertical_marker(p, static_cast<float>(w.first_turn), top);
    vertical_marker(p, static_cast<float>(w.last_turn), top);
    return;
  }
  // Alternating codes 3 and 2 draw the diagonal sum = length as dashes one turn long: (0,0)→(1,1),
  // (2,2)→(3,3), and so on.
  for (int i = 0; i <= last; ++i) SPLOT(p, static_cast<float>(i), static_cast<float>(i), i % 2 == 0 ? 3 : 2);
  if (!(w.best_sum > 0.0f)) return;
  SPLOT_FILL(p, 1);
  SPLOT_ATTR(p, 10);
  vertical_marker(p, static_cast<float>(w.length), top);
  // A horizontal line at the best sum, running across the full width of the markers.
  SPLOT(p, 0.0f, w.best_sum, 3);
  SPLOT(p, top, w.best_sum, 2);
}

}  // namespace tarvo
