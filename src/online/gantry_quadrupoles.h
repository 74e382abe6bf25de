// The two gantry quadrupoles G3QD41 and G3QD42: the control system keeps four parameters for each,
// and the program works with one strength under the name kL_G3QD41 or kL_G3QD42.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

// 0 for kL_G3QD41, 1 for kL_G3QD42 (trailing blanks ignored), −1 for any other name.
inline int gantry_quadrupole_of(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  const std::string_view n = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
  if (n == "kL_G3QD41") return 0;
  if (n == "kL_G3QD42") return 1;
  return -1;
}

// Parameter `which` of quadrupole q: 1 kL, 2 dkL, 3 Scale_dkL, 4 kL_EFG.
inline std::string gantry_parameter_name(int q, int which) {
  static constexpr const char* PREFIX[] = {"", "kL_", "dkL_", "Scale_dkL_", "kL_EFG_"};
  return std::string(PREFIX[which]) + (q == 0 ? "G3QD41" : "G3QD42");
}

}  // namespace tarvo
