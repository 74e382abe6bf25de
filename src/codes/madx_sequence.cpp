// The MAD-X sequence file: frame, strength variables and device definitions. Every element that
// acts in first order gets a device that reproduces the optics engine's matrix (lengths in m,
// angles in rad, K1 in 1/m², KNL in 1/m^n); the ones MAD-X has no counterpart for become drifts
// of their length with a warning.
#include <algorithm>
#include <cmath>
#include <string>

#include "codes/madx_export.h"
#include "codes/madx_text.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_view.h"
#include "optics/elements/element_handlers.h"
#include "optics/transport_maps.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_EXPORT_FINISHED = 2910;  // " export finished" in the dialog language
constexpr std::size_t MAX_LINE = 20000;  // characters MAD-X reads of one line
constexpr double HALF_PI = 1.5707963267948966;

std::string F(double value) { return madx_number(value); }

// Factor d(i) that turns the engine's coordinate i (x, x', y, y' in mm and rad, the path
// difference l in mm, positive ahead of the reference, and δ = dp/p) into MAD-X's canonical one
// (x, px, y, py in m and rad, t = −c·Δt in m, pt = ΔE/(p0·c)): t = l/β and pt = β·δ to first
// order, β the reference particle's velocity in units of c. A matrix R becomes d(i)·R(i,j)/d(j).
double madx_coordinate_factor(int i, double beta) {
  switch (i) {
    case 1: case 3: return 1e-3;
    case 5: return 1e-3 / beta;
    case 6: return beta;
    default: return 1.0;
  }
}

std::string madx_title(std::string_view title) {
  std::string out(title);
  for (char& c : out)
    if (c == '"') c = '\'';
  return out;
}

// The kinds of device the file writes.
enum class Device { None, Drift, Quadrupole, ThinQuadrupole, Dipole, Slit, Multipole, Monitor, Matrix, Rotation, Solenoid, Other };

Device device_kind(const ElementView& v) {
  switch (v.type) {
    case 1: case 9: case 10: case 12: case 32: return Device::Matrix;
    case 2: return Device::Drift;
    case 3: case 4: return v.length > 0.0 ? Device::Quadrupole : Device::ThinQuadrupole;
    case 5: case 6: return Device::Dipole;
    case 11: return Device::Rotation;
    case 17: case 18: return Device::Slit;
    case 21: case 22:
      if (v.subtype <= 0 && v.subtype > -10 && v.subtype % 10 == 0) return Device::None;
      return multipole_order(v.subtype) >= 0 ? Device::Multipole : Device::Other;
    case 23: return Device::Solenoid;
    case 29: case 30: return Device::Monitor;
    // Kinds without a first-order action of their own and the structure markers.
    case 7: case 8: case 13: case 14: case 16: case 27: case 28: case 31: case 37: case 38: case 39: return Device::None;
    default: return v.type > 0 ? Device::Other : Device::None;
  }
}

std::string strength_name(const SequenceExport& x, const ElementView& v) {
  const std::string& id = x.name[static_cast<std::size_t>(v.number)];
  if (v.type == 3 || v.type == 4) return (v.length > 0.0 ? "k1_" : "k1l_") + id;
  const int m = multipole_order(v.subtype);
  return "k" + std::to_string(m) + (v.type == 21 ? "nl_" : "sl_") + id;
}

double strength_value(const Program& p, const ElementView& v) {
  const double p5 = p.ELEMENT_TABLE.param(v.number, 5);
  if (v.type == 3 || v.type == 4) {
    // Zero length: the engine's thin kick x' += p5·x (1/mm); a type-4 quadrupole the engine
    // computes as one that defocuses horizontally with K = p5².
    if (v.length <= 0.0) return -1000.0 * p5;
    return v.type == 3 ? -std::fabs(p5) * p5 * 1e6 : -p5 * p5 * 1e6;
  }
  return multipole_knl(p5, multipole_order(v.subtype));
}

