// The exchange-file-to-GICOSY converter: reads the exchange file of the line being exported section
// by section and writes a deck (header and comments, the beam block with the rigidity, the element
// part with strength variables and one command group per element) and the list of what it does
// not translate, both named after the export's file. Every conversion starts afresh: rigidity and
// emittances come from its own exchange text only.
#include "codes/gicosy_export.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "exchange/exchange_file.h"
#include "exchange/export_dispatcher.h"
#include "interp/output_path.h"
#include "interp/staged_files.h"
#include "interp/time_helpers.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/list_directed.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int DECK_UNIT = 82, IGN_UNIT = 33;
constexpr int TEXT_CANNOT_OPEN = 1920;
// Every line is cut or padded to this width, so columns() and the fixed-position reads never run
// past a line's end.
constexpr std::size_t LINE_WIDTH = 120;
constexpr std::size_t MAX_LINES = 2000;   // element lines of one section
constexpr int MAX_NUMBER = 999;           // variables of one family
const std::string SEPARATOR = ";---------------------------";
// A line starting with this ends the conversion; the lines after it are not read.
const std::string END_LINE = "$$ - Ende der Fahnenstange -";

using Items = std::initializer_list<fio::OutItem>;
using fio::OutItem;

// One element line as read: label, codes and parameters 4 to 7.
struct ElementLine {
  std::string label = std::string(16, ' ');
  int code = 0, type = 0, subtype = 0;
  float p4 = 0, p5 = 0, p6 = 0, p7 = 0;
  // When false, only label and codes were read and the parameters are 0.
  bool full = false;  // the full read succeeded
};

// The converter's record of one conversion.
struct Converter {
  Program& p;
  std::vector<std::string> lines{};  // the exchange file, each line cut or padded to 120 characters
  // Index of the next line read() will take.
  std::size_t next = 0;
  std::string line{};              // CURRENT_LINE
  bool have = false;               // CURRENT_LINE holds a line (false: end of file)
  // Below 7.07, element labels are read as 8 characters. A "$VERSION" line sets 7.07, and a
  // "Version " entry in a "$$" line sets the number read there.
  float version = 7.04f;
  // Cleared by a "$$" line containing "Ende" or by a refused element section; convert stops at its
  // next turn.
  bool go_on = true;
  bool refused = false;  // the element section is too large: nothing is converted
  // brho is set by $STRAHL and the emittances by $EMITTANZEN. A $ELLIPSOID before $EMITTANZEN
  // finds them 0 and skips its twiss lines.
  float brho = 0, eps_x = 0, eps_y = 0;

  void read() {
    have = next < lines.size();
    // At the end, line becomes 120 blanks, so starts() and columns() stay valid and only `have`
    // tells the end.
    line = have ? lines[next++] : std::string(LINE_WIDTH, ' ');
  }
  bool starts(std::string_view text) const { return line.compare(0, text.size(), text) == 0; }
  // The columns are 1-based and inclusive; e.g. columns(21, 30) is line[20..29], ten characters.
  std::string columns(std::size_t from, std::size_t to) const { return line.substr(from - 1, to - from + 1); }
  void deck(std::string_view text) { p.units.write_record(DECK_UNIT, text); }
  void deck_list(Items items) { p.units.write_list(DECK_UNIT, items); }
  void ign_list(Items items) { p.units.write_list(IGN_UNIT, items); }
  void say(Items items) { show_formatted(p, "(A)", {std::string_view(fio::list_record(items))}, 0); }
  void say_formatted(std::string_view format, Items items) { show_formatted(p, format, items, 0); }
};

