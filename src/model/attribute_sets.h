// Module ATTRIBUTE: the attribute sets, named records of 45 single-precision values (lengths,
// apertures, field limits, edges, alignment, degrader material) numbered −3..256, with the three
// templates and the current set. Readers select a set with GET_ATTR and read current() in place.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int ATTRIBUTE_VALUES = 45;
inline constexpr int FIRST_ATTRIBUTE_SET = -3;
inline constexpr int LAST_ATTRIBUTE_SET = 256;

// The 45 values of a set by the names of the attribute list.
enum AttributeValue : int {
  A_lv = 1, A_lcore, A_lh, A_leff,                     // group 1: lengths (mm)
  A_xal0, A_xar0, A_yao0, A_yau0, A_moda0,             // group 2: outer aperture, entrance
  A_xal1, A_xar1, A_yao1, A_yau1, A_moda1,             // group 3: outer aperture, exit
  A_xil0, A_xir0, A_yio0, A_yiu0, A_modi0,             // group 4: inner aperture, entrance (negative: none)
  A_xil1, A_xir1, A_yio1, A_yiu1, A_modi1,             // group 5: inner aperture, exit
  A_Bmin, A_Bmax, A_Bmode, A_gran,                     // group 6: field limits
  A_sagi, A_lami, A_k1, A_k2, A_find,                  // group 7: edges
  A_r1, A_eps1, A_phi, A_eps2, A_r2,                   // group 8: pole faces
  A_dx, A_dy, A_dz, A_kw,                              // group 9: alignment
  A_A, A_Zeta, A_d,                                    // group 10: degrader material
};

struct AttributeSet {
  FixedText<16> name;
  std::array<float, ATTRIBUTE_VALUES> value{};
  float& operator[](int k) { return value[static_cast<std::size_t>(k - 1)]; }
  float operator[](int k) const { return value[static_cast<std::size_t>(k - 1)]; }
};

struct AttributeSets {
  std::array<AttributeSet, LAST_ATTRIBUTE_SET - FIRST_ATTRIBUTE_SET + 1> sets{};  // sets −3..256
  AttributeSet AllgDef;  // template "!AllgDef": source of set −1 and of every new named set
  AttributeSet QPDef;    // template "!QPDef": source of set −2
  AttributeSet DipDef;   // template "!DipDef": source of set −3
  std::int32_t count = 0;           // named sets 1..count are valid
  std::int32_t current_number = 0;  // the current set

  AttributeSet& set(int n) { return sets[static_cast<std::size_t>(n - FIRST_ATTRIBUTE_SET)]; }
  const AttributeSet& set(int n) const { return sets[static_cast<std::size_t>(n - FIRST_ATTRIBUTE_SET)]; }
  AttributeSet& current() { return set(current_number); }
  const AttributeSet& current() const { return set(current_number); }
  static bool valid(int n) { return n >= FIRST_ATTRIBUTE_SET && n <= LAST_ATTRIBUTE_SET; }
};

// Makes set n current and returns the previous current set number (n outside −3..256: no change).
int GET_ATTR(Program& p, int n);
// Copies set n into the save slot (set 0); returns n.
int SAVE_ATTR(Program& p, int n);
// Copies the save slot into set n; returns n.
int RESTORE_ATTR(Program& p, int n);
// Copies set n into the current set; returns n.
int COPY_ATTR(Program& p, int n);
// Number of the first named set 1..count whose name equals `name` in all 16 characters, else 0.
int ATTR_NR(const Program& p, const FixedText<16>& name);
// Prints set n (header, ten group lines, a blank line); the current set stays. Returns 0.
int PRINT_ATTR(Program& p, int n);
// Builds the three templates and fills the default sets (ATTR_RESET). Returns 0.
int ATTR_INIT(Program& p);
// Copies "!AllgDef", "!QPDef", "!DipDef" to sets −1, −2, −3. Returns 0.
int ATTR_RESET(Program& p);
// Stores input group k (1..10) of the current set from a1..a5, rounded to single precision.
void ATTR_INP(Program& p, int k, double a1, double a2, double a3, double a4, double a5);
// Outer apertures of the default sets for the floor plan with its two drawing widths.
void ATTR_STRAPL(Program& p, double r1, double r2);
// Outer apertures of the default sets for a graphics element of subtype k (11 or 12).
void ATTR_TYP37(Program& p, int k, double a, double b, double f, double c, double d);

}  // namespace tarvo
