// The one-dipole exchange (see dipole_exchange.h). The deck describes the dipole in TRANSPORT's
// frame: a bend of positive radius between coordinate rotations, the edge angles turned with it.
#include "codes/dipole_exchange.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "codes/transport_listing.h"
#include "exchange/backup_and_transport.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "listing/element_info.h"
#include "model/attribute_sets.h"
#include "model/element_stretches.h"
#include "model/field_values.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Parking adds this to an element's type and unparking subtracts it. E.g. dipole type 5 becomes
// 758 and face type 7 becomes 760.
constexpr int PARKED = 753;
constexpr int DECK_UNIT = 43;
constexpr int LISTING_UNIT = 44;

struct DipoleGroup {
  int dipole = 0, type = 0;
  int first = 0, last = 0;  // the whole group, sextupoles included
  int from = 0, to = 0;     // its core: faces and dipole
  // 1 or 2 for type 5 and 3 or 4 otherwise, the higher one for a negative radius; it indexes the
  // rotation table.
  int direction = 1;
  double r = 0.0;           // rotation around the beam axis, degrees
  double beta1 = 0.0, beta2 = 0.0;
  bool entrance = false, exit = false;
  // c1 and c2 are the sextupole terms at entrance and exit. w is dipole parameter 6 times 0.1, and
  // g is exit-face parameter 7 times 0.1.
  double c1 = 0.0, c2 = 0.0, w = 0.0, g = 0.0;
};

bool is_sextupole(const ElementTable& t, int k, int dipole_type) {
  // The type is dipole_type / 2 + 19 in integer division: 21 for dipole type 5, 22 for type 6, in
  // both cases with subtype 3.
  return k >= 1 && k <= t.count && t.type(k) == dipole_type / 2 + 19 && t.subtype(k) == 3;
}

DipoleGroup find_group(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  DipoleGroup d;
  d.dipole = i;
  d.type = t.type(i);
  const double rho = t.param(i, 5);
  const bool negative = rho < 0.0;
  d.direction = d.type == 5 ? (negative ? 2 : 1) : (negative ? 4 : 3);
  constexpr double rotation[] = {0.0, 0.0, 180.0, 90.0, -90.0};
  d.r = rotation[d.direction];
  d.w = t.param(i, 6) * 0.1;
  d.first = d.last = d.from = d.to = i;
  const double deg = p.BEAM_STATE.degree_factor;
  auto sextupole_term = [&](int k, double beta) {
    const double c = std::cos(beta * deg);
    // E.g. rho 1000, sextupole parameter 5 of 0.01 and beta 0 give 1000 x 2000 x 0.01 x 1 = 20000.
    return rho * 2000.0 * t.param(k, 5) * c * c * c;
  };
  // A face has the dipole's type plus 2 (7 for 5, 8 for 6). A sextupole counts only beyond a face,
  // never directly beside the dipole.
  if (i - 1 >= 1 && t.type(i - 1) == d.type + 2) {
    d.entrance = true;
    d.beta1 = t.param(i - 1, 4);
    d.from = d.first = i - 1;
    if (is_sextupole(t, i - 2, d.type)) {
      d.c1 = sextupole_term(i - 2, d.beta1);
      d.first = i - 2;
    }
  }
  if (i + 1 <= t.count && t.type(i + 1) == d.type + 2) {
    d.exit = true;
    d.beta2 = t.param(i + 1, 4);
    d.g = t.param(i + 1, 7) * 0.1;
    d.to = d.last = i + 1;
    if (is_sextupole(t, i + 2, d.type)) {
      d.c2 = sextupole_term(i + 2, d.beta2);
      d.last = i + 2;
    }
  }
  // For negative radii both edge angles are negated, after the sextupole terms were taken with the
  // unnegated angles.
  if (d.direction == 2 || d.direction == 4) {
    d.beta1 = -d.beta1;
    d.beta2 = -d.beta2;
  }
  return d;
}

