// INELE: reads the next element block of the card file into the element table. A block runs from
// a header line ("NR  LABEL" in columns 4 to 12) to an end line ("HIER ENDET" in columns 4 to 13);
// each line between them is one element in fixed columns, with implied decimals in number fields.
#pragma once

namespace tarvo {

class Program;

// Stores the elements of the next block behind table index `after` and returns the index of the
// last one stored, or `after` when none was stored (no card file, no further block, an empty
// block, or a full table). The card file is read through a stream of its own; each call goes on
// where the previous one stopped. A line with letters in a number field is reported and skipped.
int INELE(Program& p, int after);

}  // namespace tarvo
