// Recent values of a costly function of the matrix engine, kept with the arguments they were
// computed from: an element whose arguments match an entry takes its values unchanged, as a line
// repeats its magnets (the cells of a ring, the families of a channel). Never stale, as the
// arguments are the key; the entries are replaced in turn.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tarvo {

template <int Arguments, int Values>
struct RecentValues {
  static constexpr int SIZE = 4;
  std::array<std::array<double, Arguments>, SIZE> arguments{};
  std::array<std::array<double, Values>, SIZE> values{};
  std::array<bool, SIZE> filled{};
  int next = 0;  // entry replaced next
};

// The values at `arguments`: those of an entry whose arguments have the same bits (+0 and −0 are
// different arguments, sin tells them apart), else compute(values) fills the next entry.
template <int Arguments, int Values, class Compute>
const std::array<double, Values>& recall(RecentValues<Arguments, Values>& r,
                                         const std::array<double, Arguments>& arguments, Compute compute) {
  for (int k = 0; k < RecentValues<Arguments, Values>::SIZE; ++k) {
    bool same = r.filled[k];
    for (int a = 0; a < Arguments; ++a)
      same &= std::bit_cast<std::uint64_t>(r.arguments[k][a]) == std::bit_cast<std::uint64_t>(arguments[a]);
    if (same) return r.values[k];
  }
  const int k = r.next;
  r.next = (k + 1) % RecentValues<Arguments, Values>::SIZE;
  r.arguments[k] = arguments;
  compute(r.values[k]);
  r.filled[k] = true;
  return r.values[k];
}

}  // namespace tarvo
