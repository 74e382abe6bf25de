// ELEMENT_TYPES: the constant table of the 40 element types, each with its identifier (the keyword
// of MAD-X style lattices and of generated element names), its long name and what its parameters
// mean. The help texts of INPU list the types from this table (scripts/make_help_sources.py reads
// it), so that the help and the program cannot drift apart.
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
  const long long c = code;  // wide enough to negate and shift any int
  const long long plain = c < 0 ? -c : c;
  if (plain >= 1 && plain <= ELEMENT_TYPE_COUNT) return static_cast<int>(plain);
  const long long parked = c < PARKED_OFFSET ? PARKED_OFFSET - c : c - PARKED_OFFSET;
  if (parked >= 1 && parked <= ELEMENT_TYPE_COUNT) return static_cast<int>(parked);
  return 0;
}

// Whether a type code makes an element of the line: a type 1 to 40, switched off (negative) or
// parked (753 ± type). The codes between hold no element: the walk passes over them.
inline bool element_type_code(int code) {
  return element_type_of_code(code) != 0;
}

struct ElementType {
  std::string_view identifier;     // e.g. "QUADRUPOLE"
  std::string_view long_name;      // e.g. "Quadrupole"
  std::string_view german_name;    // the name in German help texts, e.g. "Quadrupol" (UTF-8)
  std::string_view parameters_en;  // what parameters 4 to 8 and the subtype mean, units included
  std::string_view parameters_de;  // the same in German (UTF-8)
};

// Row |type| of the table (switched-off elements get their type's row); an empty row for type 0
// and for codes outside −40..40.
ElementType element_type(int type);
// What the parameters of the type mean, in the dialog language `letter` ('D' German, else English).
std::string_view type_parameters(int type, char letter);
// The 32-character identifier and long name, blank-padded.
FixedText<32> type_identifier(int type);
FixedText<32> type_long_name(int type);

}  // namespace tarvo
