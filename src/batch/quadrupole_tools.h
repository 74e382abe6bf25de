// Tools 22 and 24 of the test command: two quadrupole settings recorded and interpolated, and the
// macros that carry a change of the quadrupole lengths.
#pragma once

namespace tarvo {

class Program;
struct ToolArgs;

// test,22,t: t = 0 records setting A, t = 1 setting B, any other t sets A + t·(B − A).
void quadrupole_settings(Program& p, const ToolArgs& x);
// test,24,1 records the quadrupole lengths; test,24,2 writes the three macros and records anew.
void length_macros(Program& p, const ToolArgs& x);

}  // namespace tarvo
