// The main program's start-up (palette, windows, run log, start macro, language) and its main loop.
#include "session/main_program.h"

#include <exception>
#include <string>

#include "interp/command_reader.h"
#include "interp/file_dialogs.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/language_selection.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/staged_files.h"
#include "interp/time_helpers.h"
#include "interp/version_banner.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/unit_table.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/screen_driver.h"
#include "plots/plot_services.h"
#include "online/device_library.h"
#include "program/program.h"
#include "session/close_down.h"
#include "session/dispatcher.h"
#include "session/info_buttons.h"
#include "session/menu_bar.h"
#include "listing/info_box.h"
#include "online/start_hook.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

constexpr int FONT_WIDTH = 8;
constexpr int FONT_HEIGHT = 12;
constexpr int INFO_MOUSE_MASK = MOUSE_LBUTTONDOWN | MOUSE_LBUTTONUP | MOUSE_LBUTTONDBLCLK | MOUSE_MOVE;  // 71
constexpr std::string_view START_MACRO = "auto_makro.mak";
constexpr int TEXT_DROPPED_CLICK_LINE = 1702;  // a typed line that is no click is dropped: how to go on

constexpr int fixed_colours[17][3] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {0, 255, 0},     {0, 0, 255},   {0, 255, 255},
    {255, 255, 0},   {255, 0, 255}, {255, 85, 0},    {85, 255, 0},    {0, 255, 85},  {0, 85, 255},
    {85, 0, 255},    {255, 0, 85},  {242, 242, 242}, {216, 216, 216}, {175, 175, 175},
};

bool editions_2_or_3(const Program& p) {
  const int e = p.SETTINGS_VARIABLES.xversion;
  return e == 2 || e == 3;
}

// A window title: text k of the current language up to its end mark, or in the earlier build the
// title it holds itself; followed by a NUL.
std::string window_title(const Program& p, int k, std::string_view german, std::string_view english) {
  std::string title;
  if (p.earlier_build()) {
    title = p.MESSAGE_TABLE.letter == 'E' ? english : german;
  } else {
    const std::string_view text = message_text(p, k);
    title = text.substr(0, static_cast<std::size_t>(LSTR(text)));
  }
  title.push_back('\0');
  return title;
}

void list_config(Program& p, std::string_view caption, const WindowConfig& config) {
  if (!p.earlier_build()) WC_TEST(p, caption, config, 2);
}

// A window configuration that the frame refuses ends the start-up at once.
void set_config_or_stop(Program& p, WindowConfig& config, std::string_view window) {
  if (p.frame.set_config(config)) return;
  p.frame.write_text(COMMAND_WINDOW_UNIT, " +++ Fehler beim Aufruf von SetWindowConfig - " + std::string(window), true);
  throw ProgramStop{1};
}

// Palette indices first + i show colour-table entries i = 0..last.
void remap_from_table(Program& p, int unit, int first, int last) {
  for (int i = 0; i <= last; ++i) p.frame.remap_palette(unit, first + i, p.MAIN_PROGRAM.colours[static_cast<std::size_t>(i)]);
}

void configure_command_window(Program& p, WindowConfig& config, int base_height) {
  int page_length = 0;
  int pick_level = 0;
  JORIO_INF(p, page_length, pick_level);
  config.title = window_title(p, 351, "Dialogfenster", "dialog window");
  config.numxpixels = -1;
  config.numypixels = -1;
  config.numtextcols = COMMAND_WINDOW_COLUMNS;
  config.numtextrows = static_cast<std::int16_t>(page_length + 1);
  config.fontsize = pack_font_size(FONT_WIDTH, FONT_HEIGHT);
  config.extendfontname = std::string("Lucida Console") + '\0';
  config.extendfontsize = pack_font_size(FONT_WIDTH, FONT_HEIGHT);
  set_config_or_stop(p, config, "Dialogfenster");
  config = p.frame.get_config();
  list_config(p, "Dialogbox", config);

  const int unit = p.UNIT_TABLE[UNIT_COMMAND_WINDOW];
  if (config.numcolors == 1) {
    p.frame.set_background_rgb(unit, rgb(175, 175, 175));
    p.frame.set_text_colour_rgb(unit, rgb(0, 0, 0));
  } else {
    remap_from_table(p, unit, 32, p.PLOT_SETTINGS.ramp_base);
    p.frame.set_background_index(unit, 32);
    p.frame.set_text_colour_index(unit, 0);
  }
  p.frame.clear(unit);
  p.frame.show_text_cursor(unit, true);
  const int height = editions_2_or_3(p) ? base_height - 8 : base_height + 2;
  p.frame.set_size(unit, WindowPlacement{4, 0, 0, height, COMMAND_WINDOW_COLUMNS});
}

