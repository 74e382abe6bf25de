// Per-element data that the preparation pass derives from the element table before every
// calculation (ELEMENT_AUX, ELEMENT_RECORD2) and the single-precision line totals (TIME_STATE).
// The editing routines read them; only the pass and the routines named per field write them.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"
#include "model/constants.h"

namespace tarvo {

// DECODE_LINK value of an element whose coupling code has not been decoded in this pass.
inline constexpr std::int32_t NOT_DECODED = 1000000000;

struct ElementAux {
  // Rest energy per charge in GeV of the particle converted last by SOLTAU (mass in u × 0.931494043 / Q).
  double rest_energy_per_charge = 0.0;
  // Indexed 0..MAX_ELEMENTS. Per element: next member of its coupling group (0 at the end of a chain),
  // NOT_DECODED before decoding. Entry 0: 0, or −1 while an external matrix lies within the end element.
  std::array<std::int32_t, MAX_ELEMENTS + 1> DECODE_LINK{};
  // Function generator 1..8 that drives the element (bunchers, multipoles); 0 = none.
  OneBased<std::int32_t, MAX_ELEMENTS> GENERATOR_INDEX;
  // Attribute set of the element: −1, −2, −3 the default sets, 0 none (the save slot), 1..256 a named set.
  OneBased<std::int32_t, MAX_ELEMENTS> ATTRIBUTE_HANDLE;
  // Type code (with its sign) saved by BUSLAZ mode −2 and put back by mode 2.
  OneBased<std::int32_t, MAX_ELEMENTS> REMEMBERED_TYPE;
  // Particles stopped at the element (a slit) in the current cloud transport; the cloud transport clears them.
  OneBased<std::int32_t, MAX_ELEMENTS> LOSS_COUNT;
  // Selection flag (1 = selected): the orbit-correction tools mark the steerers and quadrupoles they
  // want read or set before they call the device dispatcher with action 11 or 12.
  OneBased<std::int32_t, MAX_ELEMENTS> SELECTED;
};

// One record of ELEMENT_RECORD2.
struct Record2 {
  double momentum = 0.0;  // momentum per charge in GeV/c after the element (record 1: the start value)
  double scale = 0.0;     // fit-step factor of the element (1.0); record 0: running horizontal emittance
  double third = 0.0;     // sinusoidal pattern: wave number (marker) or phase position in mm (multipole);
                          // record 0: running vertical emittance
  double reserved = 0.0;  // not used by the pass
  std::int32_t component_first = 0;  // quadrupoles, dipoles: first attached multipole before them, 0 = none;
                                     // sinusoidal pattern: next driven multipole of the chain, 0 = end
  std::int32_t component_last = 0;   // quadrupoles, dipoles: last attached multipole before them, 0 = none
};

// Records 0..MAX_ELEMENTS; record 0 is the line-level record.
struct ElementRecord2 {
  std::array<Record2, MAX_ELEMENTS + 1> entry{};
  Record2& operator[](int i) { return entry[static_cast<std::size_t>(i)]; }
  const Record2& operator[](int i) const { return entry[static_cast<std::size_t>(i)]; }
};

// Line totals kept by the preparation pass in single precision.
struct TimeState {
  float reserved1 = 0.0f;       // reset by the pass, read by nothing
  float reserved2 = 0.0f;       // reset by the pass, read by nothing
  float LINE_LENGTH_SP = 0.0f;  // path length of the line in mm
  float LINE_TURNS = 0.0f;      // total bend of the line in turns (degrees / 360)
};

}  // namespace tarvo
