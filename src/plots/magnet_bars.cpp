// QUAGRA: one bar per magnet of the chosen family in walk order, with the outlined frame of the
// range its attribute set allows and its name written upwards beside it, in diagram 3 of the
// optics window through the display list.
#include "plots/magnet_bars.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "model/field_values.h"
#include "platform/fio/internal_file.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/display_list.h"
#include "plots/status_line.h"
#include "program/program.h"

namespace tarvo {

namespace {

float limit(const Program& p, double v, int field) {
  // Reads the set GET_ATTR selected last; select_attributes picks each element's set before this
  // is called in the walks. Bmode 1 gives the stored limit, 2 gives it with the sign of v, any
  // other mode 0. Example: Bmode 2, Bmax 5, v = -3 gives -5.
  const AttributeSet& a = p.ATTRIBUTE_SETS.current();
  const float b = a[field];
  switch (static_cast<int>(a[A_Bmode])) {
    case 1: return b;
    case 2: return v >= 0 ? b : -b;
    default: return 0.0f;
  }
}

// Whether element i belongs to the family of `mode` (a switched-off element never does).
bool takes_part(const Program& p, int i, int mode) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // Merges types 2k-1 and 2k: types 3 and 4 give pair 2, 21 and 22 pair 11, 23 and 24 pair 12.
  // Modes 2 and 3 split pair 11 by subtype.
  const int pair = (t.type(i) + 1) / 2;
  if (mode == 1) return pair == 2 || pair == 12;
  if (mode == 2) return pair == 11 && t.subtype(i) == 1;
  if (mode == 3) return pair == 11 && t.subtype(i) == 3;
  return false;
}

std::string x_axis_text(const Program& p) {
  // Cut or padded to exactly 20 characters, the text length passed to SPLOT_DIAGRAM and
  // PLOT_SCALES.
  std::string t(message_text(p, p.MAGNET_BARS.x_text).substr(0, 20));
  t.resize(20, ' ');
  return t;
}

// Written with F16.3 and trimmed on both sides, so 2.5 gives "2.500"; an all-blank field gives an
// empty string.
std::string squeezed_f16_3(Program& p, float v) {
  FixedText<16> field;
  fio::write_internal(fio::internal_file(field), "(F16.3)", {v}, nullptr, &p.units.format_cache());
  std::string s(field.view());
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void take_settings(Program& p, double Y, double G, float H, int M, int N, int K) {
  MagnetBarSettings& s = p.MAGNET_BARS;
  s.full_scale = Y;
  s.spacing = G;
  if (H > 0) s.height = H;
  // The sign of M chooses signed bars and that of G true positions. Example: Y = 10, M = -1 gives
  // signed quadrupole bars with the axis from -12 to 10.
  s.signed_bars = M < 0;
  s.lower_extent = (s.signed_bars ? 1.2 : 0.1) * Y;
  s.true_positions = G < 0;
  s.mode = std::abs(M);
  if (s.true_positions) s.spacing = 0.0;
  if (s.mode == 2 || s.mode == 3) {
    // At true positions the slot width is -G and bars are centred on it: G = -0.4 gives width 0.4
    // and centring 0.2.
    s.unit_width = s.true_positions ? -G : 1.0;
    s.centring = s.true_positions ? s.unit_width / 2 : 0.0;
    s.x_text = s.mode == 3 ? 322 : 324;
    s.y_text = s.mode == 3 ? "B\"*l, B\"*l-max [T/m]" : " B*l, B*l-max [Tm]  ";
  } else {
    s.centring = 0.0;
    s.x_text = 313;
    s.y_text = "  B', B'-max [T/m]  ";
  }
  // N below 1 counts as 1 and K is pulled into 1..N: N = 3, K = 5 gives slot 3.
  s.slot_count = std::max(N, 1);
  s.slot = std::min(std::max(K, 1), s.slot_count);
}

void select_attributes(Program& p, int i) { GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(i)]); }