// The radius on which the engine lets pole face f focus: that of the face the preparation pass
// linked it to (an entrance face its own, an exit face the entrance face's or the dipole's). Its
// sign, not the bend's, decides which way the face focuses.
double face_radius(const Program& p, int f) {
  const ElementTable& t = p.ELEMENT_TABLE;
  return t.param(std::clamp(t.subtype(f), 1, MAX_ELEMENTS), 5);
}

// The fringe field of pole face f as MAD-X gives it: ψc = 2·h·HGAP·FINT·(1 + sin²E)/cos E
// equals the engine's k1·G·(1 + sin²ψ)/cos ψ·(1 − k1·k2·G·tan ψ), G = 2·gap/ρ with the face's
// own radius ρ.
struct Fringe {
  double gap = 0.0;   // half gap in m
  double fint = 0.0;  // FINT for that half gap
};

Fringe face_fringe(Program& p, int f) {
  const ElementTable& t = p.ELEMENT_TABLE;
  double k1 = 0.0, k2 = 0.0;
  pole_face_fringe_integrals(p, f, k1, k2);
  const double gap = t.param(f, 7);
  const double psi = t.param(f, 4) * p.BEAM_STATE.degree_factor;
  const double rho = face_radius(p, f);
  const double G = rho != 0.0 ? 2.0 * gap / rho : 0.0;
  return {gap * 1e-3, k1 * (1.0 - k1 * k2 * G * std::tan(psi))};
}

// The dipole's pole faces: the neighbours of its own plane (type + 2), switched on. A face that
// stands between two dipoles is the entrance face of the one behind it (the preparation pass links
// it so, and the engine applies it once): it is not also the exit face of the one before. MAD-X
// gives an edge the focusing K0·tan E with the signed field curvature K0 (field_curvature), so E
// carries the bend's sign; the engine gives it tan ψ/ρ with the face's radius ρ, which K0 has in
// magnitude. E is therefore ψ, negated when the bend and the face's radius have opposite signs (a
// bend to the other side with faces typed as for a bend to the right: the mirror image, which
// focuses as the bend to the right does).
struct Faces {
  int in = 0, out = 0;
  double e1 = 0.0, e2 = 0.0;
};

double madx_edge_angle(const Program& p, int n, int f) {
  const double psi = p.ELEMENT_TABLE.param(f, 4) * p.BEAM_STATE.degree_factor;
  const bool bend_negative = p.ELEMENT_TABLE.param(n, 4) < 0.0;
  const bool radius_negative = face_radius(p, f) < 0.0;
  return bend_negative != radius_negative ? -psi : psi;
}

Faces dipole_faces(const Program& p, int n) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int face = t.type(n) + 2;
  Faces f;
  if (n >= 2 && t.type(n - 1) == face) f.in = n - 1;
  if (n < t.count && t.type(n + 1) == face && t.subtype(n + 1) >= 0 && t.type_or_none(n + 2) != t.type(n)) f.out = n + 1;
  if (f.in != 0) f.e1 = madx_edge_angle(p, n, f.in);
  if (f.out != 0) f.e2 = madx_edge_angle(p, n, f.out);
  return f;
}

// The curvature 1/ρ_field (1/m) of the field the engine gives dipole n of geometric curvature h
// (ANGLE/L): the radius of its entrance face is the circle of the reference particle in that field
// (a field set through the face, or fitted, differs from the geometry), 1/ρ_field = h·|ρ/ρ_face|.
// Without an entrance face the field follows the geometry.
double field_curvature(const Program& p, int n, double h) {
  const Faces f = dipole_faces(p, n);
  if (f.in == 0) return h;
  const double rho = p.ELEMENT_TABLE.param(n, 5);
  const double rho_face = face_radius(p, f.in);
  if (rho == 0.0 || rho_face == 0.0) return h;
  return h * std::fabs(rho / rho_face);
}

// The pole faces of a dipole as variant 1 writes them: angles E1, E2, one half gap and the two
// fringe integrals scaled to it.
struct MergedFaces {
  double e1 = 0.0, e2 = 0.0, gap = 0.0, fint = 0.0, fintx = 0.0;
};

