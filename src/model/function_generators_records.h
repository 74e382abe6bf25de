// The records and constants that model/function_generators.h works on, apart from its routines so
// that `Program` can hold them. Function generators: laws of time, segment by segment, built by the
// preparation pass from the function-generator elements (type 39) into FGEN_TABLE, and their
// assignment to the bunchers and multipoles that name them.
#pragma once

#include <cstdint>

#include "common/one_based.h"

namespace tarvo {

class Program;

inline constexpr int FGEN_RECORDS = 32;
inline constexpr int FGEN_GENERATORS = 8;

// One segment record: the law holds for start ≤ t ≤ end.
struct FgenSegment {
  double start = 0.0;  // start time in s (−3.33e33 for the first segment of a generator)
  double end = 0.0;    // end time in s (3.33e33 for the closing segment and law 99)
  std::int32_t law = 0;  // 1 constant, 2 linear, 3 quadratic, 10 uniform random, 99 saturating exponential
  double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0;  // coefficients of the law
};

struct FgenTable {
  OneBased<FgenSegment, FGEN_RECORDS> segment;
  OneBased<std::int32_t, FGEN_GENERATORS> FGEN_CURSOR;   // record where the search for generator g begins
  OneBased<std::int32_t, FGEN_GENERATORS> FGEN_ELEMENT;  // labelled type-39 element that opened generator g
};

struct FgenCounts {
  std::int32_t generator_count = 0;  // generators defined by the last pass that met a generator element (0..8)
  std::int32_t reserved = 0;         // not used
  std::int32_t bump_count = 0;       // orbit bumps defined by the bump command (at most 64)
  std::int32_t fourth = 0;           // kept by the element information and the undo journal
};

// Working state of the generator step, shared with INTT and FGENZU for one pass.
struct FgenWork {
  bool open = false;          // a generator is open and takes support points
  std::int32_t last_record = 0;   // last record filled
  std::int32_t first_record = 0;  // first record of the open generator
  std::int32_t definer = 0;       // element that opened it
  double value = 0.0;             // value of the latest support point
  double previous_value = 0.0;    // value of the support point before it
};

}  // namespace tarvo
