// CENTERING_DATA: the beam-alignment device lines (at most 20), read from the device file and
// checked against the current beam line; the orbit-correction panel, the straightening dialogs and
// the online position correction work from them. Rows are numbered 1..20.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int MBA_ROWS = 20;

// Device slots of a row: odd horizontal, even vertical; slot = plane + 2·(role − 1), role 1 steerer
// 1, 2 steerer 2, 3 grid 1, 4 grid 2.
enum MbaSlot : int {
  MBA_H_STEERER_1 = 1, MBA_V_STEERER_1 = 2, MBA_H_STEERER_2 = 3, MBA_V_STEERER_2 = 4,
  MBA_H_GRID_1 = 5, MBA_V_GRID_1 = 6, MBA_H_GRID_2 = 7, MBA_V_GRID_2 = 8,
};

struct CenteringData {
  std::array<FixedText<4>, MBA_ROWS + 1> MBA_SECTION;  // section code of each row
  std::array<std::int32_t, MBA_ROWS + 1> MBA_KIND{};   // index 1..14 of the row's code in MBA_MASK, 0 none
  std::array<std::int32_t, MBA_ROWS + 1> MBA_LINE{};   // file line of the row; negative when the check found it unusable
  std::array<FixedText<8>, 15> MBA_MASK;               // the configuration codes 0..14 ("|" needed, "_" not)
  std::array<std::array<FixedText<16>, 9>, MBA_ROWS + 1> MBA_DEVICE;  // [row][slot 1..8] steerer and grid names
  std::array<std::array<FixedText<16>, 5>, MBA_ROWS + 1> MBA_QUAD;    // [row][1..4] quadrupole names
  std::array<std::array<char, 9>, MBA_ROWS + 1> MBA_SIGN{};           // [row][slot] "-" for an inverted device
  // [row][1..4] target beam position in mm: 1 horizontal grid 1, 2 vertical grid 1, 3 horizontal
  // grid 2, 4 vertical grid 2.
  std::array<std::array<double, 5>, MBA_ROWS + 1> MBA_TARGET{};
  // [row][1..4] beam position taken last at the same four grid planes (mm), by the one-grid
  // straightening.
  std::array<std::array<double, 5>, MBA_ROWS + 1> MBA_MEASURED{};
  std::int32_t MBA_COUNT = 0;                          // rows held, 0..20
  std::array<FixedText<32>, MBA_ROWS + 1> MBA_ITEM_TEXT;  // display text of each row (the check)
  // The device-line format; a file must set it with a format line before its first device line.
  FixedText<64> MBA_FORMAT{std::string_view("(a4,2(3x,2(1x,a1,a8),2(1x,a1,a8,f6.1)))")};
  bool format_read = false;           // a format line has been read in this run
  std::int32_t MBA_CURRENT = 0;       // the row the centering tools work on, 0 none (the reader sets 0)
  // The choice of display devices of the last row of kind 1..14 the check handled (rows of kind 0
  // are shown by it).
  std::int32_t display_first = 0;
  std::int32_t display_second = 0;
  // The menu action of a row (the beam-centering slot), installed by the session at start-up.
  std::function<void(class Program&, int row)> row_action;
};

}  // namespace tarvo
