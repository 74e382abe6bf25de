// The start hook: folders, file names, settings and the menu layout of the edition.
#include "online/start_hook.h"

#include <string>
#include <vector>

#include "interp/file_dialogs.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "platform/system/environment.h"
#include "program/program.h"
#include "online/device_library.h"
#include "store/settings_file.h"

namespace tarvo {

namespace {

constexpr int TEXT_NAME_TOO_LONG = 1700;

struct EditionMenus {
  std::int32_t standard;
  std::int32_t macro;
  std::int32_t extra;
};

EditionMenus menus_of_edition(int edition) {
  switch (edition) {
    case 1: return {4, 3, 1};
    case 2: return {9, 1, 0};
    case 3: return {5, 3, 1};
    case 4: return {4, 3, 1};
    default: return {0, 0, 0};
  }
}

// Editions 2 and 3 give the frame window a fixed place and size; the others maximise it.
FrameWindowRequest frame_window_of_edition(int edition) {
  if (edition == 2 || edition == 3) return {.maximised = false, .left = 0, .top = 95, .height = 899, .width = 1280};
  return {.maximised = true};
}

// "TMP" is asked first, "TEMP" only when it gives nothing.
std::string temporary_folder() {
  for (const char* name : {"TMP", "TEMP"}) {
    const std::optional<std::string> value = sys::environment(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

bool fits(const std::string& name) { return name.size() <= static_cast<std::size_t>(PATH_NAME_LENGTH); }

// A name longer than a name entry holds is not used: `plain` (a name in the working folder, or
// blank) stands in for it, never a cut name. The start report names it.
std::string fitting(const std::string& name, std::string plain) { return fits(name) ? name : plain; }

// The names the start hook derives, in its order; the ones that do not fit are reported.
std::vector<std::string> derived_names(Program& p) {
  const std::string folder = program_folder_with_separator(p);
  std::vector<std::string> names{folder};
  if (fits(folder)) names.insert(names.end(), {folder + "tarvo.inf", folder + "rivad"});
  const std::string temp = temporary_folder();
  names.push_back(temp);
  if (!temp.empty() && fits(temp)) {
    std::string page_file;
    int unit = 0;
    INIT_GETNAME(p, SLOT_PAGE_FILE, page_file, unit);
    // After the hook the slot holds the moved name; its plain name is the part behind the folder.
    std::string plain(used_part(page_file.substr(0, 80)));
    if (plain.rfind(temp + "/", 0) == 0) plain = plain.substr(temp.size() + 1);
    names.push_back(temp + "/" + plain);
  }
  return names;
}

}  // namespace

bool INITIALSETTINGS(Program& p) {
  PathNames& names = p.PATH_NAMES;
  // The program folder is the working folder, so the plain names find the same files.
  const std::string folder = fitting(program_folder_with_separator(p), "");
  names.slot[PATH_PROGRAM_FOLDER] = folder;
  for (int slot : {PATH_HELP_FOLDER, PATH_EXPORT_FOLDER, PATH_IMPORT_FOLDER, PATH_MACRO_FOLDER, PATH_POSTSCRIPT_FOLDER,
                   PATH_IMPORT2_FOLDER})
    names.slot[slot] = folder;
  names.slot[PATH_SETTINGS_FILE] = fitting(folder + "tarvo.inf", "tarvo.inf");
  names.slot[PATH_POINT_PREFIX] = "Punkt-";
  int unit = 0;
  INIT_SETNAME(p, SLOT_LIBRARY, fitting(folder + "rivad", "rivad"), unit);

  const std::string temp = fitting(temporary_folder(), "");
  names.slot[PATH_TEMP_FOLDER] = temp;
  if (!temp.empty()) {
    std::string page_file;
    INIT_GETNAME(p, SLOT_PAGE_FILE, page_file, unit);
    const std::string plain(used_part(page_file.substr(0, 80)));
    INIT_SETNAME(p, SLOT_PAGE_FILE, fitting(temp + "/" + plain, plain), unit);
  }

  TARVOINF(p, 1, 0);

  const int edition = p.SETTINGS_VARIABLES.xversion;
  p.frame.request_frame_window(frame_window_of_edition(edition));
  const EditionMenus m = menus_of_edition(edition);
  p.MENU_STATE.standard = m.standard;
  p.MENU_STATE.macro = m.macro;
  p.MENU_STATE.extra = m.extra;
  if (edition == 2) {
    p.INTERFACE_STATE.SET_IMMEDIATELY = true;
    p.INTERFACE_STATE.READ_STORED_SD = false;
  }
  if (edition == 2 || edition == 3) STARTVARDOKORVALDLL(p);
  return true;
}

void report_start_hook(Program& p) {
  for (const std::string& name : derived_names(p)) {
    if (fits(name)) continue;
    show_message(p, TEXT_NAME_TOO_LONG, {PATH_NAME_LENGTH}, 0);
    // The name itself is longer than a listing line: it goes to the command window whole.
    p.frame.write_text(COMMAND_WINDOW_UNIT, " " + name, true);
  }
}

}  // namespace tarvo
