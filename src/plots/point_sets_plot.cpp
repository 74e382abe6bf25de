// PELPUN and EXI over the particle-set area of RESULT_BUFFER.
#include "plots/point_sets_plot.h"

#include <algorithm>
#include <cstdlib>

#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/phase_frame.h"
#include "program/program.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// Default style of the kinds 1..16 of point sets.
constexpr int DEFAULT_STYLE[17] = {0, 3, 4, 1, 3, 2, 4, 3, 4, 3, 4, 0, 0, 0, 0, 0, 0};

struct Block {
  int start;  // slot of the header
  int n, g, K, v;
  float value(const ParticleSetArea& area, int j, int c) const { return area.value(start + 3 + (j - 1) * v + c); }
};

// One sequence of points (first, first + stride, ... up to last) in the window's columns.
void sequence(Program& p, const ParticleSetArea& area, const Block& b, int first, int stride, int last, int ca, int cb,
              int s, float threshold, int& cut) {
  int pen = s == 3 ? 1 : 3;
  for (int j = first; j <= last; j += stride) {
    const float x = area.value(b.start + 3 + (j - 1) * b.v + ca), y = area.value(b.start + 3 + (j - 1) * b.v + cb);
    SPLOT(p, x, y, pen);
    if (EXI(threshold, x, 1 + (j - 1) * b.v, cut)) return;
    pen = s == 2 || s == 4 ? 2 : s == 3 ? 1 : 5 - pen;
  }
}

void draw_block(Program& p, const ParticleSetArea& area, const Block& b, float threshold, int style) {
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  const bool many = b.K == 6 || b.K == 8 || b.K == 10;
  for (int k = 1; k <= d.window_count && k <= 6; ++k) {
    const int w = k + 2;
    int T = b.g;
    const int a = std::abs(d.window_coord[at(w)][0]), bb = std::abs(d.window_coord[at(w)][1]);
    if (a > 6 || bb > 6 || a * bb == 0) continue;
    const int ca = d.shown_position[at(a)], cb = d.shown_position[at(bb)];
    // A coordinate the points do not hold is not read.
    if (ca * cb == 0 || ca > b.v || cb > b.v || b.n < 1) continue;
    if (b.value(area, 1, ca) == 0.0f && b.value(area, 1, cb) == 0.0f) continue;
    SPLOT_SELECT(p, w, 1);
    phase_comment(p, "% ----- Punkte ------------------------------------------------");
    SPLOT_ATTR(p, 12);
    if (T != 0 && b.K <= 3) T = std::max(1, static_cast<int>(p.CALC_CONTROL.PERIOD_COUNT)) / T;
    if (T <= 0) continue;
    int s = style;
    if (s == 0 || s > 4) s = b.K >= 1 && b.K <= 16 ? DEFAULT_STYLE[b.K] : 0;
    int cut = 1000000;
    if (!many)
      for (int q = 1; q <= T; ++q) sequence(p, area, b, q, T, b.n, ca, cb, s, threshold, cut);
    if (many || b.K == 5)
      for (int t = 1; (t - 1) * T < b.n; ++t)
        sequence(p, area, b, (t - 1) * T + 1, 1, std::min(t * T, b.n), ca, cb, s, threshold, cut);
  }
}

}  // namespace

bool EXI(float threshold, float x, int point_index, int& cut_index) {
  bool passed = threshold > 0.0f ? x > threshold : threshold < 0.0f ? x < threshold : false;
  passed = passed || point_index >= cut_index;
  if (passed) cut_index = point_index;
  return passed;
}

void PELPUN(Program& p, std::string_view title, float threshold, int style) {
  PELL_BOX(p, title.substr(0, std::min<std::size_t>(title.size(), 28)), 4);
  ParticleSetArea area(p.RESULT_BUFFER);
  const int F = std::min(area.fill(), PARTICLE_SLOTS + 1);
  if (F <= 0 || style < 0) return;
  SPLOT_SEGMENT(p);
  // The read position of the buffer is left as it was found: the blocks are walked locally.
  for (int P = 1; P < F;) {
    // A header or block that would reach past the filled part or the buffer ends the walk.
    if (P + 3 >= F) break;
    const std::array<int, 8> h = area.header(P);
    const Block b{P, h[0], h[1], h[2], h[4]};
    if (b.n < 0 || b.v < 0) break;
    const long long end = static_cast<long long>(P) + 3 + static_cast<long long>(b.n) * b.v;
    if (end >= F) break;
    draw_block(p, area, b, threshold, style);
    P = static_cast<int>(end) + 1;
  }
  SPLOT_FILL(p, 1);
  PLOTS_FOCUS_TEXT(p, 1);
}

}  // namespace tarvo
