// JUPOL, JUKORR, R2RAD, ALIGN and their helpers (see alignment.h). The polygon's vertices are
// trajectory coordinates at the end element in the records 1..n of cloud 2 (engine units mm, rad),
// their plane, sign mask and chain in CORRECTION_DATA's corner-point table.
#include "plots/alignment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "diagnostics/orbit_bumps.h"
#include "interp/file_slots_records.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/constants.h"
#include "model/element_walk.h"
#include "model/multipole_order.h"
#include "model/parameter_command.h"
#include "model/preparation_pass.h"
#include "ring/beam_store.h"
#include "ring/fit_iteration.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "model/undo_journal.h"
#include "plots/alignment_envelopes.h"
#include "model/phase_display.h"
#include "plots/phase_space_plot.h"
#include "plots/phase_strokes.h"
#include "program/program.h"
#include "ring/cloud_generator.h"

namespace tarvo {

namespace {

// Records for the protocol unit, written whenever it is open (the protocol switch is not asked).
void to_protocol_unit(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  if (p.units.inquire(unit).opened) p.units.write(unit, format, items);
}

CornerRecord& corner(Program& p, int j) { return p.CORRECTION_DATA.CORNER_RECORDS[static_cast<std::size_t>(j)]; }

// The misalignment elements from element `from` to the end element, in line order.
template <class F>
void for_misalignments(Program& p, int from, F f) {
  NEXTEL_START(p, from, p.CALC_CONTROL.END_ELEMENT, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
    const int k = JUFFI(p, e);
    if (k != 0) f(e, k);
  }
}

// The orbit at the end element after a run of the whole line in single-particle mode. A full run:
// the tracking run does not carry the angle of a multipole kick on into the position.
std::array<double, 6> end_orbit(Program& p) {
  MATRVB(p, 1, p.CALC_CONTROL.END_ELEMENT, 1, 0, 1);
  return p.BEAM_STATE.running_trajectory;
}

// Pass of the polygon over records first..last, coordinates c, c + 1 (0-based) of cloud 2: the
// pairs (v, −v) of the misalignment elements become the vertices of their sum polygon.
void build_polygon(Program& p, int first, int last, int c) {
  auto P = [&](int j) -> std::array<double, 6>& { return p.CLOUD_STORE.at(2, j).x; };
  auto x = [&](int j) -> double& { return P(j)[static_cast<std::size_t>(c)]; };
  auto y = [&](int j) -> double& { return P(j)[static_cast<std::size_t>(c + 1)]; };
  corner(p, first).SIGNS = 1;
  corner(p, first + 1).SIGNS = 0;
  int bit = 1;
  for (int m = first + 2; m < last; m += 2) {
    bit *= 2;
    const double a = x(m), b = y(m);
    if (a == 0.0 && b == 0.0) {
      // An element that does not move the end orbit: its corner points repeat the first pair.
      x(m) = x(first), y(m) = y(first), corner(p, m).SIGNS = corner(p, first).SIGNS + bit;
      x(m + 1) = x(first + 1), y(m + 1) = y(first + 1), corner(p, m + 1).SIGNS = corner(p, first + 1).SIGNS;
      continue;
    }
    int pivot = first;
    double largest = -1.0;  // below any distance, so that a pivot is always found
    for (int j = first; j <= m - 2; j += 2) {
      const double d = std::fabs(ABSTAND(a, b, x(j), y(j)));
      if (d > largest) largest = d, pivot = j;
    }
    // Side of the line through the origin and the pivot (cross product: no division by its abscissa).
    const double pp = x(pivot), qq = y(pivot);
    auto side = [&](double u, double v) { return pp * v - qq * u > 0.0; };
    const bool side0 = side(a, b);
    for (int j = first; j <= m - 2; j += 2) {
      CornerRecord &cj = corner(p, j), &cj1 = corner(p, j + 1);
      if (side(x(j), y(j)) != side0) {
        if (j == pivot) {
          x(m) = x(j) + a, y(m) = y(j) + b, corner(p, m).SIGNS = cj.SIGNS + bit;
          x(m + 1) = x(j + 1) - a, y(m + 1) = y(j + 1) - b, corner(p, m + 1).SIGNS = cj1.SIGNS;
        }
        x(j) -= a, y(j) -= b;
        x(j + 1) += a, y(j + 1) += b, cj1.SIGNS += bit;
      } else {
        if (j == pivot) {
          x(m) = x(j) - a, y(m) = y(j) - b, corner(p, m).SIGNS = cj.SIGNS;
          x(m + 1) = x(j + 1) + a, y(m + 1) = y(j + 1) + b, corner(p, m + 1).SIGNS = cj1.SIGNS + bit;
        }
        x(j) += a, y(j) += b, cj.SIGNS += bit;
        x(j + 1) -= a, y(j + 1) -= b;
      }
    }
  }
}

// Polar angles of the pass's vertices on the normalised axes; the vertices then become trajectory
// coordinates at the end element (the reference orbit added).
void angles_and_offsets(Program& p, int first, int last, int c, const std::array<double, 6>& ref,
                        std::vector<double>& angle) {
  double xmax = 0.0, ymax = 0.0;
  for (int j = first; j <= last; ++j) {
    const std::array<double, 6>& X = p.CLOUD_STORE.at(2, j).x;
    xmax = std::max(xmax, X[static_cast<std::size_t>(c)]);
    ymax = std::max(ymax, X[static_cast<std::size_t>(c + 1)]);
  }
  // A polygon without extent in a coordinate keeps that coordinate as it is.
  if (!(xmax > 0.0)) xmax = 1.0;
  if (!(ymax > 0.0)) ymax = 1.0;
  for (int j = first; j <= last; ++j) {
    std::array<double, 6>& X = p.CLOUD_STORE.at(2, j).x;
    double phi = std::atan2(X[static_cast<std::size_t>(c + 1)] / ymax, X[static_cast<std::size_t>(c)] / xmax);
    if (phi < 0.0) phi += 6.2831853072;
    angle[static_cast<std::size_t>(j)] = phi;
    X[static_cast<std::size_t>(c)] += ref[static_cast<std::size_t>(c)];
    X[static_cast<std::size_t>(c + 1)] += ref[static_cast<std::size_t>(c + 1)];
  }
}



// Keeps the present offsets and angles of every misalignment element, unless a study or the
// stepping holds them already (then the present values are corner points, not the user's).
void keep_misalignments(Program& p) {
  AlignmentState& s = p.CORRECTION_DATA.alignment;
  if (s.misalignments_kept) return;
  const ElementTable& t = p.ELEMENT_TABLE;
  s.kept_misalignments.clear();
  for_misalignments(p, 2, [&](int e, int) { s.kept_misalignments.push_back({e, t.param(e, 4), t.param(e, 5)}); });
  s.misalignments_kept = true;
}

// Puts the kept offsets and angles back (on elements that are still misalignments). Without kept
// values (no study or stepping under way) the present ones are the user's and stay as they are.
// `release`: the values are no longer held.
void put_back_misalignments(Program& p, bool release) {
  AlignmentState& s = p.CORRECTION_DATA.alignment;
  ElementTable& t = p.ELEMENT_TABLE;
  if (!s.misalignments_kept) return;
  for (const KeptMisalignment& m : s.kept_misalignments) {
    const int type = t.type_or_none(m.element);
    if (type != 19 && type != 20) continue;
    t.param(m.element, 4) = m.offset;
    t.param(m.element, 5) = m.angle;
  }
  if (!release) return;
  s.kept_misalignments.clear();
  s.misalignments_kept = false;
}

void write_corner_lines(Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  to_protocol_unit(p, "(I5,A,F10.7,A,F10.7)", {e - 1, ",4,", t.param(e, 4), ", ,5,", t.param(e, 5)});
}

// The polygon display: window 1 shows cloud 2 (whose first records are the vertices), window 2 the
// polygon of the steerer kicks of plane pl (when the fits ran) with marker lines at the settings.
void draw_polygon_windows(Program& p, int pl, bool kicks) {
  CorrectionData& d = p.CORRECTION_DATA;
  AlignmentState& s = d.alignment;
  CalcControl& c = p.CALC_CONTROL;
  const ElementTable& t = p.ELEMENT_TABLE;
  const auto ip = static_cast<std::size_t>(pl - 1);
  const int diagram = 2;
  RPMOD_WINDOW(p, 0, 1, 2 * pl - 1, 2 * pl);
  RPMOD_WINDOW(p, 0, 2, kicks ? 7 : 0, kicks ? pl + 3 : 0);
  c.CALCULATION_MODE = 2;
  c.CLOUD_CHOICE = -1;
  PELL(p, " ", 32, 1, 1);
  if (!kicks) return;
  const double k1 = t.param(s.STEERER_1[ip], 5), k2 = t.param(s.STEERER_2[ip], 5);
  if (k1 != 0.0) {
    ELL_STRICH(p, diagram, 1, static_cast<float>(k1));
    s.POLYGON_DIAGRAM_CENTRE[0] = 0.0f;
  }
  if (k2 != 0.0) {
    ELL_STRICH(p, diagram, 2, static_cast<float>(k2));
    s.POLYGON_DIAGRAM_CENTRE[1] = 0.0f;
  }
}
}  // namespace

void set_misalignment(Program& p, int e, double sign) {
  ElementTable& t = p.ELEMENT_TABLE;
  t.param(e, 4) = sign * t.param(e, 6) + 0.0;  // + 0.0: a tolerance 0 gives 0, not −0, in the lines written
  t.param(e, 5) = sign * t.param(e, 7) + 0.0;
}

bool steerer_of(const Program& p, int i, int plane) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type_or_none(i);
  for (int q = 1; q <= 2; ++q) {
    if (plane != 0 && q != plane) continue;
    if (type == q + 4 || type == q + 6 || (type == q + 20 && t.subtype(i) == 1)) return true;
  }
  return false;
}

