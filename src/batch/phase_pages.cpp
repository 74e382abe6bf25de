// JORPLO, JORPLO_ACCEPT, JORPLO_PAGES and ELPLOM. The pages are laid out in page centimetres of
// diagram 0: four diagrams of 8 cm around their centres, a point of first coordinate a (vertical
// axis) and second coordinate b (horizontal axis) at (cu + fb·b, cv − fa·a), every half-range the
// first value of (minimum) × 1, 2, 5, 10, ... above the largest extent, spanning 4 cm.
#include "batch/phase_pages.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "interp/staged_files.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_text.h"
#include "plotlib/screen_driver.h"
#include "plots/aperture_diagram.h"
#include "program/program.h"

namespace tarvo {

namespace {

// These are the starting half-ranges of scale slots 1..4, indexed by slot − 1 and passed to
// nice_half_range. From the axis labels, slot 1 holds positions in mm, slot 2 angles (shown ×1000
// as mrad), slot 3 DZ and slot 4 DP/P.
constexpr std::array<double, 4> MINIMUM_HALF_RANGE = {4.0, 0.0008, 0.8, 0.0002};
constexpr float TITLE_HEIGHT = 0.27258f;
constexpr float PROGRAM_TITLE_HEIGHT = 0.2f;
constexpr float LABEL_HEIGHT = 0.21f;
// All texts and numbers are written at 270°, along the landscape page.
constexpr float DOWN = 270.0f;
// Sixty steps of this size add up to about 6.2832, one full turn, so ELPLOM's ellipse closes on
// its starting point.
constexpr float PHASE_STEP = 0.10472f;
constexpr const char* PAGE_DEVICE = "PS4Q";  // A4 landscape: the 29 × 18.5 cm the layout needs

std::size_t at(int i) { return static_cast<std::size_t>(i); }

// Scale slots are numbered from 1, while scales is indexed from 0.
double& slot(Program& p, int k) { return p.BATCH_STATE.pages.scales[at(k - 1)]; }
// The factor gives the page cm per unit, so that a coordinate equal to the half-range lands 4 cm
// from the centre. For example, a half-range of 20 gives 0.2 cm per unit.
float factor(Program& p, int k) { return static_cast<float>(4.0 / slot(p, k)); }

// The acceptance values of one plane from its three stored values (beta, alpha, epsilon).
std::array<double, 3> acceptance_values(const PlotRangeSet& a, int plane) {
  const double first = a.ACCEPTANCE_VALUES[at(3 * plane)];
  const double second = a.ACCEPTANCE_VALUES[at(3 * plane + 1)];
  const double third = a.ACCEPTANCE_VALUES[at(3 * plane + 2)];
  // s22 is (second² + third²·1e-6) / first when the plane is defined and first is not 0, and
  // otherwise 0. find_scales reads elements [0] and [2] as squared extents, and ellipses passes
  // [1], [0], [2] to ELPLOM as s21, s11, s22.
  const double s22 = a.ACCEPTANCE_DEFINED[at(plane)] && first != 0.0 ? (second * second + third * third * 1e-6) / first : 0.0;
  return {first, second, s22};
}

// Step A: the half-ranges of the four scale slots.
void find_scales(Program& p) {
  PhasePageStore& s = p.BATCH_STATE.pages;
  for (int n = 1; n <= s.case_count; ++n) {
    const PageCase& c = s.cases[at(n)];
    // The arrays are used from index 1 to 6; index 0 stays unused.
    double a[7], b[7];
    for (int i = 1; i <= 6; ++i) {
      a[i] = c.exit(i, i);
      b[i] = c.entrance(i, i);
      if (c.mode == 1) {
        a[i] *= a[i];
        b[i] *= b[i];
      }
    }
    // Slot 1 gathers coordinates 1 and 3 together with element [0] of both acceptances. Slot 2
    // gathers coordinates 2 and 4 together with element [2].
    slot(p, 1) = std::max({slot(p, 1), c.acceptance_x[0], c.acceptance_y[0], b[1], b[3], a[1], a[3]});
    slot(p, 2) = std::max({slot(p, 2), c.acceptance_x[2], c.acceptance_y[2], b[2], b[4], a[2], a[4]});
    // Four-dimensional cases leave slots 3 and 4 untouched.
    if (c.dimension != 4) {
      slot(p, 3) = std::max({slot(p, 3), b[5], a[5]});
      slot(p, 4) = std::max({slot(p, 4), b[6], a[6]});
    }
  }
  // The square roots turn the largest moments back into extents. Clamping at 0 keeps a negative
  // maximum from giving NaN; for example, a largest moment of 16 gives 4.
  for (int k = 1; k <= 4; ++k) slot(p, k) = std::sqrt(std::max(slot(p, k), 0.0));
  constexpr int SLOT_OF_COORDINATE[6] = {1, 2, 1, 2, 3, 4};
  for (int n = 1; n <= s.case_count; ++n) {
    const PageCase& c = s.cases[at(n)];
    // Centre offsets widen the slot of their coordinate; for example, an extent of 4 with a centre
    // of −1.5 gives 5.5. The clamp keeps the index within the six coordinates.
    for (int i = 0; i < std::clamp(c.dimension, 0, 6); ++i)
      slot(p, SLOT_OF_COORDINATE[i]) += std::max(std::abs(c.entrance_centre[at(i)]), std::abs(c.exit_centre[at(i)]));
  }
  // Polygon points are counted from 1. Elements q[0] and q[1] are positions at the entrance and
  // exit, and q[2] and q[3] are the matching angles.
  for (int k = 1; k <= std::min(s.set_count, ACCEPTANCE_SETS); ++k) {
    const AcceptanceSet& set = s.sets[at(k)];
    const int points = std::clamp(set.nh + set.nv, 0, POLYGON_POSITIONS);
    for (int i = 1; i <= points; ++i) {
      const auto& q = set.points[at(i)];
      slot(p, 1) = std::max({slot(p, 1), std::abs(q[0]), std::abs(q[1])});
      slot(p, 2) = std::max({slot(p, 2), std::abs(q[2]), std::abs(q[3])});
    }
  }
  // With minimum 4, an extent of 5.5 becomes 8, since 4 is not above 5.5 and 8 is.
  for (int k = 1; k <= 4; ++k) slot(p, k) = nice_half_range(slot(p, k), MINIMUM_HALF_RANGE[at(k - 1)]);
}

void text(Program& p, float x, float y, float height, std::string_view t, float angle) {
  // SYMBLX is given the text length explicitly.
  SYMBLX(p, x, y, height, t, angle, static_cast<int>(t.size()));
}

std::string trimmed(std::string_view t) {
  // Trailing blanks are dropped; an all-blank or empty text gives an empty string.
  const std::size_t end = t.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1));
}