// The lowest matrix number 3..10 that no transport matrix element (parked or not) uses; 0 if none.
int free_matrix_number(const Program& p) {
  const ElementTable& t = p.ELEMENT_TABLE;
  bool used[HIGHER_ORDER_SLOTS + 1] = {};
  // Element 1 is not looked at, and subtypes outside 1..HIGHER_ORDER_SLOTS are ignored, whether or
  // not the element is parked.
  for (int k = 2; k <= t.count; ++k) {
    const int s = t.subtype(k);
    if ((t.type(k) == 32 || t.type(k) == 32 + PARKED) && s >= 1 && s <= HIGHER_ORDER_SLOTS) used[s] = true;
  }
  for (int m = 3; m <= HIGHER_ORDER_SLOTS; ++m)
    if (!used[m]) return m;
  return 0;
}

// The deck's name: the label reduced to letters, digits, "_" and "-"; the element number without one.
std::string deck_stem(const Program& p, int i) {
  // E.g. label "BM 1/A" gives "BM1A"; a label with none of these characters gives i - 1, so
  // element 12 gives "11".
  std::string stem;
  for (char c : p.ELEMENT_TABLE.label(i).view())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') stem += c;
  return stem.empty() ? std::to_string(i - 1) : stem;
}

bool write_deck(Program& p, const DipoleGroup& d, int m, const std::string& deck) {
  const ElementTable& t = p.ELEMENT_TABLE;
  fio::OpenOptions o;
  o.file = deck;
  o.status = fio::FileStatus::Replace;
  o.action = fio::Action::Write;
  if (p.units.open(DECK_UNIT, o) != 0) return false;
  // The dipole's attribute set is made current only to read k1 and k2, and the previous set is
  // restored at once. A negative value falls back to the beam's fringe integrals.
  const int previous = GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(d.dipole)]);
  const AttributeSet& set = p.ATTRIBUTE_SETS.current();
  const double k1 = set[A_k1] >= 0.0f ? static_cast<double>(set[A_k1]) : p.BEAM_STATE.FRINGE_INTEGRALS[0];
  const double k2 = set[A_k2] >= 0.0f ? static_cast<double>(set[A_k2]) : p.BEAM_STATE.FRINGE_INTEGRALS[1];
  GET_ATTR(p, previous);
  const double rho = t.param(d.dipole, 5), phi = t.param(d.dipole, 4);
  // The length is the radius times the bend angle converted by degree_factor, scaled by 0.001.
  const double L = rho * phi * p.BEAM_STATE.degree_factor * 0.001;
  const double B = std::fabs(10.0 * ELTES(p, d.dipole, p.ELEMENT_RECORD2[d.dipole].momentum));
  // Write statuses are OR-ed together, so any failing write or the close makes the deck count as
  // not written.
  int status = p.units.write(DECK_UNIT, "(A,I6,3A)", {std::string_view("'"), m, std::string_view("  "), t.label(d.dipole).view(), std::string_view("'")});
  status |= p.units.write_record(DECK_UNIT, "0");
  status |= p.units.write(DECK_UNIT, "(A,F16.12,A)", {std::string_view(" 1.   1. 0. 1. 0. 0. 0."), p.BEAM_STATE.momentum_per_charge, std::string_view(";")});
  status |= p.units.write_record(DECK_UNIT, " 17. 3.; 13. 3.;");
  const std::pair<std::string_view, double> specials[] = {{" 16. 7.", k1}, {" 16. 8.", k2}, {" 16. 4.", d.w},
                                                          {" 16. 5.", d.g}, {" 16. 12.", d.c1}, {" 16. 13.", d.c2}};
  for (const auto& [card, value] : specials) status |= p.units.write(DECK_UNIT, "(A,F10.5,A)", {card, value, std::string_view(";")});
  // The +r rotation before the entrance face and the -r rotation after the exit face bracket the
  // bend; direction 1 (r = 0) writes neither.
  if (d.r != 0.0) status |= p.units.write(DECK_UNIT, "(A,F10.5,A)", {std::string_view(" 20. "), d.r, std::string_view(";")});
  if (d.entrance) status |= p.units.write(DECK_UNIT, "(A,F10.5,A)", {std::string_view(" 2. "), d.beta1, std::string_view(";")});
  status |= p.units.write(DECK_UNIT, "(A,3F16.12,A)", {std::string_view(" 4. "), L, B, 0.0f, std::string_view(";")});
  if (d.exit) status |= p.units.write(DECK_UNIT, "(A,F10.5,A)", {std::string_view(" 2. "), d.beta2, std::string_view(";")});
  if (d.r != 0.0) status |= p.units.write(DECK_UNIT, "(A,F10.5,A)", {std::string_view(" 20. "), -d.r, std::string_view(";")});
  status |= p.units.write_record(DECK_UNIT, " 13. 30. ; 13. 4. ;   SENTINEL");
  status |= p.units.close(DECK_UNIT);
  return status == 0;
}

