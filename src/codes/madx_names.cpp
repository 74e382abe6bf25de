// The name map of one MAD-X export: a valid, unique MAD-X name for every element that the file
// names, made from the element's identifier.
#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string>

#include "codes/lattice_expansion.h"
#include "codes/madx_export.h"
#include "codes/madx_text.h"
#include "model/element_view.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr std::size_t MAX_NAME = 47;   // characters MAD-X keeps of a name
constexpr std::size_t MAX_BASE = 41;   // leaves room for the "_EDGE1" a dipole adds

// Words MAD-X gives a meaning of its own (element kinds, commands, constants), upper case.
constexpr std::array<std::string_view, 74> RESERVED = {
    "BEAMLINE", "DRIFT", "QUADRUPOLE", "SBEND", "RBEND", "DIPEDGE", "RCOLLIMATOR", "ECOLLIMATOR",
    "COLLIMATOR", "MULTIPOLE", "HMONITOR", "VMONITOR", "MONITOR", "INSTRUMENT", "MARKER", "PLACEHOLDER",
    "SEXTUPOLE", "OCTUPOLE", "SOLENOID", "MATRIX", "SROTATION", "YROTATION", "XROTATION", "HKICKER",
    "VKICKER", "KICKER", "TKICKER", "RFCAVITY", "CRABCAVITY", "ELSEPARATOR", "BEAMBEAM", "LINE",
    "SEQUENCE", "ENDSEQUENCE", "BEAM", "RESBEAM", "TITLE", "USE", "TWISS", "SURVEY", "MATCH", "ENDMATCH",
    "TRACK", "ENDTRACK", "CALL", "RETURN", "STOP", "EXIT", "QUIT", "VALUE", "SHOW", "PRINT", "OPTION",
    "SELECT", "SAVE", "ASSIGN", "SET", "IF", "ELSE", "ELSEIF", "WHILE", "MACRO", "CONST", "REAL", "INT",
    "SHARED", "PI", "TWOPI", "DEGRAD", "RADDEG", "E", "CLIGHT", "EMASS", "PMASS"};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool name_char(char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.'; }

// The identifier made valid: "****" (an element number past 9999) becomes the number, every
// other character MAD-X does not take in a name becomes "_", a name that does not begin with a
// letter gets an "E" in front, and so does one that begins with LINE in any case: MAD-X takes a
// line member named so for a line of its own and refuses the line ("line contains unknown
// element").
std::string valid_base(std::string text, int number) {
  const std::size_t stars = text.find("****");
  if (stars != std::string::npos) text.replace(stars, 4, std::to_string(number));
  for (char& c : text)
    if (!name_char(c)) c = '_';
  if (text.empty() || !letter(text.front()) || upper(text.substr(0, 4)) == "LINE") text.insert(0, "E");
  if (text.size() > MAX_BASE) text.resize(MAX_BASE);
  return text;
}

// Names the file derives from element n's own name besides itself; `reversals`: the line holds a
// reversed call, where quadrupoles and multipoles may get a negated twin.
std::vector<std::string> derived(const std::string& base, int type, bool reversals) {
  if (type == 5 || type == 6) return {base + "_BASE", base + "_EDGE1", base + "_EDGE2", base + MADX_REVERSED_SUFFIX};
  if (reversals && reversal_negates(type)) return {base + MADX_NEGATED_SUFFIX};
  return {};
}

// Elements the file names: those with a device, block starts and references.
bool named(const ElementView& v) {
  return madx_has_device(v) || (v.type == 13 && v.subtype > 0) || v.type == 14;
}

}  // namespace

std::vector<std::string> madx_names(Program& p, std::vector<std::string>& renames) {
  const int count = p.ELEMENT_TABLE.count;
  std::vector<std::string> names(static_cast<std::size_t>(std::max(count, 0)) + 1);
  std::set<std::string> taken;
  for (std::string_view word : RESERVED) taken.insert(std::string(word));
  bool reversals = false;
  for (int n = 2; n <= count; ++n) reversals = reversals || (p.ELEMENT_TABLE.type(n) == 14 && calls_reversed(p, n));
  auto free = [&](const std::string& candidate, int type) {
    if (taken.count(upper(candidate)) != 0) return false;
    for (const std::string& d : derived(candidate, type, reversals))
      if (taken.count(upper(d)) != 0) return false;
    return true;
  };
  // Element 1 is the start of the table, no element of the line; the others are numbered as the
  // element listing numbers them.
  for (int n = 2; n <= count; ++n) {
    ElementView v;
    if (GETELEMENT(p, n, v, 2) != 0 || !named(v)) continue;
    const std::string listed = listed_identifier(p, n).trimmed();
    // The earlier build names its elements in upper case.
    const std::string identifier = p.earlier_build() ? TOUPPERCASE(listed, listed.size()) : listed;
    const std::string base = valid_base(identifier, n - 1);
    std::string candidate = base;
    for (int k = 0; !free(candidate, v.type); ++k) {
      const std::string suffix = "_" + std::to_string(n - 1) + (k == 0 ? "" : "_" + std::to_string(k));
      candidate = base.substr(0, std::min(base.size(), MAX_BASE - suffix.size())) + suffix;
    }
    taken.insert(upper(candidate));
    for (const std::string& d : derived(candidate, v.type, reversals)) taken.insert(upper(d));
    if (candidate != identifier) renames.push_back(identifier + " -> " + candidate);
    names[static_cast<std::size_t>(n)] = candidate;
  }
  static_assert(MAX_BASE + 6 <= MAX_NAME);
  return names;
}

}  // namespace tarvo
