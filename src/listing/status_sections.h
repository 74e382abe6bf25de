// The sections of the status printout, one function each (private to the listing library).
#pragma once

namespace tarvo {

class Program;

void beam_section(Program& p, int unit);              // 1
void fit_section(Program& p, int unit);               // 2
void start_end_section(Program& p, int unit);         // 3
void reference_path_section(Program& p, int unit);    // 4
void derivative_section(Program& p, int unit);        // 5
void ring_summary_section(Program& p, int unit);      // 6
void closed_orbit_section(Program& p, int unit);      // 7
void working_line_section(Program& p, int unit);      // 8
void tune_scan_section(Program& p, int unit);         // 9
void particle_set_section(Program& p, int unit);      // 10

}  // namespace tarvo
