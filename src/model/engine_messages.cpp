// The engine's own error and warning lines: the program's own texts 1100 to 1123, and the lines a
// particle loop holds back.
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
    Items::None, Items::None, Items::Number, Items::None, Items::None, Items::Number,
};
static_assert(std::size(ITEMS) == static_cast<std::size_t>(EngineText::RepeatsHeldBack) + 1);

void print_line(Program& p, EngineText k, std::string_view label, int number) {
  const std::string_view format = message_text(p, 1100 + static_cast<int>(k));
  switch (ITEMS[static_cast<int>(k)]) {
    case Items::Element: show_formatted(p, format, {label, number}, 0); break;
    case Items::Number: show_formatted(p, format, {number}, 0); break;
    case Items::None: show_formatted(p, format, {}, 0); break;
  }
}

}  // namespace

void engine_message(Program& p, EngineText k, std::string_view label, int number) {
  ModelState& m = p.MODEL_STATE;
  ++m.engine_lines_asked;
  if (m.engine_lines_gathered) {
    std::int32_t& held = m.engine_lines_held[static_cast<std::size_t>(k)];
    if (held++ > 0) return;
  }
  print_line(p, k, label, number);
}

ParticleLoopLines::ParticleLoopLines(Program& p) : p_(p), outer_(!p.MODEL_STATE.engine_lines_gathered) {
  if (!outer_) return;
  p.MODEL_STATE.engine_lines_held.fill(0);
  p.MODEL_STATE.engine_lines_gathered = true;
}

ParticleLoopLines::~ParticleLoopLines() {
  // A loop left early (an error thrown through it) only stops gathering.
  if (!outer_) return;
  p_.MODEL_STATE.engine_lines_gathered = false;
  p_.MODEL_STATE.engine_lines_held.fill(0);
}

void ParticleLoopLines::finish() {
  if (!outer_) return;
  ModelState& m = p_.MODEL_STATE;
  m.engine_lines_gathered = false;
  const auto held = m.engine_lines_held;
  m.engine_lines_held.fill(0);
  // The held lines are named in the order of the texts; the first line of each has been printed.
  for (std::size_t k = 0; k < std::size(ITEMS); ++k)
    if (held[k] > 1) print_line(p_, EngineText::RepeatsHeldBack, {}, held[k] - 1);
}

}  // namespace tarvo
