// PATH_NAMES: the remembered folders and file names of the program (260 characters each, blank-
// padded), with the swap of the working folders while a macro chosen in the file dialog runs
// (BOX_MAKRO) and the one-line report of a chosen folder or file (PF_PROT).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/one_based.h"
#include "interp/path_names_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// Mode 1 saves slots 16, 17 and 18 and sets all three to `folder`; mode 2 restores them when they
// were saved; other modes do nothing. Returns 0.
int BOX_MAKRO(Program& p, int mode, std::string_view folder);

// Line 1 of LINE_BUFFER := text k of the current language with `kind` and `path` (the path
// shortened at its front to "..." and its end when the line would pass 100 characters), every
// backslash of columns 1..100 turned into "/", printed with ZEISIG(1, mode). Returns the status of
// the composition.
int PF_PROT(Program& p, int k, std::string_view kind, std::string_view path, int mode);

// Every backslash in columns 1..100 of lines 1..n of LINE_BUFFER becomes a forward slash.
void BSL2SL(Program& p, int n);

}  // namespace tarvo
