// The XML save file and the XHTML element table of the current beam line (export letter "H"):
// XHTMLEXPORT sends mode 2 to the XML writer and every other mode to the XHTML table. Both write to
// a unit that the export has opened and leave it open.
#pragma once

namespace tarvo {

class Program;

void XHTMLEXPORT(Program& p, int unit, int mode);

// The XML save file.
void XMLEXPORT(Program& p, int unit);
void XMLEXPORT_ELEMENT(Program& p, int unit, int n);
void XMLEXPORT_BLOCK(Program& p, int unit, int first, int last, int count);

// The XHTML element table.
void HTMLEXPORT(Program& p, int unit);
void HTMLEXPORT_ELEMENT(Program& p, int unit, int n);
void HTMLEXPORT_BLOCK(Program& p, int unit, int first, int last, int count);

}  // namespace tarvo
