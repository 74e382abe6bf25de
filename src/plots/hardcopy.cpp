// The hardcopy: device word and file (HCOPA), the text block and the end (HCOPE).
#include "plots/hardcopy.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "interp/file_dialogs.h"
#include "interp/file_names.h"
#include "interp/output_path.h"
#include "interp/language.h"
#include "interp/path_names.h"
#include "interp/small_utilities.h"
#include "interp/time_helpers.h"
#include "platform/fio/internal_file.h"
#include "plotlib/diagram_table.h"
#include "plotlib/eps_file.h"
#include "plotlib/eps_shared_points.h"
#include "plotlib/pen_plot_records.h"
#include "plotlib/pen_plot.h"
#include "plotlib/picture_layouts.h"
#include "plotlib/plot_device.h"
#include "plotlib/text_pages.h"
#include "plotlib/colour_patterns.h"
#include "plots/display_list_replay.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_ION_BEAM = 277;
constexpr int TEXT_ELECTRON_BEAM = 282;
constexpr int TEXT_DATE_LINE = 156;
constexpr int TEXT_FOLDER_LINE = 298;
constexpr int TEXT_FILE_LINE = 299;
constexpr int TEXT_NO_PICTURE = 1301;
constexpr int TEXT_NOT_WRITTEN = 1302;
constexpr int TEXT_NO_FOLDER = 1303;
constexpr int TEXT_BRACKET_NAME = 1304;
constexpr int TEXT_NAME_TOO_LONG = 1305;
constexpr int TEXT_NO_FOLDER_KEPT = 1306;

// Device words by kind digit 1..6: with diagram frames, and for the four-square layout. Kind
// digits without an entry (0, 7..9, negative) take the words of digit 1.
constexpr const char* DEVICE_WORDS[6][2] = {{"PS4Q", "PS4P"}, {"PS4Q", "PS4P"}, {"PS4M", "PS4N"},
                                             {"PSLQ", "PSLL"}, {"PSLQ", "PSLL"}, {"PS4W", "PS4W"}};

std::string trimmed(std::string_view text) { return std::string(used_part(text)); }

bool is_folder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(path), error);
}

// The folder part of a full file name ("." when it has none).
std::string folder_of(const std::string& full) {
  const std::string parent = std::filesystem::path(full).parent_path().string();
  return parent.empty() ? std::string(".") : parent;
}

int HCOPA(Program& p, std::string_view file, int kind) {
  HcopState& h = p.HCOP_STATE;
  const int d = kind % 10;
  const int pattern = kind > 10 ? 5 : 4;
  EPS_SET_FILE_NAME(p, file);
  std::string name = EPS_GET_FILE_NAME(p);
  if (FixedText<260>(file).is_blank()) {
    std::string proposal = std::string(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view()) + ".PS      ";
    proposal += '\0';
    std::string chosen;
    if (INQ_FILE(p, 2, "Postscript", std::string_view("\0", 1), "PS      ", proposal, chosen) != 0) return -1;
    INQ_FILE_SPLIT(p, chosen, name);
  }
  const std::string folder = trimmed(p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER].view());
  INQ_FILE_SETDIR(p, folder.empty() ? " " : folder, folder.empty() ? 1 : static_cast<int>(folder.size()));
  std::string with_extension;
  AMPER(p, trimmed(name), with_extension, "PS");
  std::string full;
  const int s = INQ_FILE_SPLIT(p, trimmed(with_extension), full);
  if (s == 2) {
    std::string remembered;
    int n = 0;
    INQ_FILE_GETDIR(p, remembered, n);
    // A folder that does not exist would make every later hardcopy fail: it is not taken.
    if (!remembered.empty() && !is_folder(remembered)) {
      INQ_FILE_SETDIR(p, folder.empty() ? " " : folder, folder.empty() ? 1 : static_cast<int>(folder.size()));
      show_message(p, TEXT_NO_FOLDER_KEPT, {std::string_view(remembered)});
      return -1;
    }
    p.PATH_NAMES.slot[PATH_POSTSCRIPT_FOLDER] = remembered;
    PF_PROT(p, TEXT_FOLDER_LINE, "PS-Hardcopy", trimmed(remembered), 1);
    return -1;
  }
  if (s == 3) {
    show_message(p, TEXT_BRACKET_NAME, {std::string_view(trimmed(name))});
    return -2;
  }
  // A name that the writer cannot hold or whose folder is missing is refused before anything is
  // drawn, with the file it names.
  constexpr std::size_t longest = decltype(p.EPS_FILE_NAMES.EPS_FILE_NAME)::width;
  if (full.size() > longest) {
    show_message(p, TEXT_NAME_TOO_LONG, {static_cast<std::int32_t>(longest), std::string_view(full).substr(0, 40)});
    return -1;
  }
  if (!is_folder(folder_of(full))) {
    show_message(p, TEXT_NO_FOLDER, {std::string_view(folder_of(full))});
    return -1;
  }
  p.PATH_NAMES.slot[PATH_POSTSCRIPT_FILE] = full;
  EPS_SET_FILE_NAME(p, full);
  PF_PROT(p, TEXT_FILE_LINE, "PS-Hardcopy", trimmed(full), 1);
  const int row = (d >= 1 && d <= 6) ? d - 1 : 0;
  h.HCOP_DEVICE = DEVICE_WORDS[row][h.HCOP_SWITCH ? 0 : 1];
  p.PLOT_SETTINGS.saved_pattern = COLPAT(p, 0);
  COLPAT(p, pattern);
  return 0;
}