// One diagram of a page.
struct Diagram {
  float cu, cv;      // centre in page cm
  // These are the scale slots of the vertical and horizontal coordinate. The XY diagram uses slot
  // 1 for both.
  int first_slot, second_slot;
  int first, second;  // coordinates (1..6) of the ellipse: first vertical, second horizontal
};
constexpr Diagram Y_DIAGRAM{23.6f, 5.5f, 1, 2, 3, 4};
constexpr Diagram X_DIAGRAM{23.6f, 14.5f, 1, 2, 1, 2};
constexpr Diagram XY_DIAGRAM{14.6f, 14.5f, 1, 1, 1, 3};
constexpr Diagram LONG_DIAGRAM{14.6f, 5.5f, 3, 4, 5, 6};

// origin_to and origin_back are always called in pairs, so that drawing after origin_back is again
// in page cm.
void origin_to(Program& p, const Diagram& d) { PLOTX(p, d.cu, d.cv, -3); }
void origin_back(Program& p, const Diagram& d) { PLOTX(p, -d.cu, -d.cv, -3); }

void line(Program& p, float x1, float y1, float x2, float y2) {
  // Pen 3 is used at the first point and pen 2 at the second, as in polygons and ELPLOM.
  PLOTX(p, x1, y1, 3);
  PLOTX(p, x2, y2, 2);
}

