// QUAGRA: the magnet-strength bar plot of the optics window: one bar per magnet of a family
// (quadrupole gradients, steerer or sextupole strengths) with the frame of its allowed range and
// its name; MINB and MAXB give the field limits of the current attribute set.
#pragma once

namespace tarvo {

class Program;

// full_scale 0 scales automatically; spacing < 0 puts the bars at their path positions; height in
// cm (taken when > 0); mode 1 quadrupoles, 2 steerers, 3 sextupoles, negative signed bars, 0 keeps
// the settings of the last call; slots per element and the slot of this picture.
void QUAGRA(Program& p, double full_scale, double spacing, float height, int mode, int slots, int slot);
float MINB(const Program& p, double v);
float MAXB(const Program& p, double v);

}  // namespace tarvo
