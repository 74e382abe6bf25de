// The records and constants that model/attribute_sets.h works on, apart from its routines so that
// `Program` can hold them. Module ATTRIBUTE: the attribute sets, named records of 45
// single-precision values (lengths, apertures, field limits, edges, alignment, degrader material)
// numbered −3..256, with the three templates and the current set.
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

}  // namespace tarvo
