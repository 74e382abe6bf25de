// The type blocks of the element information: the type line (line 2) and, along the line, the
// parameter lines of each element type, and the buttons that act on a named element. The frame
// (element_info.cpp) has written line 1 and the distance lines before the block runs.
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "interp/language.h"
#include "interp/text_readers.h"
#include "listing/info_text.h"
#include "optics/line_writer.h"
#include "model/attribute_sets.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/field_values.h"
#include "program/program.h"

namespace tarvo {

namespace {

using std::string_view;

// Number of the language text whose separated parts are the help texts of the attribute groups;
// attribute_help splits it.
constexpr int TEXT_ATTRIBUTE_HELP = 357;

// What every block reads of the element and the module.
struct Shown {
  // The block functions write into the module's INFO_TEXT through the info_line helpers, so every
  // access goes through this reference.
  Program& p;
  int i;      // table index
  int type;   // type code dispatched on
  int a;      // 1 along the line, 2 or 3 floor plan

  const ElementTable& table() const { return p.ELEMENT_TABLE; }
  const InfoModuleState& m() const { return p.LISTING_STATE.info; }
  double param(int k) const { return table().param(i, k); }
  double momentum() const { return p.ELEMENT_RECORD2[i].momentum; }  // p(i) in GeV/c
  // Rigidity from the element's own momentum; the ratios such as B'l/Bro divide by this, while the
  // last parameter line shows particle_rigidity instead.
  double own_rigidity() const { return RIGIDITY_FACTOR * momentum(); }
  // INFO_PARTICLE is the beam-particle or reference record that EL_INFO picked before dispatching,
  // so this follows the current calculation, not the element.
  double particle_rigidity() const { return m().INFO_PARTICLE[PR_RIGIDITY]; }
  bool along() const { return a == 1; }
  // EL_INFO already fell back to the partner's label, so this is false only when neither has one;
  // buttons 1 and 2 are enabled only for labelled elements.
  bool labelled() const { return !m().label_shown.is_blank(); }
  string_view mark() const { return m().COUPLING_MARK.view(); }
  // Sets only the button state; the text selector stays as EL_INFO or the stepping left it.
  void button(int k, int state) const { p.INFO_BUTTONS[k].state = state; }
  // The same test step_multipole uses: button 4 is worth enabling only when the home element has a
  // component range to step through.
  bool in_multipole_range() const { return p.ELEMENT_RECORD2[i].component_first > 0; }
};

// Parameters 6 and 7 are printed as a product of two whole numbers, e.g. "Apertur: 40. * 30.
// mm*mm".
void aperture_line(const Shown& e, int k) {
  info_line(e.p, k, "(A,F4.0,A,F4.0,A)",
            {string_view("Apertur:"), e.param(6), string_view(" *"), e.param(7), string_view(" mm*mm")});
}

// Lens, drift, quadrupole family and dipoles.
void thin_lens(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: D\xFCnne Linse");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F10.7,A)", {string_view(" St\xE4rke: "), e.param(5), string_view(" 1/mm")});
  aperture_line(e, 4);
  rigidity_line(e.p, 5, e.own_rigidity());
}

void drift(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Driftstrecke");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F9.2,A)", {string_view("  Drift: "), e.param(4), string_view(" mm")});
  rigidity_line(e.p, 4, e.own_rigidity());
}

