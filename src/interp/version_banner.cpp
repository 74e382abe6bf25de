// Version banner, CPU-time stamps, the end of the program and the edition's display values.
#include "interp/version_banner.h"

#include <algorithm>
#include <string>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/output_units.h"
#include "interp/time_helpers.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

float cpu_now(Program& p) { return static_cast<float>(p.clock.cpu()); }

std::string_view shown_title(const Program& p) { return p.PROGRAM_TITLE.text.view().substr(0, TITLE_SHOWN); }

std::string repeated(std::string_view piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

}  // namespace

std::string run_log_frame_line() {
  std::string line(" ");
  line += repeated("_/", 42);
  line += "_";
  return line;
}

std::string run_log_gap_line() {
  std::string line(" ");
  line += repeated("/_", 8);
  line.append(40, ' ');
  line += repeated("/_", 14);
  line += "/";
  return line;
}

std::string run_log_date_line(std::string_view word, std::string_view date, std::string_view time) {
  std::string line(" _/_/_/_/_/_/_/_");
  line.append(7 - std::min<std::size_t>(word.size(), 7), ' ');  // the word right-aligned in 7 columns
  line += word;
  line += " Tarvo-log  ";
  line += date;
  line += " - ";
  line += time;
  line += "  ";
  line += repeated("/_", 14);
  return line;
}

void STARTM(Program& p) {
  VersionBannerState& s = p.STARTM_STATE;
  s.start_stamp = cpu_now(p);
  s.previous_stamp = s.start_stamp;
  show_message(p, 246, {shown_title(p)}, 0);
  show_formatted(p, "(A,I1,A,I1)",
                 {std::string_view(" xversion="), p.SETTINGS_VARIABLES.xversion, std::string_view(", devicemode="),
                  p.SETTINGS_VARIABLES.devicemode},
                 0);
}

void STARTM_ZEIT(Program& p) {
  VersionBannerState& s = p.STARTM_STATE;
  s.current_reading = cpu_now(p);
  const float interval = s.current_reading - s.previous_stamp;
  const float total = s.current_reading - s.start_stamp;
  // The record goes to the protocol unit whether the protocol is switched on or not; a unit that
  // no file is connected to takes nothing.
  p.OUTPUT_PATH.IO_STATUS = p.units.write(p.UNIT_TABLE[UNIT_PROTOCOL], message_text(p, 251), {interval, total});
  show_message(p, 251, {interval, total}, 0);
  s.previous_stamp = s.current_reading;
}

void STARTM_STOP(Program& p) {
  show_message(p, 249, {shown_title(p)}, 0);
  // A command log that could not be opened at start is no internal error at the stop.
  if (EPS_ISOPEN(p, COMMAND_LOG_UNIT)) EPS_CLOSE(p, COMMAND_LOG_UNIT);
  if (!p.earlier_build()) {
    std::string time;
    std::string date;
    UHRDAT(p, time, date);
    const std::string frame = run_log_frame_line();
    const std::string gap = run_log_gap_line();
    for (const std::string& line :
         {std::string(), frame, gap, run_log_date_line("Stop", date, time), gap, frame, std::string(), std::string(),
          std::string()})
      p.units.write_record(RUN_LOG_UNIT, line);
    p.units.close(RUN_LOG_UNIT);
  }
  throw ProgramStop{0};
}

void JORIO_INF(Program& p, int& page_length, int& pick_level) {
  if (p.SETTINGS_VARIABLES.xversion == 4 && !p.earlier_build()) {
    page_length = 19;
    pick_level = 1;
    return;
  }
  page_length = 500;
  pick_level = 3;
}

}  // namespace tarvo
