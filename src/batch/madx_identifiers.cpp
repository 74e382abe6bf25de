// GETKEYWORD, GETMADELEMENTIDENTIFIER(EXT) and WRMADDEFINITIONSTRING of the earlier build. Labels
// are read as the earlier build keeps them: 8 characters in upper case.
#include "batch/madx_identifiers.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "interp/output_path.h"
#include "model/constants.h"
#include "model/element_queries.h"
#include "model/element_view.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Indexed by the absolute type code minus 1, so a negative type shares the keyword of its positive
// code. The "#n" entries stand for codes that have no keyword.
constexpr std::array<std::string_view, 40> KEYWORDS = {
    "THIN_LENS",        "DRIFT",              "QUADRUPOLE",         "#4",
    "SBEND",            "SBEND",              "POLE_FACE_ROTATION", "POLE_FACE_ROTATION",
    "MATRIX_X",         "MATRIX_Y",           "ROTATION",           "MATRIX",
    "BLOCK_DEFINITION", "REFERENCE",          "RFCAVITY",           "FIELD_OVERLAP",
    "SLIT_H",           "SLIT_V",             "MISALIGNMENT_H",     "MISALIGNMENT_V",
    "MULTIPOLE",        "SKEW_MULTIPOLE",     "SOLENOID",           "#24",
    "E_DEFLECTING_FIELD", "E_DEFLECTING_FIELD", "POLE_FACE_ROTATION", "POLE_FACE_ROTATION",
    "HMONITOR",         "VMONITOR",           "TOOL_BOX_BLOCK",     "TRANSPORT_MATRIX",
    "STRIPPER",         "STRAGGLING",         "DEGRADER_X",         "DEGRADER_Y",
    "GRAPHICS",         "ATTRIBUTE",          "FUNCTION_GENERATOR", "#40",
};

// The message of a type code without a keyword, as the earlier build's text has it (its three
// replacement characters in UTF-8).
constexpr std::string_view NO_KEYWORD =
    "Leider konnte das Export nicht ordnungsgem\xEF\xBF\xBD\xEF\xBF\xBD durchgef\xEF\xBF\xBDhrt werden, da Tarvo "
    "einen neuen Elementtyp bekommen hat, der nun einen Array in der Funktion getKeyword() sprengt.";
// These two messages serve WRMADDEFINITIONSTRING: one for a negative type code, one for any other
// type without a definition line.
constexpr std::string_view NO_LINE_NEGATIVE = "Kein MadXport vorgesehen f\xEF\xBF\xBDr negativen Elementtyp ";
constexpr std::string_view NO_LINE_OTHER = "Kein MadXport vorgesehen fuer Elementtyp ";

// Element numbers outside 1..MAX_ELEMENTS are never used to index the table.
bool in_table(int k) { return k >= 1 && k <= MAX_ELEMENTS; }

// Only trailing blanks are cut; an all-blank text gives an empty string.
std::string trimmed(std::string_view t) {
  const std::size_t end = t.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1));
}

// The earlier build's label: its first 8 characters in upper case; "NULL" when blank.
std::string earlier_label(const Program& p, int k) {
  // For example, the label "qd1" followed by blanks becomes "QD1". A label that reads NULL after
  // upper-casing is then indistinguishable from a blank one in GETMADELEMENTIDENTIFIER.
  std::string label = trimmed(GETLABEL(p, k).view().substr(0, 8));
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return label.empty() ? "NULL" : label;
}

// Zero-padded to four digits, so 7 gives "0007".
std::string four_digits(int k) { return fio::format_record("(I4.4)", {k}); }

// A message line (its first character the carriage control) through the shared path, cut to the
// earlier build's 100-character lines.
void message_line(Program& p, std::string_view text) {
  // The earlier build cuts lines at 100 characters, the other build at the line buffer's width.
  const std::size_t width = p.earlier_build() ? 100 : LINE_BUFFER_WIDTH;
  p.LINE_BUFFER.set_line(1, text.substr(0, width));
  // ZEISIG shows the single buffered line.
  ZEISIG(p, 1, 0);
}

std::string e14(double v) { return fio::format_record("(E14.8)", {v}); }
std::string e18(double v) { return fio::format_record("(E18.8)", {v}); }

}  // namespace

FixedText<20> GETKEYWORD(Program& p, int k) {
  // An element number outside the table counts as type 0 and so takes the message path.
  const int t = in_table(k) ? p.ELEMENT_TABLE.type(k) : 0;
  if (t == 0 || t > 40 || t < -40) {
    message_line(p, " " + std::string(NO_KEYWORD));
    return FixedText<20>();
  }
  // A negative code such as -5 maps to KEYWORDS[4], "SBEND".
  return FixedText<20>(KEYWORDS[static_cast<std::size_t>(std::abs(t) - 1)]);
}

