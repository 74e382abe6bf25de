// The expert console QOXEXP: one console line (an option word starting with "-" and its
// arguments) read from INPUT_LINE and carried out against the control-system interface library.
// The dispatcher's state 207 runs it line by line until "-x".
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvo {

class Program;

// Carries out the console line in INPUT_LINE. Returns 2 after "-x", 0 after every other line.
int QOXEXP(Program& p);

// Word k (1..count) of the last console line as typed, trailing blanks cut; empty beyond the count.
std::string_view console_word(const Program& p, int k);

// Number words of a console line: each reads word k, or prints the refusal line (the word is no
// number or is missing) and gives false. Nothing is stored on failure.
bool console_integer(Program& p, int k, std::int32_t& value);
bool console_double(Program& p, int k, double& value);
// Prints the refusal of a line with fewer than `needed` words; false when it printed it.
bool console_has_words(Program& p, int needed);

// One line straight to the command window, past the run log (the console's output path).
void console_line(Program& p, std::string_view text);
// Runs a command text of the command language at a new macro level through the session's runner
// (OPERATOR_STATE.TARVO_CALL, installed at start-up) and returns its result; a program without the
// session's runner refuses the text with a message and returns −1.
int run_command_text(Program& p, std::string_view text);

// The options that change or fit the optics model: "-emc", "-qmat", "-fokus", "-bump".
void console_emc(Program& p);
void console_qmat(Program& p);
void console_fokus(Program& p);
void console_bump(Program& p);

}  // namespace tarvo
