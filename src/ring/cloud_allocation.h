// REGENGOTT of module WOLKEN: creates, empties or enlarges the three particle clouds.
#pragma once

namespace tarvo {

class Program;

// A cloud of more particles is refused as an allocation failure: three clouds of 96-byte records
// would take more than about a gigabyte, and a typed count of 10⁹ must not exhaust the machine.
inline constexpr long long MAX_CLOUD_PARTICLES = 4000000;

// keep = 0 or an empty store: a fresh store for n particles (n = 0 or the present count: nothing
// changes; n < 0 empties it), coordinates of records 0..n of cloud 1 zero. keep ≠ 0 with a cloud:
// n further particles behind the present ones; every cloud keeps its records (the saved cloud 3
// among them). Returns the particle count afterwards, 0 after an emptying or a failed allocation
// (the allocation status of CLOUD_STORE is then non-zero).
int REGENGOTT(Program& p, int n, int keep);

}  // namespace tarvo
