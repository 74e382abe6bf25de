// The MAD-X dispatcher and the twiss table: a header of "@" lines (25 in the later build, 45 in the
// earlier one, less the ring values a transfer line or an unstable ring does not have), the column
// and format lines and one row per switched-on element that the optics engine's step run (request
// mode 7) reports, with the optical functions at its exit as MAD-X means them (betatron functions
// and phases without the momentum spread's part, the dispersion after a thin kick, KNL in 1/m^m):
// from the periodic solution of a stable ring, from the user's start beam for any other line. The
// user's beam is left as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "codes/lattice_expansion.h"
#include "codes/madx_export.h"
#include "codes/madx_text.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/element_view.h"
#include "optics/beam_transport.h"
#include "optics/ellipse_helpers.h"
#include "optics/matrix_engine.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "model/constants.h"
#include "ring/ring_parameters.h"
#include "ring/ring_state.h"

namespace tarvo {

namespace {

constexpr int RUN_END = 1000000000;     // the run-limit word at the end of the line
constexpr long long MAX_STEPS = 10000000;  // steps after which a run that never ends is given up

constexpr const char* COLUMNS[27] = {"* KEYWORD", "NAME", "PARENT", "L",    "K0L",  "K1L",   "K2L",
                                     "K3L",       "S",    "BETX",   "BETY", "DX",   "DY",    "X",
                                     "Y",         "ALFX", "ALFY",   "MUX",  "MUY",  "DPX",   "DPY",
                                     "PX",        "PY",   "BEAM",   "K1S",  "K2S",  "ANGLE"};

// A record with `text` placed at column `col` (from 1), blanks filling the gap.
void place(std::string& line, std::size_t col, std::string_view text) {
  if (line.size() < col - 1) line.resize(col - 1, ' ');
  line += text;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string two_digits(int n) { return fio::format_record("(I2.2)", {n}); }

// One "@" line: name, type code at column 20, value at column 25.
std::string header_line(std::string_view name, std::string_view type, std::string_view value) {
  std::string line(name);
  place(line, 20, type);
  place(line, 25, value);
  return line;
}

std::string text_type(std::size_t n) { return "%" + two_digits(static_cast<int>(n)) + "s"; }

// The betatron part of a beam matrix S (engine units: mm, rad): the beam less the part that its
// momentum spread carries along the dispersion, σβ = S − σ66·D·Dᵀ over x, x', y, y', with D the
// dispersion vector in mm and rad per unit dp/p. MAD-X's beta functions are those of σβ: they do
// not grow with the momentum spread.
Matrix6 betatron_beam(const Matrix6& S, const LineDispersion& d) {
  const double D[5] = {0.0, 1000.0 * d.Dx, 1000.0 * d.Dxp, 1000.0 * d.Dy, 1000.0 * d.Dyp};
  Matrix6 B = S;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) B(i, j) -= S(6, 6) * D[i] * D[j];
  return B;
}

// β = σ11/ε in m (σ in mm², ε in mm·mrad); 0 without an emittance.
double beta_of(double s11, double emittance) { return emittance > 0.0 ? s11 / emittance : 0.0; }

// −σ12/ε with σ12 in mm·rad and ε in mm·mrad, that is −1000·s12/ε; 0 without an emittance.
double usual_alpha(double s12, double emittance) { return emittance > 0.0 ? -1000.0 * s12 / emittance : 0.0; }

// The betatron phase advance from the start of the run, MAD-X's MUX and MUY. With the betatron
// beam σβ0 at the start and the cumulative matrix C the textbook tan μ = R12/(β0·R11 − α0·R12)
// reads, in the engine's units, tan μ = C12·ε / (1000·(σβ0_11·C11 + σβ0_12·C12)). The phase is
// followed without jumps: an element never turns it back, so each step adds an advance in [0, 2π).
class BetatronPhase {
 public:
  explicit BetatronPhase(const Program& p) {
    const BeamState& b = p.BEAM_STATE;
    const auto& d = b.start_dispersion;
    const double f = b.dispersion_scale;
    start_ = betatron_beam(p.TRANSFER_MATRICES.START_BEAM, {d[0] * f, d[1] * f, d[2] * f, d[3] * f});
  }

  // The phases in turns after the step the engine made last.
  void advance(const Program& p) {
    const Matrix6& C = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    const BeamState& b = p.BEAM_STATE;
    follow(0, C, 1, b.horizontal_emittance);
    follow(1, C, 3, b.vertical_emittance);
  }
  double turns(int plane) const { return mu_[plane] / (2.0 * PI); }

