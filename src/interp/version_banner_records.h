// The records and constants that interp/version_banner.h works on, apart from its routines so that
// `Program` can hold them. The version banner at the start of a run (STARTM), the CPU-time report
// of the command ZEIT (STARTM_ZEIT), the end of the program with the stop banner of the run log
// (STARTM_STOP), and the edition's page length and pick level (JORIO_INF).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

inline constexpr int TITLE_SHOWN = 44;  // characters of PROGRAM_TITLE in the banner and the end line

// Saved state of STARTM, zero at program start.
struct VersionBannerState {
  float start_stamp = 0.0f;      // CPU seconds at the last STARTM
  float previous_stamp = 0.0f;   // CPU seconds at the last STARTM or STARTM_ZEIT
  float current_reading = 0.0f;  // CPU seconds read by STARTM_ZEIT
};

// Ends the program: thrown by STARTM_STOP (and by a start-up that cannot go on) and caught only by
// the program's body, which returns `exit_code`. Not derived from std::exception, so that the
// command boundary, which reports and survives exceptions, lets it pass.
struct ProgramStop {
  int exit_code = 0;
};

}  // namespace tarvo
