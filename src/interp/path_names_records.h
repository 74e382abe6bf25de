// The records and constants that interp/path_names.h works on, apart from its routines so that
// `Program` can hold them. PATH_NAMES: the remembered folders and file names of the program (260
// characters each, blank-padded), with the swap of the working folders while a macro chosen in the
// file dialog runs (BOX_MAKRO) and the one-line report of a chosen folder or file (PF_PROT).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int PATH_NAME_SLOTS = 50;
inline constexpr int PATH_NAME_LENGTH = 260;

// Slots by role.
enum PathSlot : int {
  PATH_SETTINGS_FILE = 1,   // full path of the settings file "tarvo.inf" (start hook)
  PATH_POINT_PREFIX = 2,    // prefix of the file names of point exports; may hold a folder
  PATH_EXPORT_FOLDER = 16,  // working folder of the export dispatcher's file operations
  PATH_IMPORT_FOLDER = 17,  // working folder of imports
  PATH_MACRO_FOLDER = 18,   // relative macro names are taken in it
  PATH_HELP_FOLDER = 19,    // folder of the help file (start hook: the program folder)
  PATH_SAVOPT_FOLDER = 21,  // folder of the optics macro files
  PATH_POSTSCRIPT_FOLDER = 22,  // folder of PostScript files (start hook: the program folder)
  PATH_PROGRAM_FOLDER = 23,     // the program folder, ending in a separator (start hook)
  PATH_IMPORT2_FOLDER = 24,     // folder of the second import kind (start hook: the program folder)
  PATH_TEMP_FOLDER = 25,        // the temporary folder: "TMP", else "TEMP" (start hook)
  PATH_EXPORT_NAME = 28,   // the last export's main file name without its folder (export dispatcher)
  PATH_IMPORT_NAME = 29,   // the last imported file (full, or its name when completed with the import folder)
  PATH_LAST_MACRO = 30,     // the last macro file called (name only when completed with the folder)
  PATH_LIBRARY_FILE = 32,   // name of the system library file as last fetched from file slot 1
  PATH_IGES_NAME = 34,      // the IGES file's name without its folder, written into the IGES file
  PATH_TRANSPORT_FILE = 38,  // the last TRANSPORT deck written or listing read
  PATH_MBA_FILE = 39,      // the last beam-alignment device file imported
  PATH_MACRO_DIALOG = 42,   // start folder of the macro file dialog (nothing fills it)
  PATH_OPTICS_DIALOG = 45,  // its folder part starts the optics file dialog (shared with the hardcopy dialog)
  PATH_LAST_OPTICS_FILE = 46,  // the optics macro file SAVOPT last used (not shared: a picture must not be overwritten)
};

struct PathNames {
  OneBased<FixedText<PATH_NAME_LENGTH>, PATH_NAME_SLOTS> slot;
  // BOX_MAKRO: slots 16, 17, 18 saved while a macro chosen in the dialog runs.
  std::array<FixedText<PATH_NAME_LENGTH>, 3> saved_folders;
  bool folders_replaced = false;
};

}  // namespace tarvo
