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

// Parking adds this to a type code: 753 + t, or 753 − t for a switched-off element, takes an element
// of type t out of the optics for a while and keeps all its data.
inline constexpr int PARKED_OFFSET = 753;

// The element type (1 to 40) that a stored type code stands for: t for the codes t and −t
// (switched off) and for the parked codes 753 + t and 753 − t; 0 for a code that no element holds
// (0, 41 to 712, 794 and above, and their negatives but −1 to −40).
inline int element_type_of_code(int code) {
  const int plain = code < 0 ? -code : code;
  if (plain >= 1 && plain <= ELEMENT_TYPE_COUNT) return plain;
  const int parked = code - PARKED_OFFSET < 0 ? PARKED_OFFSET - code : code - PARKED_OFFSET;
  if (parked >= 1 && parked <= ELEMENT_TYPE_COUNT) return parked;
  return 0;
}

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
