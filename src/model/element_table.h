// The beam line: at most MAX_ELEMENTS elements in table order, stored as parallel per-element
// arrays numbered from 1 (the table index; the user number printed and typed in commands is the
// table index minus 1, so the start of the line has user number 0).
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "common/one_based.h"
#include "model/constants.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

// Words of ELEMENT_CODES, numbered as the element records number them.
enum CodeWord : int {
  CODE_TYPE = 1,      // type code 1..40; negative when switched off; 0 no element; 754..790 masked
  CODE_SUBTYPE = 2,   // subtype
  CODE_COUPLING = 3,  // coupling and fit-variable code of the active fit set; > 203: coupled with |code − 500|
  CODE_LINK = 4,      // blocks, references, tool boxes: the paired element; others: second fit set's code
};

// The text record of one element.
struct ElementText {
  FixedText<16> label;        // the element's label
  FixedText<16> second_text;  // bunchers, multipoles: driving function generator; references of subtype 0: block name
  FixedText<32> xl;           // first extended label
  FixedText<32> xxl;          // second extended label
  std::int32_t xl_length = 0;   // used length of xl
  std::int32_t xxl_length = 0;  // used length of xxl
};

struct ElementTable {
  std::int32_t count = 0;  // number of elements in the line (NEL)

  // Four code words per element, see CodeWord.
  OneBased<std::array<std::int32_t, 4>, MAX_ELEMENTS> ELEMENT_CODES;
  // Five real parameters per element in slot order: parameter 5, 4, 6, 7, 8 in slots 1..5.
  // Undo records and fit rows name a parameter by its slot; everything else uses param().
  OneBased<std::array<double, 5>, MAX_ELEMENTS> ELEMENT_PARAMS;
  OneBased<ElementText, MAX_ELEMENTS> ELEMENT_TEXT;
  // Second 16-character name of each element: the device name.
  OneBased<FixedText<16>, MAX_ELEMENTS> ELEMENT_NOMEN;

  // Slot of ELEMENT_PARAMS that holds real parameter 4..8; 0 for any other number.
  static constexpr int slot_of_parameter(int parameter) {
    switch (parameter) {
      case 5: return 1;
      case 4: return 2;
      case 6: return 3;
      case 7: return 4;
      case 8: return 5;
      default: return 0;
    }
  }
  // Real parameter held in a slot 1..5.
  static constexpr int parameter_of_slot(int slot) {
    constexpr int parameters[] = {0, 5, 4, 6, 7, 8};
    return (slot >= 1 && slot <= 5) ? parameters[slot] : 0;
  }

  // The four code words of an element by name.
  std::int32_t& type(int element) { return ELEMENT_CODES[element][0]; }
  std::int32_t type(int element) const { return ELEMENT_CODES[element][0]; }
  std::int32_t& subtype(int element) { return ELEMENT_CODES[element][1]; }
  std::int32_t subtype(int element) const { return ELEMENT_CODES[element][1]; }
  std::int32_t& coupling(int element) { return ELEMENT_CODES[element][2]; }
  std::int32_t coupling(int element) const { return ELEMENT_CODES[element][2]; }
  std::int32_t& link(int element) { return ELEMENT_CODES[element][3]; }
  std::int32_t link(int element) const { return ELEMENT_CODES[element][3]; }

  // Type code of element i, or 0 for a position outside 1..count (no element there).
  std::int32_t type_or_none(int element) const {
    return (element >= 1 && element <= count) ? ELEMENT_CODES[element][0] : 0;
  }

  FixedText<16>& second_text(int element) { return ELEMENT_TEXT[element].second_text; }
  const FixedText<16>& second_text(int element) const { return ELEMENT_TEXT[element].second_text; }

  // The whole record of an element (codes, parameters, texts, device name) moves as one.
  void copy_element(int from, int to) {
    if (from == to) return;
    ELEMENT_CODES[to] = ELEMENT_CODES[from];
    ELEMENT_PARAMS[to] = ELEMENT_PARAMS[from];
    ELEMENT_TEXT[to] = ELEMENT_TEXT[from];
    ELEMENT_NOMEN[to] = ELEMENT_NOMEN[from];
  }
  void swap_elements(int a, int b) {
    std::swap(ELEMENT_CODES[a], ELEMENT_CODES[b]);
    std::swap(ELEMENT_PARAMS[a], ELEMENT_PARAMS[b]);
    std::swap(ELEMENT_TEXT[a], ELEMENT_TEXT[b]);
    std::swap(ELEMENT_NOMEN[a], ELEMENT_NOMEN[b]);
  }
  // Every field of the record cleared: codes and parameters 0, texts blank, lengths 0.
  void clear_element(int element) {
    ELEMENT_CODES[element] = {};
    ELEMENT_PARAMS[element] = {};
    ELEMENT_TEXT[element] = ElementText{};
    ELEMENT_NOMEN[element].clear();
  }

  std::int32_t& code(int element, int word) { return ELEMENT_CODES[element][word - 1]; }
  std::int32_t code(int element, int word) const { return ELEMENT_CODES[element][word - 1]; }
  // Real parameter 4..8 of an element by its parameter number.
  double& param(int element, int parameter) { return ELEMENT_PARAMS[element][slot_of_parameter(parameter) - 1]; }
  double param(int element, int parameter) const { return ELEMENT_PARAMS[element][slot_of_parameter(parameter) - 1]; }
  double& slot(int element, int s) { return ELEMENT_PARAMS[element][s - 1]; }
  double slot(int element, int s) const { return ELEMENT_PARAMS[element][s - 1]; }
  FixedText<16>& label(int element) { return ELEMENT_TEXT[element].label; }
  const FixedText<16>& label(int element) const { return ELEMENT_TEXT[element].label; }
};

}  // namespace tarvo
