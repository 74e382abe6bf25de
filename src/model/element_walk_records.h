// The records and constants that model/element_walk.h works on, apart from its routines so that
// `Program` can hold them. The one element walk: hands the beam line out in the order the beam
// passes it, one table index per call of NEXTEL, with block repetitions, mirrored blocks and
// references expanded and tool boxes jumped over.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int WALK_LEVELS = 16;

// The element record of the walk; listings and plots copy and restore it as a whole.
struct WalkRecord {
  double REC_POSITION = 0.0;   // path position of the entrance in mm (written by the element identification)
  double REC_LENGTH = 0.0;     // length in mm (likewise)
  FixedText<16> REC_LABEL;     // copy of WALK_LABEL
  std::int32_t REC_COUNT = 0;  // elements counted since the start (delivered and skipped below the skip bound)
  std::int32_t REC_ELEMENT = 0;  // delivered element, or the reference whose label it inherits
  std::int32_t REC_TYPE = 0;     // copy of WALK_TYPE
  std::int32_t REC_INDEX = 0;    // table index of the delivered element
  bool REC_REVERSED = false;     // CALL_REVERSED at the delivery
};

struct ElementWalk {
  // Level stacks, levels 1..16 (values fit 16 bits).
  OneBased<std::int32_t, WALK_LEVELS> WALK_PASSES;      // passes still to come; −1 restore step and close; −2 mirrored forward pass
  OneBased<std::int32_t, WALK_LEVELS> WALK_RETURN;      // where the walk goes on when the level closes; −1 end; 0 not set
  OneBased<std::int32_t, WALK_LEVELS> WALK_SAVED_STEP;  // step in force before the level opened
  OneBased<bool, WALK_LEVELS> WALK_SAVED_REVERSED;      // CALL_REVERSED in force before the level opened
  OneBased<std::int32_t, WALK_LEVELS> WALK_LEVEL_END;   // element at which the current pass of the level ends
  std::int32_t WALK_DEPTH = 0;         // open levels 0..16
  std::int32_t WALK_REF_LEVEL = 0;     // level of the outermost call through a reference; 0 outside calls
  std::int32_t WALK_FIRST_BLOCK = 0;   // first opening block bracket or tool box of the line (set by every pass)
  std::int32_t WALK_MATRIX_REF_LEVEL = 0;  // the matrix engine's counterpart of WALK_REF_LEVEL
  std::int32_t WALK_TYPE = 0;          // type code of the element delivered last, as stored
  std::int32_t WALK_STEP = 0;          // step between table indices: +1, −1 backward, or the call distance
  FixedText<16> WALK_LABEL;            // label of the element delivered last, or the inherited label
  WalkRecord WALK_RECORD;

  // The walk's private state.
  std::int32_t start = 0;          // first element
  std::int32_t end = 0;            // end element
  std::int32_t skip_bound = 0;     // ordinary elements below this index are passed over (and counted)
  std::int32_t count_limit = 0;    // the walk ends after the delivery at which REC_COUNT reaches it
  std::int32_t current = 0;        // current table index
  std::int32_t level = 1;          // kept, not used
  std::int32_t mode = 1;           // 2: masked elements are walked as their base type
  bool end_flag = true;            // the walk ends at the next call
  FixedText<16> reference_label;   // label of the reference met last
  std::int32_t reference_number = 0;  // number of the reference met last
};

}  // namespace tarvo
