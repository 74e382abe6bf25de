// The beam-line menu "Strahlwege" of the second edition: the reading of the control system's
// beam-line identifier, which enables the section entries of that beam path and adds or removes
// the "Gantry" menu, and the thirteen section actions, each of which runs its section's macro
// from the macro library and then reads the devices (or, for the synchrotron, the local bump
// macro and the ramp presets).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

inline constexpr int SECTION_COUNT = 13;

// Reads "BEAMLINE_ID" and sets up the beam-line menu and the gantry menu.
void M_LOADBEAMLINE(Program& p);
// Section action `section` (1 QLN1 .. 13 T5, entries 2..14 of the menu).
void load_section(Program& p, int section);
// The section (1..13) named `name` ("QLN1" .. "T5", upper case); 0 for any other name.
int section_of_name(std::string_view name);
// Menu entries (1 .. 14) the identifier enables and whether it adds the gantry menu; false when the
// identifier is not in the table.
bool beam_line_sections(int identifier, bool (&enabled)[SECTION_COUNT], bool& gantry);
// The macro file `file` of the macro library: the folder "Makros" beside the program folder when the
// program folder's last name has three letters (its parent), else inside the program folder.
std::string macro_library_path(const Program& p, std::string_view file);

}  // namespace tarvo
