// PELL: the contents of the phase-space window. For every diagram of the phase-plane display it
// draws, by the diagram's coordinate codes and the calculation mode, the beam ellipse, the single
// particle or the particle cloud at the start or the end of the line, a cloud histogram, the RF
// bucket, or one of the special pictures; it lists the cloud's centroid and width.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

// title: the picture title for the frame; cell: sub-frame cell of the phase planes; the third
// argument is ignored; cloud_mode: the drawing mode handed to the cloud plots.
void PELL(Program& p, std::string_view title, int cell, int ignored, int cloud_mode);

// The RF voltage in kV at time t through the voltage function of the bunchers; 0 with a report
// when that function is not available.
double phase_window_voltage(Program& p, double t);

}  // namespace tarvo
