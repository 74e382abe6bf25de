// The application shell's commands: MENUE runs a macro-menu entry found by menu title and entry
// text or by number, as a click on the entry does; +CURSOR repeats a recorded graphics click.
#include <cmath>
#include <iostream>  // std::clog: the trace lines
#include <string>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "platform/text/latin1.h"
#include "program/program.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "session/menu_actions.h"
#include "shell/window_services.h"

namespace tarvo::commands {

namespace {

// Argument k as typed: its text for a text, nullopt for a number.
struct MenuArgument {
  bool given = false;
  bool number = false;
  double value = 0.0;
  std::string text;  // the text as typed, case kept
};

MenuArgument menu_argument(Program& p, int k) {
  MenuArgument m;
  if (!typed(p, k)) return m;
  m.given = true;
  const StatementItem item = statement_item(p, k);
  if (!item.is_name()) {
    m.number = true;
    m.value = item.value;
    return m;
  }
  const ArgRecord& a = p.ARG_RECORD;
  const auto length = static_cast<std::size_t>(std::max(a.LONG_TEXT_LENGTH[static_cast<std::size_t>(k)], 0));
  m.text = std::string(a.LONG_TEXT_UNFOLDED[static_cast<std::size_t>(k)].view().substr(0, length));
  return m;
}

// Whether a title or entry text, trailing blanks removed, starts the argument as typed: only the
// text's own length is compared, upper and lower case distinct. An unwritten text never matches.
bool starts_with_shown(std::string_view typed_text, std::string_view shown) {
  const std::string_view t = used_part(shown);
  return !t.empty() && typed_text.substr(0, t.size()) == t;
}

// The argument as typed up to its closing apostrophe (all of it when it has none).
std::string_view quoted_part(std::string_view typed_text) { return typed_text.substr(0, typed_text.find('\'')); }

// The slot whose text is the argument: one that equals the quoted argument before one that only
// starts it, so that of the titles "Optik" and "Optik2" each can be chosen. 0 when none is.
// Each slot tried is traced with its number and text; `text(k)` gives slot k's text.
template <class SlotText>
int find_slot(const MenuArgument& argument, int slots, SlotText text) {
  int found = 0;
  if (argument.given)
    for (int k = 1; k <= slots && found == 0; ++k)
      if (const std::string_view t = used_part(text(k)); !t.empty() && t == quoted_part(argument.text)) found = k;
  for (int k = 1; k <= slots; ++k) {
    // The trace goes to the terminal, which takes UTF-8.
    std::clog << k << ":\"" << latin1_to_utf8(used_part(text(k))) << "\"\n";
    if (found == k) return k;
    if (found == 0 && argument.given && starts_with_shown(argument.text, text(k))) return k;
  }
  return 0;
}

int menu_message_text(Program& p, int k, const std::string& text) {
  show_message(p, k, {std::string_view(text)}, 0);
  return END_COMMAND(p);
}

int menu_message_number(Program& p, int k, int n) {
  show_message(p, k, {n}, 0);
  return END_COMMAND(p);
}

int rounded(double value) {
  if (!std::isfinite(value) || std::abs(value) > 1e6) return value < 0 ? -1000000 : 1000000;
  return static_cast<int>(std::lround(value));
}

}  // namespace

int MENUE(Program& p) {
  std::clog << " --- Menue ---\n";
  const MenuArgument first = menu_argument(p, 1);
  int m = 0;
  if (first.number) {
    m = rounded(first.value);
    if (m < 0 || m > MACRO_MENUS) return menu_message_number(p, 344, m);
  } else {
    m = find_slot(first, MACRO_MENUS, [&](int k) { return p.MACRO_MENUS.at(k, 0).shown.view(); });
    if (m == 0) return menu_message_text(p, 343, first.text);
  }

  const MenuArgument second = menu_argument(p, 2);
  int n = 0;
  if (second.number) {
    n = rounded(second.value);
    if (n <= 0 || n > MACRO_MENU_ENTRIES) return menu_message_number(p, 346, n);
  } else if (m >= 1) {
    n = find_slot(second, MACRO_MENU_ENTRIES, [&](int k) { return p.MACRO_MENUS.at(m, k).shown.view(); });
    if (n == 0) return menu_message_text(p, 345, second.text);
  } else if (!second.given) {
    return menu_message_text(p, 345, second.text);
  }
  // Menu 0 knows only entry 1 (remember the last slot) and 2 (run it again).
  if (m == 0 && n != 1 && n != 2) return menu_message_number(p, 346, n);

  if (M_MAKRO_MN(p, m, n) >= 1) show_message(p, 347, {}, 0);
  return END_COMMAND(p);
}

int PLUS_CURSOR(Program& p) {
  ArgRecord& a = p.ARG_RECORD;
  p.CLICK_STATE.diagram_number = whole(a.ARG_VALUE[1]);
  p.CLICK_STATE.x = static_cast<float>(a.ARG_VALUE[2]);
  p.CLICK_STATE.y = static_cast<float>(a.ARG_VALUE[3]);
  p.CLICK_STATE.button_code = saturate_to_int(std::int64_t{10} * whole(a.ARG_VALUE[5]) + whole(a.ARG_VALUE[4]));
  EXTRAMAUS(p);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
