// Cutting the menu-text entry and handing out its items.
#include "shell/menu_texts.h"

#include "interp/language.h"
#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int MENU_TEXT_ITEMS = 110;  // item 110 is the end mark "sentinel"
// MENU_TEXT answers only up to this number, so item 110 is cut and stored but never handed out.
constexpr int LAST_MENU_TEXT = 109;

// The menu-text numbers that the menus use.
constexpr int USED_TEXTS[] = {1,  2,  3,  4,  5,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 26, 27, 28,
                              29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 48, 49, 50, 51,
                              52, 53, 54, 55, 61, 62, 63, 64, 65, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
                              79, 80, 81, 82, 83, 89, 90, 91, 95, 96, 100, 101, 102, 103, 106, 107};

}  // namespace

std::vector<std::string> cut_list_text(std::string_view text, int max_items, bool line_breaks) {
  std::vector<std::string> items;
  if (text.empty()) return items;
  // For "|ab||cd ~x" the separator is "|", the used text is "ab||cd " and the items come out as
  // "ab" and "cd".
  const char separator = text.front();
  std::string_view rest = text.substr(1);
  rest = rest.substr(0, rest.find('~'));
  std::string item;
  auto finish = [&] {
    // Empty items are dropped, which is how a run of separators yields no item; items past
    // max_items are still scanned but discarded.
    if (!item.empty() && static_cast<int>(items.size()) < max_items) items.push_back(item);
    item.clear();
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == separator) {
      finish();
    } else if (line_breaks && rest[i] == '\\' && i + 1 < rest.size() && rest[i + 1] == 'r') {
      // Without line_breaks the two characters "\r" stay in the item as written.
      item += " \n";
      ++i;
    } else {
      item += rest[i];
    }
  }
  // The last item runs to the end of the used text.
  while (!item.empty() && item.back() == ' ') item.pop_back();
  // Only the last item loses its trailing blanks; an item ended by a separator keeps them.
  finish();
  return items;
}

void INIT_MENU_TEXTE(Program& p) {
  std::vector<std::string>& texts = p.SHELL_STATE.menu_texts;
  texts = cut_list_text(message_text(p, 355), MENU_TEXT_ITEMS);
  // The empty entry at index 0 shifts item k to index k, as MENU_TEXT reads it.
  texts.insert(texts.begin(), std::string());
}

std::string MENU_TEXT(const Program& p, int n) {
  const std::vector<std::string>& texts = p.SHELL_STATE.menu_texts;
  // The size check covers a text 355 with fewer items than 109; either way the result ends in a
  // NUL.
  if (n < 1 || n > LAST_MENU_TEXT || n >= static_cast<int>(texts.size())) return std::string("&") + '\0';
  return texts[static_cast<std::size_t>(n)] + '\0';
}

void MENU_TEXTE_TEST(Program& p) {
  for (int n : USED_TEXTS) {
    std::string text = MENU_TEXT(p, n);
    // Drops the NUL that MENU_TEXT appends before the text is shown.
    text.pop_back();
    show_formatted(p, "(I4,2X,A)", {n, std::string_view(text)}, 0);
  }
}

}  // namespace tarvo
