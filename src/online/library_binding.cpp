// Loading and releasing the control-system interface library, the start report when it is
// missing, and the name buffers that every wrapper passes.
#include <algorithm>
#include <filesystem>

#include "interp/file_slots_records.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "online/control_interface.h"
#include "online/device_library.h"
#include "online/online_texts.h"
#include "platform/system/environment.h"
#include "program/program.h"

namespace tarvo {

std::array<char, 255> name_buffer(std::string_view name) {
  std::array<char, 255> buffer;
  buffer.fill(' ');
  std::copy_n(name.begin(), std::min(name.size(), buffer.size()), buffer.begin());
  return buffer;
}

std::string_view trimmed_name(std::string_view name) {
  const std::size_t end = name.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
}

std::string control_library_path() {
  const std::optional<std::string> set = sys::environment("TARVO_CONTROL_LIBRARY");
  if (set && !set->empty()) return *set;
  // The default lies beside the executable, never in the folder the program was started in: a
  // library there would be loaded and called without anybody having named it.
  const std::string folder = sys::executable_folder();
  if (folder.empty()) return "KorvalDLL.so";  // not absolute: refused below
  return (std::filesystem::path(folder) / "KorvalDLL.so").string();
}

void STARTVARDOKORVALDLL(Program& p) {
  InterfaceState& s = p.INTERFACE_STATE;
  for (GantryQuadrupole& q : s.gantry) q.mode = 4;
  s.load_tried = true;
  s.library_path = control_library_path();
  // Only a library named by its whole path is loaded: the loader's search path must not choose it.
  if (!std::filesystem::path(s.library_path).is_absolute()) {
    s.load_failure = "path is not absolute";
    return;
  }
  std::error_code error;
  if (!std::filesystem::is_regular_file(s.library_path, error)) {
    s.load_failure = "no such file";
    return;
  }
  std::string reason;
  s.library = sys::SharedLibrary::open(s.library_path, reason);
  if (!s.library) {
    s.load_failure = reason;
    return;
  }
  auto get_instance = s.library->function<control::GetInterfaceInstanceFn>("GetInterfaceInstance");
  if (get_instance == nullptr) {
    s.load_failure = "GetInterfaceInstance missing";
    s.library.reset();
    return;
  }
  ControlInt& status = s.words[W_INSTANCE].status;
  status = 0;
  get_instance(&s.piInstanceId, &status);
  if (s.piInstanceId == 0) {
    s.load_failure = "no interface instance (status " + std::to_string(status) + ")";
    s.library.reset();
  }
}

void STOPVARDOKORVALDLL(Program& p) {
  InterfaceState& s = p.INTERFACE_STATE;
  if (!s.library) return;
  auto free_instance = s.library->function<control::FreeInterfaceInstanceFn>("FreeInterfaceInstance");
  if (free_instance != nullptr) free_instance(&s.piInstanceId, &s.words[W_INSTANCE].status);
  s.library.reset();
}

void report_control_library(Program& p) {
  const InterfaceState& s = p.INTERFACE_STATE;
  if (!s.load_tried) return;
  if (s.loaded())
    show_message(p, TEXT_CONTROL_LIBRARY_LOADED, {}, 0);
  else
    show_message(p, TEXT_NO_CONTROL_LIBRARY, {std::string_view(s.load_failure)}, 0);
  // The path on a line of its own, whole: a listing line would cut a long one.
  p.frame.write_text(COMMAND_WINDOW_UNIT, "   " + s.library_path, true);
}

}  // namespace tarvo
