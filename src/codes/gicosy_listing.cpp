// The GICOSY listing reader: a parse of the whole listing into scratch records, then, only when
// every record read, the new job "GICO", the beam and the elements from element 2 on, with an
// image of the import in the exchange file's sections on the protocol unit.
#include "codes/gicosy_listing.h"

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "exchange/text_line_reports.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_definition.h"
#include "model/preparation_pass.h"
#include "optics/beam_definition.h"
#include "model/particle_kinematics.h"
#include "model/start_beam.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "store/system_selection.h"

namespace tarvo {

namespace {

constexpr int MAX_LINES = 10000;   // lines after the marker that are read
constexpr int TEXT_CUT_LINE = 2745;
constexpr int PROTOCOL_UNIT = 2;
constexpr double U_MEV = 931.494043;  // MeV per u

// The listing after its marker line, held for one import only.
struct Listing {
  std::vector<std::string> lines;  // 80-character lines; lines[i - 1] is buffer line i
  int marker_offset = 0;           // file lines up to and including the marker line
  int n() const { return static_cast<int>(lines.size()); }
  const std::string& line(int i) const { return lines[static_cast<std::size_t>(i - 1)]; }
  bool starts(int i, std::string_view head) const { return i >= 1 && i <= n() && line(i).starts_with(head); }
};

// The first fault met: the file line and its text, and whether the file ends inside that line.
struct Fault {
  int file_line = 0;
  std::string text;
  bool cut = false;
};

struct BeamRecord {
  double T = 0, q = 0, A = 0, ax = 0, bx = 0, ex = 0, ay = 0, by = 0, ey = 0;
  float d = 0;
};
struct DriftRecord { double L = 0; };
struct QuadRecord { double L = 0, B = 0, R = 0; };
struct SectRecord {
  double rho = 0, phi = 0, G = 0;
  std::optional<double> e1, g1, e2, g2;  // edge angle and value, when the fringe-field line is there
};
struct PoleRecord { int n = 3; double L = 0, B = 0, R = 0; };  // hexapole (3) or octupole (4)
struct MultiRecord { double L = 0, R = 0; double B[7] = {}; };  // B[2] .. B[6]
using Record = std::variant<BeamRecord, DriftRecord, QuadRecord, SectRecord, PoleRecord, MultiRecord>;

// Reads the values of buffer line i with `format`; a missing line, a failed read, a value that is
// not finite or the line the file was cut inside is the fault.
class Parser {
 public:
  Parser(const Listing& l, int cut_line) : l_(l), cut_(cut_line - l.marker_offset) {}
  std::optional<Fault> fault;

  void read(int i, std::string_view format, std::initializer_list<double*> values) {
    if (fault) return;
    if (i < 1 || i > l_.n()) {
      const int last = l_.n();
      fault = Fault{l_.marker_offset + std::max(last, 0), last >= 1 ? l_.line(last) : std::string()};
      return;
    }
    std::vector<fio::InItem> targets;
    for (double* v : values) targets.emplace_back(v);
    if (i == cut_ || read_finite(std::string_view(l_.line(i)), format, targets) != 0) fail(i);
  }
  void fail(int i) {
    if (!fault) fault = Fault{l_.marker_offset + i, l_.line(i), i == cut_};
  }
  // A fringe-field line at i that is present (columns 1..head) is read; its values are not used.
  bool fringe(int i, std::string_view head, std::string_view format, double* a, double* b, double* c = nullptr) {
    if (!l_.starts(i, head)) return false;
    if (c) {
      read(i, format, {a, b, c});
    } else {
      read(i, format, {a, b});
    }
    return true;
  }