void quadrupole(const Shown& e) {
  // The walk's reversal flips the shown sign, so D or F is named as the beam meets the element;
  // exactly zero gives "0-Quadrupol".
  const double s = e.m().walk.REC_REVERSED ? -e.param(5) : e.param(5);
  info_text_line(e.p, 2, s > 0.0 ? "    Typ: D-Quadrupol" : s == 0.0 ? "    Typ: 0-Quadrupol" : "    Typ: F-Quadrupol");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F9.2,A)", {string_view("  L\xE4nge: "), e.param(4), string_view(" mm")});
  aperture_line(e, 4);
  // Parameter 4 is the length in mm; times 0.001 it scales the momentum by the length in metres
  // before ELTES turns it into the field integral.
  const double G = ELTES(e.p, e.i, e.momentum() * e.param(4) * 0.001);
  info_line(e.p, 5, "(A,F10.6,2A)", {string_view("   B'*l: "), G, string_view(" T"), e.mark()});
  info_line(e.p, 6, "(A,F10.6,A)",
            {string_view("B'l/Bro: "), finite_or_overflow(G / e.own_rigidity()), string_view(" 1/m")});
  rigidity_line(e.p, 7, e.particle_rigidity());
  if (e.labelled()) {
    e.button(1, 1);
    e.button(2, 1);
  }
  // State 2 enables the Multipole button; its text comes from text_selector, which EL_INFO or
  // step_multipole set.
  if (e.in_multipole_range()) e.button(4, 2);
}

void dipole(const Shown& e) {
  const double radius = e.param(5);
  const double angle = e.param(4);
  // Type 5 bends horizontally and type 6 vertically; the sign of the radius picks the direction in
  // the text.
  if (e.type == 5) info_text_line(e.p, 2, radius > 0.0 ? "    Typ: Dipol (rechts)" : "    Typ: Dipol (links)");
  else info_text_line(e.p, 2, radius > 0.0 ? "    Typ: Dipol (runter)" : "    Typ: Dipol (rauf)");
  if (!e.along()) return;
  // A zero angle is a switched-off dipole: only the note and the element's own rigidity are shown.
  if (angle == 0.0) {
    info_text_line(e.p, 3, "         (ausgeschaltet)");
    rigidity_line(e.p, 4, e.own_rigidity());
    return;
  }
  const double deg = e.p.BEAM_STATE.degree_factor;
  info_line(e.p, 3, "(A,F8.3,A)", {string_view(" Winkel: "), angle, string_view(" Grad")});
  const double F = ELTES(e.p, e.i, e.momentum());
  // The -3P scale factor prints the product divided by 1000.
  info_line(e.p, 4, "(A,-3P,F10.6,2A)", {string_view("    B*l: "), F * angle * radius * deg, string_view(" Tm"), e.mark()});
  // The pole-face element in front of the dipole carries the radius that sets its field.
  const ElementTable& t = e.table();
  // Types 7 and 8 are the pole-face elements of types 5 and 6; when one directly precedes the
  // dipole, INFO_ELEMENT is moved to it and its radius gives the relative deviation.
  if (t.type_or_none(e.i - 1) == e.type + 2) {
    e.p.LISTING_STATE.info.INFO_ELEMENT = e.i - 1;
    const double r = (radius - t.param(e.i - 1, 5)) / radius;
    info_line(e.p, 5, "(A,F9.5)", {string_view(" relAbw: "), finite_or_overflow(r)});
    info_line(e.p, 6, "(A,3P,F9.3,A)",
              {string_view(" absAbw: "), finite_or_overflow(r / (1.0 - r) * angle * deg), string_view(" mrad")});
  } else {
    info_text_line(e.p, 5, "");
    info_text_line(e.p, 6, "");
  }
  rigidity_line(e.p, 7, e.particle_rigidity());
  if (e.labelled()) {
    e.button(1, 1);
    e.button(2, 1);
    e.button(6, 2);
  }
  if (e.in_multipole_range()) e.button(4, 2);
}

