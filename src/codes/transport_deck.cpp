// The TRANSPORT deck (see transport_deck.h). Every value goes to the deck in single precision, as
// TRANSPORT reads it; the card layouts are fixed-column formats of the record facility.
#include "codes/transport_deck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/element_walk.h"
#include "model/preparation_pass.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr double C = 33356.409519815206;  // rigidity in kG·mm per GeV/c
constexpr double PI = 3.1415926536;
// From internal units (mm, rad, mm, rad, mm, fraction) to the deck's (cm, mrad, cm, mrad, cm, %).
constexpr double F[7] = {0.0, 0.1, 1000.0, 0.1, 1000.0, 0.1, 100.0};

constexpr std::string_view LAYOUT_A = "(' ''',A4,''' ',F4.0,1X,6(F8.5,1X),F12.7,';')";
constexpr std::string_view LAYOUT_B = "(' ''',A4,''' ',F4.0,1X,6(F8.5,1X),';')";
constexpr std::string_view LAYOUT_C = "(' ''',A4,''' ',F4.0,9X,2(E16.8,1X),';')";
constexpr std::string_view LAYOUT_D = "(' ''',A4,''' ',F4.0,1X,E16.8,1X,';')";
constexpr std::string_view LAYOUT_E = "(' ''',A4,''' ',F4.0,9X,3(E16.8,1X),';')";
constexpr std::string_view HALF_TURN = " 20.     180. ;";
constexpr std::string_view NO_LABEL = "    ";

float single(double v) { return static_cast<float>(v); }

// Block definitions (13) and references (14) are not cards: the walk passes what they hold and call.
bool is_card_type(int t) { return (t >= 2 && t <= 12) || t == 15 || t == 23 || (t >= 25 && t <= 28); }
bool is_bend(int t) { return t == 5 || t == 6 || t == 25 || t == 26; }
bool is_vertical_bend(int t) { return t == 6 || t == 26; }
bool is_face(int t) { return t == 7 || t == 8 || t == 27 || t == 28; }
bool is_vertical_face(int t) { return t == 8 || t == 28; }

// An apostrophe would end the card's text for TRANSPORT: it becomes a blank.
std::string without_apostrophes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\'') c = ' ';
  return out;
}

// One card element: the values its cards are made from, or the end marker (a drift never written).
struct Card {
  int index = 0;
  int type = 0;
  int subtype = 1;
  float L = 0, P = 0, Q = 0, R = 0;
  std::string label = std::string(NO_LABEL);
};

struct DeckWriter {
  Program& p;
  int unit;
  float momentum;
  bool field_index;
  float last_gap = 0.0f;

  void a(std::string_view label, float code, const float (&v)[6], float last) {
    p.units.write(unit, LAYOUT_A, {label, code, v[0], v[1], v[2], v[3], v[4], v[5], last});
  }
  void b(float code, const float (&v)[6]) {
    p.units.write(unit, LAYOUT_B, {NO_LABEL, code, v[0], v[1], v[2], v[3], v[4], v[5]});
  }
  void c(std::string_view label, float code, float v1, float v2) { p.units.write(unit, LAYOUT_C, {label, code, v1, v2}); }
  void d(std::string_view label, float code, float v) { p.units.write(unit, LAYOUT_D, {label, code, v}); }
  void e(std::string_view label, float code, float v1, float v2, float v3) {
    p.units.write(unit, LAYOUT_E, {label, code, v1, v2, v3});
  }
  void half_turn() { p.units.write_record(unit, HALF_TURN); }
  void roll(float angle) { d(NO_LABEL, 20.0f, angle); }

  void bend(const Card& prev, const Card& cur, const Card& next) {
    const float L = cur.L, P = cur.P;
    if (is_vertical_bend(cur.type) && !is_vertical_face(prev.type)) roll(L >= 0 ? -90.0f : 90.0f);
    if (P < 0 && !is_face(prev.type)) half_turn();
    const float arc = single(double(P) * L * PI * 0.001 / 180.0);
    const float field = single(std::fabs(C * momentum / P));
    e(cur.label, 4.0f, arc, field, field_index ? cur.Q : 0.0f);
    if (P < 0 && !is_face(next.type)) half_turn();
    if (is_vertical_bend(cur.type) && !is_vertical_face(next.type)) roll(L >= 0 ? 90.0f : -90.0f);
  }

  void face(const Card& prev, const Card& cur, const Card& next) {
    float L = cur.L;
    if (is_vertical_face(cur.type) && is_vertical_bend(next.type)) roll(L >= 0 ? -90.0f : 90.0f);
    if (cur.R != last_gap) {
      c(NO_LABEL, 16.0f, 5.0f, single(double(cur.R) * 0.1));
      last_gap = cur.R;
    }
    if (is_bend(next.type) && next.P < 0) {
      half_turn();
      L = -L;
    }
    d(cur.label, 2.0f, L);
    if (is_bend(prev.type) && prev.P < 0) half_turn();
    if (is_vertical_face(cur.type) && is_vertical_bend(prev.type)) roll(L >= 0 ? 90.0f : -90.0f);
  }