std::string trimmed(std::string text) {
  // Only trailing blanks go; an all-blank text becomes empty because npos + 1 wraps to 0.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---- header, comments and the sections passed over ----

void double_dollar(Converter& c) {
  bool found = false;
  // Each "Version " found whose four characters read as a number sets the version, the last one
  // winning. The bounds keep i + 13 within the 120 columns.
  for (std::size_t i = 0; i + 12 < LINE_WIDTH && i < 108; ++i) {
    if (c.line.compare(i, 8, "Version ") != 0) continue;
    float v = 0;
    if (fio::read_list_internal(std::string_view(c.line).substr(i + 9, 4), {&v}) == 0) c.version = v;
    found = true;
  }
  if (found) {
    c.say({std::string_view(" $$-TARVO-Export"), std::string_view(" Version="), c.version});
  } else {
    c.say({std::string_view(" $$-TARVO-Export")});
  }
  c.deck(";" + c.columns(3, LINE_WIDTH));
  // "Ende" anywhere in the line ends the conversion after the line has been copied to the deck.
  if (c.line.find("Ende") != std::string::npos) {
    c.go_on = false;
    return;
  }
  c.read();
}

void kopf(Converter& c) {
  c.say({std::string_view(" $KOPF  "), std::string_view(c.columns(21, 30))});
  // Copies columns 1..71 of the header lines as deck comments up to the next '$' line, which stays
  // current for convert().
  for (c.read(); c.have && c.line[0] != '$'; c.read()) c.deck(";" + c.columns(1, 71));
}

void pass_over(Converter& c, std::string_view message, int lines) {
  if (!message.empty()) c.say({message});
  // Reads past a fixed count of lines without looking at them.
  for (int k = 0; k < lines; ++k) c.read();
}

// ---- the beam block ----

bool refused_zero(Converter& c, float value, std::string_view what) {
  // Only an exact zero is refused; the caller writes nothing for it.
  if (value != 0.0f) return false;
  show_message(c.p, 2108, {what}, 0);
  return true;
}

void strahl(Converter& c) {
  // Columns 21..45 of the section line give the read format of the data line that follows.
  const std::string layout = c.columns(21, 45);
  c.read();
  float A = 0, Q = 0, Z = 0, E = 0;
  std::string remark(LINE_WIDTH, ' ');
  fio::read_internal(c.line, trimmed(layout), {&A, &Q, &Z, &E, fio::SizedString{&remark, LINE_WIDTH}});
  c.read();
  // A zero charge returns before anything is written, so brho keeps its earlier value, 0 in a new
  // conversion.
  if (refused_zero(c, Q, "CHARGE")) return;
  c.deck_list({std::string_view("MASS   ="), A, std::string_view(" ; [amu]")});
  c.deck_list({std::string_view("ENERGY ="), A * E, std::string_view(" ; [MeV]")});
  c.deck_list({std::string_view("CHARGE ="), Q, std::string_view(" ; [e]")});
  const float T = A * E;
  // E is taken per mass unit. E.g. A 12, E 10, Q 6 give T 120 MeV, P = sqrt((2 x 12 x 931.494 +
  // 120) x 120) = 1642.3, and Brho = 1642.3 x 0.0033356 / 6 = 0.913 Tm.
  const float P = std::sqrt((2.0f * A * 931.494f + T) * T);
  c.brho = P * 0.0033356f / Q;
  c.say_formatted("(A,F9.4,A,A)", {std::string_view("  $STRAHL  Brho ="), c.brho, std::string_view(" Tm "),
                                   std::string_view(layout)});
  c.deck_list({std::string_view(";Brho ="), c.brho, std::string_view(" Tm")});
  c.deck_list({std::string_view("R P ENERGY MASS CHARGE ;")});
}

void emittanzen(Converter& c) {
  const std::string layout = c.columns(21, 34);
  c.read();
  fio::read_internal(c.line, trimmed(layout), {&c.eps_x, &c.eps_y});
  c.read();
  // The emittances are read in mm mrad and written in m; e.g. 10 becomes 1e-05.
  c.deck_list({std::string_view("EX ="), c.eps_x / 1e6f, std::string_view(" ; [m]")});
  c.deck_list({std::string_view("EY ="), c.eps_y / 1e6f, std::string_view(" ; [m]")});
  c.say_formatted("(A,F7.3,1X,F7.3,A,A)", {std::string_view("  $EMITTANZEN  Eps_x,y= "), c.eps_x, c.eps_y,
                                           std::string_view(" mm mrad "), std::string_view(layout)});
}

void ellipsoid(Converter& c) {
  const std::string layout = c.columns(21, 36);
  c.say({std::string_view(" $ELLIPSOID  "), std::string_view(layout)});
  // Row i of the data holds s[i][1..i], the lower triangle; index 0 is not used.
  float s[7][7] = {};
  for (int i = 1; i <= 6; ++i) {
    c.read();
    std::vector<fio::InItem> targets;
    for (int j = 1; j <= i; ++j) targets.emplace_back(&s[i][j]);
    fio::read_internal(c.line, trimmed(layout), targets);
  }
  c.read();
  // A zero eps_x stops the eps_y test, since || short-circuits. G and D are written either way.
  if (!refused_zero(c, c.eps_x, "EPS_X") && !refused_zero(c, c.eps_y, "EPS_Y")) {
    // TXA = -1000 s21 / eps_x and TXB = s11 / eps_x; TYA and TYB take s43 and s33 with eps_y.
    c.deck_list({std::string_view("TXA = "), -1000.0f * s[2][1] / c.eps_x, std::string_view(" ; [1]")});
    c.deck_list({std::string_view("TXB = "), s[1][1] / c.eps_x, std::string_view(" ; [m]")});
    c.deck_list({std::string_view("TYA = "), -1000.0f * s[4][3] / c.eps_y, std::string_view(" ; [1]")});
    c.deck_list({std::string_view("TYB = "), s[3][3] / c.eps_y, std::string_view(" ; [m]")});
    c.deck_list({std::string_view("T X TXA TXB EX ;")});
    c.deck_list({std::string_view("T Y TYA TYB EY ;")});
  }
  float G = s[5][5], D = s[6][6];
  // Diagonal values above 1 in the 5th and 6th places are replaced by 0 with a note.
  if (G > 1.0f) {
    c.say({std::string_view("Nonsense value of G set to zero.")});
    G = 0;
  }
  if (D > 1.0f) {
    c.say({std::string_view("Nonsense value of D set to zero.")});
    D = 0;
  }
  c.deck_list({std::string_view("D P "), G, D, std::string_view(" ;")});
}

// ---- the element section ----

int printable_length(std::string_view text) {
  int n = 0;
  for (char ch : text) {
    const unsigned char u = static_cast<unsigned char>(ch);
    // Counts characters 33..126 only, so an all-blank label gives 0.
    if (u >= 33 && u <= 126) ++n;
  }
  return n;
}

ElementLine read_element(const std::string& text, const std::string& format, bool old_layout) {
  ElementLine e;
  std::string label(old_layout ? 8 : 16, ' ');
  e.full = fio::read_internal(text, format, {fio::SizedString{&label, label.size()}, &e.code, &e.type, &e.subtype,
                                             &e.p4, &e.p5, &e.p6, &e.p7}) == 0;
  // When the full read fails, the line is read again with label and codes only.
  if (!e.full) {
    // The label and the codes as far as they read; parameters stay 0.
    const std::string short_format = old_layout ? "(3X,A,I4,I4,I4)" : "(3X,a16,3I4)";
    // A fresh ElementLine drops any parameters the failed full read may have set, and full stays
    // false.
    e = ElementLine{};
    fio::read_internal(text, short_format, {fio::SizedString{&label, label.size()}, &e.code, &e.type, &e.subtype});
  }
  // Labels of either layout are padded to 16 characters.
  label.resize(16, ' ');
  e.label = label;
  return e;
}

// These types are not translated but listed in the .ign file.
bool listed_only(int type) { return type == 9 || type == 10 || type == 14 || type >= 37; }

void definition(Converter& c, std::string_view prefix, int number, float value, const ElementLine& e) {
  // The name is the prefix and STR of the number followed by " =", the value and the element's
  // label as a comment.
  const std::string name = std::string(prefix) + STR(number) + " =";
  c.deck_list({std::string_view(name), value, std::string_view(" ; "), std::string_view(e.label)});
}

struct PoleFaces {
  // One set serves all faces of a section. It starts at entrance with a 0.07 gap and a 1.0 radius,
  // and values not given by a face keep those of the face before.
  bool entrance = true;
  float angle = 0.0f, gap = 0.07f, radius = 1.0f;
};

void pole_face(Converter& c, const ElementLine& e, PoleFaces& f) {
  if (std::fabs(e.p5) > 1e-10f) f.radius = e.p5 / 1000.0f;
  // The angle takes the radius's sign; e.g. radius -2.0 and p4 15 give -15.
  const float p4 = (f.radius * e.p4 < 0.0f) ? -std::fabs(e.p4) : std::fabs(e.p4);
  if (std::fabs(p4) > 1e-10f) f.angle = p4;
  if (e.p7 > 1e-10f) f.gap = e.p7 / 1000.0f;
  const auto drift = [&] { c.p.units.write(DECK_UNIT, "(1X,A,F12.7,A)", {std::string_view("D L "), 0.0, std::string_view(" ;")}); };
  const auto fringe = [&] { c.deck_list({std::string_view("F F 0 "), f.angle, std::string_view(" ;")}); };
  const auto dummy = [&] {
    c.deck_list({std::string_view("M S "), f.radius, std::string_view(" 0.0 "), f.gap, std::string_view(" ; dummy for FF")});
  };
  // An entrance writes drift, fringe, dummy and an exit the reverse. The flag toggles each time,
  // so faces are taken to alternate entrance and exit in line order.
  if (f.entrance) {
    drift();
    fringe();
    dummy();
  } else {
    dummy();
    fringe();
    drift();
  }
  f.entrance = !f.entrance;
}

void generic(Converter& c, const ElementLine& e, const std::string& format) {
  // A labelled element of an untranslated type becomes a deck comment with its type and label; an
  // unlabelled one goes to the .ign list.
  if (printable_length(e.label) > 0) {
    c.deck_list({std::string_view(";" + std::string(26, ' ')), e.type, std::string_view(" "), std::string_view(e.label),
                 std::string_view(" ;")});
    return;
  }
  // A p5 at or below -99999.9 switches to a fixed layout instead of the section's format.
  const std::string_view layout = e.p5 > -99999.9f ? std::string_view(format)
                                                   : std::string_view("(3X,A,I4,I4,I4,F12.4,F17.8,F10.4,F10.2,I4)");
  c.p.units.write(IGN_UNIT, layout, {std::string_view(e.label), e.code, e.type, e.subtype, e.p4, e.p5, e.p6, e.p7, 0});
}

void command(Converter& c, ElementLine e, const std::string& format, int counter[3], PoleFaces& faces) {
  // Listed-only elements are also noted here, and they still go through the branches below.
  if (listed_only(e.type)) {
    const char* text = e.type == 9 ? "x matrix" : e.type == 10 ? "y matrix" : e.type == 14 ? "block" : "graphical element";
    c.p.units.write(IGN_UNIT, "(3X,A,I4,I4,2X,A)", {std::string_view(e.label), e.code, e.type, std::string_view(text)});
  }
  const float A = std::max(e.p6, e.p7);
  // The aperture is the larger of p6 and p7; types 29 and 30 keep their own p6.
  if (e.type != 29 && e.type != 30) e.p6 = A;
  // Counters are 0 dipoles, 1 quadrupoles and 2 hexapoles, post-incremented. Command k of a family
  // thus names variable k, which the definition loops numbered in the same element order.
  const auto next = [&](int k) { return STR(counter[k]++); };
  const std::string_view label(e.label);
  if (e.type == 2) {
    c.p.units.write(DECK_UNIT, "(1X,A,F12.7,A)", {std::string_view("D L "), e.p4 / 1000.0f, std::string_view(" ;")});
  } else if (e.type == 3 || (e.type == 21 && e.subtype == 2)) {
    c.deck_list({std::string_view("M Q "), e.p4 / 1000.0f, std::string_view(" MQS"), std::string_view(next(1)),
                 std::string_view(" "), A / 1000.0f, std::string_view(" ;  "), label});
  } else if (e.type == 21 && e.subtype == 3) {
    c.deck_list({std::string_view("M H "), e.p4 / 1000.0f, std::string_view(" MHS"), std::string_view(next(2)),
                 std::string_view(" "), A / 1000.0f, std::string_view(" ;  "), label});
  } else if (e.type == 5 || e.type == 6) {
    const std::string k = next(0);
    c.deck_list({std::string_view("M S MDR"), std::string_view(k), std::string_view(" MDS"), std::string_view(k),
                 std::string_view(" MDG"), std::string_view(k), std::string_view(" ;  "), label});
  } else if (e.type == 7 || e.type == 8) {
    pole_face(c, e, faces);
  } else if (e.type == 17 || e.type == 18) {
    // A slit gets a drift only for a length of at least 1e-18.
    if (e.p4 >= 1e-18f) c.deck_list({std::string_view("D L "), e.p4 / 1000.0f, std::string_view(" ; slit "), label});
    if (e.type == 17) {
      // Type 17 limits x to the aperture and type 18 limits y, the other plane set to 1.0.
      c.deck_list({std::string_view("A S P "), A / 1000.0f, 1.0f, std::string_view(" ;"), label});
    } else {
      c.deck_list({std::string_view("A S P "), 1.0f, A / 1000.0f, std::string_view(" ;"), label});
    }
  } else if (e.type == 14) {
    c.say({std::string_view("Object number 14: Reference is not supported.")});
    c.say({std::string_view("Please modify manually, positions are marked in the input file.")});
    c.deck_list({std::string_view("; "), label, std::string_view("Error, reference to block is missing !")});
  } else if (e.type == 19) {
    c.deck_list({std::string_view("S B "), e.p4 / 1000.0f, e.p5, std::string_view(" 0.0 0.0 ;   "), label});
  } else if (e.type == 20) {
    c.deck_list({std::string_view("S B  0.0 0.0 "), e.p4 / 1000.0f, e.p5, std::string_view(" ;   "), label});
  } else {
    generic(c, e, format);
  }
}

void element_section(Converter& c) {
  const std::string format = c.columns(21, 70);
  c.say({std::string_view(" $ELEMENTE  "), std::string_view(format)});
  std::vector<std::string> stored;
  // Reads up to the next '$' line, dropping '!' comments; that '$' line stays current for
  // convert().
  for (c.read(); c.have && c.line[0] != '$'; c.read())
    if (c.line[0] != '!') stored.push_back(c.line);
  c.say({std::string_view("elements found    ="), static_cast<int>(stored.size())});
  const bool old_layout = c.version < 7.07f;
  const std::string layout = trimmed(format);
  std::vector<ElementLine> e;
  for (const std::string& s : stored) e.push_back(read_element(s, layout, old_layout));
  const auto count_of = [&](auto test) { return std::count_if(e.begin(), e.end(), test); };
  const long dipoles = count_of([](const ElementLine& x) { return x.type == 5 || x.type == 6; });
  const long quads = count_of([](const ElementLine& x) { return x.type == 3 || (x.type == 21 && x.subtype == 2); });
  const long hexapoles = count_of([](const ElementLine& x) { return x.type == 21 && x.subtype == 3; });
  // The limits are checked before anything of this section is written.
  if (stored.size() > MAX_LINES || std::max({dipoles, quads, hexapoles}) > MAX_NUMBER) {
    show_message(c.p, 2109, {static_cast<int>(stored.size())}, 0);
    c.refused = true;
    c.go_on = false;
    return;
  }
  for (std::string_view text : GICOSY_SETTINGS) c.deck_list({text});

  // Dipole variables; a line that does not read ends the section here (error 1).
  std::size_t n = e.size();
  int number = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (listed_only(e[i].type)) continue;
    if (!e[i].full) {
      c.say({std::string_view("Error in read (1), format 500, element i = "), static_cast<int>(i + 1)});
      c.say({std::string_view(stored[i])});
      // n stops at the first non-listed line that did not read fully. Every later loop uses n, so
      // definitions and commands end at the same element.
      n = i;
      break;
    }
    if (e[i].type != 5 && e[i].type != 6) continue;
    // E.g. p4 -30 and p5 2000 give MDS 30 and MDR -2.0, the radius taking p4's sign.
    const float sign = e[i].p4 < 0.0f ? -1.0f : 1.0f;
    definition(c, "MDS", number, std::fabs(e[i].p4), e[i]);
    definition(c, "MDR", number, sign * std::fabs(e[i].p5) / 1000.0f, e[i]);
    definition(c, "MDG", number, e[i].p7 / 1000.0f, e[i]);
    ++number;
  }
  c.deck_list({std::string_view(SEPARATOR)});
  c.say({std::string_view("magn. dipoles     ="), number - 1});

  number = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const ElementLine& x = e[i];
    if (listed_only(x.type)) {
      const char* text = x.type == 9 ? " 9  x-matrix" : x.type == 10 ? " 10 y-matrix" : x.type == 14 ? " 14 block" : ">37 graphical element";
      c.ign_list({std::string_view(text)});
      continue;
    }
    if (x.type != 3 && !(x.type == 21 && x.subtype == 2)) continue;
    // A negative p5 gives a positive strength. E.g. Brho 0.913, p5 -0.2 and aperture 50 give 0.913
    // x 0.04 x 50 x 1000 = 1826.
    const float sign = x.p5 < 0.0f ? 1.0f : -1.0f;
    definition(c, "MQS", number++, sign * c.brho * x.p5 * x.p5 * std::max(x.p6, x.p7) * 1000.0f, x);
  }
  c.deck_list({std::string_view(SEPARATOR)});
  c.say({std::string_view("magn. quadrupoles ="), number - 1});

  number = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const ElementLine& x = e[i];
    if (listed_only(x.type) || x.type != 21 || x.subtype != 3) continue;
    float A = std::max(x.p6, x.p7);
    // A hexapole without an aperture is taken as 0.125.
    if (A == 0.0f) A = 0.125f;
    const float sign = x.p5 < 0.0f ? 1.0f : -1.0f;
    definition(c, "MHS", number++, sign * c.brho * x.p5 * x.p5 * A * A * 1e6f, x);
  }
  c.say({std::string_view("magn. multipoles  ="), number - 1});

  // The counters start at 1, like the numbering in the definition loops.
  int counter[3] = {1, 1, 1};
  PoleFaces faces;
  c.deck_list({std::string_view(SEPARATOR)});
  c.deck_list({std::string_view("S S ;")});
  for (std::size_t i = 0; i < n; ++i) command(c, e[i], layout, counter, faces);
  for (std::string_view text : GICOSY_TRAILER) c.deck_list({text});
}

