// Two services of the export: RENAME_BAK keeps the previous contents of a file as "<file>.bak"
// before it is rewritten, RUN_TRANSPORT runs the external TRANSPORT program on a deck. Both work
// with file-system calls and an argument vector: no command file, no shell.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// The used part of a file-name argument: up to a NUL, without trailing blanks.
std::string used_file_name(std::string_view name);

// Removes "<file>.bak" and renames the file to it. True when the backup exists afterwards; a
// failure is reported and the file is left as it was.
bool RENAME_BAK(Program& p, std::string_view file);

// The listing name of a deck: the text after its last "." (in the file-name part) replaced by "out",
// or ".out" appended when there is none.
std::string transport_listing_name(std::string_view deck);

// The environment variable that names the TRANSPORT program in place of "Transport-T" of the
// program folder.
inline constexpr const char* TRANSPORT_PROGRAM_VARIABLE = "TARVO_TRANSPORT_PROGRAM";
// The TRANSPORT program that RUN_TRANSPORT starts.
std::string transport_program(const Program& p);

// Runs the TRANSPORT program (transport_program) on the deck, with the deck and the listing name as its
// two arguments, and waits. Writes the program line and the call line with its exit code (−1 when
// it did not start) to the protocol file; a failed start or a non-zero exit is also shown in the
// command window. A missing deck starts nothing. True when TRANSPORT ended with exit code 0.
bool RUN_TRANSPORT(Program& p, std::string_view file);

}  // namespace tarvo