// The polygons of one plane (0 horizontal, 1 vertical), relative to the diagram centre.
void polygons(Program& p, int plane, bool exit, const Diagram& d) {
  const PhasePageStore& s = p.BATCH_STATE.pages;
  const float fa = factor(p, d.first_slot), fb = factor(p, d.second_slot);
  for (int k = 1; k <= std::min(s.set_count, ACCEPTANCE_SETS); ++k) {
    const AcceptanceSet& set = s.sets[at(k)];
    const int nh = std::clamp(set.nh, 0, POLYGON_POSITIONS);
    // nv is clamped so that nh + nv never exceeds POLYGON_POSITIONS. With nh = 5 and nv = 4, plane
    // 0 draws points 1..5 and plane 1 draws points 6..9.
    const int nv = std::clamp(set.nv, 0, POLYGON_POSITIONS - nh);
    const int from = plane == 0 ? 1 : nh + 1;
    const int to = plane == 0 ? nh : nh + nv;
    for (int i = from; i <= to; ++i) {
      const auto& q = set.points[at(i)];
      const double a = exit ? q[1] : q[0];
      const double b = exit ? q[3] : q[2];
      // Each set's polygon begins with pen 3, so separate sets are not joined. The second
      // coordinate goes right by fb·b, and the first goes down by fa·a.
      PLOTX(p, static_cast<float>(fb * b), static_cast<float>(-fa * a), i == from ? 3 : 2);
    }
  }
}

// The beam ellipses of every case (and on the exit page their acceptance ellipses) in one diagram.
void ellipses(Program& p, bool exit, const Diagram& d, int which) {
  const PhasePageStore& s = p.BATCH_STATE.pages;
  for (int n = 1; n <= s.case_count; ++n) {
    const PageCase& c = s.cases[at(n)];
    // Which 3 is the longitudinal diagram; 4-dimensional cases have no coordinates 5 and 6 to show
    // there.
    if (which == 3 && c.dimension == 4) continue;
    const Matrix6& M = exit ? c.exit : c.entrance;
    const auto& centre = exit ? c.exit_centre : c.entrance_centre;
    // The matrix is passed as s21 = M(second, first) with the two diagonals, and the centre with
    // the first and second coordinate.
    ELPLOM(p, centre[at(d.first - 1)], centre[at(d.second - 1)], M(d.second, d.first), M(d.first, d.first),
           M(d.second, d.second), c.mode, d.first_slot, d.second_slot);
    if (!exit) continue;
    // Flag words 4 and 5 come from JORPLO as −1 or 0. A set bit 0 suppresses that plane's
    // acceptance ellipse.
    const bool x_free = (c.flag_words[4] & 1) == 0;
    const bool y_free = (c.flag_words[5] & 1) == 0;
    if (which == 0 && y_free)
      ELPLOM(p, 0, 0, c.acceptance_y[1], c.acceptance_y[0], c.acceptance_y[2], 2, d.first_slot, d.second_slot);
    if (which == 1 && x_free)
      ELPLOM(p, 0, 0, c.acceptance_x[1], c.acceptance_x[0], c.acceptance_x[2], 2, d.first_slot, d.second_slot);
    // The XY diagram gets an upright acceptance ellipse: s21 is 0, with the x and y elements [0]
    // as s11 and s22.
    if (which == 2 && x_free && y_free)
      ELPLOM(p, 0, 0, 0.0, c.acceptance_x[0], c.acceptance_y[0], 2, d.first_slot, d.second_slot);
  }
}

void value(Program& p, float x, float y, double v, int decimals) {
  // Half-range labels use −1 for decimals; DP/P uses 3.
  NUMBRX(p, x, y, LABEL_HEIGHT, static_cast<float>(v), DOWN, decimals);
}

