// The work of the element-table commands once the command reader has decoded their arguments.
// Each routine takes the arguments as typed (user numbers, with NO_VALUE for an argument that was
// not given), refuses bad values with a message, fills the defaults, calls the routine that does
// the work, writes the command's protocol line and messages, and runs the common tail (the
// preparation pass, the recalculation flags and the status refresh flag) where the command does.
// The dispatcher binds them to the command line. Each returns the number of the message it
// printed for a refusal or failure, −1 for a refusal of a bad value, and 0 otherwise.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// "KELE" element, parameter, value: returns KELE's result (1, or 2 while a stored procedure runs),
// or −1 for a bad element or parameter number.
int kele_command(Program& p, double element, double parameter, double value);
// "COPY" from, to (default: from), after (default: the end element).
int copy_command(Program& p, double from, double to, double after);
// "MOVE" from, to (default: from), after (default: the end element).
int move_command(Program& p, double from, double to, double after);
// "DELE" from, to (default: from).
int delete_command(Program& p, double from, double to);
// "OVER" from, to (default: from), target (default: the element behind the end element).
int overwrite_command(Program& p, double from, double to, double target);
// "TAUS" from, to: reverses the stretch.
int taus_command(Program& p, double from, double to);
// "REVERT": turns the whole line and the beam end for end.
int revert_command(Program& p);
// "ZYKL" element, offset in mm.
int zykl_command(Program& p, double element, double offset);
// "POSI" from, to (default: from when only from was given), distance in mm, mode (default: no limit).
int posi_command(Program& p, double from, double to, double dz, double mode, bool to_given, bool mode_given);
// "QURF" from, to (default: from), mode (default: 0, removal).
int qurf_command(Program& p, double from, double to, double mode);
// "KORE" element, partner (negative: opposite sense). Without arguments only the pass runs.
int kore_command(Program& p, double element, double partner, bool given);
// "IELE" element, parameter, increment.
int iele_command(Program& p, double element, double parameter, double increment);
// "LAZY" (lazy = true) and "BUSY" first, last, type filter, subtype filter (given or not).
int busy_lazy_command(Program& p, bool lazy, double first, double last, double type_filter, double subtype_filter,
                      bool subtype_given);
// "LOCUS" element, X, Y, direction (degrees); given_bits: bit 0 X, bit 1 Y, bit 2 direction typed.
int locus_command(Program& p, double element, double x, double y, double direction, int given_bits);
// "LOCUS" with a system name: element, the stored system, its start marker's element number (or,
// when stored_label is not empty, its label), and the fourth argument whose decimal digits choose
// what is imposed (hundreds X, tens Y, units direction). Both LOCUS forms run the preparation pass
// and leave the results as they are (the optics do not change).
int locus_library_command(Program& p, double element, std::string_view system, double stored_element,
                          std::string_view stored_label, double fourth, bool fourth_given);

}  // namespace tarvo