 private:
  static constexpr double PI = 3.14159265358979323846;

  void follow(int plane, const Matrix6& C, int u, double emittance) {
    if (!(emittance > 0.0)) return;
    const double mu = std::atan2(C(u, u + 1) * emittance,
                                 1000.0 * (start_(u, u) * C(u, u) + start_(u, u + 1) * C(u, u + 1)));
    double step = std::remainder(mu - mu_[plane], 2.0 * PI);
    if (step < -1e-9) step += 2.0 * PI;
    mu_[plane] += step;
  }

  Matrix6 start_;
  double mu_[2] = {0.0, 0.0};  // rad
};

// The optics at the exit of the element the step run reported last, from the beam and the
// cumulative matrix after it (a thin kick's row holds the dispersion slope after the kick).
struct StepValues {
  double betx = 0.0, bety = 0.0, alfx = 0.0, alfy = 0.0;  // betatron functions (m) and alphas
  double mux = 0.0, muy = 0.0;                             // betatron phases from the start (turns),
                                                           // filled by the row pass
  double dx = 0.0, dy = 0.0;                               // dispersions (m)
  double dpx = 0.0, dpy = 0.0;                             // dispersion slopes dx'/δ, dy'/δ (rad)
  double half_width_x = 0.0, half_width_y = 0.0;           // √|s11|, √|s33| of the whole beam in mm
  double x = 0.0, y = 0.0;                                 // trajectory in m
};

StepValues step_values(const Program& p) {
  StepValues s;
  const BeamState& b = p.BEAM_STATE;
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  const LineDispersion d = line_dispersion(p);
  const Matrix6 B = betatron_beam(S, d);
  s.betx = std::fabs(beta_of(B(1, 1), b.horizontal_emittance));
  s.bety = std::fabs(beta_of(B(3, 3), b.vertical_emittance));
  s.alfx = usual_alpha(B(1, 2), b.horizontal_emittance);
  s.alfy = usual_alpha(B(3, 4), b.vertical_emittance);
  s.dx = d.Dx;
  s.dy = d.Dy;
  // The slopes on the scale of the dispersions in m are in rad/1000.
  s.dpx = 1000.0 * d.Dxp;
  s.dpy = 1000.0 * d.Dyp;
  s.half_width_x = std::sqrt(std::fabs(S(1, 1)));
  s.half_width_y = std::sqrt(std::fabs(S(3, 3)));
  s.x = b.running_trajectory[0] / 1000.0;
  s.y = b.running_trajectory[2] / 1000.0;
  return s;
}

// Runs the line in steps; `visit` sees each reported element of the table that is switched on
// and returns false to stop. The engine's two control words are put back afterwards.
template <class Visit>
void step_run(Program& p, Visit visit) {
  CalcControl& c = p.CALC_CONTROL;
  const int request = c.REQUEST_MODE, limit = c.RUN_LIMIT;
  c.REQUEST_MODE = 7;
  for (long long steps = 0; steps < MAX_STEPS; ++steps) {
    c.RUN_LIMIT = 0;
    const int status = MATRIX(p);
    if (c.RUN_LIMIT == RUN_END || c.RUN_LIMIT <= 0 || status != 0) break;
    const int n = c.RUN_LIMIT;
    if (n > p.ELEMENT_TABLE.count || p.ELEMENT_TABLE.type(n) <= 0) continue;
    if (!visit(n)) break;
  }
  c.REQUEST_MODE = request;
  c.RUN_LIMIT = limit;
}

// The row keyword: the type keyword, multipoles by their order.
std::string row_keyword(const Program& p, const ElementView& v) {
  const int type = p.ELEMENT_TABLE.type(v.number);
  const int sub = p.ELEMENT_TABLE.subtype(v.number);
  if (p.earlier_build() && type == 4) return "#4";
  std::string k = v.type_identifier.trimmed();
  if (k == "SKEW_MULTIPOLE") k = "MULTIPOLE";
  if ((type == 21 || type == 22) && sub == 1) k = type == 21 ? "HKICKER" : "VKICKER";
  if ((type == 21 || type == 22) && sub == 3) k = "SEXTUPOLE";
  return k;
}

// The earlier build computes no phase advances: its table has no MUX and MUY columns.
bool column_written(const Program& p, int k) {
  const std::string_view name = COLUMNS[k];
  return !(p.earlier_build() && (name == "MUX" || name == "MUY"));
}

// The integrated strengths of the row, as the sequence file writes them: a multipole's KNL (KSL)
// in 1/m^m at its order m, the other kinds as the element view holds them.
struct Strengths {
  double k0l, k1l, k2l, k3l, k1s, k2s;
};

// `reversed`: the row is passed in a reversed call, where parameter 5 acts negated.
Strengths row_strengths(const Program& p, const ElementView& v, bool reversed) {
  Strengths k{v.k0l, v.k1l, v.k2l, v.k3l, v.k1s, v.k2s};
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(v.number);
  if (type != 21 && type != 22) return k;
  k = Strengths{0, 0, 0, 0, 0, 0};
  const int m = multipole_order(t.subtype(v.number));
  const double p5 = reversed ? 0.0 - t.param(v.number, 5) : t.param(v.number, 5);
  const double knl = m >= 0 ? multipole_knl(p5, m) : 0.0;
  double* normal[] = {&k.k0l, &k.k1l, &k.k2l, &k.k3l};
  double* skew[] = {&k.k0l, &k.k1s, &k.k2s};
  if (type == 21 && m >= 0 && m <= 3) *normal[m] = knl;
  if (type == 22 && m >= 0 && m <= 2) *skew[m] = knl;
  return k;
}

std::string data_row(const Program& p, const ElementView& v, double s, const StepValues& w, bool reversed) {
  const Strengths k = row_strengths(p, v, reversed);
  const double numbers[] = {v.length, k.k0l, k.k1l, k.k2l, k.k3l, s, w.betx, w.bety, w.half_width_x,
                            w.half_width_y, w.x, w.y, w.alfx, w.alfy, w.mux, w.muy, w.dpx, w.dpy, w.dx,
                            w.dy};
  std::string items[27];
  items[0] = quoted(row_keyword(p, v));
  items[1] = quoted(v.label.trimmed());
  items[2] = std::string(v.parent.view());
  for (int i = 0; i < 20; ++i) items[3 + i] = twiss_number(numbers[i]);
  items[23] = "1";
  items[24] = twiss_number(k.k1s);
  items[25] = twiss_number(k.k2s);
  items[26] = twiss_number(v.angle);
  std::string line = " ";
  std::size_t j = 0;
  for (int c = 0; c < 27; ++c) {
    if (!column_written(p, c)) continue;
    if (j > 0) place(line, 25 * j, items[c]);
    else line += items[c];
    ++j;
  }
  return line;
}

struct Statistics {
  double length = 0.0, dx = 0.0, dy = 0.0, betx = 0.0, bety = 0.0;
};

Statistics first_pass(Program& p) {
  Statistics st;
  step_run(p, [&](int n) {
    const StepValues w = step_values(p);
    st.length += ELNG(p, n) * 0.001;
    st.betx = std::max(st.betx, w.betx);
    st.bety = std::max(st.bety, w.bety);
    st.dx = std::max(st.dx, w.half_width_x);
    st.dy = std::max(st.dy, w.half_width_y);
    return true;
  });
  return st;
}

// The ring values of the header, from one periodic solution with its momentum scan. A value that
// does not exist is left out of the header: the tunes of an unstable plane, the chromaticities
// without tunes, momentum compaction and transition gamma unless the ring is stable in both planes
// (or without a length).
struct RingValues {
  bool stable = false;
  double Q1 = NO_VALUE, Q2 = NO_VALUE, xi1 = NO_VALUE, xi2 = NO_VALUE, alfa = NO_VALUE, gammatr = NO_VALUE;
};

RingValues ring_values(Program& p) {
  std::array<double, 69> w{};
  int count = 0, fx = 0, fy = 0;
  SYNPAR_CHROM(p, w, count, fx, fy);
  RingValues r;
  r.stable = fx == 1 && fy == 1;
  r.Q1 = w[4];
  r.Q2 = w[10];
  r.xi1 = w[35];
  r.xi2 = w[36];
  if (r.stable) {
    r.alfa = w[5];
    r.gammatr = w[11];
  }
  return r;
}

// What the export leaves as it found it: the beam (start beam, start ray, start dispersion and the
// remembered tunes), the engine's control words and the stores of the ring routines.
struct KeptState {
  BeamState beam;
  CalcControl control;
  RingState ring;
  explicit KeptState(const Program& p) : beam(p.BEAM_STATE), control(p.CALC_CONTROL), ring(p.RING_STATE) {}
  void restore(Program& p) const {
    p.BEAM_STATE = beam;
    p.CALC_CONTROL = control;
    p.RING_STATE = ring;
    mark_for_recalculation(p.CALC_CONTROL);
  }
};

// The optics the rows start from. A ring that is stable in both planes starts from its periodic
// solution, as MAD-X computes a ring: the matched beam and the periodic dispersion. Any other line
// (a transfer line, an unstable ring) starts from the user's start beam and start dispersion.
// Either runs six-dimensional, for the dispersion columns.
void start_optics(Program& p, const KeptState& kept, const RingValues* ring) {
  if (ring != nullptr && ring->stable) {
    Matrix6 matched = p.RING_STATE.synpar.matched_beam;
    ELSA_DISP(p, matched);
  } else {
    kept.restore(p);
  }
  p.CALC_CONTROL.CALC_DIMENSION = 6;
  mark_for_recalculation(p.CALC_CONTROL);
}

void write_header(Program& p, int unit, const Statistics& st, const RingValues* ring) {
  const sys::LocalDateTime now = p.clock.local();
  const BeamState& b = p.BEAM_STATE;
  const double beta = b.velocity / 100.0;
  const double gamma = 1.0 / std::sqrt(1.0 - b.velocity * b.velocity * 0.0001);
  const bool earlier = p.earlier_build();
  const auto real = [&](std::string_view name, double value) {
    p.units.write_record(unit, header_line(name, "%le", twiss_number(value)));
  };
  const auto text = [&](std::string_view name, std::string_view value) {
    p.units.write_record(unit, header_line(name, text_type(value.size()), quoted(value)));
  };
  p.units.write_record(unit, header_line("@ NAME", "%11s", quoted("TARVO_TWISS")));
  p.units.write_record(unit, header_line("@ TYPE", "%05s", quoted("TWISS")));
  text("@ SEQUENCE", p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.trimmed());
  // MAD-X's particle name and its mass in GeV (the mass number and charge state stay readable
  // from MASS and CHARGE).
  text("@ PARTICLE", MADX_PARTICLE);
  real("@ MASS", madx_mass_gev(b.mass_number));
  real("@ CHARGE", b.charge_state);
  real("@ ENERGY", (gamma - 1.0) * 931.494043);
  if (earlier) real("@ PC", 0.0);
  real("@ GAMMA", gamma);
  if (earlier)
    for (std::string_view name : {"@ KBUNCH", "@ BCURRENT", "@ SIGE", "@ SIGT", "@ NPART"}) real(name, 0.0);
  real("@ EX", b.horizontal_emittance / 3.1415926536);
  real("@ EY", b.vertical_emittance / 3.1415926536);
  if (earlier) real("@ ET", 0.0);
  const auto existing = [&](std::string_view name, double value) {
    if (available(value)) real(name, value);
  };
  // A transfer line has no ring values: its header holds none of them.
  const RingValues values = ring != nullptr ? *ring : RingValues{true};
  if (!values.stable) {
    show_message(p, 1509, {}, 0);
    p.units.write_record(unit, header_line("@ STABILITY", "%08s", quoted("UNSTABLE")));
  }
  real("@ LENGTH", st.length);
  existing("@ ALFA", values.alfa);
  if (earlier) real("@ ORBIT5", 0.0);
  if (earlier)
    real("@ GAMMATR", 0.0);
  else
    existing("@ GAMMATR", values.gammatr);
  existing("@ Q1", values.Q1);
  existing("@ Q2", values.Q2);
  // The relative chromaticities as MAD-X's dQ/dδ: ξ·Q/β.
  const auto dq = [&](double xi, double Q) { return beta != 0.0 && available(xi) && available(Q) ? xi * Q / beta : NO_VALUE; };
  existing("@ DQ1", dq(values.xi1, values.Q1));
  existing("@ DQ2", dq(values.xi2, values.Q2));
  real("@ DXMAX", st.dx);
  real("@ DYMAX", st.dy);
  if (earlier) real("@ XCOMAX", 0.0), real("@ YCOMAX", 0.0);
  real("@ BETXMAX", st.betx);
  real("@ BETYMAX", st.bety);
  if (earlier)
    for (std::string_view name : {"@ XCORMS", "@ YCORMS", "@ DXRMS", "@ DYRMS", "@ DELTAP", "@ SYNCH_1", "@ SYNCH_2",
                                  "@ SYNCH_3", "@ SYNCH_4", "@ SYNCH_5"})
      real(name, 0.0);
  // TFS texts hold no double quote: one inside a title becomes an apostrophe.
  std::string title = CHARREPLACE(p.SYSTEM_TITLE.title.view(), ' ', '_', 80);
  std::replace(title.begin(), title.end(), '"', '\'');
  std::string origin = CHARREPLACE(p.PROGRAM_TITLE.text.view(), ' ', '_', 48);
  std::replace(origin.begin(), origin.end(), '"', '\'');
  text("@ TITLE", title);
  text("@ ORIGIN", origin);
  p.units.write_record(unit, header_line("@ DATE", "%08s",
                                         quoted(two_digits(now.day) + "/" + two_digits(now.month) + "/" +
                                                two_digits(now.year % 100))));
  p.units.write_record(unit, header_line("@ TIME", "%08s",
                                         quoted(two_digits(now.hour) + "." + two_digits(now.minute) + "." +
                                                two_digits(now.second))));
}

void write_column_lines(Program& p, int unit) {
  std::string names, formats;
  std::size_t j = 0;
  for (int k = 0; k < 27; ++k) {
    if (!column_written(p, k)) continue;
    const std::size_t col = j == 0 ? 1 : 25 * j;
    place(names, col, COLUMNS[k]);
    place(formats, col, k == 0 ? "$ %s" : (k <= 2 ? "%s" : "%le"));
    ++j;
  }
  p.units.write_record(unit, names);
  p.units.write_record(unit, formats);
}

// The earlier build stops at a type code its keyword table does not hold.
bool type_known(Program& p, int n) {
  if (!p.earlier_build() || std::abs(p.ELEMENT_TABLE.type(n)) <= 40) return true;
  p.LINE_BUFFER.set_line(1, " Leider konnte das Export nicht ordnungsgemaess durchgefuehrt werden, da Tarvo einen "
                            "neuen Elementtyp bekommen hat, der nun einen Array in der Funktion TWISSEXPORT() sprengt.");
  ZEISIG(p, 1, 1);
  return false;
}

}  // namespace

void TWISSEXPORT(Program& p, int unit) {
  const KeptState kept(p);
  RingValues ring;
  const bool is_ring = line_is_ring(p);
  if (is_ring) ring = ring_values(p);
  start_optics(p, kept, is_ring ? &ring : nullptr);
  const Statistics st = first_pass(p);
  write_header(p, unit, st, is_ring ? &ring : nullptr);
  write_column_lines(p, unit);
  double s = 0.0;
  BetatronPhase phase(p);
  step_run(p, [&](int n) {
    phase.advance(p);
    if (!type_known(p, n)) return false;
    ElementView v;
    const int status = GETELEMENT(p, n, v, 2);
    if (status != 0) {
      if (status == 2) {
        show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), element number out of range: "), n}, 1);
      } else {
        show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), unknown error #"), status}, 1);
      }
      return false;
    }
    // An element the engine passes in a reversed call acts with parameter 5 negated.
    if (p.CALC_CONTROL.CALL_REVERSED) reverse_strengths(v);
    s += v.length;
    StepValues w = step_values(p);
    w.mux = phase.turns(0);
    w.muy = phase.turns(1);
    p.units.write_record(unit, data_row(p, v, s, w, p.CALC_CONTROL.CALL_REVERSED));
    return true;
  });
  // The user's beam and words back, and a run of the whole line under them, so that the engine's
  // results describe the line as before.
  kept.restore(p);
  MATRIX(p);
}

void MADXPORT(Program& p, int unit, int mode) {
  if (p.earlier_build()) {
    // The earlier build's MADXPORT writes the sequence file with dipole form 1 (PTC) or 2 (THIN).
    if (mode != 1 && mode != 2) {
      p.LINE_BUFFER.set_line(1, " Interner Fehler: Dipolformat unklar, nehme PTC an");
      ZEISIG(p, 1, 1);
      mode = 1;
    }
    SEQEXPORT(p, unit, mode);
    return;
  }
  switch (mode) {
    case 1: TWISSEXPORT(p, unit); return;
    case 2: SEQEXPORT(p, unit, 1); return;
    case 3: SEQEXPORT(p, unit, 2); return;
    default:
      show_formatted(p, "(1X,A,I4)", {std::string_view("MADXPORT: unsupported mode="), mode}, 0);
      return;
  }
}

}  // namespace tarvo
