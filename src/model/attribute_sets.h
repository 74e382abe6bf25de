// Module ATTRIBUTE: the attribute sets, named records of 45 single-precision values (lengths,
// apertures, field limits, edges, alignment, degrader material) numbered −3..256, with the three
// templates and the current set. Readers select a set with GET_ATTR and read current() in place.
#pragma once

#include <array>
#include <cstdint>

#include "model/attribute_sets_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Makes set n current and returns the previous current set number (n outside −3..256: no change).
int GET_ATTR(Program& p, int n);
// Copies set n into the save slot (set 0); returns n.
int SAVE_ATTR(Program& p, int n);
// Copies the save slot into set n; returns n.
int RESTORE_ATTR(Program& p, int n);
// Copies set n into the current set; returns n.
int COPY_ATTR(Program& p, int n);
// Number of the first named set 1..count whose name equals `name` in all 16 characters, else 0.
int ATTR_NR(const Program& p, const FixedText<16>& name);
// Prints set n (header, ten group lines, a blank line); the current set stays. Returns 0.
int PRINT_ATTR(Program& p, int n);
// Builds the three templates and fills the default sets (ATTR_RESET). Returns 0.
int ATTR_INIT(Program& p);
// Copies "!AllgDef", "!QPDef", "!DipDef" to sets −1, −2, −3. Returns 0.
int ATTR_RESET(Program& p);
// Stores input group k (1..10) of the current set from a1..a5, rounded to single precision.
void ATTR_INP(Program& p, int k, double a1, double a2, double a3, double a4, double a5);
// Outer apertures of the default sets for the floor plan with its two drawing widths.
void ATTR_STRAPL(Program& p, double r1, double r2);
// Outer apertures of the default sets for a graphics element of subtype k (11 or 12).
void ATTR_TYP37(Program& p, int k, double a, double b, double f, double c, double d);

}  // namespace tarvo