  void matrix_rows(const Card& cur) {
    const float L = cur.L, P = cur.P, Q = cur.Q, R = cur.R;
    if (cur.type == 9) {
      a(cur.label, 14.0f, {L, single(Q * 0.0001), 0, 0, 0, 0}, 1.0f);
      a(cur.label, 14.0f, {single(P * 10000.0), R, 0, 0, 0, 0}, 2.0f);
      return;
    }
    if (cur.type == 10) {
      a(cur.label, 14.0f, {0, 0, L, single(Q * 0.0001), 0, 0}, 3.0f);
      a(cur.label, 14.0f, {0, 0, single(P * 10000.0), R, 0, 0}, 4.0f);
      return;
    }
    const int m = (cur.subtype - 1) % 10 + 1;
    for (int i = 1; i <= 6; ++i) {
      float row[6];
      for (int j = 1; j <= 6; ++j) row[j - 1] = single(p.EXTERNAL_MATRICES.at(m, i, j) * F[i] / F[j]);
      a(cur.label, 14.0f, row, static_cast<float>(i));
    }
  }

  void cards(const Card& prev, const Card& cur, const Card& next) {
    const float L = cur.L, P = cur.P;
    switch (cur.type) {
      case 2: case 15: d(cur.label, 3.0f, single(L * 0.001)); break;
      case 3: case 4:
        e(cur.label, 5.0f, single(L * 0.001), single(-C * momentum * 10.0 * P * std::fabs(P)), 1.0f);
        break;
      case 23: c(cur.label, 19.0f, single(L * 0.001), single(C * momentum * P * 2.0)); break;
      case 11: d(cur.label, 20.0f, P); break;
      case 9: case 10: case 12: matrix_rows(cur); break;
      case 5: case 6: case 25: case 26: bend(prev, cur, next); break;
      case 7: case 8: case 27: case 28: face(prev, cur, next); break;
      default: break;
    }
  }
};

// The card elements of elements 2 to `last` in the order the beam passes them, as the engine walks
// the line: blocks as often as they repeat, mirrored blocks forward and then backward, references
// as what they call. In a reversed call (coupling code −1) a quadrupole's strength changes sign.
std::vector<Card> card_elements(Program& p, int last) {
  const ElementTable& t = p.ELEMENT_TABLE;
  std::vector<Card> out;
  if (last < 2) return out;
  NEXTEL_START(p, 2, last, 1, 1);
  for (int i = NEXTEL(p); i != 0; i = NEXTEL(p)) {
    if (!is_card_type(t.type(i))) continue;
    Card c;
    c.index = i;
    c.type = t.type(i);
    c.subtype = t.subtype(i) < 1 ? 1 : t.subtype(i);
    c.L = single(t.param(i, 4));
    c.P = single(t.param(i, 5));
    c.Q = single(t.param(i, 6));
    c.R = single(t.param(i, 7));
    if ((c.type == 3 || c.type == 4) && p.ELEMENT_WALK.WALK_RECORD.REC_REVERSED) c.P = 0.0f - c.P;
    c.label = without_apostrophes(t.label(i).view().substr(0, 4));
    out.push_back(c);
  }
  return out;
}

}  // namespace

void JORTRA(Program& p, int unit, int /*extra*/) {
  BeamState& b = p.BEAM_STATE;
  const float k1 = single(b.FRINGE_INTEGRALS[0]);
  const float k2 = single(b.FRINGE_INTEGRALS[1]);
  const float momentum = single(b.momentum_per_charge);

  EKEL_START(p);
  VARUS(p);
  CalcControl& c = p.CALC_CONTROL;
  c.REQUEST_MODE = 1;
  c.START_ELEMENT = 1;
  MATRIX(p);
  c.REQUEST_MODE = 0;

  DeckWriter w{p, unit, momentum, c.FIELD_INDEX_MODE};
  std::string_view title = p.SYSTEM_TITLE.title.view();
  title = title.substr(0, title.find_last_not_of(' ') + 1);  // all blank: empty
  p.units.write_record(unit, "'" + without_apostrophes(title) + "'");
  p.units.write_record(unit, "0");
  const float x = single(std::sqrt(b.S(1, 1)) * 0.1);
  const float xp = single(std::sqrt(b.S(2, 2)) * 1000.0);
  const float y = single(std::sqrt(b.S(3, 3)) * 0.1);
  const float yp = single(std::sqrt(b.S(4, 4)) * 1000.0);
  const float l = single(std::sqrt(b.S(5, 5)) * 0.001);
  const float delta = single(std::sqrt(b.S(6, 6)) * 100.0);
  w.a(NO_LABEL, 1.0f, {x, xp, y, yp, l, delta}, momentum);
  // A plane without width or divergence has no correlation to speak of: 0, not a division by zero.
  const float r21 = double(xp) * x != 0.0 ? single(b.S(1, 2) * 100.0 / (double(xp) * x)) : 0.0f;
  const float r43 = double(yp) * y != 0.0 ? single(b.S(3, 4) * 100.0 / (double(yp) * y)) : 0.0f;
  w.b(12.0f, {r21, 0, 0, 0, 0, r43});
  p.units.write_record(unit, " 17. 3.; 13. 3.;");
  w.c(NO_LABEL, 16.0f, 7.0f, k1);
  w.c(NO_LABEL, 16.0f, 8.0f, k2);

  const int last = std::min(c.END_ELEMENT, p.ELEMENT_TABLE.count);
  const std::vector<Card> walked = card_elements(p, last);
  Card end_marker;  // after the last card element: a drift that is never written
  end_marker.type = 2;
  Card prev;
  for (std::size_t k = 0; k < walked.size(); ++k) {
    w.cards(prev, walked[k], k + 1 < walked.size() ? walked[k + 1] : end_marker);
    prev = walked[k];
  }
  p.units.write_record(unit, " 13. 30. ; 13. 4. ;   SENTINEL");
  p.units.flush(unit);
}

}  // namespace tarvo