int JUFFI(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type_or_none(i);
  if ((type == 19 || type == 20) && (t.param(i, 6) != 0.0 || t.param(i, 7) != 0.0)) return type - 18;
  return 0;
}

double ABSTAND(double a, double b, double x, double y) { return b != 0.0 ? x - (a / b) * y : -y; }

int JUPOL(Program& p, int mode) {
  to_protocol_unit(p, "(A,I3,A)", {" jupol (", mode, ")"});
  if (mode < 1 || mode > 4) return -3;
  CorrectionData& d = p.CORRECTION_DATA;
  const bool both = mode >= 3;
  keep_misalignments(p);
  int& nx = d.MISAL_COUNT_X;
  int& ny = d.MISAL_COUNT_Y;
  nx = ny = 0;
  int refused = 0;
  for_misalignments(p, 2, [&](int e, int k) {
    if (refused != 0) return;
    nx += (k == 1 || both) ? 1 : 0;
    ny += (k == 2 || both) ? 1 : 0;
    set_misalignment(p, e, 0.0);
    if (nx > MISAL_MAX) refused = -1;
    else if (ny > MISAL_MAX) refused = -2;
  });
  if (refused != 0) return refused;
  const int r = (nx > 0 ? 1 : 0) + (ny > 0 ? 2 : 0);
  if (r == 0) return 0;

  const int n = 2 * (nx + ny);
  PUNGEN_WO(p, 0, n + 8, 1234, 0, 0.0);
  CloudStore& cloud = p.CLOUD_STORE;
  if (cloud.count < n + 8 || !cloud.holds_cloud()) return 0;  // the generator reported why
  cloud.clouds[1] = cloud.clouds[0];
  cloud.at(1, 0).mark = 1;

  DIPOL_EXAKT_AUS(p, d.alignment.polygon_exact_dipole);
  const std::array<double, 6> ref = end_orbit(p);
  int a = 0, b = 0;
  const int o = 2 * nx;
  for_misalignments(p, 2, [&](int e, int k) {
    set_misalignment(p, e, 1.0);
    const std::array<double, 6> X = end_orbit(p);
    set_misalignment(p, e, 0.0);
    auto pair = [&](int j, int c, int plane) {
      std::array<double, 6>& v = cloud.at(2, j).x;
      std::array<double, 6>& w = cloud.at(2, j + 1).x;
      for (int q = c; q <= c + 1; ++q) {
        const auto s = static_cast<std::size_t>(q);
        v[s] = X[s] - ref[s];
        w[s] = -v[s];
      }
      corner(p, j).PLANE = corner(p, j + 1).PLANE = plane;
    };
    if (k == 1 || both) pair(2 * ++a - 1, 0, 1);
    if (k == 2 || both) pair(o + 2 * ++b - 1, 2, 2);
  });
  DIPOL_EXAKT_EIN(p, d.alignment.polygon_exact_dipole);
  p.BEAM_STATE.running_trajectory = {};

  std::vector<double> angle(static_cast<std::size_t>(n) + 1, 0.0);
  if (nx > 0) {
    build_polygon(p, 1, o, 0);
    angles_and_offsets(p, 1, o, 0, ref, angle);
  }
  if (ny > 0) {
    build_polygon(p, o + 1, n, 2);
    angles_and_offsets(p, o + 1, n, 2, ref, angle);
  }
  // The chain through all vertices in decreasing polar angle (a picked vertex drops below the
  // search start, so that every vertex is picked once, an angle of 0 last).
  int prev = 0;
  for (int step = 0; step < n; ++step) {
    int picked = 0;
    double largest = -1.0;
    for (int j = 1; j <= n; ++j)
      if (angle[static_cast<std::size_t>(j)] > largest) largest = angle[static_cast<std::size_t>(j)], picked = j;
    angle[static_cast<std::size_t>(picked)] = -2.0;
    cloud.at(2, picked).x[4] = 0.0;
    corner(p, prev).NEXT = picked;
    cloud.at(2, prev).link = picked;
    prev = picked;
  }
  corner(p, prev).NEXT = 0;
  cloud.at(2, prev).link = 0;
  return r;
}

