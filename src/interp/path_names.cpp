// The macro folder swap and the path report lines.
#include "interp/path_names.h"

#include <string>

#include "interp/language.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

int BOX_MAKRO(Program& p, int mode, std::string_view folder) {
  PathNames& names = p.PATH_NAMES;
  if (mode == 1) {
    for (int i = 0; i < 3; ++i) {
      names.saved_folders[static_cast<std::size_t>(i)] = names.slot[PATH_EXPORT_FOLDER + i];
      names.slot[PATH_EXPORT_FOLDER + i] = folder;
    }
    names.folders_replaced = true;
  } else if (mode == 2 && names.folders_replaced) {
    for (int i = 0; i < 3; ++i) names.slot[PATH_EXPORT_FOLDER + i] = names.saved_folders[static_cast<std::size_t>(i)];
    names.folders_replaced = false;
  }
  return 0;
}

void BSL2SL(Program& p, int n) {
  for (int k = 1; k <= n && k <= LINE_BUFFER_LINES; ++k) {
    char* line = p.LINE_BUFFER.line_data(k);
    for (int i = 0; i < 100; ++i) {
      if (line[i] == '\\') line[i] = '/';
    }
  }
}

int PF_PROT(Program& p, int k, std::string_view kind, std::string_view path, int mode) {
  constexpr std::size_t widest_line = 100;
  constexpr std::size_t added_by_text = 10;
  std::string shown(path);
  // When kind, path and the message's own ten characters would pass 100, only the path's tail is
  // kept. For example, a 10-character kind and a 95-character path give 10 + 95 + 10 = 115, so
  // keep = 87 − 10 = 77 and shown is "..." plus the path's last 77 characters. A kind of 87 or
  // more leaves just "...".
  if (kind.size() + path.size() + added_by_text > widest_line) {
    const std::size_t keep = kind.size() >= 87 ? 0 : 87 - kind.size();
    shown = "..." + std::string(path.substr(path.size() - std::min(keep, path.size())));
  }
  fio::InternalFile line1{p.LINE_BUFFER.line_data(1), LINE_BUFFER_WIDTH, 1};
  const int status = fio::write_internal(line1, message_text(p, k), {kind, std::string_view(shown)}, nullptr,
                                         &p.units.format_cache());
  // The earlier build keeps the backslashes and always prints with mode 2.
  if (!p.earlier_build()) BSL2SL(p, 1);
  ZEISIG(p, 1, p.earlier_build() ? 2 : mode);
  if (status != 0) {
    p.LINE_BUFFER.set_line(1, " +++ Fehler in function pf_prot; bitte \xFC" "berpr\xFC" "fen!");
    ZEISIG(p, 1, 1);
  }
  return status;
}

}  // namespace tarvo