// One page: 1 the entrance page, 2 the exit page.
void draw_page(Program& p, const std::string& tag, int page) {
  PhasePageStore& s = p.BATCH_STATE.pages;
  const bool exit = page == 2;
  // Only JORPLO raises largest_dimension. With acceptance cases alone it stays 0, so the
  // longitudinal diagram is drawn, and ellipses leaves it empty because it skips dimension-4
  // cases.
  const bool longitudinal = s.largest_dimension != 4;
  HPBOX(p, tag, 0, s.title_text.view().substr(152, 4));
  PLDIAG(p, 0);
  text(p, 29.0f, 18.0f, PROGRAM_TITLE_HEIGHT, p.PROGRAM_TITLE.text.view(), DOWN);

  // y diagram and x diagram: vertical-axis text and value, lower half of the axis, polygons, ellipses, upper half.
  const auto phase_diagram = [&](const Diagram& d, int plane, std::string_view label, float label_y) {
    text(p, d.cu + 0.1f, label_y, LABEL_HEIGHT, label, DOWN);
    // The printed value is the slot 1 half-range, which is the value reached at the end of the 4
    // cm half-axis.
    value(p, d.cu - 0.3f, label_y, slot(p, 1), -1);
    line(p, d.cu, d.cv - 4.0f, d.cu, d.cv);
    origin_to(p, d);
    polygons(p, plane, exit, d);
    // Plane 1 (the y diagram) takes the y acceptance (which 0), and plane 0 takes the x acceptance
    // (which 1).
    ellipses(p, exit, d, plane == 1 ? 0 : 1);
    origin_back(p, d);
    line(p, d.cu, d.cv, d.cu, d.cv + 4.0f);
  };
  phase_diagram(Y_DIAGRAM, 1, "Y/MM", 1.5f);
  phase_diagram(X_DIAGRAM, 0, "X/MM", 10.5f);

  const Diagram& xy = XY_DIAGRAM;
  line(p, xy.cu, xy.cv + 4.0f, xy.cu, xy.cv);
  origin_to(p, xy);
  ellipses(p, exit, xy, 2);
  origin_back(p, xy);
  line(p, xy.cu, xy.cv, xy.cu, xy.cv - 4.0f);
  text(p, 14.7f, 10.5f, LABEL_HEIGHT, "X/MM", DOWN);
  value(p, 14.3f, 10.5f, slot(p, 1), -1);

  if (longitudinal) {
    const Diagram& z = LONG_DIAGRAM;
    // The longitudinal vertical axis is drawn as one 8 cm line.
    line(p, z.cu, z.cv - 4.0f, z.cu, z.cv + 4.0f);
    origin_to(p, z);
    ellipses(p, exit, z, 3);
    origin_back(p, z);
    text(p, 14.7f, 1.5f, LABEL_HEIGHT, "DZ/MM", DOWN);
    value(p, 14.3f, 1.5f, slot(p, 3), -1);
  }

  line(p, 19.6f, 5.5f, 27.6f, 5.5f);
  text(p, 27.6f, 5.4f, LABEL_HEIGHT, "Y'/MRAD", DOWN);
  // The angle axes show slot 2 ×1000; for example, a half-range of 0.002 is labelled 2.
  value(p, 27.6f, 6.44f, slot(p, 2) * 1000.0, -1);
  line(p, 19.6f, 14.5f, 27.6f, 14.5f);
  text(p, 27.6f, 14.4f, LABEL_HEIGHT, "X'/MRAD", DOWN);
  value(p, 27.6f, 15.44f, slot(p, 2) * 1000.0, -1);
  line(p, 10.6f, 14.5f, 18.6f, 14.5f);
  text(p, 18.6f, 14.4f, LABEL_HEIGHT, "Y/MM", DOWN);
  value(p, 18.6f, 15.44f, slot(p, 1), -1);
  if (longitudinal) {
    line(p, 10.6f, 5.5f, 18.6f, 5.5f);
    text(p, 18.6f, 5.4f, LABEL_HEIGHT, "DP/P", DOWN);
    // The DP/P axis is the only one printed with 3 decimals.
    value(p, 18.6f, 6.65f, slot(p, 4), 3);
  }

  text(p, 5.0f, 17.56f, LABEL_HEIGHT, trimmed(s.title_text.view().substr(0, 72)), DOWN);
  text(p, 4.0f, 17.56f, LABEL_HEIGHT, trimmed(s.title_text.view().substr(80, 64)), DOWN);
  // Page 2 is labelled "AUSGANG" and page 1 "EINGANG".
  text(p, 4.0f, 3.91f, LABEL_HEIGHT, exit ? "AUSGANG" : "EINGANG", DOWN);
}

