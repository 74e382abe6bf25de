// The job file "jorabel": the batch run at the end of a session reads its jobs back.
#include "fuzz_session.h"
#include "interp/file_slots.h"
#include "program/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvo::fuzz;
  enter_scratch_folder();
  write_scratch_file("jorabel", as_text(data, size));
  // As after a FINI in this session: the batch run starts at the close-down.
  run_session("", [](tarvo::Program& p) { p.UNIT_TABLE.entry[tarvo::UNIT_BATCH_PENDING] = 2; });
  empty_scratch_folder();
  return 0;
}