MergedFaces merged_faces(Program& p, int n) {
  const Faces f = dipole_faces(p, n);
  const Fringe in = f.in != 0 ? face_fringe(p, f.in) : Fringe{};
  const Fringe out = f.out != 0 ? face_fringe(p, f.out) : Fringe{};
  MergedFaces m;
  m.e1 = f.e1;
  m.e2 = f.e2;
  m.gap = std::max(in.gap, out.gap);
  m.fint = m.gap > 0.0 ? in.fint * in.gap / m.gap : 0.0;
  m.fintx = m.gap > 0.0 ? out.fint * out.gap / m.gap : 0.0;
  return m;
}

std::string faces_text(const MergedFaces& m) {
  return ", E1=" + F(m.e1) + ", E2=" + F(m.e2) + ", HGAP=" + F(m.gap) + ", FINT=" + F(m.fint) + ", FINTX=" + F(m.fintx);
}

void write_dipole(SequenceExport& x, const ElementView& v) {
  Program& p = x.p;
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string& id = x.name[static_cast<std::size_t>(v.number)];
  const double angle = t.param(v.number, 4) * p.BEAM_STATE.degree_factor;
  const double L = std::fabs(angle * t.param(v.number, 5)) * 1e-3;  // the arc length, unsigned
  const std::string tilt = v.type == 6 ? ", TILT=" + F(HALF_PI) : "";
  if (madx_dipole_is_drift(p, v.number)) {
    x.comment("! WARNING: " + id + " bends by no angle; written as a drift of length 0");
    x.put(id + ": DRIFT, L=" + F(0.0) + ";");
    x.end_line();
    return;
  }
  const double h = angle / L;
  const CalcControl& c = p.CALC_CONTROL;
  const double n_index = c.FIELD_INDEX_MODE ? t.param(v.number, 6) : p.ENGINE_RUN_STATE.default_field_index;
  const std::string k1 = n_index != 0.0 ? ", K1=" + F(-n_index * h * h) : "";
  // A field that differs from the geometry is written as K0 beside the geometric ANGLE: MAD-X then
  // steers the reference particle off the axis as the engine does, and its edges focus with K0.
  const double k0 = field_curvature(p, v.number, h);
  const std::string field = k0 != h ? ", K0=" + F(k0) : "";
  x.put(id + "_BASE: SBEND, L=" + F(L) + ", ANGLE=" + F(angle) + field + k1 + tilt + ";");
  x.end_line();
  if (x.variant == 1) {
    const MergedFaces m = merged_faces(p, v.number);
    x.put(id + ": " + id + "_BASE" + faces_text(m) + ";");
    x.end_line();
    if (madx_dipole_reversed(x, v.number)) {
      // Passed backward, the exit face comes first.
      const MergedFaces r{m.e2, m.e1, m.gap, m.fintx, m.fint};
      x.put(id + MADX_REVERSED_SUFFIX + ": " + id + "_BASE" + faces_text(r) + ";");
      x.end_line();
    }
    return;
  }
  const Faces f = dipole_faces(p, v.number);
  const Fringe in = f.in != 0 ? face_fringe(p, f.in) : Fringe{};
  const Fringe out = f.out != 0 ? face_fringe(p, f.out) : Fringe{};
  auto edge = [&](std::string_view suffix, double e, const Fringe& fr) {
    x.put(id + std::string(suffix) + ": DIPEDGE,E1=" + F(e) + ", H=" + F(k0) + ", HGAP=" + F(fr.gap) +
          ", FINT=" + F(fr.fint) + tilt + ";");
    x.end_line();
  };
  edge("_EDGE1", f.e1, in);
  edge("_EDGE2", f.e2, out);
  x.put(id + ": LINE=(" + id + "_EDGE1," + id + "_BASE," + id + "_EDGE2);");
  x.end_line();
}

