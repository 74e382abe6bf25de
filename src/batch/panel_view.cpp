// Tool 7. PANEL_LABELS and PANEL_VALUES (42 texts of 32 characters each, blank at start) live for
// the whole run; the panel fills them through MR_Y. Keys 1..20 are buttons, 21..42 fields.
#include "batch/panel_view.h"

#include <array>
#include <string>
#include <string_view>

#include "batch/test_tools.h"
#include "interp/output_path.h"
#include "operator/function_codes.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Keys 1..20 are buttons and are exchanged with 16 label characters and no value characters; keys
// 21..42 are fields and are exchanged with 9 label and 6 value characters. The tables have
// LAST_FIELD + 1 entries, so key 42 is a valid index.
constexpr int LAST_BUTTON = 20;
constexpr int FIRST_FIELD = 21;
constexpr int LAST_FIELD = 42;

// A text of the tables, 32 characters (blank until the panel fills it).
std::string& text_of(std::array<std::string, LAST_FIELD + 1>& table, int k) {
  // There is no bounds check, so k must lie in 0..42.
  std::string& t = table[static_cast<std::size_t>(k)];
  // Resizing pads a short or empty text with blanks to 32 characters and cuts a longer one, so the
  // callers' substr(0, 16), (0, 9) and (0, 6) always find enough characters. For example, ""
  // becomes 32 blanks.
  t.resize(32, ' ');
  return t;
}
std::string& label(Program& p, int k) { return text_of(p.BATCH_STATE.tools.panel_labels, k); }
std::string& value(Program& p, int k) { return text_of(p.BATCH_STATE.tools.panel_values, k); }

// One shared-path line (mode 0).
void panel_line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  show_formatted(p, format, items, 0);
}

int exchange(Program& p, int key, int label_count, int value_count) {
  // The key's label and value texts are handed to MR_Y by reference, together with the character
  // counts of the caller. Whatever MR_Y returns is passed back and printed by panel_text_view as
  // the one-digit status.
  return MR_Y(p, 0, key, label(p, key), value(p, key), label_count, value_count);
}

void refresh_fields(Program& p) {
  // All 22 field keys are exchanged again with the same 9/6 counts that picture prints, so the
  // picture shows the texts as they stand after the last button or field.
  for (int key = FIRST_FIELD; key <= LAST_FIELD; ++key) exchange(p, key, 9, 6);
}

