// APOSTEL: the CAD position comparison. The program's own positions (a reference-point table) and
// the positions of a CAD model, matched by name, give a macro of "posi" commands that move each
// element along the beam line to its CAD position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvo {

class Program;

inline constexpr int POSITION_RECORDS = 1024;  // records read of each list, entries of the table

struct POSITION_ENTRY {
  std::string name;                 // 8 characters: the first word of the own-list line
  std::array<double, 3> own{};      // x, y, z in mm from the own list
  std::array<double, 3> cad{};      // x, y, z in mm from the CAD list; equal to `own` until matched
  std::int32_t found = 0;           // 1 once a CAD line has matched the entry
  std::int32_t kind = 0;            // 0 ordinary point, 1 marker, 2 dipole centre
};

// Reads the own list on `own_unit` and the CAD list on `cad_unit` and writes the shift macro on
// `out_unit`; the window shows the reports and the shifts. The units are neither opened nor closed.
void APOSTEL(Program& p, int own_unit, int cad_unit, int out_unit);

}  // namespace tarvo
