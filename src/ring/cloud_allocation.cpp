// REGENGOTT.
#include "ring/cloud_allocation.h"

#include <cstddef>
#include <new>

#include "program/program.h"

namespace tarvo {

namespace {

constexpr int ALLOCATION_FAILED = 1;

}  // namespace

int REGENGOTT(Program& p, int n, int keep) {
  CloudStore& s = p.CLOUD_STORE;
  const int C = s.count;
  // With no store, or with keep 0, a count of 0 or the present count returns at once; any other
  // count first frees all three clouds.
  if (C == 0 || keep == 0) {
    if (n == 0 || n == C) return C;
    // Swapping with an empty vector releases the memory, which clear would keep.
    for (auto& cloud : s.clouds) std::vector<CloudParticle>().swap(cloud);
    s.count = 0;
    if (n < 0) return 0;
    if (n > MAX_CLOUD_PARTICLES) {
      s.allocation_status = ALLOCATION_FAILED;
      return 0;
    }
    try {
      for (auto& cloud : s.clouds) cloud.assign(static_cast<std::size_t>(n) + 3, CloudParticle{});
    } catch (const std::bad_alloc&) {
      // After a failed allocation every cloud is freed, so no partial store remains.
      for (auto& cloud : s.clouds) std::vector<CloudParticle>().swap(cloud);
      s.allocation_status = ALLOCATION_FAILED;
      return 0;
    }
    s.allocation_status = 0;
    s.count = n;
    return n;
  }
  if (n <= 0) return C;
  // The sum is taken in long long so that a huge n cannot overflow int.
  if (static_cast<long long>(C) + n > MAX_CLOUD_PARTICLES) {
    s.allocation_status = ALLOCATION_FAILED;
    return C;
  }
  try {
    for (auto& cloud : s.clouds) cloud.resize(static_cast<std::size_t>(C) + static_cast<std::size_t>(n) + 3);
  } catch (const std::bad_alloc&) {
    s.allocation_status = ALLOCATION_FAILED;
    return C;
  }
  s.allocation_status = 0;
  s.count = C + n;
  return s.count;
}

}  // namespace tarvo
