// AELE: the frame of the element list (range, filter, heading, paging, end marker, length line)
// and the line writers of every element type. Each writer composes one line into line 1 of
// LINE_BUFFER; the frame pages and shows it.
#include "listing/element_list.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "interp/language.h"
#include "interp/output_path.h"
#include "optics/elements/thin_kicks.h"
#include "optics/line_writer.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "model/field_values.h"
#include "program/program.h"
#include "listing/info_box.h"

namespace tarvo {

namespace {

constexpr int TEXT_HEADING = 76;
constexpr int TEXT_MATRIX_LINE = 77;
constexpr int TEXT_SYSTEM_END = 78;
constexpr int TEXT_LENGTH = 292;
constexpr int TEXT_NOTHING_TO_LIST = 2905;  // AELE where the line has no element in the range
constexpr int TEXT_MULTIPOLES_OFF = 1143;   // multipoles listed that the highest multipole order leaves off

// Type codes 714..792 are types temporarily marked by the export (753 + t): passed over silently.
bool marked_type(int t) { return std::abs(t - 753) <= 39; }

// The values every line writer reads of element i.
struct ListedElement {
  const Program& p;
  int i;         // table index
  int t;         // type as the frame dispatches it (0..39 after the filter)
  int stored;    // type code as stored (negative when switched off)
  int subtype;
  int coupling;
  std::string_view label;

