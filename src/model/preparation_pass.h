// The preparation pass VARUS, run after every edit of the element table and before every
// calculation, plot and export: it normalises the table, pairs blocks, derives the per-element
// data (momentum after each element, attribute handles, decode links, fit variables), draws the
// random errors from a generator restarted from the seed, changes the particle at strippers and
// degraders, and closes with the line totals, attribute sets, function generators and the
// sinusoidal multipole pattern.
#pragma once

namespace tarvo {

class Program;

// Runs the whole pass. Nothing it writes enters the undo journal.
void VARUS(Program& p);
// Second entry: n = 0 drops all fit variables (FIRST_VARIABLE := 1, no fit rows); n in 1..20000
// decodes the coupling code of element n into fit rows, as the last pass left the decode links.
void VARUS_DECO(Program& p, int n);
// Decodes code C of element i into fit rows of FIT_CONSTRAINTS and the coupling-group chain.
void VAR_DECO(Program& p, int C, int i);
// The multiplet length rule of a doublet (n = 2) or triplet (n = 3) element at i.
void MULANG(Program& p, int n, int i);

}  // namespace tarvo
