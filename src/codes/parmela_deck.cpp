// The PARMELA element section (see parmela_deck.h). The cards carry lengths in cm, gradients in
// G/cm and angles in degrees; the aperture of the last quadrupole passed goes on every card.
#include "codes/parmela_deck.h"

#include <cmath>

#include "model/element_walk.h"
#include "model/field_values.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "exchange/number_fields.h"

namespace tarvo {

namespace {

// The -1P scale factor divides the shown value by 10, so 250.0 is written as 25.00000; TIMES_100
// (2P) multiplies by 100 instead.
constexpr std::string_view CM = "(-1P,F14.5)";
constexpr std::string_view TIMES_100 = "(2P,F14.5)";
constexpr std::string_view PLAIN = "(F14.5)";
constexpr double PI = 3.14159265358979323846;
constexpr double ELECTRON_MASS = 0.0005485799097053377;  // u

// Drops the last character, which is the blank behind a parmela_number text, so the card ends on
// the digits.
std::string without_blank(const std::string& text) { return text.substr(0, text.size() - 1); }

// Kinetic energy of the whole reference ion in MeV.
double ion_energy(const Program& p) {
  const BeamState& b = p.BEAM_STATE;
  const double gamma = 1.0 / std::sqrt(1.0 - 1e-4 * b.velocity * b.velocity);
  return (gamma - 1.0) * 931.494043 * (b.mass_number - b.charge_state * ELECTRON_MASS);
}

// Carries state along the walk. The aperture comes from the last quadrupole passed, and the fringe
// integrals are replaced whenever a type 16, subtype 7 element is passed, so every bend uses the
// values met before it.
struct SectionWriter {
  Program& p;
  int unit;
  // Kept only when the line holds no type 3 element, because PARMELA otherwise sets it before the
  // first card.
  std::string aperture = "100.D0 ";
  double fringe1 = 0.0;
  double fringe2 = 0.0;

  void line(const std::string& text) { p.units.write_record(unit, text); }
  void label_comment(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    if (!t.label(i).is_blank()) line("; " + t.label(i).str() + ":");
  }
  // The neighbour is taken by table index, not by walk order. An index out of range or a neighbour
  // of another type gives 0.
  double face_angle(int i, int face_type) const {
    const ElementTable& t = p.ELEMENT_TABLE;
    return (i >= 1 && i <= t.count && t.type(i) == face_type) ? std::fabs(t.param(i, 4)) : 0.0;
  }

  void quadrupole(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    // Set before the card is written, so this card and every later one carry this aperture until
    // the next quadrupole.
    aperture = parmela_number(t.param(i, 6), CM);
    // In a reversed call the strength, and with it the gradient, changes sign.
    const double sign = p.ELEMENT_WALK.WALK_RECORD.REC_REVERSED ? -1.0 : 1.0;
    const double gradient = -sign * ELTES(p, i, p.ELEMENT_RECORD2[i].momentum);
    label_comment(i);
    line("quad " + parmela_number(t.param(i, 4), CM) + aperture + "1 " + without_blank(parmela_number(gradient, TIMES_100)));
  }

  void bend(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    const int type = t.type(i);
    const double angle = t.param(i, 4), radius = t.param(i, 5), half_gap = t.param(i, 7);
    // A bend without angle writes no card and no rotation.
    if (angle == 0.0) return;
    std::string before, back;
    // Type 6 is wrapped in a ±90 rotation chosen by the radius sign. Type 5 gets a 180 rotation
    // only for a negative radius, and the back rotation undoes the first.
    if (type == 6) {
      before = radius < 0 ? "0 -90" : "0 90";
      back = radius < 0 ? "90  " : "-90 ";
    } else if (radius < 0) {
      before = "0 180";
      back = "-180";
    }
    if (!before.empty()) line("rotate 0 " + aperture + before);
    label_comment(i);
    const std::string gap = parmela_number(half_gap, CM);
    // The arc length is radius × angle in radians. For example, 1000 × 45° gives 785.398, which
    // the CM form writes as 78.5398.
    line("bend " + parmela_number(radius * angle * PI / 180.0, CM) + gap + "1 " + parmela_number(ion_energy(p), PLAIN) +
         parmela_number(std::fabs(angle), PLAIN) + parmela_number(face_angle(i - 1, type + 2), PLAIN) +
         parmela_number(face_angle(i + 1, type + 2), PLAIN) + "0 0 1.E10 1.E10 " + parmela_number(fringe1, PLAIN) + gap +
         without_blank(parmela_number(fringe2, PLAIN)));
    if (!back.empty()) line("rotate 0 " + aperture + "0 " + back);
  }

  void element(int i) {
    const ElementTable& t = p.ELEMENT_TABLE;
    // Types not listed, and type 16 of other subtypes, write nothing.
    switch (t.type(i)) {
      case 2: case 17: case 18: case 23: case 24: line("drift " + parmela_number(t.param(i, 4), CM) + aperture + "1"); break;
      case 3: case 4: quadrupole(i); break;
      case 5: case 6: bend(i); break;
      case 16:
        if (t.subtype(i) == 7) {
          fringe1 = t.param(i, 5);
          fringe2 = t.param(i, 6);
        }
        break;
      case 21: case 22:
        if (!t.label(i).is_blank()) line(t.label(i).str());
        break;
      default: break;
    }
  }
};

}  // namespace

std::string parmela_number(double value, std::string_view form) {
  const std::string field = fio::format_record(form, {value});
  // A leading blank means the value fits the 14 columns. The text is then T_QUETSCH's result cut
  // to the length it returns in count.
  if (!field.empty() && field[0] == ' ') {
    int count = 0;
    return T_QUETSCH(value, form, count).substr(0, static_cast<std::size_t>(count));
  }
  // No blank in front: the value fills the field or overflows it; its E form keeps every digit
  // the field would have shown.
  const double scale = form.find("-1P") != std::string_view::npos ? 0.1 : form.find("2P") != std::string_view::npos ? 100.0 : 1.0;
  std::string e = fio::format_record("(1PE16.8)", {value * scale});
  return e.substr(e.find_first_not_of(' ')) + " ";
}

void PARMELA(Program& p, int unit) {
  SectionWriter w{p, unit};
  // Taken from the beam state on each call, so a subtype-7 element met in an earlier call does not
  // carry over.
  w.fringe1 = p.BEAM_STATE.FRINGE_INTEGRALS[0];
  w.fringe2 = p.BEAM_STATE.FRINGE_INTEGRALS[1];
  const int n = p.ELEMENT_TABLE.count;
  // The first pass only looks for the first type 3 element, so the drifts ahead of it carry its
  // aperture. The walk is then restarted so the writing pass sees the same elements.
  NEXTEL_START(p, 2, n, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    if (p.ELEMENT_TABLE.type(i) != 3) continue;
    w.aperture = parmela_number(p.ELEMENT_TABLE.param(i, 6), CM);
    break;
  }
  NEXTEL_START(p, 2, n, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) w.element(i);
}

}  // namespace tarvo
