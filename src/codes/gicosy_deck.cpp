// The GICOSY input deck of the current line: header, reference particle and start ellipses as
// variables and commands, fixed calculation settings, the element part (strength variables first,
// then one command group per element visit in beam-line order) and a fixed trailer. Each family
// (dipole, quadrupole, sextupole ... dodecapole) numbers its variables once per visit; both
// sections use that number.
#include "codes/gicosy_export.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "interp/output_path.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Written as the closing line of each of the three definition sections, so the strength variables
// are set off from what follows.
const std::string SEPARATOR = ";---------------------------";

// The numbers of one visit: its family and its number there (0 when it has none).
enum Family { DIPOLE, QUADRUPOLE, SEXTUPOLE, OCTUPOLE, DECAPOLE, DODECAPOLE, FAMILIES };
// Only the sextupole to dodecapole entries are ever read; dipoles and quadrupoles use their own
// fixed names (MB…, MQS) and commands.
constexpr const char* MULTIPOLE_PREFIX[FAMILIES] = {"", "", "MHS", "MOS", "MDS", "MZS"};
constexpr const char* MULTIPOLE_COMMAND[FAMILIES] = {"", "", "M H ", "M O ", "M D ", "M Z "};

struct Visit {
  // Index of the element in the element table; never 0, because the walk ends when it returns 0.
  int element = 0;
  // FAMILIES doubles as "no family": such a visit keeps number 0 and gets no variable.
  Family family = FAMILIES;
  int number = 0;
  bool reversed = false;  // passed in a reversed call: parameter 5 changes sign
};

// Shared state of one deck: the program, the output unit, the reference rigidity and the numbered
// walk, built once so definitions and command lines agree on each number.
struct Deck {
  Program& p;
  int unit;
  double brho;
  std::vector<Visit> visits;
};

int type_of(const Program& p, int n) { return p.ELEMENT_TABLE.type(n); }
double param(const Program& p, int n, int k) { return p.ELEMENT_TABLE.param(n, k); }
std::string label(const Program& p, int n) { return p.ELEMENT_TABLE.label(n).str(); }
// Parameter 5 of element n as the visit meets it (negated in a reversed call).
double strength(const Program& p, const Visit& v, int n) { return v.reversed ? 0.0 - param(p, n, 5) : param(p, n, 5); }

// The family of a multipole of type 21 by its order code 3..6 (components: −3..−6).
Family multipole_family(int subtype) {
  // The absolute value lets component entries (negative order codes) fall into the same family as
  // standalone multipoles, so they are numbered too.
  switch (std::abs(subtype)) {
    case 3: return SEXTUPOLE;
    case 4: return OCTUPOLE;
    case 5: return DECAPOLE;
    case 6: return DODECAPOLE;
    default: return FAMILIES;
  }
}

// The one component of a quadrupole written as a single multipole (parameter 5 is 0 and one
// component), 0 otherwise.
int single_component(const Program& p, int n) {
  const Record2& r = p.ELEMENT_RECORD2[n];
  // Returns 0 for a quadrupole with a nonzero parameter 5, no components (component_first below 1)
  // or a range of more than one component.
  if (param(p, n, 5) != 0.0 || r.component_first < 1 || r.component_last != r.component_first) return 0;
  return r.component_first;
}

// The walk from element 2 with blocks and references expanded, each visit numbered in its family.
std::vector<Visit> numbered_visits(Program& p) {
  std::vector<Visit> out;
  // Pre-incremented below, so each family's first visit gets 1 and 0 stays free for "none".
  int counter[FAMILIES] = {};
  NEXTEL_START(p, 2, p.ELEMENT_TABLE.count, 1, 1);
  for (int n = NEXTEL(p); n != 0; n = NEXTEL(p)) {
    Visit v{n};
    // Read per visit, because the same element can be met in normal and in reversed calls.
    v.reversed = p.ELEMENT_WALK.WALK_RECORD.REC_REVERSED;
    const int type = type_of(p, n);
    if (type == 5 || type == 6) v.family = DIPOLE;
    // A quadrupole that is only a single multipole component stays unnumbered; quadrupole_line
    // writes it under that component's number instead.
    if (type == 3 && single_component(p, n) == 0) v.family = QUADRUPOLE;
    if (type == 21) v.family = multipole_family(p.ELEMENT_TABLE.subtype(n));
    if (v.family != FAMILIES) v.number = ++counter[v.family];
    out.push_back(v);
  }
  return out;
}

