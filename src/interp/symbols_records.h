// The records and constants that interp/symbols.h works on, apart from its routines so that
// `Program` can hold them. Symbolic variables of the command language: DEFINE gives a name a text
// value (DEFIX), DSYM deletes a range of them, SYMBIX looks a name up, and SYMSUB replaces the
// references "<name/>" in a line read from a macro file (or a macro-menu entry) by the values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int SYMBOL_CAPACITY = 256;
inline constexpr int SYMBOL_NAME_WIDTH = 32;
inline constexpr int SYMBOL_VALUE_WIDTH = 128;

struct SymbolEntry {
  FixedText<SYMBOL_NAME_WIDTH> name;    // the name in its first name_length characters
  FixedText<SYMBOL_VALUE_WIDTH> value;  // the value in its first value_length characters; no double quotes
  std::int32_t name_length = 0;         // 0..32 significant characters of the name
  std::int32_t value_length = 0;        // 0..128 significant characters of the value
};

// The symbols in the order of their first definition; entries 1..count are valid. Only DEFIX and
// DSYM change it; it lives for the whole run and is never saved.
struct SymbolTable {
  std::int32_t count = 0;
  OneBased<SymbolEntry, SYMBOL_CAPACITY> entry;
};

}  // namespace tarvo
