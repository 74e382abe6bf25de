// RPMOD and RPMOD_ENCODE over PHASE_DISPLAY of PLOT_SETTINGS.
#include "model/phase_display.h"

#include <cstdlib>

#include "program/program.h"

namespace tarvo {

namespace {

// The shown coordinates of plane-order code K (above 0; codes repeat with period 9).
void set_plane_order(PhaseDisplay& d, int K) {
  d.shown_position.fill(0);
  d.shown_coord.fill(0);
  const int N = 2 * ((K - 1) % 3) + 2;
  const int M = 2 * ((K - 1) / 3);
  d.shown_count = static_cast<std::int16_t>(N);
  for (int i = 1; i <= N; ++i) {
    const int j = (M + i - 1) % 6 + 1;
    d.shown_position[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(i);
    d.shown_coord[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(j);
  }
  d.x_plane_absent = d.shown_position[1] == 0;
  d.y_plane_absent = d.shown_position[3] == 0;
  d.transverse_absent = d.x_plane_absent && d.y_plane_absent;
  d.z_plane_absent = d.shown_position[5] == 0;
}

}  // namespace

void RPMOD(Program& p, int code) {
  PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  // The earlier build: the eight digits are windows 1 to 4, a digit 0 counts as 1, two windows.
  const bool earlier = p.earlier_build();
  int K = code > 0 ? code : earlier ? EARLIER_DISPLAY_CODE : DEFAULT_DISPLAY_CODE;
  for (int I = 1; I <= 8; ++I) {
    int digit = K % 10;
    if (digit > 6) digit = 6;
    if (earlier && digit == 0) digit = 1;
    const int window = (8 - I) / 2 + (earlier ? 1 : 3);
    const int slot = (8 - I) % 2;
    d.window_coord[static_cast<std::size_t>(window)][static_cast<std::size_t>(slot)] = digit;
    K /= 10;
  }
  d.window_count = earlier ? 2 : 4;
  if (K > 0) set_plane_order(d, K);
}

int phase_plane_kind(int a, int b) {
  a = std::abs(a);
  b = std::abs(b);
  if (a + b == 3 && a * b == 2) return 1;
  if (a + b == 7 && a * b == 12) return 2;
  return 0;
}

void RPMOD_WINDOW(Program& p, int /*x*/, int w, int a, int b) {
  if (w < 1 || w > 8) return;
  PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  PhaseWindowState& s = p.PHASE_WINDOW;
  const auto k = static_cast<std::size_t>(w);
  s.window_density[k] = a > 10 || a < -10;
  a %= 10;
  d.window_coord[k][0] = a;
  if (b >= -9 && b <= 9) d.window_coord[k][1] = b;
  d.window_grid[k][0] = d.window_grid[k][1] = d.window_grid[k][2] = 1;
  s.window_negative[k] = a < 0 || b < 0;
  const int plane = phase_plane_kind(a, b);
  s.window_plane[k] = s.window_negative[k] ? -plane : plane;
}

void RPMOD_PLANES(Program& p, int h, int v, int l) {
  // PLANE_ORDER_TABLE[h][v][l], each switch 0 off or 1 on.
  static constexpr std::int16_t PLANE_ORDER_TABLE[2][2][2] = {{{0, 7}, {4, 5}}, {{1, 8}, {2, 3}}};
  auto clamp01 = [](int s) { return s < 0 ? 0 : s > 1 ? 1 : s; };
  const int K = PLANE_ORDER_TABLE[clamp01(h)][clamp01(v)][clamp01(l)];
  if (K > 0) set_plane_order(p.PLOT_SETTINGS.PHASE_DISPLAY, K);
}

int RPMOD_ENCODE(const Program& p) {
  const PhaseDisplay& d = p.PLOT_SETTINGS.PHASE_DISPLAY;
  long long K = 3 * (d.shown_coord[1] / 2) + d.shown_count / 2;
  // The digits are those of the four windows that decoding fills: 1 to 4 in the earlier build.
  const int first = p.earlier_build() ? 1 : 3;
  for (int w = first; w <= first + 3; ++w) {
    for (int slot = 0; slot < 2; ++slot) K = 10 * K + d.window_coord[static_cast<std::size_t>(w)][static_cast<std::size_t>(slot)];
  }
  return static_cast<int>(K);
}

}  // namespace tarvo
