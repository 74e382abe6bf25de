// VERMESSUNGS_IMPORT: a survey point list (name, measured and nominal position of each point) turned
// into a comparison listing and "posi"-style shift lines, one block for each E point followed by
// the A point of the same element.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// Reads the list on `survey_unit` to its end, writes the blocks on `listing_unit` and the shift
// lines to the protocol file's unit 2; `start_element` is shown in the progress line only. Every
// import starts with a clear pairing state. Returns −1 (no element added).
int VERMESSUNGS_IMPORT(Program& p, int survey_unit, int listing_unit, int start_element);

// True when a name could end the quoted label of a command line early or start a comment in it.
bool breaks_command_line(std::string_view name);

}  // namespace tarvo
