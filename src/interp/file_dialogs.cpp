// File dialogs through the frame and the remembered folder of typed file names.
#include "interp/file_dialogs.h"

#include <algorithm>

#include "program/program.h"

namespace tarvo {

namespace {

// Only this many leading characters of a start folder given to INQ_FILE are used.
constexpr std::size_t START_FOLDER_USED = 96;

bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string program_folder_with_separator(const Program& p) {
  std::string folder = p.program_folder;
  // An empty program folder becomes "/", and a folder ending in either separator is left as it is.
  if (folder.empty() || !is_separator(folder.back())) folder += '/';
  return folder;
}

int LBS(std::string_view text) {
  // A "]" anywhere gives -1 before any separator is sought. Example: "a/b\c.txt" gives 4, the
  // backslash's position.
  if (text.find(']') != std::string_view::npos) return -1;
  for (std::size_t i = text.size(); i > 0; --i) {
    if (is_separator(text[i - 1])) return static_cast<int>(i);
  }
  return 0;
}

int INQ_FILE(Program& p, int mode, std::string_view title, std::string_view start_folder, std::string_view kind,
             std::string_view proposed, std::string& result) {
  FileDialogState& s = p.FILE_DIALOGS;
  // The kind is cut to its used part, so kind "DAT" gives the filter "DAT-Files" with pattern
  // "*.DAT".
  const std::string k(used_part(kind));
  const std::string_view used_start = start_folder.substr(0, std::min(start_folder.size(), START_FOLDER_USED));
  // A blank start folder keeps the one remembered from an earlier call.
  if (used_start.find_first_not_of(' ') != std::string_view::npos) s.FILE_DIALOG_START_FOLDER = used_start;

  FileDialogRequest request;
  request.save = mode != 1;
  request.title = std::string(used_part(title));
  request.filters.emplace_back(k + "-Files", "*." + k);
  // The second filter offers PS files only for titles starting with "TARVO-Import" in the current
  // build; every other call offers all files.
  if (!p.earlier_build() && title.substr(0, 12) == "TARVO-Import") {
    request.filters.emplace_back("PS-Files", "*.PS");
  } else {
    request.filters.emplace_back("Alle Files(*.*)", "*.*");
  }
  request.folder = std::string(used_part(s.FILE_DIALOG_START_FOLDER.view()));
  request.default_name = std::string(used_part(proposed));
  const std::optional<std::string> chosen = p.frame.file_dialog(request);
  // The frame reports a failed dialog like a cancel: there is no error code to show.
  int code = 0;
  COMDLGER(p, code);
  // An empty optional and an empty path both count as no choice.
  if (!chosen || chosen->empty()) return 1;
  result = *chosen;
  return 0;
}

std::string_view file_dialog_error_text(int code) {
  // Codes 1 to 11 and 0x3001 to 0x3003 have their own text; any other code gets the generic one.
  switch (code) {
    case 1: return "The lStructSize member of a structure for the corresponding common dialog box is invalid.";
    case 2:
      return "The common dialog box procedure failed during initialization. This error often occurs when "
             "insufficient memory is available.";
    case 3:
      return "The ENABLETEMPLATE flag was specified in the Flags member of a structure for the corresponding "
             "common dialog box, but the application failed to provide a corresponding template.";
    case 4:
      return "The ENABLETEMPLATE flag was specified in the Flags member of a structure for the corresponding "
             "common dialog box, but the application failed to provide a corresponding instance handle.";
    case 5: return "The common dialog box procedure failed to load a specified string.";
    case 6: return "The common dialog box procedure failed to find a specified resource.";
    case 7: return "The common dialog box procedure failed to load a specified resource.";
    case 8: return "The common dialog box procedure failed to lock a specified resource.";
    case 9: return "The common dialog box procedure was unable to allocate memory for internal structures.";
    case 10: return "The common dialog box procedure was unable to lock the memory associated with a handle.";
    case 11:
      return "The ENABLEHOOK flag was specified in the Flags member of a structure for the corresponding common "
             "dialog box, but the application failed to provide a pointer to a corresponding hook function";
    case 0x3001: return "An attempt to subclass a list box failed because insufficient memory was available.";
    case 0x3002: return "A filename is invalid.";
    case 0x3003:
      return "The buffer for a filename is too small. (This buffer is pointed to by the lpstrFile member of the "
             "structure for a common dialog box.)";
    default: return "Unknown error number";
  }
}

void COMDLGER(Program& p, int& code) {
  // Code 0 means no error, so no box is shown and code stays 0.
  if (code == 0) return;
  p.frame.message_box(file_dialog_error_text(code), "FILE OPEN DIALOG FAILURE", MessageBoxKind::Ok);
  code = 1;  // the answer of the box's one button, OK
}

bool names_whole_path(std::string_view path) {
  // Examples: "/tmp/x", "C:x" and a name with two backslashes count as whole; "data/x" is
  // completed.
  return (!path.empty() && path.front() == '/') || path.find(':') != std::string_view::npos ||
         path.find("\\\\") != std::string_view::npos;
}

int INQ_FILE_SPLIT(Program& p, std::string_view path, std::string& out) {
  FileDialogState& s = p.FILE_DIALOGS;
  const int sep = LBS(path);
  const int used = STBL(path);
  // When STBL's result equals the last separator's position, the path ends with a separator and is
  // taken as a folder.
  if (used == sep) {
    // A lone separator forgets the folder.
    if (sep == 1) {
      s.FILE_DIALOG_FOLDER.clear();
      s.folder_length = 0;
      return 2;
    }
    // Example: "out/" with program folder "/app" remembers "/app/out/".
    const std::string_view folder = path.substr(0, static_cast<std::size_t>(sep));
    const std::string remembered =
        names_whole_path(folder) ? std::string(folder) : program_folder_with_separator(p) + std::string(folder);
    s.FILE_DIALOG_FOLDER = remembered;
    // The stored length is held to FOLDER_LENGTH, the room of the fixed text.
    s.folder_length = static_cast<std::int32_t>(std::min<std::size_t>(remembered.size(), FOLDER_LENGTH));
    return 2;
  }
  // A "]" makes LBS return -1, so such a path leaves out and the remembered folder untouched.
  if (sep == -1) return 3;
  const std::string_view trimmed = used_part(path);
  if (names_whole_path(path) || s.folder_length == 0) {
    out = std::string(trimmed);
    return 0;
  }
  // Example: remembered "/app/out/" and path "x.dat" give "/app/out/x.dat".
  out = std::string(s.FILE_DIALOG_FOLDER.view().substr(0, static_cast<std::size_t>(s.folder_length))) +
        std::string(trimmed);
  return 1;
}

int INQ_FILE_GETDIR(Program& p, std::string& folder, int& n) {
  const FileDialogState& s = p.FILE_DIALOGS;
  // A length of zero or less counts as no folder.
  if (s.folder_length <= 0) {
    folder.clear();
    n = 0;
    return 0;
  }
  n = s.folder_length;
  folder = std::string(s.FILE_DIALOG_FOLDER.view().substr(0, static_cast<std::size_t>(n)));
  return 1;
}

void INQ_FILE_SETDIR(Program& p, std::string_view folder, int n) {
  FileDialogState& s = p.FILE_DIALOGS;
  if (n <= 0) return;
  // This is tested after n, so n ≤ 0 keeps a remembered folder even when folder is blank.
  if (folder.empty() || folder.front() == ' ') {
    s.folder_length = 0;
    return;
  }
  // At most n characters and at most what folder holds are taken, and the stored length is also
  // held to FOLDER_LENGTH.
  const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(n), folder.size());
  s.FILE_DIALOG_FOLDER = folder.substr(0, taken);
  s.folder_length = static_cast<std::int32_t>(std::min<std::size_t>(taken, FOLDER_LENGTH));
}

}  // namespace tarvo