void convert(Converter& c) {
  c.read();
  // Each handler leaves the next unhandled line current. A line matching none of them is dropped
  // alone, so unknown sections pass line by line.
  while (c.have && c.go_on) {
    if (c.starts(END_LINE)) return;
    if (c.starts("$$")) {
      double_dollar(c);
    } else if (c.starts("!")) {
      c.deck(";" + c.columns(1, 71));
      c.read();
    } else if (c.starts("$VERSION")) {
      c.version = 7.07f;
      c.say({std::string_view(" $VERSION  "), c.version});
      c.read();
    } else if (c.starts("$KOPF")) {
      kopf(c);
    } else if (c.starts("$STRAHL")) {
      strahl(c);
    } else if (c.starts("$EMITTANZEN")) {
      emittanzen(c);
    } else if (c.starts("$ELLIPSOID")) {
      ellipsoid(c);
    } else if (c.starts("$SOLLBAHN")) {
      pass_over(c, " $SOLLBAHN       - ignored", 2);
    } else if (c.starts("$EINZELTEILCHEN")) {
      pass_over(c, " $EINZELTEILCHEN - ignored", 2);
    } else if (c.starts("$ELEMENTE")) {
      element_section(c);
    } else if (c.starts("$COMMANDS")) {
      pass_over(c, " $COMMANDS", 1);
    } else if (c.starts("$FITBEDINGUNGEN")) {
      pass_over(c, " $FITBEDINGUNGEN - ignored", 1);
    } else {
      pass_over(c, "", 1);
    }
  }
}

