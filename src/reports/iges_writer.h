// The IGES record layer (ASCII form, 80-column records, sections S G D P T) and the point
// entries of the IGES export: DE_PREP stores the directory values of the next entity, IGS_ZEILE
// writes a section text or adds an entity, EINTRAG_PUNKT adds a point with its line and note.
// The parameter data and the group "Menge" wait in memory until the file is finished.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// Stores the directory fields 1, 3..9, 12, 13, 15, 18 and 19 of the next entity.
void DE_PREP(Program& p, int type, int structure, int line_font, int level, int view, int matrix, int label_display,
             std::string_view status, int line_weight, int colour, int form, std::string_view label, int subscript);
// Section code 1 Start, 2 Global (IGES_TEXT as records), 4 one entity (IGES_TEXT its parameter
// data, DE_FIELDS its directory values), 5 finish the file; other codes do nothing.
void IGS_ZEILE(Program& p, int code);
// A point (116) at (x, y, z) with `label`, the line (110) from the previous point when `flag` > 0
// and the point moved, and a note (212) with the label when it is not blank. flag −1 marks the
// first point of a file; the call leaves 1 in it.
void EINTRAG_PUNKT(Program& p, std::string_view label, double x, double y, double z, int& flag);

// The positions (from 0) of `text` that are parameter delimiters ("," or ";" outside Hollerith
// strings), for the record breaks.
std::string delimiter_mask(std::string_view text);

}  // namespace tarvo