// Reads the listing into slot m; on any failure the slot is given back as it was.
bool read_listing(Program& p, int m, const std::string& listing) {
  HigherOrder& h = p.HIGHER_ORDER;
  const HigherOrder saved = h;
  // The slot order is cleared first, so a listing that does not fill slot m fails the test below
  // instead of passing on old contents.
  h.SLOT_ORDER[static_cast<std::size_t>(m)] = 0;
  p.PATH_NAMES.slot[PATH_TRANSPORT_FILE] = listing;
  fio::OpenOptions o;
  o.file = listing;
  o.status = fio::FileStatus::Old;
  o.action = fio::Action::Read;
  bool ok = p.units.open(LISTING_UNIT, o) == 0;
  if (ok) {
    // The listing's matrix number must equal m, so a listing left from another deck is refused.
    ok = TRANSPORT_IMPORT(p, LISTING_UNIT) == 0 && p.CODES_STATE.transport_matrix_number == m &&
         h.SLOT_ORDER[static_cast<std::size_t>(m)] >= 1;
    p.units.close(LISTING_UNIT);
  }
  if (!ok) h = saved;
  return ok;
}

void show_element(Program& p, int i) {
  ElementWalk& w = p.ELEMENT_WALK;
  w.WALK_RECORD.REC_ELEMENT = i;
  w.WALK_RECORD.REC_INDEX = i;
  w.WALK_TYPE = p.ELEMENT_TABLE.type(i);
  w.WALK_RECORD.REC_TYPE = w.WALK_TYPE;
  w.WALK_LABEL = p.ELEMENT_TABLE.label(i);
  w.WALK_RECORD.REC_LABEL = w.WALK_LABEL;
  EL_INFO(p, i, 1, 1);
}