std::string formatted(Program& p, int k, std::initializer_list<fio::OutItem> items) {
  return fio::format_record(message_text(p, k), items);
}

int HCOPE(Program& p, int mode) {
  const HcopState& h = p.HCOP_STATE;
  PLDIAG(p, 0);
  P_TEXT_FONT(p, 2, 1, 0.352778f, 1.42f);
  const float x_name = h.HCOP_SWITCH ? 20.0f : 18.5f;
  PLOTX(p, h.HCOP_SWITCH ? 4.8f : 2.0f, 3.0f, 3);
  if (mode == 1) {
    const std::string system(p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view());
    const std::string title = system + ":  " + std::string(p.SYSTEM_TITLE.title.view().substr(0, 72));
    P_TEXT(p, title, static_cast<int>(used_part(title).size()));
    const BeamState& b = p.BEAM_STATE;
    const double v = b.velocity;
    const double e = (100.0 / std::sqrt(10000.0 - v * v) - 1.0) * 931.494043;
    const std::string beam =
        b.mass_number == 0.0
            ? formatted(p, TEXT_ELECTRON_BEAM, {(b.mass_number - b.charge_state * 0.0005485799097053377) * e,
                                                b.horizontal_emittance, b.vertical_emittance})
            : formatted(p, TEXT_ION_BEAM, {b.mass_number, b.charge_state, e, b.horizontal_emittance,
                                           b.vertical_emittance});
    P_TEXT(p, beam, static_cast<int>(used_part(beam).size()));
    const std::string input = trimmed(p.INPUT_LINE.view());
    P_TEXT(p, input.empty() ? " " : input, std::max<int>(1, static_cast<int>(input.size())));
  } else {
    P_TEXT_SKIP(p, 1);
  }
  P_TEXT_SKIP(p, 1);
  if (mode == 1) {
    std::string time, date;
    UHRDAT(p, time, date);
    const std::string line =
        formatted(p, TEXT_DATE_LINE, {p.PROGRAM_TITLE.text.view(), std::string_view(date), std::string_view(time)});
    P_TEXT(p, line, static_cast<int>(used_part(line).size()));
    const std::string name = "File: " + trimmed(EPS_GET_FILE_NAME(p));
    P_TEXT_AT(p, x_name, 0.1f, 2, 1, 0.211667f, name, -static_cast<int>(name.size()));
    // The name of the plot that drew the picture, left-aligned; none when no plot named itself.
    const std::string picture = trimmed(p.PLOT_SETTINGS.PICTURE_NAME.view());
    if (!picture.empty()) P_TEXT_AT(p, 1.9f, 0.1f, 2, 1, 0.211667f, picture, static_cast<int>(picture.size()));
  }
  HPBOX(p, "    ", 0, " ");
  GRAPH_OPEN(p, p.PLOT_SETTINGS.picture_tag.view());
  COLPAT(p, p.PLOT_SETTINGS.saved_pattern);
  SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, 0);
  return 0;
}