void picture(Program& p) {
  // Each lambda copies a prefix of a padded 32-character text. L9 and L8 take 9 or 8 label
  // characters, and V6 takes 6 value characters.
  const auto L9 = [&](int k) { return std::string(label(p, k).substr(0, 9)); };
  const auto L8 = [&](int k) { return std::string(label(p, k).substr(0, 8)); };
  const auto V6 = [&](int k) { return std::string(value(p, k).substr(0, 6)); };
  // The rule is one blank plus 96 '=' characters, 97 in all. It frames the picture at the top and
  // at the bottom.
  const std::string rule = " " + std::string(96, '=');
  const auto sv = [](const std::string& s) { return std::string_view(s); };
  // The texts are copied first so that the views stay valid for each line.
  std::string a, b, c, d, e;
  panel_line(p, "(A)", {sv(rule)});
  a = L9(21), b = V6(21), c = L8(36);
  // The descriptors take the items in order: the three A items " (21)", label and value, then 11
  // blanks, the 8-character label of key 36, then 24 blanks and the button text.
  panel_line(p, "(3A,11X,A,24X,A)", {std::string_view(" (21)"), sv(a), sv(b), sv(c), std::string_view("(1)  Steerer lesen")});
  a = L9(22), b = V6(22), c = L8(36);
  panel_line(p, "(3A,34X,3A)",
             {std::string_view(" (22)"), sv(a), sv(b), std::string_view("(3) "), sv(c), std::string_view(" lesen    (4) Korr. berechnen")});
  a = L9(37), b = V6(37), c = V6(40), d = L8(29);
  panel_line(p, "(22X,4A,4X,3A)",
             {std::string_view("(37,40)"), sv(a), sv(b), sv(c), std::string_view("(2) "), sv(d), std::string_view(" lesen    (5) Korr. setzen")});
  a = L9(25), b = V6(25), c = L9(38), d = V6(38), e = V6(41);
  panel_line(p, "(3A,2X,4A,13X,A)",
             {std::string_view(" (25)"), sv(a), sv(b), std::string_view("(38,41)"), sv(c), sv(d), sv(e),
              std::string_view("(6)  Korr. berechnen und setzen")});
  a = L9(26), b = V6(26), c = L9(39), d = V6(39), e = V6(42);
  panel_line(p, "(3A,2X,4A,3X,A)",
             {std::string_view(" (26)"), sv(a), sv(b), std::string_view("(39,42)"), sv(c), sv(d), sv(e),
              std::string_view(" (7)    <---           (8)   --->")});
  // This line carries no field texts, only the button captions after 53 blanks.
  panel_line(p, "(33X,20X,A)", {std::string_view(" (9)     reset h      (11)      plot")});
  a = L9(23), b = V6(23), c = L8(29);
  panel_line(p, "(3A,11X,A,14X,A)", {std::string_view(" (23)"), sv(a), sv(b), sv(c), std::string_view("(10)     reset v      (12)      <test>")});
  a = L9(24), b = V6(24);
  panel_line(p, "(3A,11X,31X,A)", {std::string_view(" (24)"), sv(a), sv(b), std::string_view("(13)  - Ende -")});
  a = L9(30), b = V6(30), c = V6(33);
  panel_line(p, "(22X,4A)", {std::string_view("(30,33)"), sv(a), sv(b), sv(c)});
  a = L9(27), b = V6(27), c = L9(31), d = V6(31), e = V6(34);
  panel_line(p, "(3A,2X,4A)", {std::string_view(" (27)"), sv(a), sv(b), std::string_view("(31,34)"), sv(c), sv(d), sv(e)});
  a = L9(28), b = V6(28), c = L9(32), d = V6(32), e = V6(35);
  panel_line(p, "(3A,2X,4A)", {std::string_view(" (28)"), sv(a), sv(b), std::string_view("(32,35)"), sv(c), sv(d), sv(e)});
  panel_line(p, "(A)", {sv(rule)});
}

}  // namespace

void panel_text_view(Program& p, const ToolArgs& x) {
  // Argument 1 is the key; a missing argument gives 0.
  int k = x.integer_or(1, 0);
  // Key 0 first calls JOR_FCODE with argument 2 (default 0) and then goes on as a press of button
  // 7.
  if (k == 0) {
    JOR_FCODE(p, 0, 2, 0, x.integer_or(2, 0));
    k = 7;
  }
  if (k >= 1 && k <= LAST_BUTTON) {
    // The status s is printed with I1 in front of the quoted 16-character caption.
    const int s = JOR_FCODE_KNOPF(p, 0, k);
    exchange(p, k, 16, 0);
    const std::string caption = label(p, k).substr(0, 16);
    panel_line(p, "(A,I1,3A)", {std::string_view(" ("), s, std::string_view(") \""), std::string_view(caption), std::string_view("\"")});
    refresh_fields(p);
  } else if (k >= FIRST_FIELD && k <= LAST_FIELD) {
    // The value is argument 2 (default 0.0) in F6.2 form, written into the table before the
    // exchange. For example, 1.5 becomes "  1.50", which is then padded to 32 characters.
    std::string& v = value(p, k);
    const std::array<fio::OutItem, 1> typed{x.value(2).value_or(0.0)};
    v = fio::format_record("(F6.2)", typed);
    v.resize(32, ' ');
    // The status comes from the exchange of the value that was just written.
    const int s = exchange(p, k, 9, 6);
    const std::string name = label(p, k).substr(0, 9);
    const std::string shown = v.substr(0, 6);
    panel_line(p, "(A,I1,4A)",
               {std::string_view(" ("), s, std::string_view(") \""), std::string_view(name), std::string_view(shown),
                std::string_view("\"")});
    refresh_fields(p);
  }
  // The picture is printed for every key. A key outside 1..42 exchanges nothing and only prints
  // it.
  picture(p);
}

}  // namespace tarvo
