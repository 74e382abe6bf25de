// The block transport of a particle cloud: in a plain tracking run the elements' maps are taken
// once and applied to blocks of particles held as coordinate arrays, with the engine's arithmetic
// in the engine's order, so every coordinate comes out as the engine's to the last bit. What
// depends on a particle's own momentum deviation is formed per particle with the handlers' own
// formulas; multipoles and exact dipole trajectories go particle by particle. Particles that the
// engine treats apart (on the axis, not finite) are left to the engine, and so is a line with an
// element the blocks do not carry (cut magnets, elements other than drifts, slits, quadrupoles,
// thin lenses, dipoles, pole faces, multipoles, rotations, plane matrices, solenoids, Wien
// filters, electric deflectors, monitors and control elements).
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
// carried none, when the run is not a plain tracking run or the line holds an element that the
// blocks do not carry. wide_vectors: the steps run on 256-bit vectors where the processor has
// them (the same numbers either way).
bool transport_in_blocks(Program& p, int turns, BlockTransport& r, bool wide_vectors = true);

}  // namespace tarvo
