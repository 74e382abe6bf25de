// The engine's own error and warning lines: the program's own texts 1100 to 1122.
#include "model/engine_messages.h"

#include <iterator>

#include "interp/language.h"
#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

// What a text's format takes: nothing, a label and a number, or a number alone.
enum class Items { None, Element, Number };

// By EngineText, in its order: the items of each text. The texts are the program's own texts
// from 1100 on, in the same order.
constexpr Items ITEMS[] = {
    Items::None, Items::None, Items::None, Items::Element, Items::Element, Items::Element,
    Items::Element, Items::Element, Items::Element, Items::Element, Items::Element, Items::None,
    Items::Element, Items::None, Items::None, Items::None, Items::Element, Items::Number,
    Items::None, Items::None, Items::Number, Items::None, Items::None,
};
static_assert(std::size(ITEMS) == static_cast<std::size_t>(EngineText::EllipseFitDegenerate) + 1);

}  // namespace

void engine_message(Program& p, EngineText k, std::string_view label, int number) {
  const std::string_view format = message_text(p, 1100 + static_cast<int>(k));
  switch (ITEMS[static_cast<int>(k)]) {
    case Items::Element: show_formatted(p, format, {label, number}, 0); break;
    case Items::Number: show_formatted(p, format, {number}, 0); break;
    case Items::None: show_formatted(p, format, {}, 0); break;
  }
}

}  // namespace tarvo