double R2RAD(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type_or_none(i);
  auto bend = [&](int face, int dipole) {
    const double rf = t.param(face, 5), rd = t.param(dipole, 5);
    if (rf == 0.0) return 0.0;
    return (rf - rd) / rf * t.param(dipole, 4) * std::numbers::pi / 180.0;
  };
  if ((type == 5 || type == 6) && t.type_or_none(i - 1) == type + 2) return bend(i - 1, i);
  if ((type == 7 || type == 8) && t.type_or_none(i + 1) == type - 2) return bend(i, i + 1);
  if (type == 21 || type == 22) return t.param(i, 5);
  return 0.0;
}

int JUKORR(Program& p, int mode, int task) {
  CloudStore& cloud = p.CLOUD_STORE;
  CorrectionData& d = p.CORRECTION_DATA;
  AlignmentState& s = d.alignment;
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  if (cloud.count < 1 || !cloud.holds_cloud() || cloud.at(2, 0).link < 1) return 0;
  if (task != 4) s.step = {0, 0};
  if (task == 0) return 0;
  if (mode < 1 || mode > 4 || task < 0 || task > 4) return 0;
  s.nvar = mode <= 2 ? 2 : 4;
  s.plane = mode <= 2 ? mode : mode - 2;
  const int pl = s.plane;
  const auto ip = static_cast<std::size_t>(pl - 1);
  const bool all_planes = s.nvar == 4;  // the polygon of modes 3, 4 counts every element in both planes
  auto counts = [&](int k) { return all_planes ? k != 0 : k == pl; };

  const std::int16_t kept_order = c.CALC_ORDER;
  c.CALC_ORDER = 2;
  if (task == 1 || task == 2) {
    bool rows_ok = c.FIT_ROW_COUNT == s.nvar;
    for (int r = 1; rows_ok && r <= s.nvar; ++r) {
      const FitRow& row = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(r)];
      const int e = std::abs(row.variable_element);
      rows_ok = row.variable_slot == 1 && steerer_of(p, e, s.nvar == 2 ? pl : 0);
      s.el[static_cast<std::size_t>(r - 1)] = e;
      if (rows_ok) s.w[static_cast<std::size_t>(r - 1)] = t.param(e, 5);
    }
    if (!rows_ok) {
      c.CALC_ORDER = kept_order;
      return 326;
    }
    if (s.nvar == 2) {
      FSTD(p, 101, 2 * pl, 0.0);
      FSTD(p, 101, 2 * pl - 1, 0.0);
    } else {
      for (int k = 1; k <= 4; ++k) FSTD(p, 101, k, 0.0);
    }
  }
  int count = pl == 1 ? d.MISAL_COUNT_X : d.MISAL_COUNT_Y;
  if (task == 4) {
    if (count < 1) {  // no corner point in this plane
      c.CALC_ORDER = kept_order;
      return 0;
    }
    s.step[ip] = s.step[ip] % count + 1;
    s.ordinal[ip] = 0;
    const char* head = pl == 1 ? " x-Eckpunkt" : " y-Eckpunkt";
    show_formatted(p, "(A,I3,A,I3,A)", {head, s.step[ip], " von", count, " wird gesetzt."}, 1);
  }
  // Only the vertex records of the last polygon take part.
  const int n = std::min(2 * (d.MISAL_COUNT_X + d.MISAL_COUNT_Y), std::min(cloud.count, CORNER_LAST));
  for (int j = 1; j <= n; ++j) {
    if (corner(p, j).PLANE != pl) continue;
    if (task == 4 && ++s.ordinal[ip] != s.step[ip]) continue;
    if (task == 3) to_protocol_unit(p, "(A,I3)", {" kele ! Punkt ", j});
    unsigned mask = static_cast<unsigned>(corner(p, j).SIGNS);
    NEXTEL_START(p, 1, c.END_ELEMENT, 1, 1);
    for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
      if (!counts(JUFFI(p, e))) continue;
      set_misalignment(p, e, (mask & 1u) != 0 ? 1.0 : -1.0);
      if (task == 3) write_corner_lines(p, e);
      mask /= 2;
    }
    if (task == 3) to_protocol_unit(p, "(A,I3)", {" * ! Punkt ", j});
    if (task == 1 || task == 2) {
      c.RESULTS_STALE = true;
      int steps = 0, status = 0;
      RECH(p, steps, status);
      CornerRecord& r = corner(p, j);
      if (s.nvar == 2) {
        r.KICK[2 * ip] = R2RAD(p, s.el[0]);
        r.KICK[2 * ip + 1] = R2RAD(p, s.el[1]);
      } else {
        for (int k = 0; k < 4; ++k) r.KICK[static_cast<std::size_t>(k)] = R2RAD(p, s.el[static_cast<std::size_t>(k)]);
      }
    }
  }
  // The corner points done with, the line gets the misalignments it had before the polygon.
  if (task != 4) put_back_misalignments(p, false);
  c.CALC_ORDER = kept_order;
  if (task == 1 || task == 2) {
    for (int r = 1; r <= s.nvar; ++r) {
      const auto k = static_cast<std::size_t>(r - 1);
      KORR(p, r, s.w[k] - t.param(s.el[k], 5), 0);
    }
    return 1;
  }
  return 0;
}

