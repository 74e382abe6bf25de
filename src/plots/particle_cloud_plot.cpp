// WOLKENPLOT: histogram, density legend, corner-point polygon, density picture and scatter picture
// of a particle cloud, every stroke recorded in the display list.
#include "plots/particle_cloud_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "program/program.h"
#include "ring/cloud_positions.h"

namespace tarvo {

namespace {

// Indexed by population_selection clamped to 0..3, matching the choices in used(). Every entry is
// twelve characters wide, so the text that follows it always starts at the same column.
constexpr std::string_view POPULATION_TEXT[4] = {"            ", " (stabil)   ", " (verloren) ", " (alle)     "};

// Lets every drawing helper below filter and fold particles in the same way. Records 1..count are
// the particles, and WOLKENPLOT checks that records count+1 and count+2 exist before any helper
// runs.
struct CloudView {
  Program& p;
  int cloud;
  int count;  // particles N of the store
  bool fold_h, fold_v;
  float period, half;

  const CloudParticle& record(int r) const { return p.CLOUD_STORE.at(cloud, r); }
  bool used(int i) const {
    const int status = record(i).status;
    // Selection 1 keeps the particles with status 0 and selection 2 those with any other status;
    // every other value, including 3, keeps all of them.
    switch (p.PLOT_SETTINGS.population_selection) {
      case 1: return status == 0;
      case 2: return status != 0;
      default: return true;
    }
  }
  // Coordinate c of particle i as a single-precision value, folded into [−L/2, L/2) when asked.
  float coord(int i, int c, bool fold) const {
    // c counts from 1, while the position array counts from 0.
    auto v = static_cast<float>(cloud_position(p, cloud, i)[static_cast<std::size_t>(c - 1)]);
    // A period of zero or below leaves the value unfolded, which also avoids a division by zero.
    if (fold && period > 0.0f) {
      const float t = v + half;
      // With period 10 and half 5: v = 7 gives t = 12 and 12 − 10 − 5 = −3, while v = 5 gives −5.
      // The lower edge is kept and the upper edge wraps round to it.
      v = t - std::floor(t / period) * period - half;
    }
    return v;
  }
};

// The labels above the diagram: not while the report draws its pages, nor in the earlier build.
bool labelled(const Program& p) { return p.RUN_FLAGS.REPORT_WORD == 0 && !p.earlier_build(); }

// Nearest integer with halves away from zero, as a bin index; huge values give no bin.
int bin_index(float v) {
  // −1 fails the 1..n range check of every caller, so NaN, infinities and values too large for
  // lround to round into an int are dropped instead of overflowing.
  if (!std::isfinite(v) || std::abs(v) > 1.0e9f) return -1;
  return static_cast<int>(std::lround(v));
}

std::string count_text(int count) { return fio::format_record("(A,I5)", {std::string_view(" n="), static_cast<std::int32_t>(count)}); }

// The label in the text strip above diagram d, drawn from the top left corner of the diagram; a
// label wider than the diagram is set smaller, so that it ends above the diagram's right edge.
void strip_label(Program& p, int d, float xmin, float ymax, const std::string& text, int n) {
  LOESCH(p, d + 4);
  SPLOT_SELECT(p, d, 1);
  float x0 = 0.0f, width = 0.0f, y0 = 0.0f, height = 0.0f;
  PLDIAG_GET_FRAME(p, d, x0, width, y0, height);
  // Only the first n characters are measured at text size 1, and a negative n counts as none.
  const float per_cm = estimated_text_width(std::string_view(text).substr(0, static_cast<std::size_t>(std::max(n, 0))), 1.0f);
  // Example: per_cm 30 and a frame 8 wide give 0.34 × 30 = 10.2 > 8, so the size becomes 8/30 ≈
  // 0.27. The size never drops below 0.2, and a frame of zero width keeps 0.34.
  const float size = width > 0.0f && per_cm * 0.34f > width ? std::max(0.2f, width / per_cm) : 0.34f;
  SPLOT_TEXT(p, xmin, ymax, size, text, 0.0f, n);
}

void rectangle(Program& p, float x, float y, float w, float h) {
  SPLOT(p, x, y, 3);
  SPLOT(p, x + w, y, 2);
  SPLOT(p, x + w, y + h, 2);
  SPLOT(p, x, y + h, 2);
  SPLOT(p, x, y, 2);
}

void legend(Program& p, int ih) {
  const PlotSettings& ps = p.PLOT_SETTINGS;
  const float H = ih >= 1 && ih <= 9 ? ps.PLOT_SCALE_VALUES[static_cast<std::size_t>(ih)] : 0.0f;
  const float C = ih >= 1 && ih <= 9 ? p.PHASE_WINDOW.coord_centre[static_cast<std::size_t>(ih)] : 0.0f;
  const float xmin = C - H, xmax = C + H, ymin = -0.0f, ymax = static_cast<float>(ps.COUNTS_PER_BIN);
  const int base = ps.ramp_base, top = ps.ramp_top;
  // Without any colour step between ramp_base and ramp_top there is nothing to show.
  if (top <= base) return;
  const float w = 0.1f * (xmax - xmin);
  // Eight tenths of the count range is shared among the colours: COUNTS_PER_BIN 100 with a ramp of
  // 0..8 gives boxes 10 high from y = 10 up to 90.
  const float h = 0.8f * (ymax - ymin) / static_cast<float>(top - base);
  // The column is placed relative to x = 0, not to the centre C.
  const float x = -0.3f * (xmax - xmin);
  float y = 0.1f * (ymax - ymin);
  for (int c = base + 1; c <= top; ++c) {
    rectangle(p, x, y, w, h);
    SPLOT_COLOUR(p, c);
    SPLOT_FILL(p, 2);
    y += h;
  }
}

void histogram(Program& p, const CloudView& v, int ih, int d, float xmin, float xmax, float ymax, int& count) {
  const PlotSettings& ps = p.PLOT_SETTINGS;
  // Fewer than one bin counts as one.
  const int nb = std::clamp(ps.HISTOGRAM_BINS, 1, 256);
  const float bpu = static_cast<float>(nb) / (xmax - xmin);
  // Just below the top of the frame, so the stroke of a full bin stays inside the diagram.
  const float clip = static_cast<float>(ps.COUNTS_PER_BIN) * 0.9999f;
  std::array<std::int32_t, 257> bins{};
  for (int i = 1; i <= v.count; ++i) {
    if (!v.used(i)) continue;
    // count also includes particles that fall outside the window.
    ++count;
    // Bin b covers [xmin + (b−1)w, xmin + bw). With xmin −10, xmax 10 and 20 bins, v = 3.2 gives
    // 13.2 + 0.5, which rounds to 14. Anything left of xmin rounds to 0 or below and is dropped.
    const int b = bin_index((v.coord(i, ih, v.fold_h) - xmin) * bpu + 0.5f);
    if (b >= 1 && b <= nb) ++bins[static_cast<std::size_t>(b)];
  }
  const float w = (xmax - xmin) / static_cast<float>(nb);
  // Starting half a bin to the left puts each vertex at a bin centre, the first at xmin + w/2.
  float x = xmin - w / 2.0f;
  SPLOT(p, xmin, 0.0f, 3);
  for (int b = 1; b <= nb; ++b) {
    x += w;
    SPLOT(p, x, std::min(static_cast<float>(bins[static_cast<std::size_t>(b)]), clip), 2);
  }
  SPLOT(p, xmax, 0.0f, 2);
  SPLOT(p, xmin, 0.0f, 2);
  if (labelled(p)) {
    // Odd coordinates get three decimals and even ones get six.
    const char* number = ih % 2 == 1 ? "(A,F8.3)" : "(A,F8.6)";
    const int n = v.count;
    // The mean and sigma records follow the n particles, and the size check in WOLKENPLOT keeps
    // both of them in range.
    const auto mean = static_cast<float>(v.record(n + 1).x[static_cast<std::size_t>(ih - 1)]);
    const auto sigma = static_cast<float>(v.record(n + 2).x[static_cast<std::size_t>(ih - 1)]);
    const std::string text = count_text(count) + std::string(POPULATION_TEXT[std::clamp(ps.population_selection, 0, 3)]) + "  " +
                             fio::format_record(number, {std::string_view("Mittel="), mean}) + "  " +
                             fio::format_record(number, {std::string_view(" sigma="), sigma});
    strip_label(p, d, xmin, ymax, text, 54);
  }
  SPLOT_FILL(p, 1);
}

void corner_polygon(Program& p, const CloudView& v, int ih, int iv) {
  // ih 1 tests bit 1 of PLANE, ih 2 and 3 test bit 2, and ih 4 tests bits 1 and 2.
  const int mask = ih / 2 + 1;
  const auto& corners = p.CORRECTION_DATA.CORNER_RECORDS;  // written by JUPOL with the cloud
  int pen = 3;
  float first_u = 0, first_v = 0;
  int k = 0;
  // At most CORNER_LAST + 1 steps are taken, so a NEXT chain that loops still ends.
  for (int guard = 0; guard <= CORNER_LAST; ++guard) {
    // The chain starts at the NEXT of record 0. It stops at a non-positive index or at one beyond
    // CORNER_LAST or the particle count.
    k = corners[static_cast<std::size_t>(k)].NEXT;
    if (k <= 0 || k > CORNER_LAST || k > v.count) break;
    if ((corners[static_cast<std::size_t>(k)].PLANE & mask) == 0) continue;
    const float u = v.coord(k, ih, false), w = v.coord(k, iv, false);
    if (pen == 3) first_u = u, first_v = w;
    SPLOT(p, u, w, pen);
    pen = 2;
  }
  // The polygon is closed back to the first corner only when at least one corner was drawn.
  if (pen == 2) SPLOT(p, first_u, first_v, pen);
  SPLOT_FILL(p, 1);
}

void density(Program& p, const CloudView& v, int ih, int iv, float xmin, float xmax, float ymin, float ymax, int& count) {
  const PlotSettings& ps = p.PLOT_SETTINGS;
  // The whole window is first filled with the lowest ramp colour, and empty cells keep that
  // colour.
  rectangle(p, xmin, ymin, xmax - xmin, ymax - ymin);
  SPLOT_COLOUR(p, ps.ramp_base + 1);
  SPLOT_FILL(p, 2);
  const int M = std::clamp(ps.CLOUD_BIN_COUNT, 1, 256);
  const float bx = static_cast<float>(M) / (xmax - xmin), by = static_cast<float>(M) / (ymax - ymin);
  // Cells are stored row by row, M per row. The +0.5 rounding used in the histogram maps each axis
  // to cells 1..M.
  std::vector<std::int32_t> cells(static_cast<std::size_t>(M * M), 0);
  for (int i = 1; i <= v.count; ++i) {
    if (!v.used(i)) continue;
    ++count;
    const int ix = bin_index((v.coord(i, ih, v.fold_h) - xmin) * bx + 0.5f);
    const int iy = bin_index((v.coord(i, iv, v.fold_v) - ymin) * by + 0.5f);
    if (ix >= 1 && ix <= M && iy >= 1 && iy <= M) ++cells[static_cast<std::size_t>((iy - 1) * M + ix - 1)];
  }
  const std::int32_t dmax = *std::max_element(cells.begin(), cells.end());
  // A nonzero CLOUD_FULL_SCALE fixes the colour scale; otherwise the fullest cell maps to
  // ramp_top. S is zero only when every cell is zero, and then every cell is skipped before the
  // division.
  const std::int32_t S = ps.CLOUD_FULL_SCALE != 0 ? ps.CLOUD_FULL_SCALE : dmax;
  const int c0 = ps.ramp_base + 1, top = ps.ramp_top;
  const int nc = top - c0;
  const float dx = (xmax - xmin) / static_cast<float>(M), dy = (ymax - ymin) / static_cast<float>(M);
  float y = ymin;
  for (int iy = 1; iy <= M; ++iy, y += dy) {
    float x = xmin;
    for (int ix = 1; ix <= M; ++ix, x += dx) {
      const std::int32_t D = cells[static_cast<std::size_t>((iy - 1) * M + ix - 1)];
      if (D <= 0) continue;
      rectangle(p, x, y, dx, dy);
      // Example: a ramp of 0..9 gives c0 = 1 and nc = 8, so D = 5 with S = 10 gives 1 + 4 = colour
      // 5. A D above S clamps to ramp_top, and the int cast truncates the result.
      const double colour = std::clamp(static_cast<double>(c0) + static_cast<double>(nc) * D / S, static_cast<double>(c0),
                                       static_cast<double>(top));
      SPLOT_COLOUR(p, static_cast<int>(colour));
      SPLOT_FILL(p, 2);
    }
  }
}

void scatter(Program& p, const CloudView& v, int ih, int iv, int mode, int d, float xmin, float ymax, int& count) {
  // Mode 0 puts a marker (pen 1) at every point. Other modes move to the first point and draw
  // lines to the rest.
  const int first_pen = mode == 0 ? 1 : 3, next_pen = mode == 0 ? 1 : 2;
  int pen = first_pen;
  bool any = false;
  float first_u = 0, first_w = 0;
  for (int i = 1; i <= v.count; ++i) {
    if (!v.used(i)) continue;
    ++count;
    const float u = v.coord(i, ih, v.fold_h), w = v.coord(i, iv, v.fold_v);
    if (!any) first_u = u, first_w = w, any = true;
    SPLOT(p, u, w, pen);
    pen = next_pen;
  }
  // Mode 2 draws back to the first point, which closes the polyline.
  if (mode == 2 && any) SPLOT(p, first_u, first_w, pen);
  if (labelled(p)) {
    const std::string text =
        count_text(count) + std::string(POPULATION_TEXT[std::clamp(p.PLOT_SETTINGS.population_selection, 0, 3)]);
    strip_label(p, d, xmin, ymax, text, 19);
  }
  SPLOT_FILL(p, 1);
}

}  // namespace

void WOLKENPLOT(Program& p, int ih, int iv, int icloud, int ifold, int mode) {
  const int d = p.PLOT_DEVICE.CURRENT_DIAGRAM;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  PLDIAG_GET_WINDOW(p, d, xmin, xmax, ymin, ymax);
  // An r of 2 or 3 folds the horizontal axis and an r of 1 or 3 folds the vertical one, but only
  // on an axis that shows coordinate 5. A negative ifold gives a negative r and no fold.
  const int r = ifold % 4;
  // Any other value keeps current_cloud, so a later call with an out-of-range cloud number reuses
  // the last cloud.
  if (icloud >= 1 && icloud <= 3) p.CLOUD_COUNTS.current_cloud = icloud;
  const float L = p.TIME_STATE.LINE_LENGTH_SP;
  CloudView v{p, p.CLOUD_COUNTS.current_cloud, p.CLOUD_STORE.count, (r == 2 || r == 3) && ih == 5,
              (r == 1 || r == 3) && iv == 5, L, L / 2.0f};
  // A store without this cloud (or without room for its mean and spread) draws nothing.
  const auto& records = p.CLOUD_STORE.clouds[static_cast<std::size_t>(v.cloud - 1)];
  // An ih of 7..9 passes only when iv < 1. A picture of two coordinates needs both of them in
  // 1..6.
  if (v.count < 0 || records.size() < static_cast<std::size_t>(v.count) + 3 || ih < 1 || ih > 9 ||
      (iv >= 1 && (ih > 6 || iv > 6))) {
    PLOTS_FOCUS_TEXT(p, 0);
    return;
  }
  int count = 0;
  // When iv < 1 and ih is 7..9 outside mode 3, nothing is drawn. A nonzero link in record 0 makes
  // every picture of two coordinates the corner polygon, whatever the mode.
  if (iv < 1 && mode == 3)
    legend(p, ih);
  else if (iv < 1 && ih <= 6)
    histogram(p, v, ih, d, xmin, xmax, ymax, count);
  else if (iv >= 1 && v.record(0).link != 0)
    corner_polygon(p, v, ih, iv);
  else if (iv >= 1 && mode == 3)
    density(p, v, ih, iv, xmin, xmax, ymin, ymax, count);
  else if (iv >= 1)
    scatter(p, v, ih, iv, mode, d, xmin, ymax, count);
  PLOTS_FOCUS_TEXT(p, 0);
}

}  // namespace tarvo
