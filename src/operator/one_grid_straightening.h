// The straightening at one profile grid: the beam brought to its target at a named grid in one
// plane by the trajectory fit, with the grid's line of the beam-alignment device table; and the 66
// per-grid actions (a horizontal and a vertical one for each of 33 grids) that call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

class Program;

// `name` the grid name (blank-padded to 8). The outcome is reported in the command window; after
// a success every element value is sent to the devices.
void M_HORPG_GERADE(Program& p, std::string_view name);
void M_VERTPG_GERADE(Program& p, std::string_view name);

// The per-grid actions in the form of menu callbacks (the flag is not read and set to 0), named
// "M_HORPG_GERADE_<grid>SPEZ" and "M_VERTPG_GERADE_<grid>SPEZ"; no menu binds them.
using OneGridAction = void (*)(Program& p, int& flag);
struct OneGridEntry {
  std::string name;
  OneGridAction action;
};
const std::vector<OneGridEntry>& one_grid_actions();

}  // namespace tarvo
