// The close-down of a run.
#include "session/close_down.h"

#include <cstring>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/version_banner.h"
#include "platform/fio/internal_file.h"
#include "online/device_library.h"
#include "plotlib/picture_layouts.h"
#include "plots/display_list.h"
#include "program/program.h"
#include "store/library_file.h"
#include "store/settings_file.h"

namespace tarvo {

namespace {

void farewell(Program& p) {
  if (p.RUN_FLAGS.protocol_on())
    p.OUTPUT_PATH.IO_STATUS = p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], message_text(p, 158), {});
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, message_text(p, 158), {}, nullptr, &p.units.format_cache());
  ZEISIG(p, 5, 0);
}

// Stores the directory; a failed write is reported, so that nobody takes the library for saved.
void store_library_directory(Program& p) {
  // A library that another program writes keeps that program's directory.
  if (library_used_elsewhere(p)) return;
  const auto record = directory_words(p);
  int status = 0;
  RAMDAT_PUT(p, DIRECTORY_SET, record, DIRECTORY_WORDS, status);
  if (status != 0) show_message(p, 160, {std::string_view("NULBOK"), status}, 0);
}

void library_report(Program& p) {
  int used = 0;
  int capacity = 0;
  RAMDAT_CLOSE(p, used, capacity);
  // A library that was only read (another program's, or damaged) has no count of its own to give.
  if (used < 0 && library_state(p) == LIBRARY_READ_ONLY) return;
  const std::string name = p.PATH_NAMES.slot[PATH_LIBRARY_FILE].trimmed();
  fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(line1, message_text(p, 159), {std::string_view(name), used, capacity},
                                                nullptr, &p.units.format_cache());
  BSL2SL(p, 1);
  ZEISIG(p, 1, 0);
  if (p.RUN_FLAGS.protocol_on())
    p.OUTPUT_PATH.IO_STATUS =
        p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], message_text(p, 159), {std::string_view(name), used, capacity});
}

}  // namespace

void NULBOK(Program& p, int mode) {
  if (mode == 1) farewell(p);
  p.PATH_NAMES.slot[PATH_LIBRARY_FILE] = library_file_name(p);
  store_library_directory(p);
  library_report(p);
  HPMONF(0);
  if (p.UNIT_TABLE[UNIT_BATCH_PENDING] == 2) {
    INIT_CLOSE(p, SLOT_BATCH_CASES);
    DAZUVOV(p);
  }
  HPBOX(p, "    ", 0, " ");
  HPCDWN();
  write_stored_pages(p);
  INIT_CLOSE_ALL(p);
  TARVOINF(p, 2, 1);
  STOPVARDOKORVALDLL(p);
  STARTM_STOP(p);
}

}  // namespace tarvo
