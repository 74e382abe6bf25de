// PARMTEQ_IMPORT: the exit particles of an RFQ design code as the start particle cloud. A small
// parameter file names the ion, its energy, the RF frequency and the point file.
#pragma once

namespace tarvo {

class Program;

// Reads the parameter file on `parameter_unit` (and closes it), then the point file, which it opens
// itself on `point_unit`. Only when the parameters are sound (mass > 0, frequency > 0, energy ≥ 0)
// and every point line reads does it set the reference particle (KART, KBET), fill the start cloud
// and switch to particle-cloud mode; any failure shows message 321 (with the bad line named) and
// leaves particle, cloud and mode as they were. Returns 0.
int PARMTEQ_IMPORT(Program& p, int parameter_unit, int point_unit);

}  // namespace tarvo
