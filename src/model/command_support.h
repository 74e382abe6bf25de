// Helpers that the command routines of the element table share: turning typed values into table
// indices and whole numbers with the refusal of bad values, and the common tail that runs after a
// command that changed the table.
#pragma once

#include <optional>

namespace tarvo {

class Program;

// A typed value that must be a number: NaN or an infinite value is refused with a message, and so
// is NO_VALUE (3.33e33) when `needed`. Returns true when the value may be used.
bool usable_value(Program& p, double value, bool needed = true);
// The table index of a typed user number: trunc(x) + 1, limited to −20001..20001 (the routines clamp
// it to the line). nullopt, after a message, for a value that is not a number or not given.
std::optional<int> table_index(Program& p, double user_number);
// A typed whole number (truncated toward zero), held within ±10⁹ so that the sums and negations the
// commands form of it stay in range. nullopt, after a message, for a value that is not a number,
// not given, or outside the 32-bit range.
std::optional<int> whole_number(Program& p, double value);

// The tail after a command that changed the element table: the preparation pass, the three
// recalculation flags and the status refresh flag.
void common_tail(Program& p);

}  // namespace tarvo