 private:
  const Listing& l_;
  int cut_;  // buffer line the file ends inside, or none
};

constexpr std::string_view E57 = "(57X,E16.9)";

BeamRecord ENERGY(Parser& r, int i) {
  BeamRecord b;
  r.read(i, E57, {&b.T});
  r.read(i + 1, E57, {&b.q});
  r.read(i + 2, E57, {&b.A});
  r.read(i + 4, E57, {&b.ax});
  r.read(i + 5, E57, {&b.bx});
  r.read(i + 6, E57, {&b.ex});
  r.read(i + 8, E57, {&b.ay});
  r.read(i + 9, E57, {&b.by});
  r.read(i + 10, E57, {&b.ey});
  double d = 0.0;
  r.read(i + 12, "(26X,E16.9)", {&d});
  b.d = static_cast<float>(d);
  // A zero charge, mass or energy has no rigidity; a zero beta function no ellipse.
  if (!r.fault && (b.q == 0.0 || b.A <= 0.0 || b.T <= 0.0 || b.bx == 0.0 || b.by == 0.0)) r.fail(i);
  return b;
}

QuadRecord QUADR(Parser& r, int i) {
  QuadRecord q;
  double f[3];
  r.read(i, "(28X,E16.9,14X,E16.9)", {&q.L, &q.B});
  r.read(i + 1, "(28X,E16.9)", {&q.R});
  r.fringe(i - 3, "  MAGN FF", "(20X,F9.5,7X,F9.5,7X,F9.5)", &f[0], &f[1], &f[2]);
  r.fringe(i + 2, "  MAGN FF", "(20X,F9.5,7X,F9.5,7X,F9.5)", &f[0], &f[1], &f[2]);
  if (!r.fault && q.R == 0.0) r.fail(i + 1);
  return q;
}

SectRecord SECT(Parser& r, int i) {
  SectRecord s;
  r.read(i, "(25X,E16.9,19X,E16.9)", {&s.rho, &s.phi});
  r.read(i + 2, "(25X,E16.9)", {&s.G});
  double e = 0, g = 0;
  if (r.fringe(i - 5, "  MAGN FF", "(24X,E14.7,19X,E14.7)", &e, &g)) s.e1 = e, s.g1 = g;
  if (r.fringe(i + 5, "  MAGN FF", "(24X,E14.7,19X,E14.7)", &e, &g)) s.e2 = e, s.g2 = g;
  return s;
}

PoleRecord POLE(Parser& r, int i, int n) {
  PoleRecord m;
  m.n = n;
  r.read(i, "(27X,E16.9,15X,E16.9)", {&m.L, &m.B});
  r.read(i + 1, "(27X,E16.9)", {&m.R});
  if (!r.fault && m.R == 0.0) r.fail(i + 1);
  return m;
}

MultiRecord MULTI(Parser& r, int i) {
  MultiRecord m;
  r.read(i, "(33X,E16.9)", {&m.L});
  for (int k = 2; k <= 6; ++k) r.read(i + k - 1, "(53X,E16.9)", {&m.B[k]});
  r.read(i + 6, "(33X,E16.9)", {&m.R});
  double f[3];
  r.fringe(i - 3, "  MAGN FF#1", "(20X,F8.5,8X,F8.5,8X,F8.5)", &f[0], &f[1], &f[2]);
  r.fringe(i + 7, "  MAGN FF#1", "(20X,F8.5,8X,F8.5,8X,F8.5)", &f[0], &f[1], &f[2]);
  if (!r.fault && m.R == 0.0) r.fail(i + 6);
  return m;
}

// The records of the listing in file order, with the buffer line of each; or the fault.
std::vector<std::pair<int, Record>> parse(const Listing& l, Parser& r) {
  std::vector<std::pair<int, Record>> out;
  for (int i = 1; i <= l.n() && !r.fault; ++i) {
    const std::string& s = l.line(i);
    if (s.size() >= 53 && s.compare(50, 3, "ENE") == 0) out.emplace_back(i, ENERGY(r, i));
    else if (s.starts_with("  DR")) {
      DriftRecord d;
      r.read(i, "(16X,E16.9)", {&d.L});
      out.emplace_back(i, d);
    } else if (s.starts_with("  MAGN QUAD  P")) out.emplace_back(i, QUADR(r, i));
    else if (s.starts_with("  MAGN SECT  D")) out.emplace_back(i, SECT(r, i));
    else if (s.starts_with("  MAGN HEXA  P")) out.emplace_back(i, POLE(r, i, 3));
    else if (s.starts_with("  MAGN MULTIPOLE   P")) out.emplace_back(i, MULTI(r, i));
    else if (s.starts_with("  MAGN OCTU  P")) out.emplace_back(i, POLE(r, i, 4));
  }
  return out;
}

// Elements a record defines.
int element_count(const Record& rec) {
  if (std::holds_alternative<SectRecord>(rec)) {
    const auto& s = std::get<SectRecord>(rec);
    return 1 + (s.e1 ? 1 : 0) + (s.e2 ? 1 : 0);
  }
  if (std::holds_alternative<PoleRecord>(rec)) return 2;
  if (std::holds_alternative<MultiRecord>(rec)) return 5;
  if (std::holds_alternative<BeamRecord>(rec)) return 0;
  return 1;
}

// Appends one element and its image record (an empty label: no image).
struct Definer {
  Program& p;
  void define(int type, int subtype, double p4, double p5, double p6, double p7) {
    ElementTable& t = p.ELEMENT_TABLE;
    ++t.count;
    DEFELE8(p, t.count, "", 0, type, subtype, p4, p5, p6, p7, 0.0);
  }
  void image(std::string_view label, std::string_view fifth, int type, int subtype, std::initializer_list<double> v) {
    const std::string format = "(3X,A,3I4,F12.4," + std::string(fifth) + ",F10.2,F10.2,I4)";
    std::vector<fio::OutItem> items{label, 0, type, subtype};
    for (double x : v) items.emplace_back(x);
    p.units.write(PROTOCOL_UNIT, format, items);
  }
};

// Quadrupole strength k in 1/m from the pole-tip field.
double quad_k(double B, double R, double brho) {
  if (B == 0.0) return 0.0;
  return -(B > 0 ? 1.0 : -1.0) * std::sqrt(std::fabs(B) / (R * brho));
}
// Thin-multipole strength of number n in 1/mm^(n-1).
double pole_strength(int n, double L, double B, double R, double brho) {
  return -(L * B) / (brho * std::pow(R, n - 1)) * std::pow(10.0, -3.0 * (n - 1));
}

void apply_beam(Program& p, const BeamRecord& b) {
  BeamState& s = p.BEAM_STATE;
  p.CALC_CONTROL.SEPARATE_PARTICLE = false;
  s.charge_state = b.q;
  s.mass_number = b.A;
  s.SEPARATE_PARTICLE = ParticleSet{b.A, b.q, b.T / b.A, s.SEPARATE_PARTICLE.velocity};
  double rigidity = 0.0, energy = b.T / b.A, deviation = 0.0;
  SOLTAU(p, s.reference_record, s.beam_particle_record, b.A, b.q, s.velocity, rigidity, s.momentum_per_charge, energy,
         deviation, GIVEN_ENERGY, 0);
  s.beam_particle_record = s.reference_record;
  auto put = [&](std::string_view line) { p.units.write_record(PROTOCOL_UNIT, line); };
  put("$STRAHL             (2X,F10.5,2F5.0,F12.5,A)");
  for (int k = 0; k < 2; ++k) {
    p.units.write(PROTOCOL_UNIT, "(2X,F10.5,2F5.0,F12.5,A18)", {b.A, b.q, b.q, b.T / b.A, std::string_view(" ! mass,Q,Z,energy")});
  }
  double ex = b.ex * 1e6, ey = b.ey * 1e6;
  KEMI(p, ex, ey);
  for (double& m : s.BEAM_MATRIX) m = 0.0;
  s.S(1, 1) = b.bx * b.ex * 1e6;
  s.S(1, 2) = s.S(2, 1) = -b.ax * b.ex * 1e3;
  s.S(2, 2) = (1 + b.ax * b.ax) / b.bx * b.ex;
  s.S(3, 3) = b.by * b.ey * 1e6;
  s.S(3, 4) = s.S(4, 3) = -b.ay * b.ey * 1e3;
  s.S(4, 4) = (1 + b.ay * b.ay) / b.by * b.ey;
  const float gamma = static_cast<float>(b.T / b.A / U_MEV) + 1.0f;
  const float sd = (1.0f / gamma + 1.0f) * b.d;
  s.S(5, 5) = sd;
  put("$SOLLBAHN           (3X,6(1x,e16.8))");
  p.units.write(PROTOCOL_UNIT, "(3X,6(1X,E16.8))", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
  s.start_trajectory = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int j = 1; j <= 6; ++j) s.S(7, j) = j == 6 ? 0.001 : 0.0;
  put("$EINZELTEILCHEN     (3X,6(1x,e16.8))");
  p.units.write(PROTOCOL_UNIT, "(3X,6(1X,E16.8))", {0.0, 0.0, 0.0, 0.0, 0.0, 0.001});
  p.ELEMENT_TABLE.count = 1;
  put("$EMITTANZEN         (2X,2F12.5,a)");
  p.units.write(PROTOCOL_UNIT, "(2X,2F12.5)", {b.ex * 1e6, b.ey * 1e6});
  put("$ELLIPSOID          (3X,6(1x,E14.8))");
  const auto f = [](double x) { return static_cast<float>(x); };
  const std::string fmt = "(3X,6(1X,E14.8))";
  p.units.write(PROTOCOL_UNIT, fmt, {f(b.bx * b.ex * 1e6)});
  p.units.write(PROTOCOL_UNIT, fmt, {f(-b.ax * b.ex * 1e3), f(b.ex * 1e6 * (1 + b.ax * b.ax) / b.bx * 1e-6)});
  p.units.write(PROTOCOL_UNIT, fmt, {0.0f, 0.0f, f(b.by * b.ey * 1e6)});
  p.units.write(PROTOCOL_UNIT, fmt, {0.0f, 0.0f, f(-b.ay * b.ey * 1e3), f(b.ey * 1e6 * (1 + b.ay * b.ay) / b.by * 1e-6)});
  p.units.write(PROTOCOL_UNIT, fmt, {0.0f, 0.0f, 0.0f, 0.0f, sd});
  p.units.write(PROTOCOL_UNIT, fmt, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  put("$ELEMENTE      (3X,A,i4,2I4,F12.4,F17.10,F10.2,F10.2,I4) ");
}

void apply_element(Program& p, const Record& rec) {
  Definer d{p};
  const double brho = p.BEAM_STATE.reference_record[PR_RIGIDITY];
  if (const auto* r = std::get_if<DriftRecord>(&rec)) {
    d.image("DRIFT   ", "F17.10", 2, 1, {r->L * 1000});
    d.define(2, 1, r->L * 1000, 0, 0, 0);
  } else if (const auto* q = std::get_if<QuadRecord>(&rec)) {
    const double k = quad_k(q->B, q->R, brho);
    d.image("QUADR   ", "F17.8", 3, 1, {q->L * 1000, k * 0.001, q->R * 1000, q->R * 1000});
    d.define(3, 1, q->L * 1000, k * 0.001, q->R * 1000, q->R * 1000);
  } else if (const auto* s = std::get_if<SectRecord>(&rec)) {
    const double phi = s->rho <= 0 ? -s->phi : s->phi;
    const double G = s->G * 1000, rho = s->rho * 1000;
    if (s->e1) {
      const double e1 = phi <= 0 ? -*s->e1 : *s->e1;
      d.image("SECT    ", "F17.8", 7, 1, {e1, rho, 0.0, G});
      d.define(7, 1, e1, rho, 200, G);
    }
    d.image("SECT    ", "F17.8", 5, 1, {phi, rho, 200.0, G});
    d.define(5, 1, phi, rho, 200, G);
    if (s->e2) {
      const double e2 = s->rho <= 0 ? -*s->e2 : *s->e2;
      const double r2 = *s->g2 == 0.0 ? 0.0 : s->rho / *s->g2;
      d.image("SECT    ", "F17.8", 7, 1, {e2, r2 * 1000, 0.0, G});
      d.define(7, 1, e2, rho, 200, G);
    }
  } else if (const auto* m = std::get_if<PoleRecord>(&rec)) {
    const double S = pole_strength(m->n, m->L, m->B, m->R, brho);
    if (m->n == 3) d.image("HEXAPOLE", "F17.10", 21, -3, {0.0, S, m->R * 1000, m->R * 1000});
    d.define(21, -m->n, 0, S, m->R * 1000, m->R * 1000);
    if (m->n == 3) d.image("        ", "F17.10", 3, 1, {m->L * 1000});
    d.define(3, 1, m->L * 1000, 0, m->R * 1000, m->R * 1000);
  } else if (const auto* u = std::get_if<MultiRecord>(&rec)) {
    static constexpr std::string_view LABELS[7] = {"", "", "", "MSEXT   ", "MOCTU   ", "MDECA   ", "MDODECA "};
    const double R = u->R * 1000;
    for (int n = 3; n <= 6; ++n) {
      const double S = pole_strength(n, u->L, u->B[n], u->R, brho);
      d.image(LABELS[n], "F17.8", 21, n == 3 ? -3 : n, {0.0, S, R, R});
      d.define(21, -n, 0, S, R, R);
    }
    const double k = quad_k(u->B[2], u->R, brho);
    d.image("MQUAD   ", "F17.8", 3, 1, {u->L * 1000, k * 0.001, R, R});
    d.define(3, 1, u->L * 1000, k * 0.001, R, R);
  }
}

// Reads the marker search and the buffer; false when the file has no marker line.
bool read_listing(Program& p, int unit, Listing& l) {
  std::string record;
  for (;;) {
    if (p.units.read_record(unit, record) != 0) return false;
    ++l.marker_offset;
    if (record.starts_with(" **")) break;
  }
  while (l.n() < MAX_LINES && p.units.read_record(unit, record) == 0) {
    record.resize(80, ' ');
    l.lines.push_back(record);
  }
  return true;
}

}  // namespace

int GICOSY_EIN(Program& p, std::string_view /*text*/, int unit) {
  Listing l;
  const bool marked = read_listing(p, unit, l);
  const std::string count =
      fio::format_record("(A,I6,A)", {std::string_view(" ----- GICOSY-Eingabe ----- "), l.n(), std::string_view(" Zeilen gelesen")});
  HPTEXF(p, 0, 0, count, static_cast<int>(count.size()));
  if (!marked) {
    LESEFEHLER(p, l.marker_offset, "", 0);
    return 0;
  }
  Parser r(l, p.IMPORT_STATE.cut_line);
  const std::vector<std::pair<int, Record>> records = parse(l, r);
  // Only the records after the last beam record make the line: the beam record restarts it.
  std::size_t last_beam = records.size();
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (std::holds_alternative<BeamRecord>(records[k].second)) last_beam = k;
  }
  if (!r.fault && last_beam == records.size()) r.fault = Fault{l.marker_offset, ""};
  long long elements = 1;
  for (std::size_t k = last_beam + 1; k < records.size() && !r.fault; ++k) {
    elements += element_count(records[k].second);
    if (elements > MAX_ELEMENTS) r.fail(records[k].first);
  }
  if (r.fault) {
    LESEFEHLER(p, r.fault->file_line, r.fault->text, static_cast<int>(used_part(r.fault->text).size()));
    if (r.fault->cut) show_message(p, TEXT_CUT_LINE, {}, 1);
    return 0;
  }

  // The new job; without it nothing is imported.
  const std::string title = l.n() >= 10 ? l.line(10).substr(9, 48) : std::string();
  const FixedText<4> old_job = p.SYSTEM_LIBRARY_DIRECTORY.JOB_NAME;
  p.ARG_RECORD.ARG_TEXT[1] = "GICO";
  p.INPUT_LINE = title;
  NJOB(p, 0);
  if (p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view() != "GICO") return 0;

  auto put = [&](std::string_view line) { p.units.write_record(PROTOCOL_UNIT, line); };
  put("$$-TARVO-Export");
  put("$KOPF                (3X,A)");
  p.units.write(PROTOCOL_UNIT, "(3X,A)", {old_job.view()});
  p.units.write(PROTOCOL_UNIT, "(3X,A)", {std::string_view(title)});
  apply_beam(p, std::get<BeamRecord>(records[last_beam].second));
  for (std::size_t k = last_beam + 1; k < records.size(); ++k) apply_element(p, records[k].second);
  p.CALC_CONTROL.END_ELEMENT = p.ELEMENT_TABLE.count;
  VARUS(p);
  EKEL_START(p);
  put("$$ - Ende der Fahnenstange -");
  return 0;
}

}  // namespace tarvo