// External matrix (type 12), also the lines of the transport matrix (32) after its type line.
void matrix_lines(const Shown& e) {
  // The caller wrote the type line; on the floor plan nothing else is shown.
  if (!e.along()) return;
  aperture_line(e, 4);
  info_line(e.p, 5, "(A,I3)", {string_view("   Matrix-Nr."), e.table().subtype(e.i)});
  const double radius = e.param(5);
  const double angle = e.param(4);
  // With radius 0 the matrix is straight and parameter 4 is its length; otherwise parameter 4 is
  // the bend angle.
  if (radius == 0.0) {
    info_line(e.p, 3, "(A,F9.2,A)", {string_view("  L\xE4nge: "), angle, string_view(" mm")});
  } else {
    const double deg = e.p.BEAM_STATE.degree_factor;
    // Arc length |radius × angle| × degree factor, e.g. radius 2000 mm, angle 30 and factor
    // 0.0174533 give 1047.20 mm.
    info_line(e.p, 3, "(A,F9.2,A)", {string_view("  L\xE4nge: "), std::abs(radius * angle) * deg, string_view(" mm")});
    info_line(e.p, 6, "(A,F9.2,A)", {string_view(" Winkel: "), std::abs(angle), string_view(" Grad")});
    info_line(e.p, 7, "(A,F9.2,A)", {string_view(" Radius: "), std::abs(radius), string_view(" mm")});
    // Positive radius with positive angle means right, with non-positive angle down; negative
    // radius means left or up in the same way.
    const string_view direction = radius > 0.0 ? (angle > 0.0 ? "Ablenkung nach rechts" : "Ablenkung nach unten")
                                               : (angle > 0.0 ? "Ablenkung nach links" : "Ablenkung nach oben");
    info_text_line(e.p, 8, direction);
  }
  if (e.labelled()) e.button(6, 2);
}

void solenoid(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Solenoid");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F10.3,A)", {string_view("  L\xE4nge: "), e.param(4), string_view(" mm")});
  aperture_line(e, 4);
  info_line(e.p, 5, "(A,F10.6,A)",
            {string_view("    B*l: "), ELTES(e.p, e.i, e.momentum() * e.param(4) * 0.001), string_view(" Tm")});
  rigidity_line(e.p, 6, e.particle_rigidity());
  if (e.labelled()) {
    e.button(1, 1);
    e.button(2, 1);
  }
}

void wien_filter(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Wienfilter");
  if (!e.along()) return;
  const double B = ELTES(e.p, e.i, e.momentum());
  // The velocity is the beam state's, not an element parameter, so E follows the beam the caller's
  // calculation left.
  const double v = e.p.BEAM_STATE.velocity;
  info_line(e.p, 3, "(A,F10.3,A)", {string_view("  L\xE4nge: "), e.param(4), string_view(" mm")});
  aperture_line(e, 4);
  info_line(e.p, 5, "(A,F10.6,A)", {string_view("      B: "), B, string_view(" T")});
  info_line(e.p, 6, "(A,F10.6,A)", {string_view("      E: "), B * 1.0e-7 * v * SPEED_OF_LIGHT, string_view(" kV/cm")});
  if (e.labelled()) {
    e.button(1, 1);
    e.button(2, 1);
  }
}

void monitor(const Shown& e) {
  const ElementTable& t = e.table();
  // The partner profile found by ELPART also replaces the module's partner that EL_INFO set, so
  // INFO_OUT hands this one on.
  const int j = ELPART(e.p, e.i, -2, 2);
  e.p.LISTING_STATE.info.partner = j;
  // With diagram kind 1 and a distinct partner both planes are shown side by side; type 29 is the
  // x profile, so x and y are swapped when the element itself is type 30.
  if (e.p.CALC_CONTROL.DIAGRAM_KIND == 1 && j != e.i) {
    const int x = e.type == 29 ? e.i : j;
    const int y = e.type == 29 ? j : e.i;
    info_text_line(e.p, 2, "    Typ: x-     y-Profil");
    if (e.along()) {
      // Each pair line prints one parameter of the x element and of the y element: 4 computed
      // position, 7 measured position, 6 measured width.
      const auto pair = [&](int k, int parameter, string_view label, string_view tail) {
        info_line(e.p, k, "(A,2F7.2,A)", {label, t.param(x, parameter), t.param(y, parameter), tail});
      };
      pair(3, 4, "Pos: ", " Rech.");
      pair(4, 7, "Pos: ", " Mess.");
      pair(5, 6, "2*x: ", " Mess.");
      // The factor line needs the x element to be this one, i.e. only when a type 29 element is
      // shown.
      if (e.type == 29) info_line(e.p, 6, "(A,F3.0,4X,F3.0)", {string_view("Faktor:"), t.param(x, 8), t.param(y, 8)});
      rigidity_line(e.p, 7, e.particle_rigidity());
    }
  } else {
    info_text_line(e.p, 2, e.type == 29 ? "    Typ: x-Strahlprofil" : "    Typ: y-Strahlprofil");
    if (e.along()) {
      info_line(e.p, 3, "(A,F7.2,A)", {string_view("Pos(mm): "), e.param(4), string_view(" (Rechn.)")});
      info_line(e.p, 4, "(A,F7.2,A)", {string_view("Pos(mm): "), e.param(7), string_view(" (Mess.)")});
      info_line(e.p, 5, "(A,F7.2,A)",
                {string_view(e.type == 29 ? "2*x(mm): " : "2*y(mm): "), e.param(6), string_view(" (Mess.)")});
      rigidity_line(e.p, 7, e.particle_rigidity());
    }
  }
  // Only along the line is button 1 enabled, and only for a labelled element.
  if (e.along() && e.labelled()) e.button(1, 1);
}

