// LINK: appends a stretch taken from a stored system of the library, from a card record "PXST" or
// from the element-list file behind the end element, so that repeated LINK commands chain stretches
// of different systems into one line.
#pragma once

#include <array>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The three arguments of the command: source (a system name, a card record number, or 0 for the
// element-list file), first and last element (numbers, or labels for a library system).
struct LinkArguments {
  std::array<double, 3> value{};
  std::array<FixedText<16>, 3> text{};
  std::array<bool, 3> is_text{};  // the argument was typed as a text
};

// Returns 0 when elements were appended (the end element moves to the last of them and the undo
// journal is cleared), 1 when the requested data are missing, 2 when there is nothing to copy
// (the table and the undo journal unchanged).
int LINK(Program& p, const LinkArguments& args);
// The command: LINK, then message 119 or 120, or the common tail.
int link_command(Program& p, const LinkArguments& args);

}  // namespace tarvo