// The engine's first-order matrix of a matrix-like element (thin lens, plane matrices, stored
// matrices), in the engine's units.
Matrix6 engine_matrix(const Program& p, const ElementView& v) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int n = v.number;
  Matrix6 R = Matrix6::identity();
  switch (v.type) {
    case 1:
      R(2, 1) = R(4, 3) = t.param(n, 5);
      break;
    case 9: case 10: {
      const int k = v.type == 9 ? 1 : 3;
      R(k, k) = t.param(n, 4);
      R(k + 1, k) = t.param(n, 5);
      R(k, k + 1) = t.param(n, 6);
      R(k + 1, k + 1) = t.param(n, 7);
      break;
    }
    case 12: {
      const int k = t.subtype(n);
      if (k < 1 || k > p.ENGINE_RUN_STATE.highest_external_matrix) break;
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) R(i, j) = p.EXTERNAL_MATRICES.at(k, i, j);
      break;
    }
    case 32: {
      const int k = t.subtype(n);
      if (k >= 1 && k <= HIGHER_ORDER_SLOTS) TRANSMAT(p, R, k);
      break;
    }
    default: break;
  }
  return R;
}

void write_matrix(SequenceExport& x, const ElementView& v) {
  const Matrix6 R = engine_matrix(x.p, v);
  // Without a particle (velocity 0) the longitudinal entries are written as they stand.
  const double v_c = std::fabs(x.p.BEAM_STATE.velocity) / 100.0;
  const double beta = v_c > 0.0 ? v_c : 1.0;
  const auto d = [&](int i) { return madx_coordinate_factor(i, beta); };
  x.put(x.name[static_cast<std::size_t>(v.number)] + ": MATRIX, L=" + F(v.length));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      x.put(", RM" + std::to_string(i) + std::to_string(j) + "=" + F(d(i) * R(i, j) / d(j)));
  x.put(";");
  x.end_line();
}

void write_multipole(SequenceExport& x, const ElementView& v, const std::string& strength, int m) {
  x.put(x.name[static_cast<std::size_t>(v.number)] + (v.type == 22 ? ": MULTIPOLE, KSL:={" : ": MULTIPOLE, KNL:={"));
  for (int k = 0; k < m; ++k) x.put("0,");
  x.put(strength + "};");
  x.end_line();
}

void write_other(SequenceExport& x, const ElementView& v) {
  // A thin one has no name in the file: the warning gives its identifier.
  const std::string& named = x.name[static_cast<std::size_t>(v.number)];
  const std::string id = named.empty() ? listed_identifier(x.p, v.number).trimmed() : named;
  const std::string kind = v.type_identifier.trimmed();
  if (v.length != 0.0) {
    x.comment("! WARNING: " + id + " (type " + std::to_string(v.type) + ", " + kind +
              ") has no MAD-X counterpart; written as a drift");
    x.put(id + ": DRIFT, L=" + F(v.length) + ";");
    x.end_line();
  } else {
    x.comment("! WARNING: " + id + " (type " + std::to_string(v.type) + ", " + kind +
              ") has no MAD-X counterpart; left out");
  }
  show_message(x.p, v.length != 0.0 ? 2102 : 2103, {v.number - 1, v.type}, 1);
}

// The twin of a device whose strength changes sign, for the passes of a reversed call: the
// device with the strength variable negated.
void write_negated_device(SequenceExport& x, const ElementView& v) {
  const std::string& id = x.name[static_cast<std::size_t>(v.number)];
  const std::string head = id + MADX_NEGATED_SUFFIX + ": " + id;
  if (device_kind(v) == Device::Quadrupole) {
    x.put(head + ", K1:=-" + strength_name(x, v) + ";");
  } else {
    const int m = device_kind(v) == Device::ThinQuadrupole ? 1 : multipole_order(v.subtype);
    x.put(head + (v.type == 22 ? ", KSL:={" : ", KNL:={"));
    for (int k = 0; k < m; ++k) x.put("0,");
    x.put("-" + strength_name(x, v) + "};");
  }
  x.end_line();
}

