// The block transport of a particle cloud: in a plain tracking run through drifts, slits and
// quadrupoles, the particles of one momentum deviation share every element's map. Each map is
// taken once and applied to blocks of particles held as coordinate arrays, with the engine's
// arithmetic in the engine's order, so every coordinate comes out as the engine's to the last bit.
// Particles that the engine treats apart (on the axis, not finite, few of their momentum) are left
// to the engine.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarvo {

class Program;

// What the block transport did for particles 0..count of cloud 1 (index = particle number).
struct BlockTransport {
  std::vector<std::uint8_t> done;         // 1: carried here; 0: left to the engine
  std::vector<std::array<double, 6>> x;   // end coordinates, or the entry ray of the slit that stopped it
  std::vector<std::int32_t> lost;         // the slit that stopped it, 0 when it passed
};

// Carries the tracked particles 1..count of cloud 1 through the uncompressed line over `turns`
// periods, as an engine tracking run after the reference particle's would. Returns false, having
// carried none, when the run or the line holds anything else than these elements in a plain run.
bool transport_in_blocks(Program& p, int turns, BlockTransport& r);

}  // namespace tarvo