  const ElementTable& table() const { return p.ELEMENT_TABLE; }
  double param(int k) const { return table().param(i, k); }
  std::string_view nomen() const { return table().ELEMENT_NOMEN[static_cast<std::size_t>(i)].view(); }
  std::string_view second_label() const { return table().second_text(i).view(); }
  // ELTES at the element's own momentum per charge.
  double field() const { return ELTES(p, i, p.ELEMENT_RECORD2[i].momentum); }
};

using Items = std::vector<fio::OutItem>;

// The common beginning: blank, number, ": ", the first nine characters of the label.
Items common(const ListedElement& e, std::string_view label) {
  return Items{e.i - 1, std::string_view(": "), label};
}

// Sextupole next to a dipole edge: the pole-face curvature radius that corresponds to its strength,
// or nothing when no dipole edge of the same plane stands right before or right after it.
bool edge_radius(const ListedElement& e, double& rc) {
  const ElementTable& t = e.table();
  const int face = e.t - 14;    // pole-face rotation of the same plane
  const int dipole = e.t - 16;  // dipole of the same plane
  double R = 0.0;
  double eps = 0.0;
  // Positions outside the line hold no element and never match.
  if (t.type_or_none(e.i - 1) == face) {
    if (t.type_or_none(e.i - 2) != dipole) return false;
    R = t.param(e.i - 2, 5);
    eps = t.param(e.i - 1, 4);
  } else if (t.type_or_none(e.i + 1) == face && t.type_or_none(e.i + 2) == dipole) {
    R = t.param(e.i + 2, 5);
    eps = t.param(e.i + 1, 4);
  } else {
    return false;
  }
  if (R == 0.0) return false;
  const double c = std::cos(eps * e.p.BEAM_STATE.degree_factor);
  rc = finite_or_overflow(1.0 / (2.0 * e.param(5) * R * c * c * c));
  return true;
}

// The monitor name: its own label, or with a type filter the partner monitor's label when its own
// first nine characters are blank.
std::string_view monitor_name(const ListedElement& e, int filter_type) {
  const std::string_view own = e.label.substr(0, 9);
  if (filter_type == 0 || own.find_first_not_of(' ') != std::string_view::npos) return own;
  const int partner = ELPART(e.p, e.i, -2, 2);
  return e.table().label(partner).view().substr(0, 9);
}

// Composes the line of element e. Returns false when the element gets no line (subtype filter).
bool compose_element_line(Program& p, const ListedElement& e, bool range, const ElementListFilter& f) {
  const double deg = p.BEAM_STATE.degree_factor;
  Items items;
  std::string_view format;
  auto add = [&items](std::initializer_list<fio::OutItem> more) { items.insert(items.end(), more); };
  switch (e.t) {
    case 1:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,2I3,3X,12X,F17.10,F9.2,F8.2,20X,1X,A9)";
      break;
    case 2:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.nomen()});
      format = "(1X,I4,A,A9,3I3,F12.4,17X,9X,8X,20X,1X,A9)";
      break;
    case 3: case 4: case 23: case 24: {
      const double B = e.field();
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), B,
           B * e.param(4) * 0.001, e.nomen()});
      format = "(1X,I4,A,A9,3I3,F12.4,F17.10,F9.2,F8.2,2F10.5,1X,A9)";
      break;
    }
    case 5: case 6: case 25: case 26: {
      const double B = e.field();
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), B,
           B * e.param(5) * e.param(4) * deg * 0.001, e.nomen()});
      format = std::abs(e.param(4)) < 99.99999 ? "(1X,I4,A,A9,3I3,F12.8,F17.8,F9.2,F8.2,2F10.5,1X,A9)"
                                               : "(1X,I4,A,A9,3I3,F12.7,F17.8,F9.2,F8.2,2F10.5,1X,A9)";
      break;
    }
    case 7: case 8: case 27: case 28:
      items = common(e, e.label);
      // The radius shows on the entrance pole face, whose subtype the pass sets to its own index.
      if (e.subtype == e.i) {
        add({e.coupling, e.stored, e.param(4), e.param(5), e.param(7)});
        format = "(1X,I4,A,A9,2I3,3X,F12.5,F17.8,9X,F8.2)";
      } else {
        add({e.coupling, e.stored, e.param(4), e.param(7)});
        format = "(1X,I4,A,A9,2I3,3X,F12.5,17X,9X,F8.2)";
      }
      break;
    case 9: case 10:
      items = common(e, e.label);
      items.erase(items.begin() + 1);  // the text's format writes ": " itself
      add({e.coupling, e.stored, e.param(4), e.param(6), e.param(5), e.param(7)});
      format = message_text(p, TEXT_MATRIX_LINE);
      break;
    case 11:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.param(5)});
      format = "(1X,I4,A,A9,2I3,3X,12X,F17.10)";
      break;
    case 12: case 32: case 33:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,3I3,F12.4,F17.10,F9.2,F8.2,1X,A9)";
      break;
    case 13:
      items = common(e, e.label);
      add({std::string_view("---"), e.stored, e.subtype});
      format = "(1X,I4,A,A9,A,2I3)";
      break;
    case 14:
      items = common(e, e.label);
      if (e.subtype == 0) {
        add({e.coupling, e.stored, e.second_label(), std::string_view(" (#"), e.table().link(e.i) - 1,
             std::string_view(")")});
        format = "(1X,I4,A,A9,2I3,1X,A9,A,I4,A)";
      } else {
        add({e.coupling, e.stored, e.subtype});
        format = "(1X,I4,A,A9,3I3)";
      }
      break;
    case 15:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.second_label(), e.param(5), e.param(6), e.param(7), e.field(), e.nomen()});
      format = "(1X,I4,A,A9,I3,I3,3X,1X,A9,3X,F17.10,F9.2,F8.2,F10.5,10X,1X,A9)";
      break;
    case 16:
      if (range && !EL_WIRA(p, e.i, f.type, f.subtype)) return false;
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7)});
      format = "(1X,I4,A,A9,3I3,F12.4,F17.8,F10.5,F8.2)";
      break;
    case 17: case 18:
      items = common(e, e.label);
      add({e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,3X,I3,I3,F12.4,F17.10,F9.2,F8.2,10X,10X,1X,A9)";
      break;
    case 19: case 20:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,3I3,F12.4,F17.10,F9.2,F8.5,1X,A9)";
      break;
    case 21: case 22: {
      if (range && !EL_WIRA(p, e.i, f.type, f.subtype)) return false;
      const int order = e.subtype % 10;  // with the sign of the subtype
      items = common(e, e.label);
      double rc = 0.0;
      if (order == 9) {
        add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7)});
        format = "(1X,I4,A,A9,3I3,F12.4,F17.10,F9.2,F8.5)";
      } else if (order == 3 && edge_radius(e, rc)) {
        add({e.coupling, e.stored, e.subtype, e.second_label(), rc, e.param(6), e.param(7), e.field(), e.nomen()});
        format = "(1X,I4,A,A9,3I3,1X,A9,2X,F17.8,F9.2,F8.5,F10.5,10X,1X,A9)";
      } else {
        add({e.coupling, e.stored, e.subtype, e.second_label(), e.param(5), e.param(6), e.param(7), e.field(),
             e.nomen()});
        format = "(1X,I4,A,A9,3I3,1X,A9,2X,F17.10,F9.2,F8.2,F10.5,10X,1X,A9)";
      }
      break;
    }
    case 29: case 30:
      items = common(e, monitor_name(e, f.type));
      add({e.stored, e.param(4), e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,3X,I3,3X,F12.4,F17.10,F9.2,F8.2,10X,10X,1X,A9)";
      break;
    case 31:
      items = Items{e.i - 1, std::string_view(": "), std::string_view("---------"), std::string_view("---"), e.stored,
                    e.subtype};
      format = "(1X,I4,A,A,A,2I3)";
      break;
    case 34:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,I3,I3,3X,12X,17X,1X,F10.6,1X,F10.6,1X,A9)";
      break;
    case 35: case 36:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.nomen()});
      format = "(1X,I4,A,A9,3I3,F12.4,F17.10,F9.6,1X,F10.6,1X,A9)";
      break;
    case 37:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.param(8)});
      format = "(1X,I4,A,A9,2I3,I4,1X,F12.3,F12.3,F10.5,F10.3,F10.3)";
      break;
    case 38: case 39:
      items = common(e, e.label);
      add({e.coupling, e.stored, e.subtype, e.param(4), e.param(5), e.param(6), e.param(7), e.param(8)});
      format = "(1X,I4,A,A9,3I3,1X,F12.3,F12.3,F10.5,F10.3,F10.3)";
      break;
    default:
      return false;
  }
  compose_lines(p, format, items);
  return true;
}