int NACHBAR(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type_or_none(i);
  if (type != 7 && type != 8) return i;
  if (t.type_or_none(i - 1) == type - 2) return i - 1;
  if (t.type_or_none(i + 1) == type - 2) return i + 1;
  return i;
}

void SET_VAR(Program& p, int i) {
  const int type = p.ELEMENT_TABLE.type_or_none(i);
  KELE(p, i, 1, type == 5 || type == 6 ? 8.0 : 1.0);
}

int ALIGN_STEERER(const Program& p, int plane, int k, std::string& name) {
  if (plane < 1 || plane > 2 || k < 1 || k > 2) return 0;
  const AlignmentState& s = p.CORRECTION_DATA.alignment;
  const auto ip = static_cast<std::size_t>(plane - 1);
  const int steerer = k == 1 ? s.STEERER_1[ip] : s.STEERER_2[ip];
  std::string label;
  if (steerer >= 1 && steerer <= p.ELEMENT_TABLE.count) label = std::string(p.ELEMENT_TABLE.label(NACHBAR(p, steerer)).view());
  if (label.find_first_not_of(' ') == std::string::npos)
    label = std::string(plane == 1 ? "x" : "y") + "-Steerer " + (k == 1 ? "1" : "2");
  const std::size_t length = name.size();
  label.resize(length, ' ');
  name = label;
  return 1;
}

