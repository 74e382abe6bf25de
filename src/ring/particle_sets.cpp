// HEADER, HEADER_SET, PUNGEN, PUNTAU, SEPPUN, PURZEL, PRIPUN and PUNGEN_HH over the particle-set
// area of RESULT_BUFFER.
#include "ring/particle_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "interp/small_utilities.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "program/program.h"
#include "ring/cloud_generator.h"
#include "ring/particle_set_area.h"

namespace tarvo {

namespace {

// Indexed by kind − 1 for kinds 1..10; PRIPUN uses a blank name for any other kind.
constexpr std::string_view KIND_NAMES[10] = {"VAZIZAIL", "FIXPUNKT", "SEPARATR", "P-HAUFEN", "P-GITTER",
                                             "P-RASTER", "ELLIPSE ", "ELLIPSE ", "LINIE(N)", "LINIE(N)"};
// Indexed by a coordinate number 1..6 decoded from header word 6; index 0 is the blank label.
constexpr std::string_view COLUMN_LABELS[7] = {"        ", "  x[mm] ", "x'[mrad]", "  y[mm] ",
                                               "y'[mrad]", "  z[mm] ", "dp/p*1E3"};
constexpr int P_MAK_UNIT = 28;

const PhaseDisplay& display(const Program& p) { return p.PLOT_SETTINGS.PHASE_DISPLAY; }

// Walks the sets from slot 1 with the current-set pointer and puts the pointer back at the end.
template <class Visit>
void walk_sets(Program& p, Visit visit) {
  ParticleSetArea area(p.RESULT_BUFFER);
  // Each set's header slot becomes the current pointer while it is visited, so HEADER and
  // HEADER_SET inside visit see that set; the caller's pointer is put back at the end.
  const int kept = area.current();
  int number = 0;
  // The walk stops at the fill pointer, where a set's four header slots would pass the area's end,
  // at a negative count or width, or when visit returns false.
  for (int s = 1; s < area.fill() && s >= 1 && s <= PARTICLE_SLOTS - 3;) {
    area.set_current(s);
    const std::array<int, 8> h = area.header(s);
    if (h[0] < 0 || h[4] < 0) break;
    if (!visit(++number, s, h)) break;
    // A set at slot 1 with 10 points of 6 values takes slots 1..64, so the next begins at 65; a
    // set of zero points still advances by 4.
    s += 4 + h[0] * h[4];
  }
  area.set_current(kept);
}

// Slot offsets (from 1) of the points of a set, pass after pass with stride S.
template <class Visit>
void walk_points(const std::array<int, 8>& h, int stride, Visit visit) {
  const int w5 = h[4], total = h[0] * h[4];
  if (stride <= 0 || w5 <= 0) return;
  // Pass j starts at offset j and jumps by the stride: with 6 points of 4 values and stride 8,
  // pass 1 visits offsets 1, 9, 17 and pass 5 visits 5, 13, 21. A stride of w5 gives one pass in
  // storage order.
  for (int j = 1; j <= stride; j += w5) {
    int number = 0;
    for (int o = j; o <= total; o += stride) visit(j, ++number, o);
  }
}

// The stride of a set for the listing and the separatrix lookup.
int set_stride(const Program& p, const std::array<int, 8>& h) {
  // Kinds above 3 are read straight through; kinds 1..3 are split into PERIOD_COUNT·w5/w2 (integer
  // division) interleaved passes, none when w2 is 0.
  if (h[2] > 3) return h[4];
  if (h[1] == 0) return 0;
  return (p.CALC_CONTROL.PERIOD_COUNT * h[4]) / h[1];
}

// Fortran E format with scale factor 1: 16 characters, 8 digits after the point.
std::string p_mak_value(double v) { return fio::format_record("(1PE16.8)", {v}); }

}  // namespace

int displayed_plane_code(const Program& p) {
  const PhaseDisplay& d = display(p);
  // The coordinates shown at record positions 1, 3 and 5 as three decimal digits: 1, 3, 5 give
  // 135.
  return 100 * d.shown_coord[1] + 10 * d.shown_coord[3] + d.shown_coord[5];
}

void HEADER(Program& p, std::array<int, 8>& w) {
  ParticleSetArea area(p.RESULT_BUFFER);
  const int s = area.current();
  // With no current set (0) or one near the area's end, w keeps its values.
  if (s < 1 || s > PARTICLE_SLOTS - 2) return;
  w = area.header(s);
}

void HEADER_SET(Program& p, std::string_view mask, const std::array<int, 8>& w) {
  ParticleSetArea area(p.RESULT_BUFFER);
  const int s = area.current();
  if (s < 1 || s > PARTICLE_SLOTS - 2) return;
  std::array<int, 8> h = area.header(s);
  for (std::size_t k = 0; k < 8 && k < mask.size(); ++k)
    if (mask[k] == '1') h[k] = static_cast<std::int16_t>(w[k]);
  area.set_header(s, h);
}

void PUNGEN(Program& p, int append, int ia, int ib, int kind, int na, int nb, float a1, float b1, float a2, float b2) {
  const PhaseDisplay& d = display(p);
  if (kind < 4 || kind > 10 || ia < 1 || ia > 6 || ib < 1 || ib > 6) return;
  const int pa = d.shown_position[static_cast<std::size_t>(ia)], pb = d.shown_position[static_cast<std::size_t>(ib)];
  const int W = d.shown_count;
  // pa and pb are the positions of the two coordinates within a record of W values; both must be
  // shown.
  if (pa == 0 || pb == 0 || W <= 0) return;
  // Kinds 6, 8 and 10 write each point twice in a row, which doubles P below.
  const bool pairs = kind == 6 || kind == 8 || kind == 10;
  long long P = 0;
  switch (kind) {
    case 5: P = static_cast<long long>(na) * nb; break;
    case 6: P = 2LL * na * nb; break;
    case 7:
    case 9: P = na; break;
    case 8:
    case 10: P = 2LL * na; break;
    default: break;
  }
  if (P < 0) return;
  ParticleSetState& st = p.RING_STATE.sets;
  const int S = append == 0 ? 1 : std::max(st.append_position, 1);
  // Refused before anything is written: with S = 1 and W = 6 at most 36697 points fit.
  if (P > (220183 - S) / W) return;
  ParticleSetArea area(p.RESULT_BUFFER);
  area.set_current(S);
  // Kind 4 only moves the current pointer to S; no set is written.
  if (kind == 4) return;

  // The points (a, b) of the set, each once.
  std::vector<std::array<float, 2>> points;
  if (kind <= 6) {
    // A grid of na columns by nb rows between the corners, a running fastest: na = 3 from 0 to 2
    // gives a = 0, 1, 2.
    const float a0 = std::min(a1, a2), da = std::fabs(a1 - a2) / static_cast<float>(std::max(1, na - 1));
    const float b0 = std::min(b1, b2), db = std::fabs(b1 - b2) / static_cast<float>(std::max(1, nb - 1));
    for (int r = 1; r <= nb; ++r)
      for (int c = 1; c <= na; ++c)
        points.push_back({a0 + static_cast<float>(c - 1) * da, b0 + static_cast<float>(r - 1) * db});
  } else if (kind <= 8) {
    const BeamState& bs = p.BEAM_STATE;
    const float saa = static_cast<float>(bs.S(ia, ia)), sbb = static_cast<float>(bs.S(ib, ib));
    const float sab = static_cast<float>(bs.S(ia, ib));
    const float Da = a2 - a1, Db = b2 - b1;
    const float eps = std::sqrt(std::fabs(saa * sbb - sab * sab));
    // A start beam without an ellipse in this plane gives no ellipse set.
    if (!(eps > 0.0f) || !(saa > 0.0f)) return;
    // Since k = sab/saa cancels the cross term, every point satisfies sbb·a² − 2·sab·a·b + saa·b²
    // = J·eps about (a1, b1): the start beam's ellipse shape scaled to pass through (a2, b2).
    const float J = (sbb * Da * Da - 2.0f * sab * Da * Db + saa * Db * Db) / eps;
    const float k = sab / saa;
    const float A = std::sqrt(saa * J / eps);
    const float B = A != 0.0f ? J / A : 0.0f;
    const float two_pi = static_cast<float>(bs.degree_factor * 360.0);
    for (int i = 1; i <= na; ++i) {
      const float phi = static_cast<float>(i - 1) * two_pi / static_cast<float>(na);
      points.push_back({a1 + A * std::cos(phi), b1 + k * A * std::cos(phi) + B * std::sin(phi)});
    }
  } else {
    // na points evenly from (a1, b1) to (a2, b2); na = 1 gives only the first end.
    const float steps = static_cast<float>(std::max(1, na - 1));
    for (int i = 1; i <= na; ++i)
      points.push_back({a1 + static_cast<float>(i - 1) * (a2 - a1) / steps, b1 + static_cast<float>(i - 1) * (b2 - b1) / steps});
  }

  const auto& V = p.BEAM_STATE.start_trajectory;
  int slot = S + 4;
  for (const auto& ab : points) {
    for (int copy = 0; copy < (pairs ? 2 : 1); ++copy) {
      // Each record starts from the start ray's shown coordinates; then the set's two coordinates
      // are overwritten with the point.
      for (int m = 1; m <= W; ++m) {
        const int c = d.shown_coord[static_cast<std::size_t>(m)];
        area.set_value(slot + m - 1, c >= 1 && c <= 6 ? static_cast<float>(V[static_cast<std::size_t>(c - 1)]) : 0.0f);
      }
      area.set_value(slot + pa - 1, ab[0]);
      area.set_value(slot + pb - 1, ab[1]);
      slot += W;
    }
  }
  const int w2 = pairs ? 2 : na;
  // Written at the current pointer S: w1 the record count, w2 2 for pair kinds else na, w3 the
  // kind, w5 the record width, w6 the plane code.
  HEADER_SET(p, "11111111", {static_cast<int>(P), w2, kind, 0, W, displayed_plane_code(p), 0, 0});
  const int end = S + 4 + static_cast<int>(P) * W;
  // Fill and append position move past the set, so an append (append ≠ 0) follows it.
  area.set_fill(end);
  st.append_position = end;
  area.set_tag();
}

void PUNTAU(Program& p, int first, int last, int period, int shift) {
  ParticleSetArea area(p.RESULT_BUFFER);
  if (last < first || last <= 0 || area.fill() <= 0 || period <= 1) return;
  // % keeps the sign of shift, so a negative shift or a multiple of the period changes nothing.
  const int s = shift % period;
  if (s <= 0) return;
  walk_sets(p, [&](int number, int S, const std::array<int, 8>& h) {
    if (number > last) return false;
    if (number < first || h[0] % period != 0) return true;
    const int w5 = h[4];
    std::vector<float> block(static_cast<std::size_t>(period * w5));
    for (int b = 0; b < h[0] / period; ++b) {
      const int base = S + 4 + b * period * w5;
      for (int i = 0; i < period * w5; ++i) block[static_cast<std::size_t>(i)] = area.value(base + i);
      for (int i = 0; i < period; ++i) {
        // Each block is copied out first, then point i goes to (i + s) mod period: period 3, s = 1
        // moves points 0, 1, 2 to 1, 2, 0.
        const int to = (i + s) % period;
        for (int v = 0; v < w5; ++v) area.set_value(base + to * w5 + v, block[static_cast<std::size_t>(i * w5 + v)]);
      }
    }
    return true;
  });
}

int SEPPUN(Program& p, float x, float& y) {
  ParticleSetArea area(p.RESULT_BUFFER);
  if (area.fill() <= 0) return 1;
  int result = 1;
  walk_sets(p, [&](int, int S, const std::array<int, 8>& h) {
    if (h[2] != 3) return true;
    float a0 = 0.0f, b0 = 0.0f;
    int pass = 0;
    bool found = false;
    walk_points(h, set_stride(p, h), [&](int j, int, int o) {
      if (found) return;
      if (j != pass) {
        pass = j;
        // Each pass restarts from (0, 0), so a crossing at a pass's first point interpolates from
        // the origin.
        a0 = b0 = 0.0f;
      }
      const float a = area.value(S + 3 + o), b = area.value(S + 4 + o);
      // For x > 0 the first a beyond x, for x ≤ 0 the first below it; the previous a did not
      // qualify, so a − a0 is never 0.
      if ((x > 0.0f && a > x) || (x <= 0.0f && a < x)) {
        y = b0 + (b - b0) * (x - a0) / (a - a0);
        found = true;
        return;
      }
      a0 = a;
      b0 = b;
    });
    if (found) result = 0;
    return !found;
  });
  // 0 with y interpolated, or 1 with y unchanged when no kind-3 set crosses x.
  return result;
}

int PURZEL(Program& p) {
  ParticleSetArea area(p.RESULT_BUFFER);
  // The total w1 over the sets; 0 for an empty or untagged area.
  if (area.fill() <= 0 || !area.tagged()) return 0;
  int n = 0;
  walk_sets(p, [&](int, int, const std::array<int, 8>& h) {
    n += h[0];
    return true;
  });
  return n;
}

void PRIPUN(Program& p, int unit, int kind) {
  ParticleSetArea area(p.RESULT_BUFFER);
  if (area.fill() <= 0) return;
  walk_sets(p, [&](int, int S, const std::array<int, 8>& h) {
    if (kind != 0 && h[2] != kind) return true;
    const int w5 = h[4];
    std::string title = " ";
    title += h[2] >= 1 && h[2] <= 10 ? KIND_NAMES[h[2] - 1] : "        ";
    for (int m = 1; m <= w5; ++m) {
      // Columns 1–2 take the hundreds digit, 3–4 the tens, 5–6 the units; the even column shows
      // digit + 1, so code 135 labels x, x', y, y', z, dp/p.
      const int digit = m <= 6 ? (h[5] / (m <= 2 ? 100 : m <= 4 ? 10 : 1)) % 10 : 0;
      const int c = m % 2 == 1 ? digit : (digit == 0 ? 0 : digit + 1);
      title += c >= 0 && c <= 6 ? COLUMN_LABELS[c] : COLUMN_LABELS[0];
      title += "  ";
      if (m % 2 == 0) title += "  ";
    }
    p.units.write(unit, "(A)", {std::string_view(title)});
    walk_points(h, set_stride(p, h), [&](int, int number, int o) {
      std::vector<fio::OutItem> items{number};
      for (int v = 0; v < w5; ++v) {
        const double value = area.value(S + 3 + o + v);
        // Every second value is scaled by 1000 for printing.
        items.emplace_back(v % 2 == 0 ? value : value * 1000.0);
      }
      p.units.write(unit, "(1X,I3,':',2X,3(F10.4,F10.5,2X))", items);
    });
    return true;
  });
}

void PUNGEN_HH(Program& p, int n, int planes, int mode, double param, int plot) {
  n = std::max(n, 1);
  // planes is a digit pair such as 13; each digit is clamped to 1..6 and a is the smaller.
  const int i = std::clamp(planes / 10, 1, 6), j = std::clamp(planes % 10, 1, 6);
  const int a = std::min(i, j), b = std::max(i, j);
  plot = std::clamp(plot, 1, 2);
  BeamState& bs = p.BEAM_STATE;
  const std::array<double, 6> V = bs.start_trajectory;
  std::array<double, 6> K{};
  for (int c = 1; c <= 6; ++c) K[static_cast<std::size_t>(c - 1)] = bs.S(7, c);
  const int noted_mode = p.CALC_CONTROL.CALCULATION_MODE;
  const double saa = bs.S(a, a), sab = bs.S(a, b), sbb = bs.S(b, b);
  const double k = saa != 0.0 ? sab / saa : 0.0;
  // wb² = (saa·sbb − sab²)/saa, so mode 1's points lie on the start beam's own ellipse; a negative
  // radicand gives 0.
  const double wa = std::sqrt(std::max(saa, 0.0)), wb = std::sqrt(std::max(sbb - k * sab, 0.0));
  const std::string suffix = plot == 1 ? ",pell           " : ",penv           ";

  fio::OpenOptions options;
  options.file = "P.MAK";
  options.status = fio::FileStatus::Replace;
  if (p.units.open(P_MAK_UNIT, options) != fio::IOSTAT_OK) return;
  auto line = [&](const std::string& text) { p.units.write(P_MAK_UNIT, "(A)", {std::string_view(text)}); };
  auto pair_line = [&](double va, double vb) {
    // a commas place the first value in field a, b − a more the second in field b: planes 13 give
    // solb,v1,,v2 and the suffix.
    std::string t = "solb" + std::string(static_cast<std::size_t>(a), ',') + p_mak_value(va) +
                    std::string(static_cast<std::size_t>(b - a), ',') + p_mak_value(vb) + suffix;
    line(t);
  };
  line("einz,ktei,0,0,0,0,0,0");
  const double two_pi = bs.degree_factor * 360.0;
  const auto ia = static_cast<std::size_t>(a - 1), ib = static_cast<std::size_t>(b - 1);
  if (mode == 1) {
    for (int r = 1; r <= n; ++r) {
      const double phi = (r - 1) * two_pi / n;
      pair_line(V[ia] + wa * std::cos(phi), V[ib] + k * wa * std::cos(phi) + wb * std::sin(phi));
    }
  } else if (mode == 2) {
    // The first call passes the seed, each draw 0; pairs outside the unit circle are redrawn, so
    // points fill the ellipse's inside.
    RANDOM_(p, p.CALC_CONTROL.RANDOM_SEED);
    for (int r = 1; r <= n; ++r) {
      double r1 = 0.0, r2 = 0.0;
      do {
        r1 = 2.0 * static_cast<double>(RANDOM_(p, 0)) - 1.0;
        r2 = 2.0 * static_cast<double>(RANDOM_(p, 0)) - 1.0;
      } while (r1 * r1 + r2 * r2 > 1.0);
      pair_line(V[ia] + wa * r1, V[ib] + k * wa * r1 + wb * r2);
    }
  } else if (mode == 3) {
    const double phi = param * bs.degree_factor;
    const double Pa = wa * std::cos(phi), Pb = k * wa * std::cos(phi) + wb * std::sin(phi);
    for (int r = 1; r <= n; ++r) {
      // t runs from 0 to 2, giving n points from centre − P to centre + P; n = 1 gives only centre
      // − P.
      const double t = n > 1 ? (r - 1) * 2.0 / (n - 1) : 0.0;
      pair_line(V[ia] - Pa + t * Pa, V[ib] - Pb + t * Pb);
    }
  } else if (mode == 4) {
    std::vector<std::array<double, 4>> q;
    // param is clamped before the int cast; only 1 sets the flag.
    if (xy_ring_offsets(p, static_cast<int>(std::clamp(param, -1e9, 1e9)) == 1, n, q))
      for (const auto& o : q) {
        std::string t = "solb";
        for (std::size_t c = 0; c < 4; ++c) t += "," + p_mak_value(V[c] + o[c]);
        line(t + suffix);
      }
  }
  std::string t = "ktei";
  for (double v : K) t += "," + p_mak_value(v);
  line(t);
  t = "solb";
  for (std::size_t c = 0; c < 5; ++c) t += "," + p_mak_value(V[c]);
  line(t);
  // The calculation mode is read before the points are written; only mode 1 leaves out the elli
  // line.
  if (noted_mode != 1) line("elli");
  p.units.close(P_MAK_UNIT);
}

}  // namespace tarvo