void write_device(SequenceExport& x, const ElementView& v) {
  const std::string& id = x.name[static_cast<std::size_t>(v.number)];
  const ElementTable& t = x.p.ELEMENT_TABLE;
  switch (device_kind(v)) {
    case Device::Drift: x.put(id + ": DRIFT, L=" + F(v.length) + ";"); break;
    case Device::Quadrupole: x.put(id + ": QUADRUPOLE, L=" + F(v.length) + ", K1:=" + strength_name(x, v) + ";"); break;
    case Device::ThinQuadrupole: write_multipole(x, v, strength_name(x, v), 1); return;
    case Device::Dipole: write_dipole(x, v); return;
    case Device::Slit:
      x.put(id + ": RCOLLIMATOR, L=" + F(v.length) + (v.type == 17 ? ", XSIZE=" + F(v.width) : ", YSIZE=" + F(v.height)) + ";");
      break;
    case Device::Multipole: write_multipole(x, v, strength_name(x, v), multipole_order(v.subtype)); return;
    case Device::Monitor: x.put(id + (v.type == 29 ? ": HMONITOR, L=" : ": VMONITOR, L=") + F(v.length) + ";"); break;
    case Device::Matrix: write_matrix(x, v); return;
    case Device::Rotation:
      x.put(id + ": SROTATION, ANGLE=" + F(t.param(v.number, 5) * x.p.BEAM_STATE.degree_factor) + ";");
      break;
    case Device::Solenoid:
      x.put(id + ": SOLENOID, L=" + F(v.length) + ", KS=" + F(2000.0 * t.param(v.number, 5)) + ";");
      break;
    case Device::Other: write_other(x, v); return;
    case Device::None: return;
  }
  x.end_line();
}

void write_header(SequenceExport& x) {
  Program& p = x.p;
  const auto record = [&](std::string_view text) { p.units.write_record(x.unit, text); };
  record("! Mad-Input-File, exported with: " + p.PROGRAM_TITLE.text.str());
  record("! In case of incompatibilities or inconsistencies please contact:");
  record("! the Tarvo maintainers (tarvo@localhost)");
  record(" ");
  record("TITLE,\"" + madx_title(p.SYSTEM_TITLE.title.trimmed()) + "\";");
  const BeamState& b = p.BEAM_STATE;
  const double beta = b.velocity / 100.0;
  const double gamma = 1.0 / std::sqrt(1.0 - beta * beta);
  record("BEAM, PARTICLE=" + std::string(MADX_PARTICLE) + ", MASS=" + F(madx_mass_gev(b.mass_number)) + ", CHARGE=" + F(b.charge_state) +
         ", GAMMA=" + F(gamma) + ";");
}

}  // namespace

SequenceExport::SequenceExport(Program& program, int u, int v) : p(program), unit(u), variant(v) {}

void SequenceExport::put(std::string_view text) {
  if (!dry_run) line += text;
}

void SequenceExport::list_item(std::string_view item, bool& first_name) {
  const bool was_first = first_name;
  first_name = false;
  if (dry_run) return;
  if (!was_first) line += ',';
  if (line.size() + item.size() > MAX_LINE) end_line();
  line += item;
}

void SequenceExport::end_line() {
  if (dry_run) return;
  p.units.write_record(unit, line);
  line.clear();
}

void SequenceExport::comment(std::string_view text) {
  if (dry_run) return;
  p.units.write_record(unit, text);
}

bool madx_fetch(Program& p, int n, ElementView& v, std::string_view writer) {
  const int status = GETELEMENT(p, n, v, 2);
  if (status == 0) return true;
  const std::string head = "Error: on " + std::string(writer) + "()";
  if (status == 2) {
    show_formatted(p, "(1X,A,A,I4)", {std::string_view(head), std::string_view(", element number out of range: "), n}, 1);
  } else {
    show_formatted(p, "(1X,A,A,I4)", {std::string_view(head), std::string_view(", unknown error #"), status}, 1);
  }
  return false;
}

