// The work on one replayed job of kind 1: the driver's share (case identifier, framed case header,
// status section 1, plot notes, the matrices-only case) and the evaluation chain (envelope
// listing, beam ellipses and their TRANSPORT notation, fit state, phase-space pages, ring
// evaluation, fit derivatives, acceptance or tune scan). Everything goes to the listing unit.
#pragma once

namespace tarvo {

class Program;

// Evaluates the job whose records were just read; its option number is in BATCH_STATE's digits.
void evaluate_case(Program& p);

}  // namespace tarvo
