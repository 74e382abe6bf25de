// The type-37 step of the floor-plan walk: graphics elements change drawing settings (attribute
// and fill, labels, the scratch aperture sets) or draw at their position, displaced by the origin
// of GPLOT: moves and lines, texts, crosses, rectangles, a side box, rows of strokes, a grid of
// crosses and an arrow head.
#include <cmath>
#include <string>

#include "common/numbers.h"
#include "model/attribute_sets.h"
#include "platform/fio/internal_file.h"
#include "plots/display_list.h"
#include "model/floor_plan.h"
#include "plots/floor_plan_plot.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Runs the type-37 step of the floor-plan walk. Subtypes up to 100 only change settings: fill with
// an attribute, label style, or the scratch aperture sets. Subtypes 101..499 draw at the element's
// exit point, and 500 and above do nothing. The drawing kind is the subtype modulo 100: 1 and 2
// move or draw the pen, 3 and 4 collect labels, and 11..17 draw shapes sized by p7 and p8. Each
// drawing subtype leaves its point in last_graphics_point, which the arrow head of kind 17 uses
// for its direction.
int truncated(double v) { return typed_int_or(v, 0); }

void append_label(Program& p, int i) {
  PlanState& s = p.PLAN_STATE;
  // Labels go into 8-character slots at a 1-based position, so the third label starts at 17. Once
  // the position reaches 256, further labels are dropped.
  if (s.graphics_text_pos >= 256) return;
  const std::string_view label = p.ELEMENT_TABLE.label(i).view().substr(0, 8);
  std::string text(s.graphics_text.view());
  text.replace(static_cast<std::size_t>(s.graphics_text_pos - 1), 8, label);
  s.graphics_text = std::string_view(text).substr(0, 256);
  s.graphics_text_pos += 8;
}

// The grid counts of p6 read through F8.3 as I4, 1X, I3; false when the field overflows.
bool grid_counts(Program& p, double p6, int& n, int& m) {
  FixedText<16> field;
  fio::write_internal(fio::internal_file(field), "(F8.3)", {static_cast<float>(p6)}, nullptr, &p.units.format_cache());
  // F8.3 puts n in the first four characters and m after the point: 12.005 gives "  12.005", so n
  // = 12 and m = 5. A blank count field reads as 0.
  const std::string f(field.view().substr(0, 8));
  if (f.find('*') != std::string::npos) return false;
  try {
    n = std::stoi(f.substr(0, 4).find_first_not_of(' ') == std::string::npos ? "0" : f.substr(0, 4));
    m = std::stoi(f.substr(5, 3));
  } catch (...) {
    return false;
  }
  return true;
}

