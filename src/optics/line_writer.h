// Helpers of the listing files (not part of the library's face): one formatted write into
// LINE_BUFFER from line 1 with its status kept in IO_STATUS, and the guard that turns a value
// without a finite result into one that prints as a field of asterisks.
#pragma once

#include <cmath>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

// Writes `items` with `format` into LINE_BUFFER from line 1, keeps the status in IO_STATUS and
// returns the number of lines written.
int compose_lines(Program& p, std::string_view format, std::span<const fio::OutItem> items);
int compose_lines(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items);

// A quantity that has no finite value (a division by zero, the root of a negative number) is
// printed as asterisks: a value far beyond every field takes its place. Finite values pass.
inline double finite_or_overflow(double x) { return std::isfinite(x) ? x : 1.0e300; }

}  // namespace tarvo
