// One formatted write into the shared line buffer.
#include "optics/line_writer.h"

#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

int compose_lines(Program& p, std::string_view format, std::span<const fio::OutItem> items) {
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  // The status goes only to IO_STATUS. The caller gets the count of lines written.
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, format, items, &written, &p.units.format_cache());
  return written;
}

int compose_lines(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  // The list's items are passed on as a span over the same storage.
  return compose_lines(p, format, std::span<const fio::OutItem>(items.begin(), items.size()));
}

}  // namespace tarvo
