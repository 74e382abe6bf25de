// VERMESSUNGS_IMPORT: a survey point list (name, measured and nominal position of each point) turned
// into a comparison listing and "posi"-style shift lines, one block for each E point followed by
// the A point of the same element.
#pragma once

#include <string_view>

#include "exchange/import_records.h"

namespace tarvo {

class Program;

// Reads the list on `survey_unit` to its end, writes the blocks on `listing_unit` and the shift
// lines to the protocol file's unit 2; `start_element` is shown in the progress line only. Every
// import starts with a clear pairing state. A line of at least eight words whose six values are
// words is a heading and passed over; a point with a value that is no finite number, a line the file
// ends inside (IMPORT_STATE.cut_line: the file was cut short) or a pair whose correction is no finite
// number is named and refuses the whole list. Returns −1 (no element added), or SURVEY_LIST_REFUSED.
int VERMESSUNGS_IMPORT(Program& p, int survey_unit, int listing_unit, int start_element);

// True when a name could end the quoted label of a command line early or start a comment in it.
bool breaks_command_line(std::string_view name);

}  // namespace tarvo
