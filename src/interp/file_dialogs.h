// The file dialogs and the remembered folder against which typed file names are resolved:
// INQ_FILE asks the user for a file, INQ_FILE_SPLIT completes a typed name or remembers a folder,
// INQ_FILE_GETDIR and INQ_FILE_SETDIR read and set the remembered folder, LBS finds the last path
// separator of a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interp/file_dialogs_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Mode 1 opens the open dialog, any other mode the save dialog, with `title`, a filter built from
// `kind` (the extension without its dot), `start_folder` (its first 96 characters; blank keeps the
// previous one) and `proposed` as the file name. Returns 0 with the chosen path in `result`, or 1
// when no file was chosen.
int INQ_FILE(Program& p, int mode, std::string_view title, std::string_view start_folder, std::string_view kind,
             std::string_view proposed, std::string& result);

// Reports a failure of the last file dialog. `code` in: the dialog's error code as the frame gives
// it (0: no error; a cancel is no error); out: 0, or the answer of the message box that showed
// the error.
void COMDLGER(Program& p, int& code);
// The text that COMDLGER shows for an error code.
std::string_view file_dialog_error_text(int code);

// Whether `path` names its folder in whole: it begins with "/", or holds a drive colon or a
// network share's two backslashes; any other path is completed with a remembered folder.
bool names_whole_path(std::string_view path);

// 0: `path` is absolute, or no folder is remembered: out := path. 1: out := the remembered folder
// followed by path. 2: path names a folder, which is now remembered (relative to the program
// folder; a lone separator forgets it); out unchanged. 3: path holds "]"; nothing changes.
int INQ_FILE_SPLIT(Program& p, std::string_view path, std::string& out);

// 1 with the remembered folder and its length; 0 with a blank folder and 0 when none is remembered.
int INQ_FILE_GETDIR(Program& p, std::string& folder, int& n);

// Remembers the first n characters of `folder`; forgets the folder when its first character is a
// blank; n ≤ 0 changes nothing.
void INQ_FILE_SETDIR(Program& p, std::string_view folder, int n);

// Position (from 1) of the last "\" or "/" of `text`; 0 when there is none; −1 when it holds "]".
int LBS(std::string_view text);

// The program folder ending in a separator, as relative folders are completed with it.
std::string program_folder_with_separator(const Program& p);

}  // namespace tarvo
