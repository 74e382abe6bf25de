// TRANSPORT_IMPORT: the transfer map of a TRANSPORT run (first-, second- and third-order parts)
// and its length, read from the run's listing into one numbered slot of HIGHER_ORDER.
#pragma once

namespace tarvo {

class Program;

// Reads the listing on `unit` (open for reading at its start). The slot is the number that the
// title line begins with. Every part is read into scratch first: a part is stored only when it is
// complete, and nothing is stored without a complete first order; a read fault names its line.
// The matrix length goes to the transport matrix elements of the slot. Returns 28 when the title
// gives no usable matrix number, else 0.
int TRANSPORT_IMPORT(Program& p, int unit);

}  // namespace tarvo
