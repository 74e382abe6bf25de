// Physical constants, units and marks shared by the whole program. Units used throughout:
// longitudinal position in mm, transverse positions in mm and angles in mrad, beta functions and
// dispersion in m, emittances in mm·mrad, energies in MeV/u, rigidity in Tm, misalignment angles in
// degrees, function-generator time in ms.
#pragma once

namespace tarvo {

// A value not given (keep the current one) in command arguments; an unset parameter or an
// unlimited aperture elsewhere.
inline constexpr double NO_VALUE = 3.33e33;

// Atomic mass unit in MeV.
inline constexpr double ATOMIC_MASS_UNIT_MEV = 931.494043;
// Electron mass in atomic mass units.
inline constexpr double ELECTRON_MASS_U = 0.0005485799097053377;
// 10^9 divided by the speed of light: rigidity in Tm from momentum per charge in GeV/c.
inline constexpr double RIGIDITY_FACTOR = 3.3356409519815204;
// Speed of light in m/s.
inline constexpr double SPEED_OF_LIGHT = 299792458.0;
// Degree-to-radian factor pi/180.
inline constexpr double DEGREE = 3.14159265358979323846 / 180.0;

// Largest number of elements in a beam line.
inline constexpr int MAX_ELEMENTS = 20000;

}  // namespace tarvo