void formatted(Deck& d, std::string_view format, std::initializer_list<fio::OutItem> items) {
  d.p.units.write(d.unit, format, items);
}
void record(Deck& d, std::string_view text) { d.p.units.write_record(d.unit, text); }
void free_line(Deck& d, std::initializer_list<fio::OutItem> items) { d.p.units.write_list(d.unit, items); }

void definition(Deck& d, const std::string& name, double value, int n) {
  const std::string l = label(d.p, n);
  free_line(d, {std::string_view(name), std::string_view(" ="), value, std::string_view(" ; "), std::string_view(l)});
}

void dipole_definitions(Deck& d) {
  for (const Visit& v : d.visits) {
    if (v.family != DIPOLE) continue;
    const int n = v.element;
    const std::string k = STR(v.number);
    const int face = type_of(d.p, n) + 2;
    // The gap comes from the directly preceding element when its type is the dipole type plus 2;
    // otherwise it is the dipole's own parameter 7.
    const double gap = (n >= 2 && type_of(d.p, n - 1) == face) ? param(d.p, n - 1, 7) : param(d.p, n, 7);
    definition(d, "MBS" + k, std::fabs(param(d.p, n, 4)), n);
    definition(d, "MBR" + k, param(d.p, n, 5) / 1000.0, n);
    definition(d, "MBG" + k, gap / 1000.0, n);
  }
  free_line(d, {std::string_view(SEPARATOR)});
}

void quadrupole_definitions(Deck& d) {
  for (const Visit& v : d.visits) {
    if (v.family != QUADRUPOLE) continue;
    const double p5 = strength(d.p, v, v.element);
    // Keeps the sign of p5 while squaring it. For example p5 = 2, Bρ = 1.5 and parameter 6 = 0.05
    // give −2·2·1.5·0.05·1000 = −300.
    definition(d, "MQS" + STR(v.number), -p5 * std::fabs(p5) * d.brho * param(d.p, v.element, 6) * 1000.0, v.element);
  }
  free_line(d, {std::string_view(SEPARATOR)});
}

void multipole_definitions(Deck& d) {
  // Defines the dummy length and a correction drift of minus half of it. multipole_lines places
  // that drift on each side of every multipole command.
  record(d, " MLDUM=0.1 ; Dummyl\xe4nge der Multipole");
  record(d, " LKDUM=-MLDUM/2 ; Korrekturdrift");
  for (const Visit& v : d.visits) {
    // Skips dipoles, quadrupoles and unnumbered visits. Component visits stay in, so every number
    // quadrupole_line refers to has a definition.
    if (v.family < SEXTUPOLE || v.family == FAMILIES) continue;
    const double p5 = strength(d.p, v, v.element), r = param(d.p, v.element, 6);
    // For example p5 = −1, Bρ = 2 and r = 0.1 give −(−1)·1·2·0.01·1e6 = 20000.
    definition(d, MULTIPOLE_PREFIX[v.family] + STR(v.number), -p5 * std::fabs(p5) * d.brho * r * r * 1e6, v.element);
  }
  free_line(d, {std::string_view(SEPARATOR)});
  free_line(d, {std::string_view("S S ;")});
}

// The number a component visit received: the visit of element k nearest before visit i.
const Visit* component_visit(const Deck& d, std::size_t i, int k) {
  // Counts j down from i−1 to 0. If k is 0, the search finds nothing, since no visit has element
  // 0; in that case, or when the component was not met before visit i, the result is nullptr.
  for (std::size_t j = i; j-- > 0;)
    if (d.visits[j].element == k) return &d.visits[j];
  return nullptr;
}

