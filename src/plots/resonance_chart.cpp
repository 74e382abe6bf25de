// The resonance chart: enumeration of the resonance lines of the two families (integer and
// structure resonances) inside the chart, drawn per order with the attribute rows 14 to 18 or
// searched for the line nearest to a click; the label of the line found; the working line.
#include "plots/resonance_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "common/numbers.h"
#include "model/constants.h"
#include "platform/fio/internal_file.h"
#include "plots/display_list.h"
#include "model/phase_display.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

// NINT of a single-precision value; nullopt when it does not fit an integer.
std::optional<std::int32_t> nint(float v) { return round_to_int(static_cast<double>(v)); }

struct Chart {
  float h_lo, v_lo, h_hi, v_hi;
};

// Draws the line m·Qh + n·Qv = r across the chart (clipping is the plot library's).
void draw_line(Program& p, const Chart& c, int m, int n, float r) {
  if (n == 0) {
    const float x = r / static_cast<float>(m);
    SPLOT(p, x, c.v_lo, 3);
    SPLOT(p, x, c.v_hi, 2);
    return;
  }
  const float fm = static_cast<float>(m), fn = static_cast<float>(n);
  SPLOT(p, c.h_lo, (r - fm * c.h_lo) / fn, 3);
  SPLOT(p, c.h_hi, (r - fm * c.h_hi) / fn, 2);
}

// Distance of the click (qh, qv) from the line; the nearer line becomes the best one.
void test_line(ResonanceSearch& s, int m, int n, float r, float qh, float qv) {
  const float fm = static_cast<float>(m), fn = static_cast<float>(n);
  float d = 0.0f;
  if (n == 0) {
    d = std::fabs(r / fm - qh);
  } else {
    const float q = (r - fm * qh) / fn;
    d = std::fabs(fn * (qv - q)) / std::sqrt(fm * fm + fn * fn);
  }
  if (!(d < s.best_distance)) return;
  s.best_distance = d;
  s.best_m = m;
  s.best_n = n;
  s.best_r = nint(r).value_or(0);
}

// The right-hand sides q·P of the lines with coefficients m, n that cross the chart: q from lo − 1
// to hi + 1; nullopt when the bounds do not fit an integer.
struct SideRange {
  std::int32_t lo, hi;
};
std::optional<SideRange> sides(const Chart& c, int m, int n, float period) {
  const float fm = static_cast<float>(m), fn = static_cast<float>(n);
  const float lo = n > 0 ? (fm * c.h_lo + fn * c.v_lo) / period : (fm * c.h_lo + fn * c.v_hi) / period;
  const float hi = n > 0 ? (fm * c.h_hi + fn * c.v_hi) / period : (fm * c.h_hi + fn * c.v_lo) / period;
  const auto p_lo = nint(lo), p_hi = nint(hi);
  if (!p_lo || !p_hi) return std::nullopt;
  return SideRange{*p_lo, *p_hi};
}

// The highest order of a family, nullopt for a limit that is not a number.
std::optional<std::int32_t> highest_order(float limit) { return nint(std::fabs(limit)); }

// The number of lines one family draws, counted as `family` walks them; the count stops once it
// passes `cap`. Edges that are not numbers, or so far apart that the right-hand sides leave the
// integers, count as more than `cap`.
std::int64_t family_lines(const Chart& c, float limit, float period, std::int64_t cap) {
  const auto K = highest_order(limit);
  if (!K) return 0;
  std::int64_t lines = 0;
  for (int k = 1; k <= *K && lines <= cap; ++k) {
    const int n_first = limit > 0.0f ? 0 : 1 - k;
    for (int n = n_first; n <= k; ++n) {
      const auto r = sides(c, k - std::abs(n), n, period);
      if (!r) return cap + 1;
      lines += std::max<std::int64_t>(std::int64_t{r->hi} - r->lo + 3, 0);
    }
  }
  return lines;
}

Chart chart_of(const ResonanceChart& rc) {
  return Chart{rc.tune_h_start, rc.tune_v_start, rc.tune_h_start + rc.tune_span, rc.tune_v_start + rc.tune_span};
}

// One family: limit L (sign: sum resonances only or also difference resonances), period P.
void family(Program& p, const Chart& c, float limit, float period, bool draw) {
  const auto K = highest_order(limit);
  if (!K) return;
  ResonanceSearch& s = p.RESONANCE_SEARCH;
  const float qh = p.CLICK_STATE.x, qv = p.CLICK_STATE.y;
  for (int k = 1; k <= *K; ++k) {
    SPLOT_ATTR(p, 13 + std::min(k, 5));
    const int n_first = limit > 0.0f ? 0 : 1 - k;
    for (int n = n_first; n <= k; ++n) {
      const int m = k - std::abs(n);
      const auto range = sides(c, m, n, period);
      if (!range) continue;
      for (std::int64_t q = std::int64_t{range->lo} - 1; q <= std::int64_t{range->hi} + 1; ++q) {
        const float r = static_cast<float>(q) * period;
        if (draw)
          draw_line(p, c, m, n, r);
        else
          test_line(s, m, n, r, qh, qv);
      }
    }
    SPLOT_FILL(p, 1);
  }
}

