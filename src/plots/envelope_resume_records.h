// The envelope plot's record of its last run (plots/envelope_resume.h): the points it drew, the
// state of the engine after every so many elements, and the line it ran through, so that a plot
// after a change in the line recomputes only from the first changed element on.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "model/element_aux.h"
#include "optics/engine_state.h"

namespace tarvo {

// The run's state after an element.
struct EnvelopeCheckpoint {
  std::int32_t element = 0;     // the element after which it was kept
  std::int32_t portion = 0;     // the portion of points it lies in (0 = the first)
  std::int32_t records = 0;     // points of that portion recorded by then
  std::int32_t split_mark = 0;  // PLOT_SETTINGS.SPLIT_MARK then
  EngineCheckpoint state;
};

// One portion of points as the engine left it in RESULT_BUFFER, before it was drawn.
struct EnvelopePortion {
  std::vector<float> values;  // slots 1 .. 5n
  std::int32_t split_mark = 0;       // PLOT_SETTINGS.SPLIT_MARK then
};

struct EnvelopeResume {
  bool wanted = false;     // the envelope window's step or fit asks the next plot to go on from the last
  bool recording = false;  // a plot run is being kept (the engine's after-element hook is set)
  bool verifying = false;  // the run from the start is compared with the first kept state
  bool verified = false;   // it was the same
  bool broken = false;     // the run went where a kept state cannot stand for it: not to be used
  bool usable = false;     // the record below belongs to the last plot run, which ran to its end
  bool lines_written = false;   // the engine wrote a line since the run began: no state is kept after it
  std::int64_t lines_before = 0;  // MODEL_STATE.engine_lines_asked when the kept run began (or went on)
  std::int32_t portion = 0;  // portion the engine fills now
  std::int32_t resumed_from = 0;  // element after which the last plot went on from the kept run; 0: whole line
  std::vector<EnvelopeCheckpoint> checkpoints;  // in the order of the elements
  std::vector<EnvelopePortion> portions;
  // The line as the run found it: code words and parameters of elements 1..count, the second
  // element record, the auxiliary record and the attribute sets (the current set's number aside).
  std::vector<std::array<std::int32_t, 4>> codes;
  std::vector<std::array<double, 5>> params;
  std::vector<unsigned char> record2, aux, attributes;
};

}  // namespace tarvo