std::filesystem::path folder_file(const Program& p, const std::string& name) {
  return std::filesystem::path(p.program_folder) / name;
}

// Appends the closed page file to the temporary file of "Fini.ps" (begun anew by the first page of
// the run), which takes the place of "Fini.ps" at the end of the run.
void append_page(Program& p, const std::filesystem::path& page) {
  BatchState& b = p.BATCH_STATE;
  const std::filesystem::path all = folder_file(p, staged_name(BATCH_PAGES_FILE));
  std::ifstream in(page, std::ios::binary);
  // postscript_pages counts the pages appended so far. At 0 the file is truncated, and every later
  // page is appended.
  std::ofstream out(all, b.postscript_pages == 0 ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
  // A page that was not written (the writer has said so) or did not go whole into the file
  // leaves the old "Fini.ps".
  out << in.rdbuf();
  out.flush();
  // Either stream failing marks the run; later pages are still appended and still counted.
  if (!in || !out) b.pages_failed = true;
  in.close();
  std::error_code error;
  // The error_code overload lets removal of a missing page file pass without an exception.
  std::filesystem::remove(page, error);
  ++b.postscript_pages;
}

}  // namespace

double nice_half_range(double extent, double minimum) {
  double h = minimum;
  // An extent that is no finite number ends the search at the minimum, so the factors stay finite.
  for (int step = 0; !(h > extent) && std::isfinite(extent) && step < 1000; ++step) h *= step % 3 == 1 ? 2.5 : 2.0;
  return h;
}

void ELPLOM(Program& p, double xc, double yc, double s21, double s11, double s22, int mode, int kx, int ky) {
  // Mode 1, s11 not above 0 (or NaN), or a slot outside 1..4 draws nothing.
  if (mode == 1 || !(s11 > 0.0) || kx < 1 || kx > 4 || ky < 1 || ky > 4) return;
  const float fx = factor(p, kx);
  const float fy = factor(p, ky);
  const double r = s21 / s11;
  const double eps = std::sqrt(std::abs(s11 * s22 - s21 * s21));
  const double w = std::sqrt(s11);
  // The ellipse is first = w·cos φ, second = r·first + e·sin φ. For s11 = 4, s21 = 2, s22 = 5: w =
  // 2, r = 0.5, eps = √16 = 4, e = 2, and the start point is (2, 1).
  const double e = eps / w;
  const auto point = [&](double first, double second, int pen) {
    // The first coordinate is scaled by fx and drawn downwards; the second is scaled by fy and
    // drawn to the right. The centre is added before scaling.
    PLOTX(p, static_cast<float>(fy * (second + yc)), static_cast<float>(-fx * (first + xc)), pen);
  };
  point(w, w * r, 3);
  float phi = 0.0f;
  for (int step = 1; step <= 60; ++step) {
    phi += PHASE_STEP;
    const double u = w * std::cos(phi);
    // In mode 2, odd steps move with pen 3 instead of drawing, so only 30 of the 60 segments are
    // drawn.
    const int pen = mode == 2 && step % 2 == 1 ? 3 : 2;
    point(u, u * r + e * std::sin(phi), pen);
  }
}

