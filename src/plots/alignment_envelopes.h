// JUPENV: the envelope picture of the alignment study. Every corner point of the study's polygon
// in one plane is set on the line's misalignment elements (and, on request, corrected by the two
// steerer kicks the study found for it) and its trajectory is drawn over one aperture frame.
#pragma once

namespace tarvo {

class Program;

// iplane 2 horizontal, 3 vertical; mode 2 applies each corner point's steerer kicks (fit rows 1
// and 2 must then be the strengths of two steerers of the plane), any other mode draws the corner
// points uncorrected. Returns iplane when the picture was drawn; 0, with nothing drawn or changed,
// when no polygon is stored, iplane is not 2 or 3, or the fit rows are not the plane's steerers.
// Afterwards the plane's misalignments stand at 0 and the steerers at their values before the call.
int JUPENV(Program& p, int iplane, int mode);

}  // namespace tarvo
