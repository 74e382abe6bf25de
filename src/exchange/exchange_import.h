// IMPORT, the second entry of the exchange dispatcher: the type letter chooses the kind, the file
// name is settled as for the export (typed with "&" and the default extension, or from the open
// dialog), and the program's own exchange file is read here section by section into the beam line,
// the beam, the fit table, the matrices and the stored settings. Command lines of a file run only
// after the user has seen them and agreed. The text of the file read is kept, so that the export's
// update mode can write the refitted values back into it, and a file of an old version is left
// upgraded beside itself as "<file>.neu".
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Result: the kind number (M 1, T 2, P 3, I 4, R 5, V 6, A 8, S 9, G 13; no G in the earlier
// build), 0 for another letter, 1 for mode −1 (the file drawn as an outline), −1 when no file was
// chosen, the name was a folder, the file did not open or failed to read, or the kind's reader is
// not available; −2 when the name cannot be used. A mode above 100 switches the trace on and is
// taken less 100. `mode2` goes to the readers (the cloud reader's mode for type M, mode 7).
int IMPORT(Program& p, std::string_view file, std::string_view type, int mode, int mode2);

// Reads the exchange file open on `unit` (import modes 1 to 4) and takes it whole, or refuses it
// with a report and leaves the beam line, the beam, the fit table, the matrices, the library and
// the kept text as they were: a line that does not read (but for an element line, which is
// reported and skipped), a line beyond the table's room, a file that is empty, holds no section or
// was cut short (`last_line_ended` false: its last line has no line end). Returns 1, or −1.
int read_exchange_file(Program& p, int unit, int mode, int mode2, bool last_line_ended = true);

// LABBER: the first and last column of the first real field of a record format (a probe record of
// eight blanks, three zeros and 3.33e33, whose first real field comes out as asterisks); 0, 0 when
// the format writes no asterisk.
void LABBER(std::string_view format, int& star_pos, int& trial_length);

// The update of the last imported exchange file (export mode 10): length and strength fields set to
// the element table's values and the file rewritten through `path`, the old one kept as
// "<path>.bak". Messages 333 (updated), 334 (unchanged), 335 (a record of another type).
void update_imported_file(Program& p, const std::string& path);

// MIXER: the old exchange file kept in the import text upgraded to the current layouts and written
// under `name`. Check and trace lines go to the protocol file when it is open.
void MIXER(Program& p, int unit, std::string_view name);

// POLLYPLOT: the outline file `name` drawn into the current plot, each polygon closed.
void POLLYPLOT(Program& p, std::string_view name);

}  // namespace tarvo
