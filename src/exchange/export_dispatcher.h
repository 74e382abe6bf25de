// EXPORT: the one entry for every file the program writes for itself or for other programs. The
// type letter chooses the kind; the dispatcher settles the file name (typed, with "&" for the
// system name, or from the save dialog), opens the main file and its companions, runs the writer of
// the kind and closes everything. The program's own exchange file is written here (exchange_file.h);
// the writers of foreign formats are reached through `ExportWriters`, where a writer that is not
// built yet is empty and its kind answers that it is not available.
#pragma once

#include <string>
#include <string_view>

#include "exchange/export_records.h"

namespace tarvo {

class Program;

// Fixed units of the export: the main file and the four companions.
inline constexpr int EXPORT_MAIN_UNIT = 24;
inline constexpr int EXPORT_COMPANION_UNITS[4] = {8, 9, 17, 18};

// Result: the kind number of the type letter (M 1, T 2, P 3, I 4, R 5, V 6, Q 7, H 9, X 10,
// G 13; in the earlier build Y 11 and Z 12), 0 for another letter, −1 when no file was chosen or the
// main file failed (or the kind's writer is not available), −2 when the name cannot be used or a
// companion failed. `from` and `to` are table indices (modes 4, 8 and −2 of type M). Mode −1 writes
// the exchange file into the open PostScript file as comment lines.
int EXPORT(Program& p, std::string_view file, std::string_view type, int mode, int from, int to);

// The kind letter that the type text of EXPORT and IMPORT names: the program's own name "TARVO",
// the commands' default type, stands for its own exchange file (M); any other text for its first
// letter, upper-cased ("T" and "TRANSPORT" for TRANSPORT).
char exchange_kind_letter(std::string_view type);

// The name of a companion file: the main name with its extension (a "." among its last four
// characters after the last "/" or "\") replaced by `extension`, or with "." and `extension`
// appended; cut at 255 characters.
std::string COMPANION_NAME(std::string_view main_name, std::string_view extension);

}  // namespace tarvo
