// SYSTEM_LIBRARY_DIRECTORY: the directory of the system library file. Only the fields that the
// element table reads are declared so far; the library issue adds the rest.
#pragma once

#include <cstdint>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int LIBRARY_SLOTS = 100;

struct SystemLibraryDirectory {
  std::int32_t slot_count = 0;                      // slots in use; slot k is system k (data set 20k + 82)
  OneBased<FixedText<4>, LIBRARY_SLOTS> names;      // 4-character system names of the slots, in order
  FixedText<4> CURRENT_SYSTEM;                      // name of the current system (blank before one is loaded)
  FixedText<4> DEFAULT_SYSTEM{"TEST"};              // name of the system selected at start
  FixedText<4> JOB_NAME;                            // name of the system to be selected next (SKIP)
  std::int32_t CURRENT_SYSTEM_RECORD = 0;           // data set of the current system (20k + 82 for slot k); its procedures are this + 1
};

// SYSTEM_TITLE: the title of the current system and the comment of the current run.
struct SystemTitle {
  FixedText<80> title;        // title of the current system (its last four characters may hold the default name)
  FixedText<72> RUN_COMMENT;  // comment of the current run (commands TEXT and FINI); the job title of the listings
};

}  // namespace tarvo
