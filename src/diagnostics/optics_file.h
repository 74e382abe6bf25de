// The optics macro file: SAVOPT writes the settings of a range of elements as a macro of element
// commands (strengths per 1 T·m, so that they stay valid at another energy), LESOPT reads the
// quadrupole strengths of such a file straight back into the element table, OPTIKFILE turns the
// file argument into a path and opens it.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;
class StagedFiles;

// Writes elements from..to (table indices) in `mode` (1 all kinds by label, 2 all kinds by number,
// 3 quadrupoles and solenoids, 4 steerers). The file replaces an old one only when it was written
// whole. Returns 0 when the file was written, else the negative code of OPTIKFILE (−4 for a mode
// outside 1..4, −5 for a file that could not be written whole: said with its name, an old file
// stays as it was).
int SAVOPT(Program& p, std::string_view file, int from, int to, int mode);
// Reads the quadrupole lines of a file written by SAVOPT into parameter 5 of the quadrupoles their
// labels name. from, to and mode are not used. Returns 0, 1 when the file does not exist, or the
// negative code of OPTIKFILE.
int LESOPT(Program& p, std::string_view file, int from, int to, int mode);
// access 2 writing, 1 reading. 0 opened; 1 reading a file that does not exist; −1 dialog cancelled
// or open failed; −2 the argument named a folder (remembered and shown; nothing to report);
// −3 the name holds "]". Given `staged`, a file for writing is opened through it (under its
// temporary name).
int OPTIKFILE(Program& p, int access, StagedFiles* staged = nullptr);

}  // namespace tarvo
