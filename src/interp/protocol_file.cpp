// Protocol records, written only to an open protocol file while the protocol is on.
#include "interp/protocol_file.h"

#include "program/program.h"

namespace tarvo {

bool protocol_open(Program& p) {
  return p.RUN_FLAGS.protocol_on() && p.units.inquire(p.UNIT_TABLE[UNIT_PROTOCOL]).opened;
}

void protocol_record(Program& p, std::string_view record) {
  if (protocol_open(p)) p.units.write_record(p.UNIT_TABLE[UNIT_PROTOCOL], record);
}

int protocol_formatted(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  if (!protocol_open(p)) return 0;
  return p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], format, items);
}

}  // namespace tarvo