// Multipoles of orders 1 to 6: texts per order and the sign of the field lines.
struct MultipoleTexts {
  string_view kind21, kind22, unit3, label4, unit4, label5, unit5;
  // The field value from ELTES is multiplied by the sign for the element's type before it is
  // shown.
  int sign21, sign22;  // sign of the field lines for types 21 and 22
};
// Indexed by order minus one: steerer, quadrupole, sextupole, octupole, decapole, dodecapole.
constexpr std::array<MultipoleTexts, 6> MULTIPOLE_TEXTS = {{
    {"    Typ: hor.Steerer", "    Typ: ver.Steerer", " mrad", "    B*l: ", " Tm", "B*l/Bro: ", " ", -1, 1},
    {"    Typ: norm. Quadrupol", "    Typ: Skew-Quadrupol", " mr/mm", "   B'*l: ", " T", "B'l/Bro: ", " /m", -1, -1},
    {"    Typ: norm. Sextupol", "    Typ: Skew-Sextupol", " mr/mm**2", "   B\"*l: ", " T/m", "B\"l/Bro: ", " /m**2", -1, 1},
    {"    Typ: norm. Oktupol", "    Typ: Skew-Oktupol", " mr/mm**3", "  B\"'*l: ", " T/m**2", "B\"'l/Bro: ", " /m**3", -1, -1},
    {"    Typ: norm. Dekapol", "    Typ: Skew-Dekapol", " mr/mm**4", "  B\"\"*l: ", " T/m**3", "B\"\"l/Bro: ", " /m**4", -1, -1},
    {"    Typ: norm. Dodekapol", "    Typ: Skew-Dodekapol", " mr/mm**5", " B\"\"'*l: ", " T/m**4", "B\"\"'l/Bro: ", " /m**5", -1, -1},
}};

void multipole(const Shown& e) {
  if (e.along()) info_text_line(e.p, 5, "");
  // The order is the last decimal digit of the subtype, e.g. subtype -13 gives order 3, a
  // sextupole.
  const int n = std::abs(e.table().subtype(e.i)) % 10;
  if (n < 1 || n > 6) return;
  const MultipoleTexts& x = MULTIPOLE_TEXTS[static_cast<std::size_t>(n - 1)];
  const bool skew = e.type == 22;
  // Only steerers write their type line on the floor plan; higher orders write it only along the
  // line.
  if (n == 1) info_text_line(e.p, 2, skew ? x.kind22 : x.kind21);
  if (!e.along()) return;
  if (n > 1) info_text_line(e.p, 2, skew ? x.kind22 : x.kind21);
  info_line(e.p, 3, "(A,3P,F10.6,A)",
            {string_view(skew && n == 1 ? "    dys: " : "    dxs: "), e.m().MULTIPOLE_STRENGTH, x.unit3});
  const double F = (skew ? x.sign22 : x.sign21) * ELTES(e.p, e.i, e.momentum());
  // Orders up to 3 use the fixed format with the coupling mark; higher orders need the G format
  // for their wider range and drop the mark.
  if (n <= 3) info_line(e.p, 4, "(A,F10.6,2A)", {x.label4, F, x.unit4, e.mark()});
  else info_line(e.p, 4, "(A,G9.2,A)", {x.label4, F, x.unit4});
  info_line(e.p, 5, "(A,F10.6,A)", {x.label5, finite_or_overflow(F / e.own_rigidity()), x.unit5});
  rigidity_line(e.p, 6, e.particle_rigidity());
  if (e.labelled()) {
    e.button(1, 1);
    e.button(2, 1);
  }
}