void quadrupole_line(Deck& d, std::size_t i) {
  const Visit& v = d.visits[i];
  const int n = v.element;
  const std::string l = label(d.p, n);
  const Record2& r = d.p.ELEMENT_RECORD2[n];
  if (v.family != QUADRUPOLE) {
    // Written as its single multipole component, under the number that component received.
    const Visit* c = component_visit(d, i, single_component(d.p, n));
    // Nothing is written when the component has no multipole number or is not of type 21.
    if (c == nullptr || c->family < SEXTUPOLE || c->family == FAMILIES || type_of(d.p, c->element) != 21) return;
    const std::string name = std::string(" ") + MULTIPOLE_PREFIX[c->family];
    free_line(d, {std::string_view(MULTIPOLE_COMMAND[c->family]), param(d.p, n, 4) / 1000.0, std::string_view(name),
                  std::string_view(STR(c->number)), std::string_view(" "), param(d.p, n - 1, 6) / 1000.0,
                  std::string_view(" ;  "), std::string_view(l)});
    return;
  }
  // A quadrupole with no components gets the plain "M Q" command with its MQS variable.
  if (r.component_first < 1) {
    formatted(d, "(A,F14.7,A,A,F12.7,A,A)",
              {std::string_view(" M Q "), param(d.p, n, 4) / 1000.0, std::string_view("   MQS"),
               std::string_view(STR(v.number)), param(d.p, n, 6) / 1000.0, std::string_view(" ; "), std::string_view(l)});
    return;
  }
  // Sextupole .. dodecapole components: −10^(3m)·p5·r^(m−1)·Bρ, r the aperture in m; a later one
  // of an order replaces an earlier one.
  double value[4] = {};
  const double radius = param(d.p, n, 6) / 1000.0;
  for (int k = r.component_first; k <= r.component_last; ++k) {
    const int order = -d.p.ELEMENT_TABLE.subtype(k);
    if (order < 3 || order > 6) continue;
    // Because the aperture was already divided by 1000, 10^(3(m−1))·radius^(m−1) equals parameter
    // 6 raised to m−1. For example, order 3 with p5 = 0.5, parameter 6 = 20 and Bρ = 1 gives
    // −400·0.5·1 = −200.
    value[order - 3] = -std::pow(10.0, 3.0 * (order - 1)) * strength(d.p, v, k) * std::pow(radius, order - 1) * d.brho;
  }
  // The format takes the four order values followed by the radius; orders without a component are
  // written as 0.
  formatted(d, "(A,F14.7,A,A,5F12.7,A,A)",
            {std::string_view(" M M "), param(d.p, n, 4) / 1000.0, std::string_view("   MQS"),
             std::string_view(STR(v.number)), value[0], value[1], value[2], value[3], radius, std::string_view(" ; "),
             std::string_view(l)});
}

void dipole_lines(Deck& d, const Visit& v) {
  const int n = v.element;
  const int face = type_of(d.p, n) + 2;
  const double rho = param(d.p, n, 5) / 1000.0;
  const std::string k = STR(v.number);
  // Writes a sector line with the dipole's radius and the face element's parameter 7.
  const auto dummy = [&](int f) {
    free_line(d, {std::string_view("M S "), rho, std::string_view(" 0.0 "), param(d.p, f, 7) / 1000.0,
                  std::string_view(" ; dummy for FF")});
  };
  // Writes a fringe-field command from the face element's parameter 4 with its sign flipped.
  const auto fringe = [&](int f) { free_line(d, {std::string_view("F F 0 "), -param(d.p, f, 4), std::string_view(" ;")}); };
  // The n ≥ 2 check keeps n−1 inside the table. A face in front gets a zero drift, then its fringe
  // field, then the dummy; a face behind gets the same three in mirrored order.
  if (n >= 2 && type_of(d.p, n - 1) == face) {
    record(d, " D L  0.0  ;");
    fringe(n - 1);
    dummy(n - 1);
  }
  const std::string l = label(d.p, n);
  free_line(d, {std::string_view("M S MBR"), std::string_view(k), std::string_view(" MBS"), std::string_view(k),
                std::string_view(" MBG"), std::string_view(k), std::string_view(" ;  "), std::string_view(l)});
  if (n < d.p.ELEMENT_TABLE.count && type_of(d.p, n + 1) == face) {
    dummy(n + 1);
    fringe(n + 1);
    record(d, " D L  0.0  ;");
  }
}

void multipole_lines(Deck& d, const Visit& v) {
  const int n = v.element;
  const int sub = d.p.ELEMENT_TABLE.subtype(n);
  // Only positive order codes 3..6 produce lines. Component entries have negative codes, so they
  // appear in the deck only through their quadrupole.
  if (sub < 3 || sub > 6) return;
  const std::string command = std::string(MULTIPOLE_COMMAND[v.family]) + "MLDUM  " + MULTIPOLE_PREFIX[v.family];
  const std::string l = label(d.p, n);
  record(d, " D L LKDUM ;");
  free_line(d, {std::string_view(command), std::string_view(STR(v.number)), std::string_view(" "),
                param(d.p, n - 1, 6) / 1000.0, std::string_view(" ;  "), std::string_view(l)});
  record(d, " D L LKDUM ;");
}

void element_lines(Deck& d) {
  for (std::size_t i = 0; i < d.visits.size(); ++i) {
    const Visit& v = d.visits[i];
    const int n = v.element;
    // Types 2, 3, 5, 6 and 21 write lines; every other type, including the dipole faces, writes
    // nothing by itself.
    switch (type_of(d.p, n)) {
      case 2:
        formatted(d, "(A,F14.7,A,A)", {std::string_view(" D L "), param(d.p, n, 4) / 1000.0, std::string_view(" ; "),
                                       std::string_view(label(d.p, n))});
        break;
      // Receives the position i rather than the visit, because the single-component case searches
      // the visits written before it.
      case 3: quadrupole_line(d, i); break;
      case 5: case 6: dipole_lines(d, v); break;
      case 21: multipole_lines(d, v); break;
      default: break;
    }
  }
}

}  // namespace