void JORPLO(Program& p) {
  BatchState& b = p.BATCH_STATE;
  PhasePageStore& s = b.pages;
  const CalcControl& cc = p.CALC_CONTROL;
  // The drawing calls and largest_dimension run even when the store is full; only the recording
  // stops at PAGE_CASES.
  PLAPER(p, 1, p.ELEMENT_TABLE.count, 3, 1, 1, 0, 1, b.CASE_ID.view().substr(0, 4));
  PLENV(p, 3, 0, 0, -1, 0);
  PLOTS_FOCUS_TEXT(p, 3);
  b.CASES_RECORDED_FLAG = true;
  s.largest_dimension = std::max<int>(s.largest_dimension, cc.CALC_DIMENSION);
  if (s.case_count >= PAGE_CASES) return;
  // Cases are stored from index 1.
  const int n = ++s.case_count;
  PageCase& c = s.cases[at(n)];
  c.mode = cc.CALCULATION_MODE;
  c.dimension = cc.CALC_DIMENSION;
  c.acceptance_x = acceptance_values(p.PLOT_RANGE_SET, 0);
  c.acceptance_y = acceptance_values(p.PLOT_RANGE_SET, 1);
  const RunFlags& f = p.RUN_FLAGS;
  // Each true flag is stored as −1 and each false one as 0. ellipses tests bit 0 of words 4 and 5.
  c.flag_words = {f.output_pair[0] ? -1 : 0, f.output_pair[1] ? -1 : 0, f.carry[0] ? -1 : 0,
                  f.carry[1] ? -1 : 0,       f.emittance_switch ? -1 : 0, f.emittance_companion ? -1 : 0};
  c.entrance_centre = p.BEAM_STATE.start_trajectory;
  c.exit_centre = p.BEAM_STATE.running_trajectory;
  const TransferMatrices& m = p.TRANSFER_MATRICES;
  if (c.mode == 1) {
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        c.entrance(i, j) = m.START_BEAM(i, 1);
        c.exit(i, j) = m.CURRENT_BEAM(i, 1);
      }
  } else {
    c.entrance = m.START_BEAM;
    c.exit = m.CURRENT_BEAM;
  }
  // The page title is taken from the first recorded case only.
  if (n == 1) {
    s.title_text = std::string(p.SYSTEM_TITLE.title.view()) + std::string(p.SYSTEM_TITLE.RUN_COMMENT.view()) +
                   std::string(b.CASE_ID.view());
  }
}

void JORPLO_ACCEPT(Program& p, const std::array<double, 4>& entrance, const std::array<double, 4>& exit) {
  PhasePageStore& s = p.BATCH_STATE.pages;
  if (s.case_count >= PAGE_CASES) return;
  // An acceptance case is always 4-dimensional and dashed (mode 2). Only the 4×4 part, the first
  // four centres and flag words 0..3 are written.
  PageCase& c = s.cases[at(++s.case_count)];
  c.dimension = 4;
  c.mode = 2;
  const TransferMatrices& m = p.TRANSFER_MATRICES;
  for (int i = 1; i <= 4; ++i) {
    c.entrance_centre[at(i - 1)] = entrance[at(i - 1)];
    c.exit_centre[at(i - 1)] = exit[at(i - 1)];
    c.flag_words[at(i - 1)] = 0;
    for (int j = 1; j <= 4; ++j) {
      c.entrance(i, j) = m.START_BEAM(i, j);
      c.exit(i, j) = m.CURRENT_BEAM(i, j);
    }
  }
}

void JORPLO_PAGES(Program& p) {
  BatchState& b = p.BATCH_STATE;
  PhasePageStore& s = b.pages;
  find_scales(p);
  // Without a pointer, the pages go to the file with PAGE_DEVICE as tag; otherwise the picture tag
  // of the plot settings is used.
  const bool to_file = !p.frame.has_pointer();
  const std::string tag = to_file ? std::string(PAGE_DEVICE) : std::string(p.PLOT_SETTINGS.picture_tag.view());
  for (int page = 1; page <= 2; ++page) {
    // Both pages use the same temporary page file, and append_page removes it before the next
    // page.
    const std::filesystem::path file = folder_file(p, std::string(BATCH_PAGES_FILE) + ".page");
    if (to_file) EPS_SET_FILE_NAME(p, file.string());
    draw_page(p, tag, page);
    if (!to_file) continue;
    HPBOX(p, "    ", 0, " ");
    // The page file is appended only after this HPBOX call, since append_page expects a closed
    // file.
    append_page(p, file);
  }
  b.PAGE_PENDING_FLAG = false;
  s.set_count = 0;
  s.case_count = 0;
  s.largest_dimension = 0;
  s.scales = {};
}

}  // namespace tarvo
