// File-name substitution for typed file names: "&" stands for the current system's name, and a
// name without an extension gets the extension of its kind.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// out := `name` (up to its used length) with each "&" replaced by the current system's name (its
// used part; a blank name counts as one blank) and ".ext" appended when the part after the last
// path separator has no "." and the name neither ends with a separator nor holds "]". The result is
// cut at `out_length` characters. Returns the number of "&" replaced.
int AMPER(Program& p, std::string_view name, std::string& out, std::string_view ext, std::size_t out_length = 260);

// Whether `name` may be a system name: one that holds a path separator or ".." could lead a
// substitution of "&" out of the folder the user typed, so it is refused where names are given.
bool safe_system_name(std::string_view name);
// Whether `name` is blank: blanks, or the zero bytes the name of the next selection starts with.
// Such a name is no system name: DIR does not list it and no later start finds it.
bool blank_system_name(std::string_view name);
// The name as the messages show it: its zero bytes as blanks.
std::string shown_system_name(std::string_view name);

}  // namespace tarvo
