// The TRANSPORT input deck of the current beam line (export letter "T"): title, start beam,
// control cards, fringe-field values, the element cards in the order the beam passes the elements
// (blocks and references expanded) and the closing card.
#pragma once

namespace tarvo {

class Program;

// Brings the optics up to date (start beam, preparation pass, full recomputation) and writes the
// deck on `unit`, which the caller has opened for formatted writing; `extra` has no effect. The
// deck is written only on that unit: the general output file (slot 11) is never touched.
void JORTRA(Program& p, int unit, int extra);

}  // namespace tarvo