// Slits and misalignments.
void slit(const Shown& e) {
  // Type 18 is the vertical slit with upper and lower jaws, type 17 the horizontal one with left
  // and right jaws.
  const bool vertical = e.type == 18;
  info_text_line(e.p, 2, vertical ? "    Typ: ver.Schlitz" : "    Typ: hor.Schlitz");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F7.1,A)", {string_view(vertical ? " obere Backe:" : " linke Backe:"), e.param(6), string_view(" mm")});
  info_line(e.p, 4, "(A,F7.1,A)", {string_view(vertical ? "untere Backe:" : "rechte Backe:"), e.param(7), string_view(" mm")});
  info_line(e.p, 5, "(A,F7.1,A)", {string_view("       L\xE4nge:"), e.param(4), string_view(" mm")});
  // The angle line appears only for a slit with positive length.
  if (e.param(4) > 0.0) info_line(e.p, 6, "(A,3P,F7.1,A)", {string_view("      Winkel:"), e.param(5), string_view(" mrad")});
  rigidity_line(e.p, 7, e.particle_rigidity());
  if (e.labelled()) e.button(1, 1);
}

void misalignment(const Shown& e) {
  const bool vertical = e.type == 20;
  info_text_line(e.p, 2, vertical ? "    Typ: v.Justierfehler" : "    Typ: h.Justierfehler");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F5.2,A)", {string_view(vertical ? "    dy: " : "    dx: "), e.param(4), string_view(" mm")});
  info_line(e.p, 4, "(A,3P,F5.2,A)", {string_view(vertical ? "   dys: " : "   dxs: "), e.param(5), string_view(" mrad")});
  // The subtype is the number of the element up to which the misalignment acts.
  info_line(e.p, 5, "(A,I4)", {string_view("   wirkt bis El-#"), e.table().subtype(e.i)});
  rigidity_line(e.p, 6, e.particle_rigidity());
}

// Transport matrix, stripper, straggling and degraders.
void energy_line(const Shown& e, int k, double energy) {
  // Zero means the energy is kept, a positive value is the new energy and a negative one the
  // energy loss, all in MeV/u.
  if (energy == 0.0) {
    info_text_line(e.p, k, "Energie: bleibt");
    return;
  }
  info_line(e.p, k, "(A,F10.4,A)", {string_view(energy > 0.0 ? " neue E:" : "  del-E:"), energy, string_view(" MeV/u")});
}

void stripper(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Stripper");
  if (!e.along()) return;
  // For both charge (parameter 7) and mass (parameter 6), zero means the particle keeps its value.
  if (e.param(7) == 0.0) info_text_line(e.p, 4, " Ladung: bleibt");
  else info_line(e.p, 4, "(A,F3.0)", {string_view(" Ladung: "), e.param(7)});
  if (e.param(6) == 0.0) info_text_line(e.p, 3, "  Masse: bleibt");
  else info_line(e.p, 3, "(A,F9.5)", {string_view("  Masse: "), e.param(6)});
  energy_line(e, 5, e.param(5));
  rigidity_line(e.p, 6, e.particle_rigidity());
}

void straggling(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Straggling");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,3P,F10.6,A)", {string_view(" dx,dy':"), e.param(6), string_view(" mrad")});
  info_line(e.p, 4, "(A,F10.6,5X)", {string_view("   dp/p:"), e.param(7)});
  rigidity_line(e.p, 6, e.particle_rigidity());
}

