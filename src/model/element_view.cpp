// GETELEMENT and the functions that compute its single fields.
#include "model/element_view.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/element_queries.h"
#include "model/element_types.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Degrees to radians, to ten digits. Every angle parameter this file turns into radians goes
// through it.
constexpr double deg = 0.01745329252;  // degree to radian as the view writes it

// Element numbers run from 1 to MAX_ELEMENTS. Outside that range each getter below answers 0 or
// "NULL" without reading the table.
bool in_table(int n) { return n >= 1 && n <= MAX_ELEMENTS; }

// n as four digits with leading zeros, or four asterisks when it does not fit.
std::string four_digits(int n) {
  // Negative numbers and numbers of five or more digits give four asterisks, so a generated name
  // keeps a fixed width: 7 gives "0007", 12345 gives "****".
  if (n < 0 || n > 9999) return "****";
  char text[8];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

// An empty or all-blank text gives an empty string; leading blanks stay.
std::string without_trailing_blanks(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// The square of p5 keeps the sign of p5: p4 = 0.5 and p5 = −2 give −(2·(−2)·0.5·1000) = 2000.
double integrated(const ElementTable& t, int n) {
  const double p5 = t.param(n, 5);
  return -(std::fabs(p5) * p5 * t.param(n, 4) * 1000.0);
}

}  // namespace

// A type 21 whose subtype is order + 1 gives −p5, as does type 22 for order 0, and a type 3 gives
// integrated() for order 1. Every other case, negative (switched-off) codes and orders above 3
// give 0.
double GETKLVALUEOFORDER(const Program& p, int order, int n) {
  if (!in_table(n)) return 0.0;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(n);
  const int sub = t.subtype(n);
  const double p5 = t.param(n, 5);
  switch (order) {
    case 0: return ((type == 21 || type == 22) && sub == 1) ? -p5 : 0.0;
    case 1:
      if (type == 3) return integrated(t, n);
      return (type == 21 && sub == 2) ? -p5 : 0.0;
    case 2: return (type == 21 && sub == 3) ? -p5 : 0.0;
    case 3: return (type == 21 && sub == 4) ? -p5 : 0.0;
    default: return 0.0;
  }
}

// Mirrors GETKLVALUEOFORDER with type 22 and type 4. Order 0 here is only type 22, while the
// normal getter also answers it for type 21.
double GETSKEWKLVALUEOFORDER(const Program& p, int order, int n) {
  if (!in_table(n)) return 0.0;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(n);
  const int sub = t.subtype(n);
  const double p5 = t.param(n, 5);
  switch (order) {
    case 0: return (type == 22 && sub == 1) ? -p5 : 0.0;
    case 1:
      if (type == 4) return integrated(t, n);
      return (type == 22 && sub == 2) ? -p5 : 0.0;
    case 2: return (type == 22 && sub == 3) ? -p5 : 0.0;
    case 3: return (type == 22 && sub == 4) ? -p5 : 0.0;
    default: return 0.0;
  }
}

double GETNORMVALUE(const Program& p, int n, int plane) {
  if (!in_table(n)) return 0.0;
  const ElementTable& t = p.ELEMENT_TABLE;
  // Plane 2 flips the sign of the quadrupole and thin-multipole values; the dipole value is never
  // flipped.
  const double s = plane == 2 ? -1.0 : 1.0;
  const double p4 = t.param(n, 4);
  const double p5 = t.param(n, 5);
  switch (t.type(n)) {
    case 3: case 4:
      return p5 * p5 * p4 * 1000.0 * s * SIGNUM(p5);
    case 5: {
      const double a = p4 * deg;
      // Element 1 has no predecessor to compare with.
      if (n < 2) return a;
      // angle + angle·r/(1 − r) equals angle/(1 − r). For example, p5 = 10 after a predecessor
      // with 5 gives r = 0.5 and twice the angle. A zero p5, or a predecessor parameter of 0 (r =
      // 1), makes the value non-finite.
      const double r = (p5 - t.param(n - 1, 5)) / p5;
      const double value = a + a * r / (1.0 - r);
      // Without a usable radius before the dipole the bending angle is its value.
      return std::isfinite(value) ? value : a;
    }
    case 21: case 22:
      return p5 * s;
    default:
      return 0.0;
  }
}

// Only types 5 to 8 give an angle; switched-off (negative) codes give 0.
double GETBENDINGANGLEINRAD(const Program& p, int n) {
  if (!in_table(n)) return 0.0;
  const int type = p.ELEMENT_TABLE.type(n);
  return (type >= 5 && type <= 8) ? p.ELEMENT_TABLE.param(n, 4) * deg : 0.0;
}

FixedText<80> GETLABEL(const Program& p, int n) {
  // An out-of-range number and a blank label both give NULL.
  if (!in_table(n)) return FixedText<80>("NULL");
  const FixedText<16>& label = p.ELEMENT_TABLE.label(n);
  return label.is_blank() ? FixedText<80>("NULL") : FixedText<80>(label.view());
}

namespace {

// The label of element n, or its keyword (a reference: the name it calls) followed by `number`.
FixedText<80> identifier_numbered(const Program& p, int n, int number) {
  if (!in_table(n)) return FixedText<80>("NULL" + four_digits(number));
  const ElementTable& t = p.ELEMENT_TABLE;
  // A label is returned trimmed and without a number. Unlabelled elements get a trimmed name
  // followed by four digits, for example the type identifier then 0012.
  if (!t.label(n).is_blank()) return FixedText<80>(without_trailing_blanks(t.label(n).view()));
  const int type = t.type(n);
  if (type == 14) return FixedText<80>(without_trailing_blanks(t.second_text(n).view()) + four_digits(number));
  // Type 0 has an empty table row, so NULL is used. Negative codes fall through to their type's
  // identifier.
  if (type == 0) return FixedText<80>("NULL" + four_digits(number));
  return FixedText<80>(without_trailing_blanks(type_identifier(type).view()) + four_digits(number));
}

}  // namespace

FixedText<80> GETELEMENTIDENTIFIER(const Program& p, int n) { return identifier_numbered(p, n, n); }

// For an unlabelled element 5 the digits are 0004. Element 1 gets 0000.
FixedText<80> listed_identifier(const Program& p, int n) { return identifier_numbered(p, n, n - 1); }

// The keyword follows the type and subtype cases of the strength getters, but type 5 gives ANGLE
// and type 22 subtype 4 gives none. The result always carries double quotes.
FixedText<80> GETPARENT(const Program& p, int n) {
  std::string_view keyword = "NULL";
  if (in_table(n)) {
    const int type = p.ELEMENT_TABLE.type(n);
    const int sub = p.ELEMENT_TABLE.subtype(n);
    if (type == 3 || (type == 21 && sub == 2)) keyword = "K1L";
    else if (type == 5) keyword = "ANGLE";
    else if ((type == 21 || type == 22) && sub == 1) keyword = "K0L";
    else if (type == 21 && sub == 3) keyword = "K2L";
    else if (type == 21 && sub == 4) keyword = "K3L";
    else if (type == 4 || (type == 22 && sub == 2)) keyword = "K1S";
    else if (type == 22 && sub == 3) keyword = "K2S";
  }
  std::string quoted;
  quoted.reserve(keyword.size() + 2);
  quoted.push_back('"');
  quoted.append(keyword);
  quoted.push_back('"');
  return FixedText<80>(quoted);
}

void SETELEMENT(Program&, int, const ElementView&) {}

int GETELEMENT(Program& p, int n, ElementView& record, int plane) {
  // The record is left untouched on this path.
  if (n <= 0 || n > MAX_ELEMENTS) {
    fio::InternalFile line{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
    fio::write_internal(line, "(1X,A,I4)", {std::string_view("Error: on getElement(), there is no elementNr="), n});
    return 2;
  }
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(n);
  // The record is filled in a fresh view and copied only at the end. Fields this type does not set
  // therefore stay at their defaults instead of keeping another element's values.
  ElementView v;
  v.number = n;
  v.type = type;
  v.subtype = t.subtype(n);
  v.code = t.coupling(n);
  // The view holds metres, so lengths and parameters 6 and 7 are scaled by 0.001.
  v.length = ELNG(p, n) * 0.001;
  v.identifier = GETELEMENTIDENTIFIER(p, n).view().substr(0, 32);
  v.second_text = t.second_text(n).view();
  v.width = t.param(n, 6) * 0.001;
  v.height = t.param(n, 7) * 0.001;
  v.label = t.label(n);
  v.extended_label = t.ELEMENT_TEXT[n].xl.view().substr(0, 16);
  v.second_extended_label = t.ELEMENT_TEXT[n].xxl;
  v.type_identifier = type_identifier(type);
  v.norm = GETNORMVALUE(p, n, plane);
  v.k0l = GETKLVALUEOFORDER(p, 0, n);
  v.k1l = GETKLVALUEOFORDER(p, 1, n);
  v.k2l = GETKLVALUEOFORDER(p, 2, n);
  v.k3l = GETKLVALUEOFORDER(p, 3, n);
  v.k1s = GETSKEWKLVALUEOFORDER(p, 1, n);
  v.k2s = GETSKEWKLVALUEOFORDER(p, 2, n);
  v.parent = GETPARENT(p, n).view().substr(0, 8);
  if (type == 5) {
    // Pole-face angles come from type 7 neighbours directly before and after the dipole. The test
    // n < t.count keeps n + 1 inside the line.
    if (n >= 2 && t.type(n - 1) == 7) v.edge_in = t.param(n - 1, 4) * deg;
    if (n < t.count && t.type(n + 1) == 7) v.edge_out = t.param(n + 1, 4) * deg;
    v.angle = t.param(n, 4) * deg;
  }
  v.magnet = type == 3 || type == 4 || type == 5 || type == 6 || type == 21 || type == 22 || type == 23;
  v.monitor = type == 29 || type == 30;
  // A blank-labelled type 30 directly after a type 29 takes that element's label, so the monitor
  // pair shares one name.
  if (n >= 2 && t.label(n).is_blank() && type == 30 && t.type(n - 1) == 29) v.label = t.label(n - 1);
  if (type == 17 || type == 18) v.slope = t.param(n, 5);
  record = v;
  return 0;
}

}  // namespace tarvo
