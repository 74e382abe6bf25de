// The ring-parameter module: the ring summary SYNPAR (closed orbit, periodic solution, eigen-
// analysis, chromaticities, space-charge limit, printed), its two silent vector forms, and the six
// ring values of the twiss export.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

// A ring value exists when it is finite and below NO_VALUE (the mark of the program's records).
bool available(double value);
// The mark that a listing or a file shows for a value that does not exist ("n/a"), in the dialog
// language.
std::string not_available_mark(const Program& p);
// A ring value as a listing item: the value, or `mark` where it does not exist.
fio::OutItem listed(double value, std::string_view mark);
// A value as a fixed-point field of `width` characters with `decimals` decimals, widened as far as
// the value needs (a chromaticity of −285.15 shows as its number, not as asterisks), or `mark`
// right-aligned in the field where the value does not exist.
std::string widened(double value, int width, int decimals, std::string_view mark);

// The ring summary, printed into the command window; installs the matched beam when both planes
// are stable. Values that do not exist (the tunes of an unstable plane, the chromaticities without
// tunes, momentum compaction and transition gamma of a ring that is not stable in both planes)
// are shown as not available. Leaves the optics six-dimensional and marks a recalculation.
void SYNPAR(Program& p);
// Closed orbit, periodic solution into W (at least 69 slots, slot s at index s − 1) and
// eigen-analysis; installs the matched beam when fx = fy = 1. Prints nothing.
void SYNPAR_ORBIT(Program& p, std::span<double> W, int& count, int& fx, int& fy);
// Periodic solution (twice), eigen-analysis and the two-point momentum scan into W (slots 1..49;
// 36 and 37 the relative chromaticities). No closed-orbit search of its own. Prints nothing.
void SYNPAR_CHROM(Program& p, std::span<double> W, int& count, int& fx, int& fy);

// Whether the line is a ring: it closes on itself, its bends over all superperiods turning it by a
// whole number of turns, or it is compressed into the revolutions of a ring (KOMP). A line that
// does not is a transfer line, which has no periodic solution of its own.
bool line_is_ring(Program& p);

// Ring values of the twiss export. A tune or compaction of NO_VALUE (above 100000) is returned as 0.
double GETHORIZONTALQVALUE(Program& p);
double GETVERTICALQVALUE(Program& p);
double GETHORIZONTALCHROMATICITY(Program& p);
double GETVERTICALCHROMATICITY(Program& p);
double GETEDGTQVALUE(Program& p);
double GETGAMMATRANSITION(Program& p);

}  // namespace tarvo
