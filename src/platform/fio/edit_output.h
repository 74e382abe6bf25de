// Output editing: turns one value into the characters of its field for a data edit descriptor
// (I, F, E, ES, D, G, L, A), and the fields of list-directed output, as gfortran prints them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

// Modes set by control descriptors during one transfer.
struct EditState {
  int scale = 0;            // kP scale factor
  bool plus = false;        // SP: plus signs on output
  bool blank_zero = false;  // BZ: blanks in numeric input fields are zeros
};

// Edits `value` by the data edit descriptor `item` into `field`. Returns 0, ERR_ITEM_TYPE when
// the descriptor does not suit the value, or ERR_FORMAT for a scale factor out of range. A text
// in place of a number (I, F, E, ES, D) fills the number's field, right-justified: the listings
// write a value that does not exist as such a mark.
int edit_output(const FormatItem& item, const OutItem& value, const EditState& state,
                std::string& field);

// Iw.m editing; m < 0 when not given, w == 0 for the shortest field.
std::string integer_field(std::int64_t value, int w, int m, bool plus);

// Fw.d editing with scale factor k; w == 0 for the shortest field.
std::string fixed_field(double value, int w, int d, int k, bool plus);

// A list-directed real value without its leading separator: the layout of gfortran's list
// output, with 9 significant digits for single and 17 for double precision.
std::string list_real_field(double value, bool single_precision);

}  // namespace tarvo::fio
