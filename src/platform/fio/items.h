// The values a WRITE sends and the variables a READ fills. Arrays go as several items; the
// helpers at the end append a whole span in element order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/fixed_text.h"

namespace tarvo::fio {

// One output item. float stays distinct from double: list-directed output prints it with
// single-precision digits. Texts are viewed, so they must outlive the call.
using OutItem = std::variant<std::int32_t, std::int64_t, float, double, bool, std::string_view>;

// A fixed-width text variable (CHARACTER*size): input pads it with blanks or cuts it.
struct TextRef {
  char* data;
  std::size_t size;
};

// A std::string read as a fixed-width text of `width` characters (it is resized to that width).
// A plain std::string* target keeps its current size as its width.
struct SizedString {
  std::string* text;
  std::size_t width;
};

// One input target.
using InItem = std::variant<std::int32_t*, std::int64_t*, float*, double*, bool*, TextRef,
                            std::string*, SizedString>;

template <std::size_t N>
TextRef text_ref(FixedText<N>& text) {
  return TextRef{text.data(), N};
}

// Appends each element of `values` as one output item.
template <class T>
void append_values(std::vector<OutItem>& items, std::span<const T> values) {
  for (const T& v : values) items.emplace_back(OutItem(v));
}

template <std::size_t N>
void append_values(std::vector<OutItem>& items, std::span<const FixedText<N>> values) {
  for (const FixedText<N>& v : values) items.emplace_back(v.view());
}

// Appends each element of `values` as one input target.
template <class T>
void append_targets(std::vector<InItem>& targets, std::span<T> values) {
  for (T& v : values) targets.emplace_back(InItem(&v));
}

template <std::size_t N>
void append_targets(std::vector<InItem>& targets, std::span<FixedText<N>> values) {
  for (FixedText<N>& v : values) targets.emplace_back(text_ref(v));
}

}  // namespace tarvo::fio
