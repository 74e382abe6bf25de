// Lines of a beam-alignment device file for the tests: the format line, a device line with its
// two planes, and a file of two device lines (a section row and a quadrupole row).
#pragma once

#include <string>

namespace tarvo::testing {

inline constexpr const char* DEVICE_FORMAT = "(a4,1x,a8,2(2(1x,a1,a16),2(1x,a1,a16,f6.1)),4(1x,a16))";

// A device line: section, code, then per plane steerer 1, steerer 2, grid 1 with target, grid 2
// with target, then four quadrupoles.
inline std::string device_line(const std::string& code, const std::string& h, const std::string& v,
                               const std::string& quads) {
  auto field = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  auto plane = [&](const std::string& prefix, const char* grid_sign) {
    return " +" + field(prefix + "-STEERER-0001", 16) + " +" + field(prefix + "-STEERER-0002", 16) + " " + grid_sign +
           field(prefix + "-GRID-00000001", 16) + "   1.5" + " +" + field(prefix + "-GRID-00000002", 16) + "  -2.0";
  };
  return "HEBT " + field(code, 8) + (h.empty() ? plane("H", "-") : h) + (v.empty() ? plane("V", "+") : v) + quads;
}

// Comment, format, a section row, a comment, a quadrupole row.
inline std::string good_device_file() {
  return std::string("! beam alignment\n") + DEVICE_FORMAT + "\n" + device_line("||||||||", "", "", "") +
         "\n< comment\n" + device_line("|||_|||_", "", "", " QUADRUPOLE-00001") + "\n";
}

}  // namespace tarvo::testing