constexpr std::string_view CONVERTER_TAG = "V 05Sep2013    ";

// The banner of a conversion: 18 lines of 53 characters.
std::vector<std::string> banner() {
  std::vector<std::string> out = {
      std::string(53, '*'),
      "* Create a GICOSY input file from a TARVO jix file  *",
      "*                filename.jix -> filename.dat       *",
      "* supported are types:                              *",
      "* - KOPF, STRAHL, ELLIPSOID   ->  R P, T X, T Y     *",
      "* -  2        (drift)         ->  D L               *",
      "* -  3        (quadrupole)    ->  M Q               *",
      "* -  5, 7     (dipole with edges) ->  M S, F F      *",
      "* -  21       (multipole)     ->  M H (with length) *",
      "* -  17, 18   (slits)         ->  A S               *",
      "* -  19, 20   (misalign)      ->  S B               *",
      "* -  29, 30   (shift beam)    ->  S B               *",
      "* Key values are stored in variables, apertures are *",
      "* same in x and y of maximum size.                  *",
      "* Unknown types, like blocks (14), are ignored and  *",
      "* only listed in filename.ign for manual correction *"};
  // The tag line has '*' at both ends and the tag from index 22.
  std::string tag(53, ' ');
  tag[0] = tag[52] = '*';
  tag.replace(22, CONVERTER_TAG.size(), CONVERTER_TAG);
  out.push_back(tag);
  out.push_back(std::string(53, '*'));
  return out;
}

