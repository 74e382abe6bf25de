// What every reader of an outside text file shares: the reports of a line that holds a tab
// character and of a line whose values failed to decode, the reading of numbers that refuses a
// value that is not finite, and the test whether the file ends inside its last line.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo {

class Program;

// Position (from 1) of the first tab in `text`, 0 when none; with a tab shows the warning and the
// line (at most 99 characters, a longer line cut to 95 and " ...").
int TABU(Program& p, std::string_view text);
// Shows the read-error line: the line number and the first used_length characters of `text`
// (more than 78 cut to 74 and " ...").
void LESEFEHLER(Program& p, int line_number, std::string_view text, int used_length);

// Status of a read that met a number that is not finite (NaN, Infinity).
inline constexpr int NOT_FINITE = 9001;

// Reads `items` from `line` with `format`. A number that is not finite fails the read, as a field
// that is no number does: no reader takes NaN or Infinity from a file. Returns the read status
// (0: read).
int read_finite(std::string_view line, std::string_view format, std::span<const fio::InItem> items,
                fio::FormatCache* cache = nullptr);
int read_finite(std::string_view line, std::string_view format, std::initializer_list<fio::InItem> items,
                fio::FormatCache* cache = nullptr);

// The number of the last line of the file `name` when the file ends inside that line (its last
// byte is no line end), 0 when it ends with a line end, is empty or cannot be read. A program
// ends every line it writes: a listing whose last line has no end was cut short.
int cut_last_line(std::string_view name);

}  // namespace tarvo
