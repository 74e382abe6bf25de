// The function codes through which the straightening dialogs and the test command reach the
// orbit-correction panel and the envelope window, and the trace of the panel exchanges on unit 99.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

inline constexpr int PANEL_TRACE_UNIT = 99;

// Starts function `code`: 2 the orbit-correction panel with virtual accelerator `arg`, 3 the
// envelope window; 1, 4, 5 nothing. Returns `code` for 1..5, else 0.
int JOR_FCODE(Program& p, int kid, int code, int keep, int arg);
// Exchanges the texts of panel control `jd` (MR_X_FELD) and traces the exchange on unit 99.
int MR_Y(Program& p, int kid, int jd, std::string& label, std::string& value, int n1, int n2);
// Presses panel button k (MR_X_KNOPF).
int JOR_FCODE_KNOPF(Program& p, int kid, int k);

// One record on unit 99; the unit is connected to "fort.99" in the program folder at its first use.
void panel_trace(Program& p, std::string_view record);

}  // namespace tarvo
