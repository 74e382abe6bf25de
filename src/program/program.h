// The one object that holds every shared record of a run of Tarvo. Routines are free functions
// taking `Program&` first; nothing of the program's state lives in globals, so every test builds
// a fresh program and two programs can run side by side.
#pragma once

#include <memory>
#include <string>

#include "interp/command_records.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/run_flags.h"
#include "model/element_table.h"
#include "platform/fio/unit_table.h"
#include "platform/frame/frame.h"
#include "platform/system/clock.h"

namespace tarvo {

// The two deliverables built from the same code: the later build (tarvo) and the earlier build
// (tarvo-2011), which differs in a few routines.
enum class BuildVariant { Later, Earlier };

class Program {
public:
  Program(Frame& frame, BuildVariant variant = BuildVariant::Later);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The records are large (a full beam line is several megabytes): make programs on the heap.
  static std::unique_ptr<Program> create(Frame& frame, BuildVariant variant = BuildVariant::Later) {
    return std::make_unique<Program>(frame, variant);
  }

  bool earlier_build() const { return variant == BuildVariant::Earlier; }

  // --- platform ---
  Frame& frame;
  const BuildVariant variant;
  fio::UnitTable units;      // numbered units 0..99 of record I/O
  sys::Clock clock;          // date, time and CPU time; tests pin it
  std::string program_folder;  // the folder the program works in (the current folder at start)

  // --- element table and beam-line model ---
  ElementTable ELEMENT_TABLE;

  // --- command interpreter ---
  ArgRecord ARG_RECORD;
  InputLine INPUT_LINE;
  LineBuffer LINE_BUFFER;
  MessageTable MESSAGE_TABLE;
  RunFlags RUN_FLAGS;
  UnitNumbers UNIT_TABLE;
  OutputPathState OUTPUT_PATH;
};

}  // namespace tarvo
