// HIGHER_ORDER: ten slots of stored higher-order transfer maps that the transport matrix elements
// (type 32) apply by their subtype. A slot is filled by the compression of a line into one
// higher-order element, by the TRANSPORT listing reader and by the exchange-file reader.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/one_based.h"
#include "optics/transfer_matrices.h"

namespace tarvo {

inline constexpr int HIGHER_ORDER_SLOTS = 10;
inline constexpr int SECOND_ORDER_PAIRS = 21;
inline constexpr int THIRD_ORDER_TRIPLES = 56;

// The index pairs (j, k), j ≤ k, of the second-order coefficients, ordered by k and then j:
// (1,1), (1,2), (2,2), (1,3), (2,3), (3,3), ..., (6,6); pair p = 1..21.
struct IndexPair {
  int j = 0;
  int k = 0;
};
constexpr std::array<IndexPair, SECOND_ORDER_PAIRS> make_pair_table() {
  std::array<IndexPair, SECOND_ORDER_PAIRS> t{};
  int n = 0;
  for (int k = 1; k <= 6; ++k)
    for (int j = 1; j <= k; ++j) t[static_cast<std::size_t>(n++)] = IndexPair{j, k};
  return t;
}
inline constexpr std::array<IndexPair, SECOND_ORDER_PAIRS> PAIR_TABLE = make_pair_table();

// The index triples (j, k, l), j ≤ k ≤ l, ordered by l, then k, then j; triple t = 1..56.
struct IndexTriple {
  int j = 0;
  int k = 0;
  int l = 0;
};
constexpr std::array<IndexTriple, THIRD_ORDER_TRIPLES> make_triple_table() {
  std::array<IndexTriple, THIRD_ORDER_TRIPLES> t{};
  int n = 0;
  for (int l = 1; l <= 6; ++l)
    for (int k = 1; k <= l; ++k)
      for (int j = 1; j <= k; ++j) t[static_cast<std::size_t>(n++)] = IndexTriple{j, k, l};
  return t;
}
inline constexpr std::array<IndexTriple, THIRD_ORDER_TRIPLES> TRIPLE_TABLE = make_triple_table();

struct HigherOrder {
  // Transport unit factors per coordinate (10, 0.001, 10, 0.001, 10, 0.01 after INITB): a
  // coefficient read from a TRANSPORT listing is multiplied by the factor of its row and divided by
  // the factors of its columns.
  std::array<double, 6> UNIT_FACTORS{};
  // First-order matrix of each slot.
  OneBased<Matrix6, HIGHER_ORDER_SLOTS> FIRST_ORDER;
  // Second-order coefficient of the product X_j·X_k (pair p) in coordinate i = 1..5 of slot s,
  // stored pair fastest, then row, then slot.
  std::array<double, HIGHER_ORDER_SLOTS * 5 * SECOND_ORDER_PAIRS> second_order{};
  // Third-order coefficients of coordinates i = 1..4 (triple fastest, then row, then slot).
  std::array<double, HIGHER_ORDER_SLOTS * 4 * THIRD_ORDER_TRIPLES> third_order{};
  // Highest order each slot holds: 0 empty, 1 to 3.
  OneBased<std::int32_t, HIGHER_ORDER_SLOTS> SLOT_ORDER;

  double& T(int slot, int row, int pair) { return second_order[index2(slot, row, pair)]; }
  double T(int slot, int row, int pair) const { return second_order[index2(slot, row, pair)]; }
  double& U(int slot, int row, int triple) { return third_order[index3(slot, row, triple)]; }
  double U(int slot, int row, int triple) const { return third_order[index3(slot, row, triple)]; }

private:
  static std::size_t index2(int slot, int row, int pair) {
    return static_cast<std::size_t>((pair - 1) + SECOND_ORDER_PAIRS * ((row - 1) + 5 * (slot - 1)));
  }
  static std::size_t index3(int slot, int row, int triple) {
    return static_cast<std::size_t>((triple - 1) + THIRD_ORDER_TRIPLES * ((row - 1) + 4 * (slot - 1)));
  }
};

}  // namespace tarvo
