// The field store of the straightening dialogs: a number and the text of its dialog field,
// converted with a record format, with the last accepted text of each field kept as its restore
// copy; and the four position fields (horizontal and vertical position and target) moved between
// the dialog and the command arguments 4 to 7 that the correction workflow reads. The dialog of
// one grid keeps 8-character texts in fields 1001/1018/1005/1019, the optics-variation dialog
// 16-character texts in fields 1162/1164/1166/1167; each dialog has its own state.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "operator/operator_records.h"

namespace tarvo {

class Program;
struct Dialog;

// The text of dialog control `id`, blank-padded or cut to `width` characters (blank when the dialog
// has no such control).
std::string control_text(const Dialog& dialog, int id, std::size_t width);

// Reads a number from the text. A number is written back in `format`; when that fits, the copy
// becomes the text, else the text is put back to the copy and the value read from it. A text that
// is no number is put back to the copy and the value read from the copy (kept when the copy is no
// number either).
void BOXREAD(FieldText& field, double& value, std::string_view format);
// Writes the value into the text with `format` (asterisks when it does not fit) and makes the copy
// equal to the text.
void BOXWRITE(FieldText& field, double value, std::string_view format);

// Reads the position fields into arguments 4 (x), 5 (y), 6 (x target), 7 (y target) with their
// given bits 8, 16, 32, 64; a field whose text equals its copy is left out. A plane switched off
// gives the device row's target as its position. `targets` are the selected row's horizontal and
// vertical targets.
void LESEN_PRAEP(Program& p, Dialog& dialog, PositionFields& f, std::array<double, 2> targets);
// Writes arguments 4 to 7 into the fields of the active planes (F7.2) and their copies.
void BOX_EINTRAG(Program& p, Dialog& dialog, PositionFields& f);

}  // namespace tarvo