void SEQEXPORT_WRITE_MAGNET_STRENGTHS(SequenceExport& x) {
  const int count = x.p.ELEMENT_TABLE.count;
  for (int n = 2; n <= count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_MAGNET_STRENGTHS")) return;
    const Device kind = device_kind(v);
    if (kind != Device::Quadrupole && kind != Device::ThinQuadrupole && kind != Device::Multipole) continue;
    x.put(strength_name(x, v) + " := " + F(strength_value(x.p, v)) + ";");
    x.end_line();
  }
}

void SEQEXPORT_WRITE_DEVICE_DEFINITIONS(SequenceExport& x) {
  const int count = x.p.ELEMENT_TABLE.count;
  for (int n = 2; n <= count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_DEVICE_DEFINITIONS")) return;
    write_device(x, v);
    if (x.negated.count(n) != 0) write_negated_device(x, v);
  }
}

bool madx_device_turns(const ElementView& v) {
  switch (device_kind(v)) {
    // A type-4 quadrupole focuses with p5² whatever its sign.
    case Device::Quadrupole: return v.type == 3;
    case Device::ThinQuadrupole: case Device::Multipole: return true;
    default: return false;
  }
}

bool madx_dipole_is_drift(const Program& p, int n) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double angle = t.param(n, 4) * p.BEAM_STATE.degree_factor;
  return angle == 0.0 || std::fabs(angle * t.param(n, 5)) * 1e-3 == 0.0;
}

bool madx_dipole_reversed(const SequenceExport& x, int n) {
  if (x.variant != 1 || !x.mirrored_blocks || madx_dipole_is_drift(x.p, n)) return false;
  const MergedFaces m = merged_faces(x.p, n);
  return m.e1 != m.e2 || m.fint != m.fintx;
}

bool madx_has_device(const ElementView& v) {
  switch (device_kind(v)) {
    case Device::None: return false;
    case Device::Other: return v.length != 0.0;
    default: return true;
  }
}

void SEQEXPORT(Program& p, int unit, int variant) {
  // A line MAD-X cannot expand gets no file at all.
  if (madx_chain_refused(p)) {
    p.EXPORT_STATE.writer_refused = true;
    return;
  }
  SequenceExport x(p, unit, variant);
  for (int n = 2; n <= p.ELEMENT_TABLE.count; ++n)
    if (p.ELEMENT_TABLE.type(n) == 13 && p.ELEMENT_TABLE.subtype(n) == -1) x.mirrored_blocks = true;
  std::vector<std::string> renames;
  x.name = madx_names(p, renames);
  const auto record = [&](std::string_view text) { p.units.write_record(unit, text); };
  write_header(x);
  for (const std::string& r : renames) {
    record("! renamed: " + r);
    show_message(p, 2101, {std::string_view(r)}, 1);
  }
  record(" ");
  record(" ");
  record("! -BEGIN- definition of K- and KL-values");
  record(" ");
  SEQEXPORT_WRITE_MAGNET_STRENGTHS(x);
  record(" ");
  record("! -END- definition of K- and KL-values");
  record(" ");
  record(" ");
  record("! -BEGIN- device definition");
  record(" ");
  collect_negated_devices(x);
  SEQEXPORT_WRITE_DEVICE_DEFINITIONS(x);
  record(" ");
  record("! -END- device definition");
  record(" ");
  record(" ");
  record("! -BEGIN- block definition");
  record(" ");
  SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS(x);
  record(" ");
  SEQEXPORT_WRITE_REFERENCE_DEFINITIONS(x);
  write_called_block_lines(x);
  record(" ");
  record("! -END- block definition");
  record(" ");
  x.put("BEAMLINE: LINE=(");
  bool first_name = true;
  SEQEXPORT_WRITE_BEAMLINE(x, 2, p.ELEMENT_TABLE.count, 1, first_name);
  x.put(");");
  x.end_line();
  show_message(p, TEXT_EXPORT_FINISHED, {}, 1);
}

}  // namespace tarvo
