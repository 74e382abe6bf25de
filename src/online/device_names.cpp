// Device names, units and value conversions between the element table and the control system.
#include "online/device_names.h"

#include <cmath>

#include "interp/small_utilities.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Zero counts as positive.
double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

// The first 8 characters of a nomenclature, filled with blanks.
std::string eight(std::string_view nomenclature) { return padded(nomenclature, 8); }

std::string without_trailing_blanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

// "ax_"/"ay_" + the nomenclature cut before its plane letter when that stands at place 3 or later.
std::string steerer_name(std::string_view prefix, const std::string& n, char plane) {
  const std::size_t at = n.find(plane);
  if (at != std::string::npos && at + 1 >= 3) return padded(std::string(prefix) + n.substr(0, at), 14);
  return padded(std::string(prefix) + n, 14);
}

}  // namespace

std::string padded(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

// A type-21 element of subtype 3 is treated as device type 41 everywhere below.
int DEVICE_TYPE(const Program& p, int element) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(element);
  return (type == 21 && t.subtype(element) == 3) ? 41 : type;
}

// Builds the 14-character control-system name from the prefix plus the 8-character blank-filled
// nomenclature. For example, type 3 "QD11" gives "kL_QD11" followed by blanks. Type 41 keeps only
// 6 characters.
std::string KONV_NOMEN2DVM(std::string_view nomenclature, int type) {
  const std::string n = eight(nomenclature);
  switch (type) {
    case 41: return padded("KprimeL_" + n.substr(0, 6), 14);
    case 23: return padded("ks_" + n, 14);
    case 22: return steerer_name("ay_", n, 'V');
    case 21:
      // These four names bypass the plane-letter cut and keep their first 5 characters, so
      // "H1MS2H" becomes "ax_H1MS2".
      for (const char* special : {"H1MS2H", "H1MS3H", "H3MS1H", "H3MS3H"})
        if (n == padded(special, 8)) return padded("ax_" + std::string(special, 5), 14);
      return steerer_name("ax_", n, 'H');
    case 5: return padded("dax_" + n, 14);
    case 3: return padded("kL_" + n, 14);
    default: return padded(n, 14);
  }
}

// Unlike KONV_NOMEN2DVM, steerers are never cut at their plane letter, and types 5 and 23 take no
// prefix.
std::string KONV_NOMEN2RAMP(std::string_view nomenclature, int type) {
  const std::string t = without_trailing_blanks(eight(nomenclature));
  switch (type) {
    case 3: return padded("kL_" + t, 14);
    case 21: return padded("ax_" + t, 14);
    case 22: return padded("ay_" + t, 14);
    case 41: return padded("KprimeL_" + t.substr(0, std::min<std::size_t>(t.size(), 6)), 14);
    default: return padded(t, 14);
  }
}

// Mode 1 gives the control system's unit and mode 2 the table's. Any other mode is traced and
// yields 8 blanks.
std::string GET_UNIT(Program& p, int type, int mode) {
  if (mode != 1 && mode != 2) {
    trace_list(p, {std::string_view("Falscher Mode bei Funktion Get_Unit")});
    return padded("", 8);
  }
  const bool control = mode == 1;
  switch (type) {
    case 3:
    case 23: return padded(control ? "1/m" : "1/mm", 8);
    case 5: return padded(control ? "rad" : "mm", 8);
    case 21:
    case 22: return padded("rad", 8);
    case 41: return padded(control ? "1/(m^2)" : "1/(mm^2)", 8);
    case 29:
    case 30: return padded("mm", 8);
    default: return padded("", 8);
  }
}

// Type 3 with q = 0.02 and length 0.5 gives −(1 × 1000 × 0.0004 × 0.5) = −0.2. A length that is
// zero, negative or NaN yields no value, as does any type not listed.
std::optional<double> KONV_TARVOTOMAD(double q, int type, double length) {
  switch (type) {
    case 3:
      if (!(length > 0.0)) return std::nullopt;
      return -(sign_of(q) * 1000.0 * q * q * length);
    case 5:
    case 22: return q;
    case 21: return -q;
    case 23: return 1000.0 * std::abs(q);
    case 41: return q * 2000000.0;
    default: return std::nullopt;
  }
}

// Type 3 reverses the conversion above: −0.2 with length 0.5 gives sqrt(0.2 / 0.0005) = 20, and
// −(20 × −1 × 0.001) = 0.02. Type 23 always comes back negative.
std::optional<double> KONV_MADTOTARVO(double x, int type, double length) {
  switch (type) {
    case 3:
      if (!(length > 0.0)) return std::nullopt;
      return -(std::sqrt(std::abs(x) / (length * 0.001)) * sign_of(x) * 0.001);
    case 5:
    case 22: return x;
    case 21: return -x;
    case 23: return -(std::abs(x) * 0.0005);
    case 41: return x * 0.0000005;
    default: return std::nullopt;
  }
}