namespace {

// The study of plane pl (mode 1..4, task 1..3) over the polygon JUPOL made (its result r): the
// corner-point fits and the drawings. Returns the plane, or the number of the refusal's message.
int study(Program& p, int mode, int task, int pl, int r) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  AlignmentState& s = p.CORRECTION_DATA.alignment;
  const auto ip = static_cast<std::size_t>(pl - 1);
  if (r < 0) return 327;
  if (r != 3 && r != pl) return 328;
  // Every steerer the study makes a fit variable must be defined.
  for (int q = 1; q <= 2; ++q) {
    if (mode <= 2 && q != pl) continue;
    const auto iq = static_cast<std::size_t>(q - 1);
    if (s.STEERER_1[iq] < 2 || s.STEERER_2[iq] < 2) return 326;
  }

  const std::int32_t kept_word = c.MULTIPOLE_ORDER_WORD;
  const std::int16_t kept_order = c.CALC_ORDER;
  if (kept_word == 0) MORDS(p, 1, 0);
  int status = pl;
  int found = 0;
  VSTD(p, 100000, 0, 1, 1, 0, found);
  if (mode <= 2) {
    SET_VAR(p, s.STEERER_1[ip]);
    SET_VAR(p, s.STEERER_2[ip]);
  } else {
    SET_VAR(p, s.STEERER_1[0]);
    SET_VAR(p, s.STEERER_2[0]);
    SET_VAR(p, s.STEERER_1[1]);
    SET_VAR(p, s.STEERER_2[1]);
  }
  UNDO_CLOSE(p);
  VARUS(p);
  const int r2 = JUKORR(p, mode, 1);
  const int kept_mode = c.CALCULATION_MODE;
  KeptBeam beam;
  SAVLES(p, 4, beam);
  if (task == 1) {
    if (r2 == 1) {
      s.POLYGON_DIAGRAM_CENTRE = {static_cast<float>(t.param(s.STEERER_1[ip], 5)),
                                  static_cast<float>(t.param(s.STEERER_2[ip], 5))};
    } else {
      status = r2;
    }
    draw_polygon_windows(p, pl, r2 == 1);
  } else {
    std::array<double, 4> kept{};
    const std::array<int, 2> steerers{s.STEERER_1[ip], s.STEERER_2[ip]};
    for (int k = 1; k <= 6; ++k) p.BEAM_STATE.S(7, k) = 0.0;  // the start ray of single-particle mode
    c.CALCULATION_MODE = 1;
    EKEL_START(p);
    if (task == 3) {
      for (std::size_t k = 0; k < 2; ++k) {
        kept[2 * k] = t.param(steerers[k], 6), kept[2 * k + 1] = t.param(steerers[k], 7);
        t.param(steerers[k], 6) = t.param(steerers[k], 7) = NO_VALUE;
      }
    }
    JUPENV(p, pl + 1, task - 1);
    if (task == 3) {
      for (std::size_t k = 0; k < 2; ++k) t.param(steerers[k], 6) = kept[2 * k], t.param(steerers[k], 7) = kept[2 * k + 1];
    }
  }
  c.CALCULATION_MODE = kept_mode;
  SAVLES(p, 2, beam);
  if (kept_word == 0) {
    MORDS(p, 0, 0);
    c.CALC_ORDER = kept_order;  // the engine's order as before the study
  }
  return status;
}

}  // namespace

