// The records and constants that store/matrix_stores.h works on, apart from its routines so that
// `Program` can hold them. Numbered stores of transfer matrices, ellipsoids and acceptances
// (commands PUTM, PUTS, PUTA, GETM, GETS, GETA): ten slots per kind in memory, and records 1..50 of
// a small direct-access file per kind ("orkusm", "orkuse", "orkusa"; numbers 101..150), each record
// holding all ten slots of its kind.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/one_based.h"

namespace tarvo {

class Program;
struct KeptBeam;

inline constexpr int STORE_SLOTS = 10;
inline constexpr int SAVED_BEAM_VALUES = 56;

// State of the stores, all zero at program start.
struct MatrixStores {
  OneBased<std::array<double, 49>, STORE_SLOTS> ELLIPSOID_SLOTS;          // 7 × 7 blocks, column order
  OneBased<std::array<double, 6>, STORE_SLOTS> ELLIPSOID_EXTRAS;          // values 50..55 of a saved beam per slot
  OneBased<std::array<std::uint32_t, 7>, STORE_SLOTS> ACCEPTANCE_SLOTS;   // acceptance words per slot
  std::array<std::int32_t, 7> open_state{};   // per operation 1..6: 0 not opened, 1 open, −1 switched off
  std::array<std::int32_t, 4> last_record{};  // per kind 1..3: the number 101..150 of the last file access
  std::int32_t journal_state = 0;             // 0 not opened, 1 open, −1 switched off
  std::int32_t journal_entries = 0;           // running number of the journal entries of this run
};

}  // namespace tarvo
