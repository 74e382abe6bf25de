// The acceptance of the line: AUGIAS carries a large square of each plane step by step through the
// line, cuts it at every aperture relative to the orbit and maps the rest back to the entrance.
// The polygons stand relative to the central ray (kicks and misalignments move the ray, not the
// polygon): a corner's rays are the start ray plus components 1 and 2 at the entrance and the end
// ray plus components 3 and 4 at the exit, as the plots and the batch listing show them.
#pragma once

namespace tarvo {

class Program;

// Status of AUGIAS when the engine refused the line, stopped partway or lost the central ray (a
// line says why).
inline constexpr int ACCEPTANCE_ENGINE_FAILED = 3;
// The text that says so.
inline constexpr int TEXT_ACCEPTANCE_ENGINE_FAILED = 1807;

// status: 0 computed; 1 an aperture leaves no opening; 2 the node pool is used up or a chain broke;
// ACCEPTANCE_ENGINE_FAILED the engine did not trace the line (both polygons are left empty).
void AUGIAS(Program& p, int& status);

}  // namespace tarvo