void shape(Program& p, int k, double p6, float a, float b) {
  PlanPen& pen = p.PLAN_PEN;
  const PlanOptions& o = p.PLAN_OPTIONS;
  const double deg = p.BEAM_STATE.degree_factor;
  float sn = 0, c = 1;
  if (p6 != 0.0) {
    sn = static_cast<float>(std::sin(p6 * deg));
    c = static_cast<float>(std::cos(p6 * deg));
  }
  // u is the a-long axis and v the b-long axis, both turned by p6 degrees. For p6 = 0, u = (a, 0)
  // and v = (0, b).
  const float ux = a * c, uy = -a * sn, vx = b * sn, vy = b * c;
  const float x = pen.x, y = pen.y;
  const auto G = [&p](float gx, float gy, int ipen) { GPLOT(p, gx, gy, ipen); };
  switch (k) {
    // A cross of both axes through the pen, which ends with a move back to the centre.
    case 11:
      G(x + ux, y + uy, 3);
      G(x - ux, y - uy, 2);
      G(x + vx, y + vy, 3);
      G(x - vx, y - vy, 2);
      G(x, y, 3);
      return;
    // A turned rectangle a by b centred on the pen.
    case 12:
      G(x + (ux + vx) / 2, y + (uy + vy) / 2, 3);
      G(x - (ux - vx) / 2, y - (uy - vy) / 2, 2);
      G(x - (ux + vx) / 2, y - (uy + vy) / 2, 2);
      G(x + (ux - vx) / 2, y + (uy - vy) / 2, 2);
      G(x + (ux + vx) / 2, y + (uy + vy) / 2, 2);
      G(x, y, 3);
      return;
    // A rectangle with one corner at the pen, drawn on from wherever the pen stood.
    case 13:
      G(x, y, 2);
      G(x + ux, y + uy, 2);
      G(x + ux + vx, y + uy + vy, 2);
      G(x + vx, y + vy, 2);
      ELPIS_WALK(p, vy, 0, vx, 0, 0, 0);
      return;
    // p6 strokes of length a, spaced b apart upward. Unlike kinds 11..13, this kind is not turned
    // by p6.
    case 14: {
      float yi = y;
      for (int i = 0; i < truncated(p6); ++i, yi += b) {
        G(x, yi, 3);
        G(x + a, yi, 2);
      }
      return;
    }
    case 15: {
      float xi = x;
      for (int i = 0; i < truncated(p6); ++i, xi += a) {
        G(xi, y, 3);
        G(xi, y + b, 2);
      }
      return;
    }
    case 16: {
      // A p6 that does not fit F8.3 gives no counts and draws no crosses.
      int n = 0, m = 0;
      if (!grid_counts(p, p6, n, m)) return;
      // Crosses stand a apart in both directions with arms a·b/2 long: a = 100 and b = 0.2 give
      // arms of 10.
      const float h = a * b / 2;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
          const float cx = x + static_cast<float>(i) * a, cy = y + static_cast<float>(j) * a;
          G(cx - h, cy, 3);
          G(cx + h, cy, 2);
          G(cx, cy + h, 3);
          G(cx, cy - h, 2);
        }
      SPLOT_ATTR(p, 16);
      SPLOT_FILL(p, 1);
      SPLOT_ATTR(p, 0);
      return;
    }
    case 17: {
      const long m = std::lround(p6);
      // m = 0 points the head along the line from the last graphics point to here. For m = 1..4 it
      // takes a fixed direction, and any other m keeps the p6 turn.
      if (m == 0) {
        const float ang = std::atan2(y - o.last_graphics_point[1], x - o.last_graphics_point[0]);
        sn = std::sin(ang);
        c = std::cos(ang);
      } else if (m >= 1 && m <= 4) {
        const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // (s, c) for +y, +x, −y, −x
        sn = dirs[m - 1][0];
        c = dirs[m - 1][1];
      }
      // The barb ends lie a back along the direction and b to each side. The pen returns to the
      // tip between the two barbs.
      const float p1x = -a * c + b * -sn, p1y = -a * sn + b * c;
      const float p2x = -a * c - b * -sn, p2y = -a * sn - b * c;
      G(x, y, 2);
      G(x + p1x, y + p1y, 3);
      G(x, y, 2);
      G(x + p2x, y + p2y, 3);
      G(x, y, 2);
      return;
    }
    default: return;
  }
}

}  // namespace

void graphics_element_step(Program& p) {
  PlanState& s = p.PLAN_STATE;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int i = s.element;
  const int st = t.subtype(i);
  const double p4 = t.param(i, 4), p5 = t.param(i, 5), p6 = t.param(i, 6), p7 = t.param(i, 7), p8 = t.param(i, 8);
  // Setting subtypes return before the pen is set, so they leave last_graphics_point unchanged.
  if (st <= 100) {
    switch (st) {
      case 1:
        SPLOT_ATTR(p, truncated(p5));
        SPLOT_FILL(p, truncated(p4));
        SPLOT_ATTR(p, 0);
        return;
      case 2: s.label_state = LABELLO_STYLE(p, i, 1); return;
      case 3: s.label_state = LABELLO_STYLE(p, i, 2); return;
      case 4: s.label_state = LABELLO_STYLE(p, i, 0); return;
      case 11: case 12: ATTR_TYP37(p, st, p4, p5, p6, p7, p8); return;
      default: return;
    }
  }
  if (st >= 500) return;
  PlanPen& pen = p.PLAN_PEN;
  // Plot x is floor Z and plot y is floor X.
  pen.x = static_cast<float>(p.ELEMENT_POSITION.exit[2]);
  pen.y = static_cast<float>(p.ELEMENT_POSITION.exit[0]);
  const int k = st % 100;
  if (k == 1 || k == 2) {
    GPLOT(p, pen.x, pen.y, k == 1 ? 3 : 2);
  } else if (k == 3 || k == 4) {
    append_label(p, i);
    // Kind 4 only collects text. Kind 3 writes it at the pen, displaced by the GPLOT origin, with
    // height p7 and angle −p6, then empties it.
    if (k == 3) {
      const LabelState& L = p.LABEL_STATE;
      SPLOT_TEXT(p, L.origin_x + pen.x, L.origin_y + pen.y, static_cast<float>(p7), s.graphics_text.view(),
                 static_cast<float>(-p6), s.graphics_text_pos - 1);
      s.graphics_text_pos = 1;
      s.graphics_text = "";
    }
  } else if (k >= 11 && k <= 17) {
    shape(p, k, p6, static_cast<float>(p7), static_cast<float>(p8));
  }
  p.PLAN_OPTIONS.last_graphics_point = {pen.x, pen.y};
}

}  // namespace tarvo