// Replays the window onto PostScript so that a path painted again later on the page (the
// aperture diagram that PENV draws over its curves, an axis drawn twice) is written only at its
// last painting, which covers the earlier one, and the points a fill shares with the outlines
// after it (an envelope's band and its curves) are written once: a first replay writes nothing
// and learns which paintings repeat and which points are shared, the second writes the file.
void replay_each_painting_once(Program& p, std::string_view device, int replay_mode) {
  EpsRepeats& r = p.PLOT_EPS.repeats;
  // Whatever ends the replays, later files are written whole again.
  struct Reset {
    EpsRepeats& r;
    ~Reset() {
      r.pass = 0;
      r.last.clear();
      r.repeated.clear();
      clear_shared_points(r);
    }
  } reset{r};
  if (p.PLOT_EPS.EPS_FILE_STATE != 0) EPS_CLOSE_PAGE(p);  // a page still open is finished as before
  const PenPlotState pen = p.PEN_PLOT;
  const std::array<float, 4> box = p.PLOT_EPS.EPS_BOX_FRACTIONS;
  r.last.clear();
  r.repeated.clear();
  clear_shared_points(r);
  r.pass = 1;
  SPLOT_REPLAY(p, 0, device, replay_mode, 0);
  // A picture opened the PostScript device: it is closed as the end of a hardcopy closes it.
  if (p.PLOT_EPS.EPS_FILE_STATE != 0) HPBOX(p, "    ", 0, " ");
  r.last.clear();
  settle_shared_points(r);
  p.PEN_PLOT = pen;
  p.PLOT_EPS.EPS_BOX_FRACTIONS = box;
  r.pass = 2;
  SPLOT_REPLAY(p, 0, device, replay_mode, 0);
}

}  // namespace

int HCOP(Program& p, std::string_view file, int kind, int mode) {
  p.HCOP_STATE.HCOP_SWITCH = p.PLOT_DEVICE.FRAME_SWITCH;
  const int result = HCOPA(p, file, kind);
  if (result < 0) return result;
  // The picture-begin record of the replay opens the PostScript file. A window without a recorded
  // picture opens none: that is no hardcopy, and it is said so.
  p.PLOT_EPS.EPS_OPEN_STATUS = 0;
  p.PLOT_EPS.EPS_WRITE_FAILED = false;
  replay_each_painting_once(p, p.HCOP_STATE.HCOP_DEVICE.view(), mode == -1 ? 2 : 1);
  int open = 0;
  EPS_STATUS(p, open);
  if (open == 0) {
    COLPAT(p, p.PLOT_SETTINGS.saved_pattern);
    // The picture's first record tried to open the file and could not, or could not write it (the
    // writer has said so with the file): that is no empty window.
    if (p.PLOT_EPS.EPS_OPEN_STATUS == 0 && !p.PLOT_EPS.EPS_WRITE_FAILED) {
      show_message(p, TEXT_NO_PICTURE, {});
      return -1;
    }
    const std::string file_name = trimmed(EPS_GET_FILE_NAME(p));
    if (!p.PLOT_EPS.EPS_WRITE_FAILED) show_message(p, TEXT_NOT_WRITTEN, {std::string_view(file_name)});
    // The window shows its picture again with its own colours.
    GRAPH_OPEN(p, p.PLOT_SETTINGS.picture_tag.view());
    SPLOT_REPLAY(p, 0, p.PLOT_SETTINGS.picture_tag.view(), 1, 0);
    return -1;
  }
  if (p.HCOP_STATE.write_beam_line) p.HCOP_STATE.write_beam_line(p);
  HCOPE(p, mode);
  // A file that was not written whole has been said with its name and left no file.
  return p.PLOT_EPS.EPS_WRITE_FAILED ? -1 : 0;
}

int HCOP_OPEN(Program& p, std::string_view file, int kind, std::string& device) {
  const int result = HCOPA(p, file, kind);
  device = std::string(p.HCOP_STATE.HCOP_DEVICE.view());
  return result;
}

int HCOP_CLOSE(Program& p, int mode) { return HCOPE(p, mode); }

}  // namespace tarvo