// The name of a file without its folder.
std::string file_part(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  // Only the text after the last '/' or '\' is kept; without a separator the whole name is
  // returned.
  return std::string(sep == std::string_view::npos ? name : name.substr(sep + 1));
}

int open_output(StagedFiles& files, Program& p, int unit, const std::string& file) {
  const int status = files.open(unit, file);
  show_formatted(p, "(3A,I3)", {std::string_view(" --- open "), std::string_view(file_part(file)),
                                std::string_view(" iostat="), status}, 0);
  return status;
}

// The exchange file of the current line as the export of kind M writes it with the blocks
// expanded (mode 2: the elements in the order the beam passes them, references as what they call),
// line by line, each cut or padded to the converter's width.
std::vector<std::string> exchange_lines(Program& p, const std::string& path) {
  ExchangeExport x;
  x.mode = 2;
  x.path = path;
  UHRDAT(p, x.time, x.date);
  select_exchange_sections(p, x);
  std::vector<std::string> lines;
  // Lines are gathered here instead of being written to a file; each emit reports success with 0.
  x.emit = [&lines](std::string_view line) {
    std::string l(line.substr(0, std::min(line.size(), LINE_WIDTH)));
    l.resize(LINE_WIDTH, ' ');
    lines.push_back(std::move(l));
    return 0;
  };
  write_exchange_file(p, x);
  return lines;
}

}  // namespace