// For type 23 the converted value takes the sign of the element's present parameter 5, unless that
// is zero. For example, −0.01 against 0.3 becomes 0.01.
std::optional<double> value_read_for(const Program& p, int element, int type, double value, double length) {
  const std::optional<double> converted = KONV_MADTOTARVO(value, type, length);
  if (!converted || type != 23) return converted;
  const double present = p.ELEMENT_TABLE.param(element, 5);
  if (present == 0.0) return converted;
  return std::copysign(*converted, present);
}

// k is zero-based: element k + 1 is read, and an index outside 1..MAX_ELEMENTS yields no value.
std::optional<double> GET_SET_VALUE(const Program& p, int type, int k) {
  const int element = k + 1;
  if (element < 1 || element > MAX_ELEMENTS) return std::nullopt;
  const ElementTable& t = p.ELEMENT_TABLE;
  switch (type) {
    case 3:
    case 21:
    case 22:
    case 41: return t.param(element, 5);
    case 23: return 2.0 * t.param(element, 5);
    case 5: return t.param(element, 4);
    default: return std::nullopt;
  }
}

// Magnet types use 5 columns and profile types 29 and 30 use 6. 0 means the type has no columns.
int GET_KELE_COLUMNS(int type) {
  switch (type) {
    case 3:
    case 5:
    case 21:
    case 22:
    case 23:
    case 41: return 5;
    case 29:
    case 30: return 6;
    default: return 0;
  }
}

namespace {

struct NameRule {
  const char* device;
  // With no rigidity rule, the first-letter default name is kept.
  const char* rigidity;  // nullptr: no rule
  const char* energy;
};

// Exact 8-character matches here override the first-letter default for both rigidity and energy.
constexpr NameRule STAGE2[] = {
    {"I1MO1", "BRHO_SOURCE", "E_SOURCE"},    {"I1MS1", "BRHO_RFQEXIT", "E_RFQEXIT"},
    {"I1QD11", "BRHO_RFQEXIT", "E_RFQEXIT"}, {"I1QD12", "BRHO_RFQEXIT", "E_RFQEXIT"},
    {"I1QT21", "BRHO_DTLQT2", "E_DTLQT2"},   {"I1QT22", "BRHO_DTLQT2", "E_DTLQT2"},
    {"I1QT23", "BRHO_DTLQT2", "E_DTLQT2"},   {"I1QT31", "BRHO_DTLQT3", "E_DTLQT3"},
    {"I1QT32", "BRHO_DTLQT3", "E_DTLQT3"},   {"I1QT33", "BRHO_DTLQT3", "E_DTLQT3"},
    {"I1QT41", "BRHO_DTLQT4", "E_DTLQT4"},   {"I1QT42", "BRHO_DTLQT4", "E_DTLQT4"},
    {"I1QT43", "BRHO_DTLQT4", "E_DTLQT4"},   {"I1QT51", "BRHO_DTLEXIT", "E_DTLEXIT"},
    {"I1QT52", "BRHO_DTLEXIT", "E_DTLEXIT"}, {"I1QT53", "BRHO_DTLEXIT", "E_DTLEXIT"},
    {"I1MS2", "BRHO_DTLEXIT", "E_DTLEXIT"},  {"I1DG3", "BRHO_DTLEXIT", "E_DTLEXIT"},
};

// Checked after STAGE2, so an entry here wins over one there.
constexpr NameRule STAGE3[] = {
    {"S1ME1I", "BRHO_MEBT", "E_MEBT"},
    {"S4MU1E", nullptr, "E_EXTR"},
    {"S4MU2E", nullptr, "E_EXTR"},
};

// The first letter sets a default area name, and the tables override it for listed devices. An
// unknown letter with no match yields 14 blanks. For example, "S4MU1E" gives "E_EXTR" as its
// energy name and "BRHO_HEBT" as its rigidity name.
std::string position_name(std::string_view nomenclature, bool energy) {
  const std::string n = eight(nomenclature);
  std::string result;
  switch (n[0]) {
    case 'L':
    case 'R': result = energy ? "E_SOURCE" : "BRho_SOURCE"; break;
    case 'N': result = energy ? "E_SOURCE" : "BRHO_SOURCE"; break;
    case 'M': result = energy ? "E_MEBT" : "BRHO_MEBT"; break;
    case 'S':
    case 'H':
    case 'G':
    case 'B': result = energy ? "E_HEBT" : "BRHO_HEBT"; break;
    default: break;
  }
  for (const NameRule& r : STAGE2)
    if (n == padded(r.device, 8)) result = energy ? r.energy : r.rigidity;
  for (const NameRule& r : STAGE3) {
    const char* name = energy ? r.energy : r.rigidity;
    if (name != nullptr && n == padded(r.device, 8)) result = name;
  }
  return padded(result, 14);
}

}  // namespace

std::string GET_E_NOMEN(std::string_view nomenclature) { return position_name(nomenclature, true); }
std::string GET_BRHO_NOMEN(std::string_view nomenclature) { return position_name(nomenclature, false); }

}  // namespace tarvo
