// The MAD-X dispatcher and the twiss table: a header of "@" lines (25 in the later build, 45 in the
// earlier one, less the ring values a transfer line or an unstable ring does not have), the column
// and format lines and one row per switched-on element that the optics engine's step run (request
// mode 7) reports, with the optical functions at its exit: from the periodic solution of a stable
// ring, from the user's start beam for any other line. The user's beam is left as it was.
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

// The optics at the exit of the element the step run reported last.
struct StepValues {
  ElementOptics o;
  double half_width_x = 0.0, half_width_y = 0.0;  // √|s11|, √|s33| in mm
  double x = 0.0, y = 0.0;                         // trajectory in m
  double alfx = 0.0, alfy = 0.0;                   // the usual (MAD-X) alpha: −σ12/ε, −σ34/ε
  double dpx = 0.0, dpy = 0.0;                     // dispersion slopes dx'/δ, dy'/δ (rad)
};

// −σ12/ε with σ12 in mm·rad and ε in mm·mrad, that is −1000·s12/ε; 0 without an emittance.
double usual_alpha(double s12, double emittance) { return emittance > 0.0 ? -1000.0 * s12 / emittance : 0.0; }

StepValues step_values(const Program& p) {
  StepValues s;
  s.o = element_optics(p);
  const Matrix6& S = p.TRANSFER_MATRICES.CURRENT_BEAM;
  s.half_width_x = std::sqrt(std::fabs(S(1, 1)));
  s.half_width_y = std::sqrt(std::fabs(S(3, 3)));
  s.alfx = usual_alpha(S(1, 2), p.BEAM_STATE.horizontal_emittance);
  s.alfy = usual_alpha(S(3, 4), p.BEAM_STATE.vertical_emittance);
  // The record holds the slopes on the scale of its dispersions in m, that is in rad/1000.
  s.dpx = 1000.0 * static_cast<double>(s.o.dpx);
  s.dpy = 1000.0 * static_cast<double>(s.o.dpy);
  s.x = p.BEAM_STATE.running_trajectory[0] / 1000.0;
  s.y = p.BEAM_STATE.running_trajectory[2] / 1000.0;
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

std::string data_row(const Program& p, const ElementView& v, double s, const StepValues& w) {
  std::string line = " " + quoted(row_keyword(p, v));
  place(line, 25, quoted(v.label.trimmed()));
  place(line, 50, v.parent.view());
  const double numbers[] = {v.length, v.k0l, v.k1l, v.k2l, v.k3l, s, std::fabs(w.o.betx), std::fabs(w.o.bety),
                            w.half_width_x, w.half_width_y, w.x, w.y, w.alfx, w.alfy,
                            static_cast<double>(w.o.mux / 360.0f), static_cast<double>(w.o.muy / 360.0f),
                            w.dpx, w.dpy, w.o.dx, w.o.dy};
  std::size_t col = 75;
  for (double x : numbers) {
    place(line, col, twiss_number(x));
    col += 25;
  }
  place(line, 575, "1");
  place(line, 600, twiss_number(v.k1s));
  place(line, 625, twiss_number(v.k2s));
  place(line, 650, twiss_number(v.angle));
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
    st.betx = std::max(st.betx, static_cast<double>(std::fabs(w.o.betx)));
    st.bety = std::max(st.bety, static_cast<double>(std::fabs(w.o.bety)));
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
  for (int k = 0; k < 27; ++k) {
    const std::size_t col = k == 0 ? 1 : static_cast<std::size_t>(25 * k);
    place(names, col, COLUMNS[k]);
    place(formats, col, k == 0 ? "$ %s" : (k <= 2 ? "%s" : "%le"));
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
  step_run(p, [&](int n) {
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
    p.units.write_record(unit, data_row(p, v, s, step_values(p)));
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
