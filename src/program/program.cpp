// Construction of the program's state: every record starts in the state its owner gives it.
#include "program/program.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tarvo {

namespace {

// Puts a command line at the end of the nested runner's queue (MACRO_QUEUE), where the next nested
// run takes it; returns the queue's new level, or minus the level when the queue is full.
int queue_command_line(Program& p, int, std::string_view text) {
  std::vector<QueuedText>& queued = p.MACRO_QUEUE.queued;
  const int level = static_cast<int>(queued.size());
  if (level >= QUEUE_LEVELS - 1) return -level;
  queued.emplace_back(text);
  return level + 1;
}

}  // namespace

Program::Program(Frame& frame_, BuildVariant variant_) : frame(frame_), variant(variant_) {
  std::error_code ec;
  program_folder = std::filesystem::current_path(ec).string();
  // Records written to the command-window unit by number (trace lines, free-format output) go to
  // the frame's command window.
  units.connect_sink(
      COMMAND_WINDOW_UNIT, [this](std::string_view record) { frame.write_text(COMMAND_WINDOW_UNIT, record, true); },
      [this](std::string_view text) { frame.write_text(COMMAND_WINDOW_UNIT, text, false); });
  ENVELOPE_WINDOW_STATE.run_command_line = queue_command_line;
}

Program::~Program() { frame.set_idle_work({}); }

}  // namespace tarvo