void configure_graphics_window(Program& p, WindowConfig& config) {
  const WindowConfig& full = p.MAIN_PROGRAM.full_screen;
  p.frame.open_child(GRAPHICS_WINDOW_UNIT, "USER", true);
  p.frame.focus(GRAPHICS_WINDOW_UNIT);
  const WindowPlacement frame_size = p.frame.get_size(-1);
  config.numxpixels = static_cast<std::int16_t>(frame_size.width - 10);
  config.numypixels = static_cast<std::int16_t>(full.numypixels / 2);
  config.numtextrows = -1;
  config.numtextcols = -1;
  config.title = window_title(p, 352, "Graphikfenster", "graphics window");
  set_config_or_stop(p, config, "Graphikfenster");
  list_config(p, "Graphikfenster", config);
  PLOTS_SET_CONFIG(p, config);

  const int rows = config.numtextrows;
  const int y = editions_2_or_3(p) ? rows - 12 : rows - 2;
  p.frame.set_size(GRAPHICS_WINDOW_UNIT, WindowPlacement{4, 0, y, 2 * rows, 2 * full.numtextcols});
  if (config.numcolors == 1) {
    p.frame.set_background_rgb(GRAPHICS_WINDOW_UNIT, rgb(255, 255, 255));
  } else {
    remap_from_table(p, GRAPHICS_WINDOW_UNIT, 32, 222);
    p.frame.set_background_index(GRAPHICS_WINDOW_UNIT, 32);
  }
  p.frame.load_fonts();
  p.frame.clear(GRAPHICS_WINDOW_UNIT);
}

void configure_info_window(Program& p, WindowConfig& config) {
  const WindowConfig& full = p.MAIN_PROGRAM.full_screen;
  p.frame.open_child(INFO_WINDOW_UNIT, "USER", false);
  p.frame.focus(INFO_WINDOW_UNIT);
  config.title = std::string("Info-Box") + '\0';
  config.numxpixels = 230;
  config.numypixels = 279;
  config.numtextcols = -1;
  config.numtextrows = -1;
  set_config_or_stop(p, config, "Info-Box");
  p.frame.load_fonts();
  p.frame.choose_font(INFO_WINDOW_UNIT, INFO_WINDOW_FONT);
  config = p.frame.get_config();
  list_config(p, "Info-Box", config);
  p.frame.set_size(INFO_WINDOW_UNIT, WindowPlacement{4, 121, 0, config.numtextrows, full.numtextcols});
  if (config.numcolors == 1) {
    p.frame.set_text_colour_rgb(INFO_WINDOW_UNIT, rgb(0, 0, 0));
    p.frame.set_background_rgb(INFO_WINDOW_UNIT, rgb(175, 175, 175));
  } else {
    remap_from_table(p, INFO_WINDOW_UNIT, 32, p.PLOT_SETTINGS.ramp_base);
    p.frame.set_text_colour_index(INFO_WINDOW_UNIT, 0);
    p.frame.set_background_index(INFO_WINDOW_UNIT, 48);
  }

  InfoBoxState& box = p.INFO_BOX_STATE;
  box.name.clear();
  box.line_length = 25;
  box.line_count = 7;
  box.text = message_text(p, 353);
  p.frame.clear(INFO_WINDOW_UNIT);
  INFOUT(p, 0, box);
  p.frame.register_mouse(INFO_WINDOW_UNIT, INFO_MOUSE_MASK, [&p](const MouseEvent& e) { INFO_MAUS(p, e); });
}

