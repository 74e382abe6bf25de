// The manuals made from the help texts: the PostScript booklet (title page, commands by subject,
// the alphabetic list and every command's description), the HTML manual (a main page and a
// page folder, or one page), and the driver that rebuilds the help file from its source first.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvo {

class Program;

inline constexpr int MANUAL_ORDER_SIZE = 256;
using CommandOrder = std::array<int, MANUAL_ORDER_SIZE + 1>;  // entries 1..256

// Fills order(1..NCMD − 20) with the command numbers sorted by the first four characters of their
// keywords (stable); returns the first position whose keyword does not begin with a blank.
int KOMM_ALF(Program& p, CommandOrder& order);

// Writes the PostScript manual `name`. Returns 0, or 26 when a help text cannot be read.
int DAVURADE_PS(Program& p, std::string_view name, int flag);

// Writes the HTML manual: mode 1 one page `name`, mode 2 the main page `name` and the pages in
// "html_" + language letter. Returns 0, or nonzero when a page or the folder cannot be made (the
// failure is reported).
int DAVURADE_HTML(Program& p, std::string_view name, int mode);

// Converts one help line for a page: "<", ">" and "&" become entities and every "==>" followed by
// a command keyword becomes a link to that command (mode 1 an anchor, other modes a page with the
// extension `ext`). Returns the length of `out`.
int LINKGEN(Program& p, std::string_view text, std::string& out, int mode, std::string_view ext);

// Builds the help file `target` from the source `source` with HELPGEN and reports it
// (" -HELPGEN- " and the source's file name, then a failure as its message). Returns HELPGEN's status.
int rebuild_help_file(Program& p, std::string_view source, std::string_view target);

// The manual driver: rebuilds the help file when its source is newer (mode 1: always), then writes
// both manuals. Returns 0 or the status of the failed step.
int DAVURADE(Program& p, int mode);

}  // namespace tarvo