int convert_exchange_to_gicosy(Program& p, const std::vector<std::string>& exchange, std::string_view title,
                               const std::string& deck_file, const std::string& list_file) {
  // The deck and the list take their places together, with the other files of the export.
  StagedFiles files(p);
  // The list is opened before the deck. The first open that fails discards the staged set and
  // returns -1 before any line is converted.
  for (const auto& [unit, file] : {std::pair{IGN_UNIT, &list_file}, std::pair{DECK_UNIT, &deck_file}}) {
    if (open_output(files, p, unit, *file) == 0) continue;
    // A set that ends without its commit stops the export it belongs to.
    show_message(p, TEXT_CANNOT_OPEN, {std::string_view(*file)}, 1);
    files.discard();
    return -1;
  }
  Converter c{p};
  c.lines.reserve(exchange.size());
  for (const std::string& line : exchange) {
    // Lines are normalised again to 120 characters, since the caller may pass lines of any length.
    std::string l = line.substr(0, std::min(line.size(), LINE_WIDTH));
    l.resize(LINE_WIDTH, ' ');
    c.lines.push_back(std::move(l));
  }
  // The title is cut or padded to 22 characters for the deck's first line.
  std::string name(title.substr(0, std::min<std::size_t>(title.size(), 22)));
  name.resize(22, ' ');
  c.deck("S N " + name + " TARVO2GICOSY ;");
  convert(c);
  // A refused element section leaves every file as it was; the refusal has said so.
  if (c.refused) {
    files.commit(true);
    return -1;
  }
  // A failed commit returns -1 without the success note.
  if (!files.commit()) return -1;
  c.say({std::string_view("--- GICOSY input file created ---")});
  return 0;
}

int GICOSY_AUS_(Program& p, std::string_view file, int /*unit*/) {
  for (const std::string& text : banner()) show_formatted(p, "(1X,A)", {std::string_view(text)}, 0);
  const std::string name = trimmed(std::string(file));
  // The exchange, deck and list names all derive from the export's name, and the deck title is the
  // exchange file's name without its folder.
  const std::string exchange_name = COMPANION_NAME(name, "jix");
  return convert_exchange_to_gicosy(p, exchange_lines(p, exchange_name), file_part(exchange_name),
                                    COMPANION_NAME(name, "x.dat"), COMPANION_NAME(name, "x.ign"));
}

}  // namespace tarvo
