// The version banner at the start of a run (STARTM), the CPU-time report of the command ZEIT
// (STARTM_ZEIT), the end of the program with the stop banner of the run log (STARTM_STOP), and the
// edition's page length and pick level (JORIO_INF).
#pragma once

#include <string>
#include <string_view>

#include "interp/version_banner_records.h"

namespace tarvo {

class Program;

// Banner line " Start " with the title, then the edition and device-mode line; takes the first
// CPU-time reading.
void STARTM(Program& p);
// CPU time since the previous reading and since STARTM, to the protocol unit and the command window.
void STARTM_ZEIT(Program& p);
// The end line, the command log closed, the stop banner of the run log, the run log closed, and
// the end of the program (throws ProgramStop{0}).
[[noreturn]] void STARTM_STOP(Program& p);
// Page length of the command-window pager and pick level of the envelope window for the edition.
void JORIO_INF(Program& p, int& page_length, int& pick_level);

// Lines of the run log's banners: the frame line, the line with the gap and the line with the
// date and time (`word` is "Start" or "Stop").
std::string run_log_frame_line();
std::string run_log_gap_line();
std::string run_log_date_line(std::string_view word, std::string_view date, std::string_view time);

}  // namespace tarvo
