// Routines of the optics engine that the system library calls (the example systems, the loading of
// a stored system, the beam-type commands). The optics issue builds them; until then each reports
// plainly that it is not available and changes nothing.
#pragma once

namespace tarvo {

class Program;

// True when the start beam has an x-y coupling term or a correlation with dp/p.
bool KOPPTEST(Program& p);
// Inserts the constraint `code` with two values at the top of the active fit set.
void FSTD(Program& p, int code, double first, double second);
// Picks standard fit variables among the elements of `type` and `subtype`; `found` receives the last
// element found. Returns 1 when too few were found.
int VSTD(Program& p, int count, int limit, int type, int subtype, int search_mode, int& found);
// Makes fit set `set` (1 or 2) the active one; 0 clears the saved end elements.
void FITN(Program& p, int set);
// Classifies the beam at the end of the line against its final drift section (ATYP), and the same
// with the per-plane comparison (ATYP_PRINT, command BTYP).
void ATYP(Program& p);
void ATYP_PRINT(Program& p);

}  // namespace tarvo