// The sizing pass: the end position of the last bar and, for an automatic scale, the full scale.
double sizing(Program& p, double Y) {
  MagnetBarSettings& s = p.MAGNET_BARS;
  const ElementTable& t = p.ELEMENT_TABLE;
  double P = s.spacing, F = 0.0;
  NEXTEL_START(p, 1, t.count, 1, 1);
  // Walks the same elements in the same order as bars(). At true positions every element, member
  // or not, adds its length, so P follows the path; otherwise only members add width plus gap.
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    select_attributes(p, i);
    if (!takes_part(p, i, s.mode)) {
      if (s.true_positions) P += ELNG(p, i);
      continue;
    }
    const double W = s.mode == 1 ? t.param(i, 4) : s.unit_width;
    // F is gathered only for an automatic scale, so F stays 0 whenever Y is not 0.
    if (Y == 0.0) {
      const double v = std::fabs(ELTES(p, i, p.ELEMENT_RECORD2[i].momentum));
      F = std::max({F, v, static_cast<double>(std::fabs(MAXB(p, v)))});
    }
    P += s.true_positions ? ELNG(p, i) : W + s.spacing;
  }
  if (F > 0) {
    // 28% headroom over the largest value: F = 5 gives full scale 6.4 and a lower extent of 0.64
    // unsigned or 7.68 signed.
    s.full_scale = 1.28 * F;
  } else if (Y == 0.0) {
    s.full_scale = 8.0;  // an automatic scale with no member of the family
  }
  // Only an automatic scale gets here, so a fixed scale keeps the lower extent take_settings gave
  // it.
  if (F > 0 || Y == 0.0) s.lower_extent = (s.signed_bars ? 1.2 : 0.1) * s.full_scale;
  return P;
}

void bars(Program& p, double E) {
  MagnetBarSettings& s = p.MAGNET_BARS;
  const ElementTable& t = p.ELEMENT_TABLE;
  // D, 5% of full scale, is the gap between a bar or frame and its name.
  const double Y = s.full_scale, D = 0.05 * Y;
  SPLOT_SELECT(p, 3, 1);
  const float h = GET_HSYM(p, s.height) / 2;
  SPLOT_SEGMENT(p);
  // Signed bars get a line at -full scale across the whole width.
  if (s.signed_bars) {
    SPLOT(p, 0.0f, static_cast<float>(-Y), 3);
    SPLOT(p, static_cast<float>(E), static_cast<float>(-Y), 2);
    SPLOT_FILL(p, 1);
  }
  const auto path = [&p](std::initializer_list<std::pair<double, double>> pts) {
    int pen = 3;
    for (const auto& [x, y] : pts) {
      SPLOT(p, static_cast<float>(x), static_cast<float>(y), pen);
      pen = 2;
    }
  };
  double P = s.spacing;
  NEXTEL_START(p, 1, t.count, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    select_attributes(p, i);
    if (!takes_part(p, i, s.mode)) {
      if (s.true_positions) P += ELNG(p, i);
      continue;
    }
    const double W = s.mode == 1 ? t.param(i, 4) : s.unit_width;
    const int type = t.type(i);
    // The strength's sign flips on a reversed walk; types 23 and 24 take attribute 4, other
    // negative strengths 1, zero or positive 2.
    const double strength = p.ELEMENT_WALK.WALK_RECORD.REC_REVERSED ? -t.param(i, 5) : t.param(i, 5);
    SPLOT_ATTR(p, type == 23 || type == 24 ? 4 : strength < 0 ? 1 : 2);
    double v = ELTES(p, i, p.ELEMENT_RECORD2[i].momentum);
    double bmin = MINB(p, v), bmax = MAXB(p, v);
    // Unsigned bars take magnitudes, so a Bmode 2 limit that turned negative for a negative field
    // is drawn upwards too.
    if (!s.signed_bars) {
      v = std::fabs(v);
      bmin = std::fabs(bmin);
      bmax = std::fabs(bmax);
    }
    // The bar fills slot k of N equal parts of W: W = 0.6, N = 3, slot 2 gives w = 0.2 and x0 = P
    // + 0.2 - centring.
    const double w = W / s.slot_count, x0 = P + (s.slot - 1) * w - s.centring;
    path({{x0, 0}, {x0, v}, {x0 + w, v}, {x0 + w, 0}, {x0, 0}});
    SPLOT_FILL(p, 3);
    SPLOT_ATTR(p, 0);
    const double p4 = t.param(i, 4), p5 = t.param(i, 5);
    // The range frame and the name are drawn only when p5²·p4·1000 exceeds 5e-8, so an element
    // with param 5 or 4 at 0 gets its bar alone.
    if (p5 * p5 * p4 * 1000.0 > 5e-8) {
      const double x = P - s.centring;
      path({{x, bmin}, {x, bmax}, {x + W, bmax}, {x + W, bmin}, {x, bmin}});
      SPLOT_FILL(p, 1);
      const std::string name(t.label(i).trimmed());
      const int n = static_cast<int>(name.size());
      const float tx = static_cast<float>(x + W / 2) + h;
      // Unsigned: the name stands D above the taller of bar and frame. Signed: a positive bar puts
      // it at -D below the axis with a negative length, any other at +D.
      if (!s.signed_bars)
        SPLOT_TEXT(p, tx, static_cast<float>(std::max(bmax, v) + D), s.height, name, 90.0f, n);
      else if (v > 0)
        SPLOT_TEXT(p, tx, static_cast<float>(-D), s.height, name, 90.0f, -n);
      else
        SPLOT_TEXT(p, tx, static_cast<float>(D), s.height, name, 90.0f, n);
    }
    // Members at true positions in modes 2 and 3 advance only by spacing, which take_settings set
    // to 0 together with true positions.
    P += (s.mode == 1 || !s.true_positions) ? W + s.spacing : s.spacing;
  }
}

}  // namespace