void start_envelope_mode(Program& p) {
  if (p.earlier_build()) {
    MAUSESPECK(p, PLOT_MOUSE_ENVELOPE);
    CURS(p, -2, 0, 0, 0);
    return;
  }
  bool flag = p.MAIN_PROGRAM.main_status != 0;
  M_CURS(p, flag);
}

void open_run_log(Program& p) {
  std::string time;
  std::string date;
  UHRDAT(p, time, date);
  fio::OpenOptions options;
  options.file = program_folder_with_separator(p) + run_log_name(date);
  options.status = fio::FileStatus::Unknown;
  options.position = fio::Position::Append;
  options.action = fio::Action::Write;
  // A log that cannot be opened is not reported; its lines then go nowhere.
  p.units.open(RUN_LOG_UNIT, options);
  const std::string frame = run_log_frame_line();
  const std::string gap = run_log_gap_line();
  for (const std::string& line :
       {std::string(), frame, gap, run_log_date_line("Start", date, time), gap, frame, std::string()})
    p.units.write_record(RUN_LOG_UNIT, line);
}

// The start macro in the program folder is handed to the command reader: the main loop's first
// read continues from it.
void hand_over_start_macro(Program& p) {
  if (!p.units.inquire_file(program_folder_with_separator(p) + std::string(START_MACRO)).exists) return;
  p.INPUT_LINE = "@" + std::string(START_MACRO);
  p.MAIN_PROGRAM.main_status = GETANW(p, -2);
}

void start_up(Program& p) {
  MainProgramState& s = p.MAIN_PROGRAM;
  // Files that a program stopped while writing them left in the program folder: the renames of
  // an interrupted commit are finished, and temporary files are removed.
  const std::vector<CommitReport> completed = finish_interrupted_commit(p);
  remove_stale_temporaries(p);
  install_shell(p);
  BLOCK_DATA(p);
  build_colour_table(p);
  PLOTS_SET_PALETTE(p, p.PLOT_SETTINGS.ramp_base + 1, p.PLOT_SETTINGS.ramp_top, s.colours);

  p.frame.focus(p.UNIT_TABLE[UNIT_COMMAND_WINDOW]);
  WindowConfig config = p.frame.get_config();
  p.frame.write_text(COMMAND_WINDOW_UNIT, " Guten Morgen!", true);
  list_config(p, "voller Bildschirm", config);
  s.full_screen = config;
  const int rows = s.full_screen.numtextrows;
  const int base_height = rows - (rows / 2 - 1) - 9;

  configure_command_window(p, config, base_height);
  configure_graphics_window(p, config);
  configure_info_window(p, config);
  start_envelope_mode(p);
  if (!p.earlier_build()) open_run_log(p);
  show_commit_reports(p, completed);
  hand_over_start_macro(p);
  if (!p.earlier_build()) SET_LANG(p, std::string_view(&p.MESSAGE_TABLE.letter, 1), 1);
  if (p.earlier_build()) {
    EARLIER_MENUES(p);
    // One handler for every right click in the graphics window, for the whole run.
    p.frame.register_mouse(GRAPHICS_WINDOW_UNIT, MOUSE_RBUTTONDOWN, [&p](const MouseEvent& e) { MAUSTEST(p, e); });
  }
  report_control_library(p);
  report_start_hook(p);
}

// One typed line into INPUT_LINE; at the end of the input the program closes down.
void read_typed_line(Program& p) {
  p.INPUT_LINE.clear();
  p.MAIN_PROGRAM.waiting_for_input = true;
  p.MAIN_PROGRAM.waiting_for_line = true;
  const bool read = HPTINF(p, 0, 0, p.INPUT_LINE.data(), INPUT_LINE_LENGTH);
  p.MAIN_PROGRAM.waiting_for_input = false;
  p.MAIN_PROGRAM.waiting_for_line = false;
  if (!read) NULBOK(p, 1);
}

// Before a keyboard line for a new command the windows are brought up to date.
void refresh_before_command_line(Program& p) {
  if (!p.earlier_build()) {
    UPDATE(p, 0);
    return;
  }
  if (MAUSESPECK(p, 0) != PLOT_MOUSE_ENVELOPE) return;
  const int active = p.frame.focused_unit();
  CURS(p, 2, 25, 0, 0);
  p.frame.focus(active);
}

