// Input conversion: reads one formatted field, or one list-directed value, into a target
// variable, with gfortran's rules for blanks, implied decimal points, exponents and logicals.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/fio/edit_output.h"
#include "platform/fio/format.h"
#include "platform/fio/items.h"

namespace tarvo::fio {

// Whether the target is a text (TextRef, std::string*, SizedString), and its width in characters.
bool is_text_target(const InItem& target);
std::size_t text_target_width(const InItem& target);

// Reads the field of a data edit descriptor into `target`. For A editing `field` holds exactly
// the field's characters, padded with blanks past the end of the record; for the other
// descriptors only the characters the record holds. Returns 0, ERR_CONVERSION or ERR_ITEM_TYPE.
int read_field(const FormatItem& item, std::string_view field, const EditState& state,
               const InItem& target);

// List-directed input of an undelimited value (a number, a logical or a text up to a separator).
int read_list_token(std::string_view token, const InItem& target);

// List-directed input of a quoted text; only text targets accept it.
int read_list_text(std::string_view text, const InItem& target);

}  // namespace tarvo::fio