float MINB(const Program& p, double v) { return limit(p, v, A_Bmin); }
float MAXB(const Program& p, double v) { return limit(p, v, A_Bmax); }

void QUAGRA(Program& p, double full_scale, double spacing, float height, int mode, int slots, int slot) {
  MagnetBarSettings& s = p.MAGNET_BARS;
  PlotSettings& ps = p.PLOT_SETTINGS;
  // Mode 0 skips take_settings, but the passed full_scale still decides below whether the scale is
  // automatic.
  if (mode != 0) take_settings(p, full_scale, spacing, height, mode, slots, slot);
  const double E = sizing(p, full_scale);
  const int report = p.RUN_FLAGS.REPORT_WORD;
  // Report word 1 only hands the axis extents and texts to PLOT_SCALES and draws nothing; word 0
  // starts a new picture; any other word adds the bars to the picture already open.
  if (report == 1) {
    PlotScales& sc = p.PLOT_SCALES;
    sc.x_min = 0.0f;
    sc.x_max = static_cast<float>(E);
    sc.y_min = static_cast<float>(-s.lower_extent);
    sc.y_max = static_cast<float>(s.full_scale);
    sc.x_text = x_axis_text(p);
    sc.y_text = s.y_text.view();
    sc.third_text = "";
    return;
  }
  if (report == 0) {
    if (ps.picture_flag[WINDOW_IN_USE]) LOESCH(p, 0);
    ps.picture_flag[APERTURE_PICTURE] = false;
    ps.picture_flag[WINDOW_IN_USE] = true;
    SPLOT_BEGIN(p, ps.picture_tag.view(), 104, std::string(28, ' '));
    ps.PICTURE_NAME = "qpgrad";
    // All frame flags are cleared, then only diagram 3 is marked as framed.
    p.DISPLAY_LIST.frame_flag.fill(false);
    SPLOT_ATTR(p, 0);
    SPLOT_DIAGRAM(p, 3, 0.0f, static_cast<float>(E), 0, x_axis_text(p), 20, 10, static_cast<float>(-s.lower_extent),
                  static_cast<float>(s.full_scale), 0, s.y_text.view(), 20, 10);
    p.DISPLAY_LIST.frame_flag[3] = true;
  }
  bars(p, E);
  PLOTS_FOCUS_TEXT(p, 1);
  PlotCommandText& h = p.PLOT_COMMAND_TEXT;
  // The command text reads "qpgrad" and the three trimmed values: mode 1, scale 8, spacing 80 give
  // "qpgrad,1.000,8.000,80.000", 25 characters, so count 26; longer texts are cut at 80.
  const float values[3] = {static_cast<float>(mode), static_cast<float>(full_scale), static_cast<float>(spacing)};
  std::string text = "qpgrad";
  h.values = {};
  for (int k = 0; k < 3; ++k) {
    h.values[static_cast<std::size_t>(k)] = values[k];
    text += "," + squeezed_f16_3(p, values[k]);
  }
  h.text = std::string_view(text).substr(0, 80);
  h.count = static_cast<std::int32_t>(std::min<std::size_t>(text.size() + 1, 80));
  STATUP(p, 0);
}

}  // namespace tarvo