// A number written with `format`, blanks removed.
std::string written(std::string_view format, double value) {
  const std::string s = fio::format_record(format, {value});
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// "resok" and the six chart values (F15.5 without blanks) as the picture's command text.
void write_command_text(Program& p) {
  const ResonanceChart& c = p.PLOT_SETTINGS.RESONANCE_CHART;
  PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  std::string text = "resok";
  for (int k = 1; k <= 6; ++k) {
    h.values[static_cast<std::size_t>(k - 1)] = c.value(k);
    text += "," + written("(F15.5)", static_cast<double>(c.value(k)));
  }
  h.text = text;
  h.count = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 80));
}

// The digit of a coefficient in an integer field of width 1 ("*" above 9).
std::string digit(int v) { return v <= 9 ? std::to_string(v) : std::string("*"); }

}  // namespace

int tune_diagram(const Program& p) { return p.earlier_build() ? 1 : 3; }
int isochronism_diagram(const Program& p) { return p.earlier_build() ? 2 : 4; }

bool chart_fits(const ResonanceChart& rc) {
  const bool structure = rc.superperiods != 0.0f;
  for (const float limit : {rc.order_limit, structure ? rc.structure_order_limit : 0.0f}) {
    const auto K = highest_order(limit);
    if (!K || *K > MAX_RESONANCE_ORDER) return false;
  }
  const Chart c = chart_of(rc);
  std::int64_t lines = family_lines(c, rc.order_limit, 1.0f, MAX_RESONANCE_LINES);
  if (structure) lines += family_lines(c, rc.structure_order_limit, rc.superperiods, MAX_RESONANCE_LINES);
  return lines <= MAX_RESONANCE_LINES;
}

void RESOK(Program& p, int /*first*/, int mode) {
  const ResonanceChart& rc = p.PLOT_SETTINGS.RESONANCE_CHART;
  if (mode == 2) p.RESONANCE_SEARCH.best_distance = static_cast<float>(NO_VALUE);
  const Chart c = chart_of(rc);
  const bool draw = mode == 1;
  // A chart beyond the bounds (one read from a damaged library) shows no lines.
  if (chart_fits(rc)) {
    family(p, c, rc.order_limit, 1.0f, draw);
    // Without a superperiod the structure resonances have no right-hand sides: that family is left out.
    if (rc.superperiods != 0.0f) family(p, c, rc.structure_order_limit, rc.superperiods, draw);
  }
  write_command_text(p);
  STATUP(p, 0);
}

void RESOK_PICK(const Program& p, int& m, int& n, int& r, std::string& label, int length) {
  const ResonanceSearch& s = p.RESONANCE_SEARCH;
  m = s.best_m;
  n = s.best_n;
  r = s.best_r;
  label.clear();
  if (m == 1) label += "Qh";
  if (m >= 2) label += digit(m) + "Qh";
  if (m != 0 && n != 0) label += n > 0 ? "+" : "-";
  const int an = std::abs(n);
  if (an == 1) label += "Qv";
  if (an >= 2) label += digit(an) + "Qv";
  label += "=" + written("(F8.0)", static_cast<double>(static_cast<float>(r)));
  label.resize(static_cast<std::size_t>(std::max(length, 0)), ' ');
}

void RESOK_PRAEP(Program& p) {
  RPMOD_WINDOW(p, 0, tune_diagram(p), 7, 0);
  RPMOD_WINDOW(p, 0, isochronism_diagram(p), 7, 6);
}

void QDIA_PLOT(Program& p, int diagram, std::span<const double> table, int ix, int iy, int stride, int count) {
  auto at = [&table](std::int64_t k) {
    return k >= 1 && k <= static_cast<std::int64_t>(table.size()) ? static_cast<float>(table[static_cast<std::size_t>(k - 1)])
                                                                   : 0.0f;
  };
  // A scan point without a value (a tune or gamma-t the ring does not have) is not drawn, and the
  // curve starts anew after it.
  auto has_value = [&](int i) {
    for (const std::int64_t k : {ix + std::int64_t{stride} * i, iy + std::int64_t{stride} * i}) {
      const double v = k >= 1 && k <= static_cast<std::int64_t>(table.size()) ? table[static_cast<std::size_t>(k - 1)] : 0.0;
      if (!std::isfinite(v) || std::fabs(v) >= NO_VALUE) return false;
    }
    return true;
  };
  auto point = [&](int i, int pen) {
    if (has_value(i)) SPLOT(p, at(ix + std::int64_t{stride} * i), at(iy + std::int64_t{stride} * i), pen);
  };
  SPLOT_SELECT(p, diagram, 1);
  SPLOT_ATTR(p, 0);
  bool pen_down = false;
  for (int i = 0; i < count; ++i) {
    if (!has_value(i)) {
      pen_down = false;
      continue;
    }
    if (!pen_down) point(i, 3);
    point(i, 2);
    pen_down = true;
  }
  SPLOT_FILL(p, 1);
  SPLOT_ATTR(p, 11);
  for (int i = 0; i < count; ++i) point(i, 1);
  SPLOT_SELECT(p, 0, 1);
  SPLOT_FILL(p, 1);
}

}  // namespace tarvo