int forward(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (i < 2) {
    show_message(p, 2208, {}, 1);
    return i;
  }
  const DipoleGroup d = find_group(p, i);
  const int m = free_matrix_number(p);
  if (m == 0) {
    show_message(p, 2209, {}, 1);
    return i;
  }
  // Only the faces and the dipole are copied; the sextupoles are parked with the group, but they
  // get no copy.
  const int copied = d.to - d.from + 1;
  if (t.count + copied > MAX_ELEMENTS) {
    show_message(p, 2210, {}, 1);
    return i;
  }
  const std::string folder(used_part(p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].view()));
  // With a blank program folder the deck is named by its stem alone.
  const std::string deck = (p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].is_blank() ? std::string() : folder) + deck_stem(p, i) + ".tra";
  if (!write_deck(p, d, m, deck)) {
    show_message(p, 2211, {std::string_view(deck)}, 1);
    return i;
  }
  if (!RUN_TRANSPORT(p, deck) || !read_listing(p, m, transport_listing_name(deck))) {
    show_message(p, 2212, {}, 1);
    return i;
  }

  // Everything is there: the exchange in the element table, one undo step.
  const UndoTableStep step(p, d.first);
  const int end = p.CALC_CONTROL.END_ELEMENT;
  // The copy is inserted right behind the whole group, sextupoles included.
  COPELE(p, d.from, d.to, d.last);
  // An end beyond the group moves by the copy's length, capped at the count. E.g. end 40, last 20
  // and 3 copied give 43; an end inside the group stays.
  p.CALC_CONTROL.END_ELEMENT = end > d.last ? std::min(end + copied, t.count) : end;
  int matrix_element = 0;
  for (int k = d.last + 1; k <= d.last + copied; ++k) {
    // In the copy only the dipole becomes matrix element 32 with subtype m; its faces keep their
    // types. Directions 2 and 3 negate its parameter 4.
    if (t.type(k) != 5 && t.type(k) != 6) continue;
    t.type(k) = 32;
    t.subtype(k) = m;
    if (d.direction == 2 || d.direction == 3) t.param(k, 4) = -t.param(k, 4);
    matrix_element = k;
  }
  // The original group, sextupoles included, is parked, so it stays in the table behind its types
  // plus PARKED.
  for (int k = d.first; k <= d.last; ++k) t.type(k) += PARKED;
  VARUS(p);
  show_element(p, matrix_element);
  return i;
}

int backward(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  auto is_face = [&](int k) { return k >= 1 && k <= t.count && (t.type(k) == 7 || t.type(k) == 8); };
  // Faces of type 7 or 8 directly beside the matrix element are deleted with it.
  const int first = is_face(i - 1) ? i - 1 : i;
  const int last = is_face(i + 1) ? i + 1 : i;
  const int removed = last - first + 1;
  // The six positions before the matrix element after the deletion, as they stand now.
  auto before_deletion = [&](int q) { return q < first ? q : q + removed; };
  int restored = 0;
  // The check runs before the deletion, so positions are mapped back to where they stand now. It
  // looks for a parked quadrupole or dipole among the six positions before i.
  for (int q = i - 1; q >= std::max(1, i - 6) && restored == 0; --q) {
    const int type = t.type_or_none(before_deletion(q));
    if (type == 3 + PARKED || type == 5 + PARKED || type == 6 + PARKED) restored = q;
  }
  if (restored == 0) {
    show_message(p, 2213, {}, 1);
    return i;
  }
  const UndoTableStep step(p, std::max(1, i - 6));
  COPELE_DELETE(p, first, last, 0, 0, 0);
  restored = 0;
  // The loop runs downward without stopping. 756, 758 and 759 are types 3, 5 and 6 parked; 760,
  // 761, 774 and 775 are 7, 8, 21 and 22 parked. The last one unparked from the first group, the
  // lowest position, is shown.
  for (int q = i - 1; q >= std::max(1, i - 6); --q) {
    const int type = t.type(q);
    if (type == 756 || type == 758 || type == 759) {
      t.type(q) -= PARKED;
      restored = q;
    } else if (type == 760 || type == 761 || type == 774 || type == 775) {
      t.type(q) -= PARKED;
    }
  }
  show_element(p, restored);
  VARUS(p);
  return i;
}

}  // namespace

int TRANS_EL(Program& p, int i) {
  // An index outside the table gives 0 with nothing shown, like any type not handled below.
  if (i < 1 || i > p.ELEMENT_TABLE.count) return 0;
  switch (p.ELEMENT_TABLE.type(i)) {
    case 3:
      p.LINE_BUFFER.set_line(1, " +++ Quadrupole kommen sp\xE4ter!");
      ZEISIG(p, 1, 0);
      HPTEXF_FLUSH(p);
      return i;
    case 5:
    case 6: return forward(p, i);
    case 32: return backward(p, i);
    default: return 0;
  }
}

}  // namespace tarvo