// The remembered filter after a call: a new type, or type 0, forgets the subtype.
void update_filter(ElementListFilter& f, int type, int subtype, bool subtype_given) {
  if (type == 0 || type != f.type) f.subtype = 0;
  f.type = type;
  if (subtype_given) f.subtype = subtype;
}

// Pages and shows line 1. Returns false when the user stopped the listing at the page prompt.
bool page_and_show(Program& p) {
  if (ZEILIM(p, 1) == -1) return false;
  ZEISIG(p, 1, 0);
  return true;
}

}  // namespace

int multipole_order_off(const Program& p, int i, int& needed) {
  const ElementTable& t = p.ELEMENT_TABLE;
  needed = 0;
  if (i < 1 || i > MAX_ELEMENTS) return 0;
  const int type = t.type(i);  // also a row that INPU has not yet put into the line
  if (type != 21 && type != 22) return 0;
  // A subtype of 0 or below is a magnet's attached multipole, which acts with its magnet (the
  // earlier build has none: there the last digit counts whatever the sign).
  const int subtype = t.subtype(i);
  if (subtype == 0 || (subtype < 0 && !p.earlier_build())) return 0;
  const int n = std::abs(subtype) % 10;
  if (n == 0 || multipole_order_class(n) <= p.CALC_CONTROL.CALC_ORDER) return 0;
  needed = multipole_order_class(n);
  return n;
}

bool EL_WIRA(const Program& p, int el, int type, int subtype) {
  if (type == 0) return true;
  const ElementTable& table = p.ELEMENT_TABLE;
  int t = table.type(el);
  if (type < 0) t = std::abs(t);
  int s = subtype;
  if (subtype != 0 && (t == 16 || t == 21 || t == 22)) s = t == 16 ? table.subtype(el) : table.subtype(el) % 10;
  return std::abs(type) == t && s == subtype;
}

void AELE(Program& p, int from, int to, int type, int subtype, bool subtype_given) {
  const ElementTable& table = p.ELEMENT_TABLE;
  const int first = std::max(from, 2);
  const int last = std::min(to, table.count);
  if (first > last) {
    // An empty line, or a stretch beyond its end: one line says how many elements there are.
    show_message(p, TEXT_NOTHING_TO_LIST, {table.count - 1}, 0);
    return;
  }
  const bool range = last > first;

  // The record names the stretch by the numbers the listing shows, as every other command's does.
  if (p.RUN_FLAGS.protocol_on()) {
    p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], "(A,16X,3I6)", {std::string_view("+"), first - 1, last - 1});
  }
  ElementListFilter& f = p.LISTING_STATE.element_list_filter;
  update_filter(f, type, subtype, subtype_given);
  ZEILIM_SETPAGE(p, 0, 1);

  bool heading_shown = false;
  int off = 0;  // multipoles listed that the highest multipole order leaves off
  for (int i = first; i <= last; ++i) {
    int t = table.type(i);
    bool passed = true;
    if (range) {
      if (f.type < 0) t = std::abs(t);
      if ((f.type != 0 && t != std::abs(f.type)) || (f.type == 0 && t <= 0)) passed = false;
    } else {
      t = std::abs(t);
    }
    if (passed) {
      if (!heading_shown) {
        compose_lines(p, message_text(p, TEXT_HEADING), {});
        if (!page_and_show(p)) break;
        heading_shown = true;
      }
      int needed = 0;
      if (multipole_order_off(p, i, needed) != 0) ++off;
      if (t >= 1 && t <= 39) {
        const ListedElement e{p, i, t, table.type(i), table.subtype(i), table.coupling(i), table.label(i).view()};
        if (compose_element_line(p, e, range, f) && !page_and_show(p)) break;
      } else if (!marked_type(t)) {
        TYPFEL(p, t, "AELE", 4);
      }
    }
    if (i == p.CALC_CONTROL.END_ELEMENT) {
      compose_lines(p, message_text(p, TEXT_SYSTEM_END), {});
      if (!page_and_show(p)) break;
    }
  }

  if (off > 0) show_message(p, TEXT_MULTIPOLES_OFF, {static_cast<int>(p.CALC_CONTROL.CALC_ORDER), off}, 0);

  int a = first;
  int b = last;
  VOBIS(p, a, b);
  if (a != first || b != last) return;
  double length = 0.0;
  double angle = 0.0;
  ELLANG(p, first, last, length, angle);
  compose_lines(p, message_text(p, TEXT_LENGTH), {length});
  ZEISIG(p, 1, 0);
}

}  // namespace tarvo
