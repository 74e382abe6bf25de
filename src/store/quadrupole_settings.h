// Stored quadrupole settings: the strengths of all quadrupoles of the system in use, kept as
// modification n (1..18) in data set CURRENT_SET + 1 + n of the library (SAVM), and put back (LESM).
// Modification 0 goes to the storage journal (SAVM) and comes from "MODI" entries of the card file
// (LESM).
#pragma once

namespace tarvo {

class Program;

// Loads modification n into the quadrupoles up to the end element, as one undo step.
void LESM(Program& p, int n);
// Stores the quadrupole strengths as modification n (n ≥ 1), into the journal (n = 0), or deletes
// modification |n| (n < 0).
void LESM_SAVM(Program& p, int n);

}  // namespace tarvo
