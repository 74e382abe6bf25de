// Backup copies and the external TRANSPORT run (see backup_and_transport.h).
#include "exchange/backup_and_transport.h"

#include <cstdint>

#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "platform/system/environment.h"
#include "platform/system/files.h"
#include "platform/system/process.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Index just past the last '/' or '\', so both separators count; 0 when there is no folder part,
// e.g. "a/b.c" gives 2.
std::size_t file_part_start(std::string_view name) {
  const std::size_t sep = name.find_last_of("/\\");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

void protocol(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  const int unit = p.UNIT_TABLE[UNIT_PROTOCOL];
  // Protocol lines are written only while the protocol unit is open, and are dropped otherwise.
  if (p.units.inquire(unit).opened) p.units.write(unit, format, items);
}

}  // namespace

std::string used_file_name(std::string_view name) {
  // The name is cut at the first NUL before trailing blanks are trimmed, so "ab \0xy" gives "ab";
  // a name of blanks gives an empty string.
  const std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(name.substr(0, end + 1));
}

bool RENAME_BAK(Program& p, std::string_view file) {
  const std::string name = used_file_name(file);
  if (name.empty()) return false;
  const std::string backup = name + ".bak";
  std::string reason;
  if (!sys::file_exists(name)) {
    reason = "file does not exist";
  } else {
    reason = sys::remove_file(backup);
    if (reason.empty()) reason = sys::rename_file(name, backup);
  }
  if (!reason.empty()) show_message(p, 1905, {std::string_view(backup), std::string_view(reason)}, 1);
  // The result is checked on the disk, not taken from reason.
  return sys::file_exists(backup);
}

std::string transport_listing_name(std::string_view deck) {
  const std::string name = used_file_name(deck);
  const std::size_t dot = name.find_last_of('.');
  // A dot in a folder part does not count: "run.d/deck" gives "run.d/deck.out", while "deck.in"
  // gives "deck.out".
  if (dot == std::string::npos || dot < file_part_start(name)) return name + ".out";
  return name.substr(0, dot + 1) + "out";
}

std::string transport_program(const Program& p) {
  // A variable that is set but empty falls back to the program folder.
  if (const auto chosen = sys::environment(TRANSPORT_PROGRAM_VARIABLE); chosen && !chosen->empty()) return *chosen;
  return std::string(used_part(p.PATH_NAMES.slot[PATH_PROGRAM_FOLDER].view())) + "Transport-T";
}

bool RUN_TRANSPORT(Program& p, std::string_view file) {
  const std::string deck = used_file_name(file);
  const std::string listing = transport_listing_name(deck);
  const std::string program = transport_program(p);
  // The quoted call text only goes to the protocol line; the program gets the deck and listing as
  // separate arguments.
  const std::string call = "\"" + deck + "\" \"" + listing + "\"";

  int code = -1;
  if (deck.empty() || !sys::file_exists(deck)) {
    show_message(p, 1908, {std::string_view(deck)}, 1);
  } else {
    const sys::ProcessResult r = sys::run_program(program, {deck, listing});
    if (!r.started) {
      show_message(p, 1906, {std::string_view(program)}, 1);
    } else {
      code = r.exit_code;
      if (code != 0) show_message(p, 1907, {std::string_view(program), static_cast<std::int32_t>(code)}, 1);
    }
  }
  // Both protocol lines are written in every case, and runqq stays −1 when nothing started.
  protocol(p, "(3A)", {std::string_view(" \""), std::string_view(program), std::string_view("\"")});
  protocol(p, "(2A,I5)", {std::string_view(" " + call), std::string_view(" - runqq="), static_cast<std::int32_t>(code)});
  return code == 0;
}

}  // namespace tarvo