FixedText<80> GETMADELEMENTIDENTIFIER(Program& p, int k) {
  // An element number outside the table gets "NULL" and its number, so k=0 gives "NULL0000".
  if (!in_table(k)) return FixedText<80>("NULL" + four_digits(k));
  const std::string label = earlier_label(p, k);
  if (label != "NULL") return FixedText<80>(label);
  if (p.ELEMENT_TABLE.type(k) == 14) {
    // An unlabelled reference (type 14) is named by the first 8 characters of its second text and
    // its number.
    return FixedText<80>(trimmed(p.ELEMENT_TABLE.second_text(k).view().substr(0, 8)) + four_digits(k));
  }
  // Any other unlabelled element is named by its keyword and number: an unlabelled drift at 12
  // gives "DRIFT0012". After GETKEYWORD's message only the number remains.
  return FixedText<80>(trimmed(GETKEYWORD(p, k).view()) + four_digits(k));
}

FixedText<80> GETMADELEMENTIDENTIFIEREXT(Program& p, int k, int mode) {
  constexpr std::string_view SUFFIX[] = {"_BASE", "_E1E2", "_DIPEDGE"};
  // The suffix goes behind earlier_label, so an unlabelled dipole gives "NULL_BASE". Other types,
  // or a mode outside 0..2, fall back to the plain identifier.
  if (in_table(k) && p.ELEMENT_TABLE.type(k) == 5 && mode >= 0 && mode <= 2)
    return FixedText<80>(earlier_label(p, k) + std::string(SUFFIX[mode]));
  return FixedText<80>(trimmed(GETMADELEMENTIDENTIFIER(p, k).view()));
}

void WRMADDEFINITIONSTRING(Program& p, int unit, int k) {
  const int t = in_table(k) ? p.ELEMENT_TABLE.type(k) : 0;
  // A negative type only gets the message, and nothing is written on the unit. An element outside
  // the table counts as type 0 and reaches the default message.
  if (t < 0) {
    message_line(p, " " + std::string(NO_LINE_NEGATIVE) + fio::format_record("(I4)", {t}));
    return;
  }
  const std::string id = trimmed(GETMADELEMENTIDENTIFIER(p, k).view());
  // The element length is converted from mm to m for the definition line.
  const double L = ELNG(p, k) * 0.001;
  const ElementTable& tab = p.ELEMENT_TABLE;
  // The multipole's order is its subtype − 1, the order whose strength GETKLVALUEOFORDER answers.
  const int n = tab.subtype(k);
  // The subtype is written as one digit after K or KS.
  const auto subtype = [&] { return fio::format_record("(I1)", {n}); };
  std::string line;
  switch (t) {
    case 2: line = id + ": DRIFT, L=" + e14(L) + ";"; break;
    case 3: line = id + ": QUADRUPOLE, L=" + e14(L) + ", K1=" + e14(GETKLVALUEOFORDER(p, 1, k)) + ";"; break;
    // Only type 5 gets an SBEND line; the vertical dipole, type 6, reaches the default message.
    case 5: line = id + ": SBEND, L=" + e14(L) + ", ANGLE=" + e14(GETBENDINGANGLEINRAD(p, k)) + ";"; break;
    case 7: line = id + ": POLEFACEROTATION, L=" + e18(L) + ";"; break;
    // A reference (type 14) is defined by its earlier-build label.
    case 14: line = id + ": " + earlier_label(p, k) + ";"; break;
    // The slits take their size from slot 3 (horizontal) or slot 4 (vertical).
    case 17: line = id + ": RCOLLIMATOR, L=" + e14(L) + ", XSIZE=" + e14(tab.slot(k, 3)) + ";"; break;
    case 18: line = id + ": RCOLLIMATOR, L=" + e14(L) + ", YSIZE=" + e14(tab.slot(k, 4)) + ";"; break;
    case 21:
      // For example, subtype 3 writes "K3= " with the strength GETKLVALUEOFORDER gives for order
      // 2.
      line = id + ": MULTIPOLE, L=" + e14(L) + " K" + subtype() + "= " + e14(GETKLVALUEOFORDER(p, n - 1, k)) + ";";
      break;
    case 22:
      line = id + ": MULTIPOLE, L=" + e14(L) + " KS" + subtype() + "= " + e14(GETKLVALUEOFORDER(p, n - 1, k)) + ";";
      break;
    default: message_line(p, " " + std::string(NO_LINE_OTHER) + fio::format_record("(I4)", {t})); return;
  }
  // Each handled type gives exactly one record on the unit.
  p.units.write_record(unit, line);
}

}  // namespace tarvo
