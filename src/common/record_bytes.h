// Records copied and compared as their bytes: the states the program keeps to go on from later
// (the matrix engine's run, the replay of a display list) are taken whole and compared whole.
#pragma once

#include <cstring>
#include <type_traits>

namespace tarvo {

template <typename T>
void copy_bytes(T& to, const T& from) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(T));
}

template <typename T>
bool same_bytes(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The bytes between a record's fields hold no value, and a build may leave any bytes there (a
// field assigned from a temporary can take the temporary's): states are compared with them
// cleared, where the compiler can say which bytes they are.
template <typename T>
void clear_padding(T& record) {
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
  __builtin_clear_padding(&record);
#endif
#endif
}

}  // namespace tarvo
