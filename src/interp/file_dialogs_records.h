// The records and constants that interp/file_dialogs.h works on, apart from its routines so that
// `Program` can hold them. The file dialogs and the remembered folder against which typed file
// names are resolved: INQ_FILE asks the user for a file, INQ_FILE_SPLIT completes a typed name or
// remembers a folder, INQ_FILE_GETDIR and INQ_FILE_SETDIR read and set the remembered folder, LBS
// finds the last path separator of a name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int FOLDER_LENGTH = 260;

// State of the file dialogs for the whole run.
struct FileDialogState {
  FixedText<FOLDER_LENGTH> FILE_DIALOG_FOLDER;   // the remembered folder; only its first `folder_length` characters count
  std::int32_t folder_length = 0;                // 0: no folder is remembered
  FixedText<FOLDER_LENGTH> FILE_DIALOG_START_FOLDER;  // folder in which the dialog opens; blank: the frame's choice
};

}  // namespace tarvo
