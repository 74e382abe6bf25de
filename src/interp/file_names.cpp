// File-name substitution. The current system's name comes from the system library through the
// reader's hook; without a library the name is blank.
#include "interp/file_names.h"

#include "interp/file_dialogs.h"
#include "program/program.h"

namespace tarvo {

int AMPER(Program& p, std::string_view name, std::string& out, std::string_view ext, std::size_t out_length) {
  const std::string system =
      p.READER_STATE.hooks.current_system ? p.READER_STATE.hooks.current_system(p) : std::string();
  std::string replacement(used_part(system));
  if (replacement.empty()) replacement.assign(1, ' ');
  // A name from elsewhere (an old library) that could change the folder is made harmless here too.
  if (!safe_system_name(replacement)) {
    for (char& c : replacement) {
      if (c == '/' || c == '\\' || c == '.') c = '_';
    }
  }

  const std::string_view used = name.substr(0, static_cast<std::size_t>(STBL(name)));
  int replaced = 0;
  out.clear();
  for (const char c : used) {
    if (c == '&') {
      out += replacement;
      ++replaced;
    } else {
      out += c;
    }
  }
  if (out.size() > out_length) out.resize(out_length);

  const int sep = LBS(out);
  const int out_used = out.find_first_not_of(' ') == std::string::npos ? 0 : STBL(out);
  const bool has_dot = out.find('.', static_cast<std::size_t>(sep < 0 ? 0 : sep)) != std::string::npos;
  if (sep >= 0 && !has_dot && sep != STBL(out)) {
    out.resize(static_cast<std::size_t>(out_used));
    out += '.';
    out += ext;
    if (out.size() > out_length) out.resize(out_length);
  }
  return replaced;
}

bool blank_system_name(std::string_view name) {
  return name.find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos;
}

std::string shown_system_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (c == '\0') c = ' ';
  }
  return shown;
}

bool safe_system_name(std::string_view name) {
  return name.find_first_of("/\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

}  // namespace tarvo
