// The records and constants that interp/output_path.h works on, apart from its routines so that
// `Program` can hold them. The one path by which listings, messages and prompts reach the user:
// producers write lines into LINE_BUFFER and call ZEISIG; HPTEXF shows a line in the command window
// and copies it into the run log; HPTINF reads a typed line; ZEILIM pages long listings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/fio/items.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int COMMAND_WINDOW_COLUMNS = 105;

// Saved state of the output path, for the whole run.
struct OutputPathState {
  std::int32_t PROMPT_PENDING = 0;        // 1 while the last text shown was a prompt whose line is open
  FixedText<COMMAND_WINDOW_COLUMNS> OUTPUT_LINE;  // the last prompt as shown
  bool prompt_answered = false;           // the last prompt has had its typed line: it waits no more
  std::int32_t IO_STATUS = 0;             // status of the last write into LINE_BUFFER
  std::int32_t zeisig_mode = 0;           // |MODE| of the last ZEISIG call
  std::uint64_t shown_calls = 0;          // ZEISIG calls so far: a message was shown or logged
  std::string stamp_time = "00:00:00";    // last time stamp taken by ZEISIG
  std::string stamp_date = "00.00.0000";
  std::int32_t page_length = 1000000000;  // ZEILIM: lines per page
  std::int32_t page_counter = 1;          // ZEILIM: lines counted on the current page
  char last_answer = '\0';                // ZEILIM: first character of the last answer to the pager
  std::string log_open_line;              // run-log text of a line not yet ended (after a prompt)
  bool log_line_open = false;
  bool input_ended = false;               // the command window's input has come to its end
};

}  // namespace tarvo