using Reader = int (*)(Program&, int);

// Calls the reader until it has what it needs, reading a typed line whenever it asks for one.
void read_until_ready(Program& p, Reader reader, std::int32_t& status, bool new_command) {
  for (;;) {
    status = reader(p, status);
    if (status <= 0) return;
    if (new_command) refresh_before_command_line(p);
    read_typed_line(p);
  }
}

// A click in the graphics window for the command under way (states 300 and above). Returns false
// when a plot window's own mouse callback takes the clicks: the dispatcher is then called with 1.
bool read_click(Program& p) {
  if (MAUSESPECK(p, 0) > 0) return false;
  float x = 0.0f;
  float y = 0.0f;
  int key = p.CLICK_STATE.button_code;
  p.frame.set_dropped_click_line_notice(fio::format_record(message_text(p, TEXT_DROPPED_CLICK_LINE), {}));
  p.MAIN_PROGRAM.waiting_for_input = true;
  const bool clicked = PLOTS_WAIT_MOUSE(p, x, y, key);
  p.MAIN_PROGRAM.waiting_for_input = false;
  if (!clicked) NULBOK(p, 1);
  p.CLICK_STATE.x = x;
  p.CLICK_STATE.y = y;
  p.CLICK_STATE.button_code = key;
  CURSORY(p, p.CLICK_STATE.diagram_number, p.CLICK_STATE.x, p.CLICK_STATE.y, p.CLICK_STATE.x_scale,
          p.CLICK_STATE.y_scale, key);
  return true;
}

}  // namespace

int run_dispatcher(Program& p, int state) {
  try {
    // The command dispatcher unless a caller put another one in its place.
    if (!p.MAIN_PROGRAM.dispatcher) return TARVO(p, state);
    return p.MAIN_PROGRAM.dispatcher(p, state);
  } catch (const std::exception& e) {
    show_formatted(p, "(A,A)", {std::string_view(" Internal Error: "), std::string_view(e.what())}, 0);
    return 1;
  }
}

void build_colour_table(Program& p) {
  auto& c = p.MAIN_PROGRAM.colours;
  c.fill(0);
  for (int i = 0; i < 17; ++i) c[static_cast<std::size_t>(i)] = rgb(fixed_colours[i][0], fixed_colours[i][1], fixed_colours[i][2]);
  const int base = p.PLOT_SETTINGS.ramp_base;
  int red = 0;
  int green = 0;
  int blue = 255;
  c[static_cast<std::size_t>(base + 1)] = rgb(0, 0, 0);
  c[static_cast<std::size_t>(base + 2)] = rgb(red, green, blue);
  for (int i = 3; i <= 206; ++i) {
    if (i <= 53) {
      green += 5;
    } else if (i <= 104) {
      blue -= 5;
    } else if (i <= 155) {
      red += 5;
    } else {
      green -= 5;
    }
    c[static_cast<std::size_t>(base + i)] = rgb(red, green, blue);
  }
  p.PLOT_SETTINGS.ramp_top = base + 206;
}

std::string run_log_name(std::string_view date) {
  return "Tarvo-log-" + std::string(date.substr(6, 4)) + "-" + std::string(date.substr(3, 2)) + "-" +
         std::string(date.substr(0, 2)) + ".txt";
}

void TARVO_QW(Program& p) {
  start_up(p);
  MainProgramState& s = p.MAIN_PROGRAM;
  for (;;) {
    s.loop_state = run_dispatcher(p, s.loop_state);
    if (s.loop_state == 1) {
      read_until_ready(p, GETANW, s.main_status, true);
    } else if (s.loop_state < 200) {
      read_until_ready(p, GETANW_NEXT, s.next_status, false);
    } else if (s.loop_state < 300) {
      read_until_ready(p, GETANW_LINE, s.line_status, false);
    } else if (!read_click(p)) {
      s.loop_state = 1;
    }
  }
}

}  // namespace tarvo
