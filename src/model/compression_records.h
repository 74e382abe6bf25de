// The records that ring/compression.h works on, apart from its routines so that `Program` can
// hold them: what the compressions keep between their calls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "optics/transfer_matrices.h"

namespace tarvo {

// One kick copy of the period compression: its place in the compressed list (1 = the first new
// element) and the element it copies (table index in the uncompressed list).
struct KickCopy {
  std::int32_t offset = 0;
  std::int32_t source = 0;
};

// What the compressions keep between their calls (COMPRESSION_STORE).
struct CompressionStore {
  // --- the period compression (KOMP) ---
  // True while the store belongs to the compression in force (this run, this system): loading a
  // system, SYSDEF and the expansion end it.
  bool valid = false;
  std::array<double, 6> saved_start{};        // reference start at the compression (KOMP_SAVE_START)
  Matrix6 saved_beam;                          // working beam matrix S at the compression
  std::array<double, 49> saved_beam_matrix{};  // BEAM_MATRIX with the entered ellipse values
  std::int32_t end_before = 0;                 // period end before the compression
  std::int32_t count_before = 0;               // N: the uncompressed list is elements 1..N
  std::vector<KickCopy> kicks;                 // the kick copies that the expansion pairs, in order
  std::int32_t last_matrix = 10;               // number of the last matrix record made
  std::array<double, 69> orbit_result{};       // closed-orbit result area of SYNPAR_ORBIT (not used further)
  // The reference particle's change over the compressed turn (strippers folded into the matrices),
  // which the tracking through the compressed list gives a particle at its end.
  bool particle_changed = false;
  double charge_before = 0.0, charge_after = 0.0;  // charge state in front of and behind the turn
  double mass_before = 0.0, mass_after = 0.0;      // mass number (u)
  double energy_change = 0.0;                      // kinetic energy per u over the turn (eV)
  // --- the parked list (SPARTA) ---
  std::int32_t parked_count = 0;  // element count of the user's list while it is parked
  // --- the higher-order element (HIGHMAT) ---
  std::int32_t highmat_count = 0;  // element count at the end of the last compression, parked line included
  // --- the wire (DRAHT) and the higher-order element ---
  // The user's period end (TEIL) before the form in force, given back by its expansion; 0 when it is
  // not known (a system stored in that form), and the expansion ends the line at its last element.
  std::int32_t form_end_before = 0;
};

}  // namespace tarvo
