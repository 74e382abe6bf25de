// ELEMENT_TYPES: the constant table of the 40 element types, each with its identifier (the keyword
// of MAD-X style lattices and of generated element names) and its long name.
#pragma once

#include <string_view>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int ELEMENT_TYPE_COUNT = 40;
// The largest type code an element holds: 753 + t marks a masked element of type t.
inline constexpr int MAX_TYPE_CODE = 753 + ELEMENT_TYPE_COUNT;

// Whether a type code coming in from outside (a command, a file, a stored row) is one the element
// table holds: −MAX_TYPE_CODE to MAX_TYPE_CODE. Codes beyond are refused on entry.
inline bool type_code_accepted(double code) { return code >= -MAX_TYPE_CODE && code <= MAX_TYPE_CODE; }

struct ElementType {
  std::string_view identifier;  // e.g. "QUADRUPOLE"
  std::string_view long_name;   // e.g. "Quadrupole"
};

// Row |type| of the table (switched-off elements get their type's row); an empty row for type 0
// and for codes outside −40..40.
ElementType element_type(int type);
// The 32-character identifier and long name, blank-padded.
FixedText<32> type_identifier(int type);
FixedText<32> type_long_name(int type);

}  // namespace tarvo