void degrader(const Shown& e) {
  info_text_line(e.p, 2, "    Typ: Degrader");
  if (!e.along()) return;
  info_line(e.p, 3, "(A,F16.8,A)", {string_view("  dp/dx:"), e.param(5), string_view(" 1/mm")});
  energy_line(e, 4, e.param(4));
  info_line(e.p, 5, "(A,3P,F10.6,A)", {string_view("dx',dy':"), e.param(6), string_view(" mrad")});
  info_line(e.p, 6, "(A,2P,F10.6,A)", {string_view("d(dp/p):"), e.param(7), string_view(" %")});
  rigidity_line(e.p, 7, e.particle_rigidity());
}

// The value record of attribute group k (1..10) of the current attribute set. Integer fields show
// the value rounded to the nearest whole number; the degrader thickness gets a field wide enough
// for its default of 100 mg/cm**2 that still ends within line 4.
void attribute_record(Program& p, int k) {
  // The current set is the one GET_ATTR loaded in attribute(), which must run first.
  const AttributeSet& set = p.ATTRIBUTE_SETS.current();
  const auto v = [&set](int n) { return static_cast<double>(set[n]); };
  // A value that cannot be rounded to an int32 is shown as the largest int32.
  const auto whole = [&set](int n) { return round_to_int(set[n]).value_or(std::numeric_limits<std::int32_t>::max()); };
  std::vector<fio::OutItem> items;
  string_view format;
  switch (k) {
    case 1:
      items = {string_view("lv="), v(1), string_view(" mm lcore="), v(2), string_view(" mmln="), v(3),
               string_view(" mm  leff="), v(4), string_view(" mm")};
      format = "(A,F8.2,A,F8.2,A,F8.2,A,F8.2,A)";
      break;
    // Groups 2 to 5 each hold four distances and a mode M: group 2 reads values 5 to 9, group 5
    // values 20 to 24, and group 6 goes on at 25.
    case 2: case 3: case 4: case 5: {
      static constexpr std::array<std::array<string_view, 4>, 4> NAMES = {{
          {"xal0=", " mm xar0=", " mm yao0=", " mm yau0="},
          {"xal1=", " mm xar1=", " mm yao1=", " mm yau1="},
          {"xil0=", " mm xir0=", " mm yio0=", " mm yiu0="},
          {"xil1=", " mm xir1=", " mm yio1=", " mm yiu1="},
      }};
      const auto& n = NAMES[static_cast<std::size_t>(k - 2)];
      const int first = 5 + 5 * (k - 2);
      items = {n[0], v(first), n[1], v(first + 1), n[2], v(first + 2), n[3], v(first + 3), string_view(" M="),
               whole(first + 4)};
      format = "(A,F7.2,A,F7.2,A,F7.2,A,F7.2,A,I1)";
      break;
    }
    case 6:
      items = {string_view("B-min="), v(25), string_view(" T  B-max="), v(26), string_view(" TB-Mode="), whole(27),
               string_view("    gran="), whole(28), string_view(" Bit")};
      format = "(A,F7.2,A,F7.3,A,I1,A,I3,A)";
      break;
    case 7:
      items = {string_view("sagi="), whole(29), string_view(" lami="), whole(30), string_view("  k1="), v(31),
               string_view(" k2="), v(32), string_view("find="), v(33)};
      format = "(A,I1,A,I1,A,F5.3,A,F5.3,A,F7.5)";
      break;
    case 8:
      items = {string_view("r1="), v(34), string_view(" mm eps1="), v(35), string_view(" ophi="), v(36),
               string_view(" o  eps2="), v(37), string_view(" or2="), v(38), string_view(" mm")};
      format = "(A,F10.3,A,F8.4,A,F9.4,A,F8.4,A,F10.3,A)";
      break;
    case 9:
      items = {string_view("dx="), v(39), string_view(" mm dy="), v(40), string_view(" mm dz="), v(41),
               string_view(" mmtilt="), v(42), string_view(" mrad")};
      format = "(A,F4.2,A,F4.2,A,F4.2,A,F6.3,A)";
      break;
    default:
      items = {string_view("A="), v(43), string_view(" Z="), whole(44), string_view(" d="), v(45),
               string_view(" mg/cm**2")};
      format = "(A,F7.3,A,I3,A,F5.1,A)";
      break;
  }
  info_run(p, 4, 17, format, items);
}