std::string STR(int n) {
  // Visit numbers above 999 all turn into "***".
  if (n < 0 || n > 999) return "***";
  return fio::format_record("(I3.3)", {n});
}

void ELEMENTE(Program& p, int unit) {
  // The definitions must be written before the element commands, which refer to the variables by
  // the same visit numbers.
  Deck d{p, unit, p.BEAM_STATE.reference_record[PR_RIGIDITY], numbered_visits(p)};
  dipole_definitions(d);
  quadrupole_definitions(d);
  multipole_definitions(d);
  element_lines(d);
}

int GICOSY_AUS(Program& p, std::string_view file, int unit) {
  show_formatted(p, "(A,I3,A)", {std::string_view(" gicosy_aus (<file_>,"), unit, std::string_view(")")}, 0);
  const BeamState& b = p.BEAM_STATE;
  const ParticleRecord& r = b.reference_record;
  const double mass = r[PR_ION_MASS];
  const double ex = b.horizontal_emittance, ey = b.vertical_emittance;
  const auto ratio = [](double a, double e) { return e != 0.0 ? a / e : 0.0; };
  const auto line = [&](std::string_view format, std::initializer_list<fio::OutItem> items) {
    p.units.write(unit, format, items);
  };
  std::string name(file);
  // Strips trailing blanks; an all-blank name becomes empty, because npos + 1 wraps to 0.
  name.erase(name.find_last_not_of(' ') + 1);
  p.units.write_record(unit, "S N " + name + " TARVO2GICOSY ;");
  p.units.write_record(unit, ";" + p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.str() +
                                 FixedText<72>(p.SYSTEM_TITLE.title.view().substr(0, 72)).trimmed());
  line("(A,F12.5,A)", {std::string_view("MASS   ="), mass, std::string_view(" ; [amu]")});
  // The reference energy entry is multiplied by the ion mass and divided by 1e6.
  line("(A,F12.5,A)", {std::string_view("ENERGY ="), r[PR_ENERGY] * mass / 1e6, std::string_view(" ; [MeV]")});
  line("(A,F12.5,A)", {std::string_view("CHARGE ="), r[PR_CHARGE], std::string_view(" ; [e]")});
  line("(A,F12.5,A)", {std::string_view(";Brho ="), r[PR_RIGIDITY], std::string_view(" Tm")});
  p.units.write_record(unit, "R P ENERGY MASS CHARGE ;");
  // Emittances are scaled by 1e-6. ratio turns a zero emittance into 0 instead of dividing by it.
  line("(A,ES14.7,A)", {std::string_view("EX ="), ex * 1e-6, std::string_view(" ; [m]")});
  line("(A,ES14.7,A)", {std::string_view("EY ="), ey * 1e-6, std::string_view(" ; [m]")});
  // The alpha- and beta-like values are the sigma-matrix entries divided by the emittance, with
  // the off-diagonal entry scaled by −1000.
  line("(A,ES14.7,A)", {std::string_view("TXA = "), ratio(-1000.0 * b.S(1, 2), ex), std::string_view(" ; [1]")});
  line("(A,ES14.7,A)", {std::string_view("TXB = "), ratio(b.S(1, 1), ex), std::string_view(" ; [m]")});
  line("(A,ES14.7,A)", {std::string_view("TYA = "), ratio(-1000.0 * b.S(3, 4), ey), std::string_view(" ; [1]")});
  line("(A,ES14.7,A)", {std::string_view("TYB = "), ratio(b.S(3, 3), ey), std::string_view(" ; [m]")});
  p.units.write_record(unit, "T X TXA TXB EX ;");
  p.units.write_record(unit, "T Y TYA TYB EY ;");
  // Uses the absolute value so that a negative S(6,6) cannot make the square root fail.
  line("(A,2F12.5,A)", {std::string_view("D P "), 0.0, std::sqrt(std::fabs(b.S(6, 6))), std::string_view(" ;")});
  // The order is fixed: settings, then the element part, then the trailer.
  for (std::string_view text : GICOSY_SETTINGS) p.units.write_record(unit, text);
  ELEMENTE(p, unit);
  for (std::string_view text : GICOSY_TRAILER) p.units.write_record(unit, text);
  return 0;
}

}  // namespace tarvo
