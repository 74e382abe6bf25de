// Arrays numbered from 1, as the system's records number their entries (elements, argument slots,
// parameter slots). Index k is entry k; asserts guard the range in debug builds.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace tarvo {

template <typename T, std::size_t N>
class OneBased {
public:
  static constexpr std::size_t count = N;

  T& operator[](std::size_t k) {
    assert(k >= 1 && k <= N);
    return items_[k - 1];
  }
  const T& operator[](std::size_t k) const {
    assert(k >= 1 && k <= N);
    return items_[k - 1];
  }
  void fill(const T& value) { items_.fill(value); }
  static constexpr std::size_t size() { return N; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + N; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + N; }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }

private:
  std::array<T, N> items_{};
};

}  // namespace tarvo