int ALIGN(Program& p, int mode, int task, int s1, int s2) {
  ElementTable& t = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  AlignmentState& s = p.CORRECTION_DATA.alignment;
  if (mode == -1 || mode == -2 || mode == -4 || mode == -5) {
    for_misalignments(p, 2, [&](int e, int) { t.coupling(e) = mode == -1 ? 103 : 0; });
    // The misalignments found when the stepping began come back; after a study, or with nothing
    // begun, the present ones are those and stay.
    if (mode == -4) put_back_misalignments(p, true);
    VARUS(p);
    c.MATRICES_STALE = true;
  }
  if (mode < 0) {
    if (mode == -6) JUKORR(p, 0, 0);
    if (mode == -5) {
      JUPOL(p, 1);
      JUKORR(p, 1, 4);
      JUKORR(p, 2, 4);
    }
    if (mode == -3) {
      JUPOL(p, 1);
      JUKORR(p, 1, 3);
      JUPOL(p, 2);
      JUKORR(p, 2, 3);
      put_back_misalignments(p, true);
    }
    return 0;
  }
  if (mode > 4) return 328;
  if (task == 0) {
    if (mode == 1 || mode == 2) {
      s.STEERER_1[static_cast<std::size_t>(mode - 1)] = s1;
      s.STEERER_2[static_cast<std::size_t>(mode - 1)] = s2;
    }
    return 0;
  }
  if (mode == 0) return 328;  // a study needs a plane
  const int pl = mode <= 2 ? mode : mode - 2;
  const auto ip = static_cast<std::size_t>(pl - 1);
  if (mode <= 2) {
    if (s1 > 0) s.STEERER_1[ip] = s1;
    if (s2 > 0) s.STEERER_2[ip] = s2;
  }
  const int r = JUPOL(p, mode);
  const int status = study(p, mode, task, pl, r);
  // The study ends: the line gets the misalignments it had when the study or the stepping began.
  put_back_misalignments(p, true);
  VARUS(p);
  c.MATRICES_STALE = true;
  return status;
}

}  // namespace tarvo