// Help text k of language text 357: the k-th text after a separator, laid out in rows of 32.
string_view attribute_help(const Program& p, int k) {
  // The first character of the text is the separator; STRANA splits the rest at it into at most 10
  // starts.
  const string_view text = message_text(p, TEXT_ATTRIBUTE_HELP);
  // A text of fewer than two characters has no part to show, so every help is empty.
  if (text.size() < 2) return {};
  std::array<std::int32_t, 11> starts{};
  const int texts = STRANA(text.substr(1), text[0], starts, 10, 1);
  // A group number beyond the parts found gives an empty help text.
  if (k < 1 || k > texts) return {};
  // Positions count from 1 in `text`; a help text ends before the next separator (or the closing "~").
  const int begin = starts[static_cast<std::size_t>(k - 1)];
  // The next start minus this one minus one drops the separator, e.g. starts 2 and 10 give a help
  // of 7 characters taken from position 2.
  const int length = starts[static_cast<std::size_t>(k)] - begin - 1;
  if (length <= 0) return {};
  return text.substr(static_cast<std::size_t>(begin - 1), static_cast<std::size_t>(length));
}

void attribute(const Shown& e) {
  // The subtype is the attribute group number, 1 to 10.
  const int k = e.table().subtype(e.i);
  info_line(e.p, 2, "(A,I2)", {string_view("    Typ: Attributliste -"), k});
  if (!e.along()) return;
  info_text_line(e.p, 8, "");
  const int home = e.m().home_element;
  // The attribute handle sits on the home element, not on the list element shown, so the set of
  // the list being stepped is loaded.
  GET_ATTR(e.p, e.p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(home)]);
  // Out-of-range groups keep the type line with their number but show no record or help.
  if (k < 1 || k > 10) return;
  attribute_record(e.p, k);
  const string_view help = attribute_help(e.p, k);
  const std::array<fio::OutItem, 1> items{help};
  info_run(e.p, 7, 14, "(A)", items);
}

}  // namespace

// Returns false only for types without a case below (such as 13, 14 and 39), which lets EL_INFO
// write a naming type line; the types listed together with 7 return true without writing anything.
bool info_type_block(Program& p, int i, int type, int a) {
  const Shown e{p, i, type, a};
  switch (type) {
    case 1: thin_lens(e); return true;
    case 2: drift(e); return true;
    case 3: case 4: case 25: case 26: quadrupole(e); return true;
    case 5: case 6: dipole(e); return true;
    case 7: case 8: case 27: case 28: case 9: case 10: case 11: case 15: case 16: case 31: return true;
    case 12:
      info_text_line(p, 2, "    Typ: externe Matrix");
      matrix_lines(e);
      return true;
    case 32:
      info_text_line(p, 2, "    Typ: Transport-Matrix");
      // Selector 2 gives button 6 its transport-matrix text; matrix_lines enables it only for a
      // labelled element.
      p.INFO_BUTTONS[6].text_selector = 2;
      matrix_lines(e);
      return true;
    case 23: solenoid(e); return true;
    case 24: wien_filter(e); return true;
    case 29: case 30: monitor(e); return true;
    case 17: case 18: slit(e); return true;
    case 19: case 20: misalignment(e); return true;
    case 21: case 22: multipole(e); return true;
    case 33: stripper(e); return true;
    case 34: straggling(e); return true;
    case 35: case 36: degrader(e); return true;
    case 37: info_text_line(p, 2, "    Typ: Graphikteil"); return true;
    case 38: attribute(e); return true;
    default: return false;
  }
}

}  // namespace tarvo
