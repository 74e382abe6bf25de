// The beam-alignment device file and its check (see device_file.h). The texts of the reader and
// the check are German in both dialog languages.
#include "codes/device_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/text_line_reports.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/macro_menu_bar.h"
#include "shell/menu_texts.h"

namespace tarvo {

namespace {

constexpr std::string_view MASKS[15] = {"________", "||||||||", "|||||_|_", "||||____", "|_|_||||",
                                        "____||||", "|_|_|_|_", "|_|_____", "____|_|_", "|||_|||_",
                                        "|||_____", "____|||_", "|||_|_|_", "|_|_|||_", "__|___|_"};
// The slot of the device at position k (1..8) of a line's file order.
constexpr int FILE_ORDER_SLOT[9] = {0, MBA_H_STEERER_1, MBA_H_STEERER_2, MBA_H_GRID_1, MBA_H_GRID_2,
                                    MBA_V_STEERER_1, MBA_V_STEERER_2, MBA_V_GRID_1, MBA_V_GRID_2};

// Names compare over 16 characters; the earlier build over 8.
std::size_t name_width(const Program& p) { return p.earlier_build() ? 8 : 16; }
std::string lookup_name(const Program& p, std::string_view name) {
  std::string n(name.substr(0, name_width(p)));
  n.resize(16, ' ');
  return n;
}
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The element labelled `name`, 0 when none.
int labelled(const Program& p, std::string_view name) {
  const int k = LABCON(p, lookup_name(p, name), 1);
  return k >= 1 ? k + 1 : 0;
}

void line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items, int mode) {
  show_formatted(p, format, items, mode);
}

// Reads one device line into row i of `d`; false when an item does not read or a target is no
// finite number.
bool read_row(CenteringData& d, int i, const std::string& text) {
  FixedText<8> code;
  auto t = [](auto& f) { return fio::text_ref(f); };
  auto sign = [&](int slot) { return fio::TextRef{&d.MBA_SIGN[static_cast<std::size_t>(i)][static_cast<std::size_t>(slot)], 1}; };
  auto& dev = d.MBA_DEVICE[static_cast<std::size_t>(i)];
  auto& tgt = d.MBA_TARGET[static_cast<std::size_t>(i)];
  auto& quad = d.MBA_QUAD[static_cast<std::size_t>(i)];
  // The 26 items follow the device-line layout. First come the section and the code. Then the
  // horizontal half: steerer 1, steerer 2, grid 1 with target 1, grid 2 with target 3, each name
  // after its one-character sign. Then the vertical half, likewise with targets 2 and 4. Last come
  // the four quadrupoles.
  const std::vector<fio::InItem> items = {
      t(d.MBA_SECTION[static_cast<std::size_t>(i)]), t(code),
      sign(1), t(dev[1]), sign(3), t(dev[3]), sign(5), t(dev[5]), &tgt[1], sign(7), t(dev[7]), &tgt[3],
      sign(2), t(dev[2]), sign(4), t(dev[4]), sign(6), t(dev[6]), &tgt[2], sign(8), t(dev[8]), &tgt[4],
      t(quad[1]), t(quad[2]), t(quad[3]), t(quad[4])};
  // The format is cut to the length STBL gives for its text before reading; any nonzero status
  // rejects the row.
  if (read_finite(text, d.MBA_FORMAT.view().substr(0, static_cast<std::size_t>(STBL(d.MBA_FORMAT.view()))), items) != 0)
    return false;
  // Only entries 1..14 are searched, so a code matching none of them, or equal to entry 0, leaves
  // kind 0.
  d.MBA_KIND[static_cast<std::size_t>(i)] = 0;
  for (int k = 1; k <= 14; ++k)
    if (code.view() == d.MBA_MASK[static_cast<std::size_t>(k)].view()) {
      d.MBA_KIND[static_cast<std::size_t>(i)] = k;
      break;
    }
  return true;
}

// The twelve names of row i in check order: positions 1..8 of the file order, then the quadrupoles.
std::array<std::string_view, 13> check_names(const CenteringData& d, int i) {
  // Entry 0 stays an empty view; MBA_OK skips it by its emptiness, and MBA_TEST only reads entries
  // 1..12.
  std::array<std::string_view, 13> n{};
  for (int k = 1; k <= 8; ++k) n[static_cast<std::size_t>(k)] = d.MBA_DEVICE[static_cast<std::size_t>(i)][static_cast<std::size_t>(FILE_ORDER_SLOT[k])].view();
  for (int q = 1; q <= 4; ++q) n[static_cast<std::size_t>(8 + q)] = d.MBA_QUAD[static_cast<std::size_t>(i)][static_cast<std::size_t>(q)].view();
  return n;
}

int alignment_menu(const Program& p) { return p.MENU_STATE.standard + p.MENU_STATE.macro + 1; }
bool has_alignment_menu(const Program& p) { return p.SETTINGS_VARIABLES.xversion != 2; }

// The display devices by kind: 0 none, slots of MBA_DEVICE, or 9 for quadrupole 1.
void display_choice(CenteringData& d, int kind) {
  // 9 lies past the eight device slots, and display_text takes quadrupole 1 for it.
  constexpr int QUAD = 9;
  switch (kind) {
    case 1: case 2: case 3: d.display_first = MBA_H_GRID_1; d.display_second = MBA_H_GRID_2; break;
    case 4: d.display_first = MBA_H_GRID_1; d.display_second = MBA_V_GRID_2; break;
    case 5: d.display_first = MBA_H_GRID_2; d.display_second = MBA_V_GRID_2; break;
    case 6: case 7: d.display_first = MBA_H_GRID_1; d.display_second = 0; break;
    case 8: d.display_first = MBA_V_GRID_1; d.display_second = 0; break;
    case 9: case 10: case 12: case 13: d.display_first = QUAD; d.display_second = MBA_H_GRID_1; break;
    case 11: d.display_first = QUAD; d.display_second = MBA_V_GRID_1; break;
    case 14: d.display_first = QUAD; d.display_second = 0; break;
    default: break;  // kind 0 keeps the choice before it
  }
}

// Joins the trimmed names of the two chosen devices with " - ", cut to 19 characters; a blank name
// gives an empty part. E.g. "GRIDH1" and "GRIDH2" give "GRIDH1 - GRIDH2", 15 characters.
std::string display_text(const CenteringData& d, int i) {
  auto name = [&](int which) -> std::string {
    if (which == 0) return {};
    const FixedText<16>& f = which == 9 ? d.MBA_QUAD[static_cast<std::size_t>(i)][1] : d.MBA_DEVICE[static_cast<std::size_t>(i)][static_cast<std::size_t>(which)];
    return f.is_blank() ? std::string() : f.trimmed();
  };
  std::string text = name(d.display_first);
  if (d.display_second != 0) text += " - " + name(d.display_second);
  if (text.size() > 19) text.resize(19);
  return text;
}

}  // namespace

void PG_VORZ(Program& p, char sign, std::string_view name, int type) {
  // A blank name within the comparison width, an unknown label or a type other than 29 and 30
  // leaves every monitor unchanged.
  if (blank(name.substr(0, name_width(p)))) return;
  int e = labelled(p, name);
  if (e == 0 || (type != 29 && type != 30)) return;
  ElementTable& t = p.ELEMENT_TABLE;
  // When the labelled element is not of the wanted type, the element ELPART gives is tried
  // instead; if that one differs too, nothing is set.
  if (t.type(e) != type) e = ELPART(p, e, -1, 2);
  if (t.type(e) != type) return;
  const double s = type == 29 ? p.SETTINGS_VARIABLES.monitor_polarity_h : p.SETTINGS_VARIABLES.monitor_polarity_v;
  // E.g. monitor_polarity_h 1.0 with sign '-' stores -1.0; any other sign character, blank
  // included, stores the setting unchanged.
  t.param(e, 8) = sign == '-' ? -s : s;
}

int MR_X_IMPORT(Program& p, int unit, int mode) {
  CenteringData d = p.CENTERING_DATA;  // the file is read into a copy: all of it or nothing is taken
  // With mode 1 the count starts from 0, so new rows overwrite from row 1; otherwise they follow
  // the rows already held.
  if (mode == 1) d.MBA_COUNT = 0;
  // The masks are reset on every import, so MBA_MASK always holds the fixed table after a
  // successful read.
  for (int k = 0; k < 15; ++k) d.MBA_MASK[static_cast<std::size_t>(k)] = MASKS[k];
  // Only rows from here on get grid signs at the end; appended imports leave older rows' monitors
  // alone.
  const int first_new = d.MBA_COUNT + 1;
  int number = 0;
  std::string text;
  // Stops after 20 rows even when the file goes on, or at the first record that does not read (end
  // of file).
  while (d.MBA_COUNT < MBA_ROWS && p.units.read_record(unit, text) == 0) {
    if (text.size() > 255) text.resize(255);
    const std::string shown = text;
    // Padding to 255 blanks keeps text[0] and the fixed-column reads in range even for an empty
    // record.
    text.resize(255, ' ');
    if (!p.earlier_build()) TABU(p, text);
    // Every record counts, comment and format lines included, so messages give the line number in
    // the file.
    ++number;
    // A format line is not a row and holds for all later lines. format_read comes along in the
    // copy, so after a successful import a following file may use the format it left.
    if (text[0] == '(') {
      d.MBA_FORMAT = std::string_view(text).substr(0, std::min<std::size_t>(64, static_cast<std::size_t>(STBL(text))));
      d.format_read = true;
      continue;
    }
    // Lines starting with '!' or '<' are skipped, but they still count toward the line number.
    if (text[0] == '!' || text[0] == '<') continue;
    const int i = ++d.MBA_COUNT;
    d.MBA_LINE[static_cast<std::size_t>(i)] = number;
    // The first format reads 21 items, not the 26 of a device line: a file must bring its own.
    if (!d.format_read || !read_row(d, i, text)) {
      // Returning before the copy is stored discards everything read so far: rows, count, current
      // row and monitor signs stay as they were.
      line(p, "(A,I4)", {std::string_view(" +++ Fehler in Zeile"), number}, 1);
      show_message(p, 2214, {}, 1);
      return 0;
    }
    std::string quads;
    // Each quadrupole name is cut to 8 characters with two blanks before it; the first pair is
    // dropped when shown.
    for (int q = 1; q <= 4; ++q) quads += "  " + std::string(d.MBA_QUAD[static_cast<std::size_t>(i)][static_cast<std::size_t>(q)].view().substr(0, 8));
    line(p, "(1X,I2,1X,3A)", {i, std::string_view(text).substr(0, 72), std::string_view("  "), std::string_view(quads).substr(2)}, 0);
    if (!p.earlier_build()) line(p, "(1X,I2,1X,A)", {i, std::string_view(text).substr(0, 164)}, -1);
  }
  // The row after the last gets a one-character NUL text in each device slot; with 20 rows there
  // is no such row and nothing is set.
  if (d.MBA_COUNT < MBA_ROWS)
    for (int s = 1; s <= 8; ++s) d.MBA_DEVICE[static_cast<std::size_t>(d.MBA_COUNT + 1)][static_cast<std::size_t>(s)] = std::string_view("\0", 1);
  d.MBA_CURRENT = 0;
  p.CENTERING_DATA = d;
  // Only the four grids of the new rows get signs; the steerers and quadrupoles get none.
  for (int i = first_new; i <= d.MBA_COUNT; ++i) {
    const auto& sign = d.MBA_SIGN[static_cast<std::size_t>(i)];
    const auto& dev = d.MBA_DEVICE[static_cast<std::size_t>(i)];
    PG_VORZ(p, sign[MBA_H_GRID_1], dev[MBA_H_GRID_1].view(), 29);
    PG_VORZ(p, sign[MBA_H_GRID_2], dev[MBA_H_GRID_2].view(), 29);
    PG_VORZ(p, sign[MBA_V_GRID_1], dev[MBA_V_GRID_1].view(), 30);
    PG_VORZ(p, sign[MBA_V_GRID_2], dev[MBA_V_GRID_2].view(), 30);
  }
  line(p, "(A,I3,A)", {std::string_view(" Ende des *.mba-Einlesens (n="), d.MBA_COUNT, std::string_view(")")}, 0);
  return 0;
}

bool MBA_OK(const Program& p, int n) {
  const CenteringData& d = p.CENTERING_DATA;
  // Unlike MBA_TEST, this ignores the kind's mask, so a row lacking a required name can still
  // pass. Names are looked up at the build's comparison width.
  if (n < 1 || n > d.MBA_COUNT) return false;
  for (std::string_view name : check_names(d, n))
    if (!name.empty() && !blank(name.substr(0, name_width(p))) && labelled(p, name) == 0) return false;
  return true;
}

int MBA_TEST(Program& p, int /*unused*/, int report) {
  CenteringData& d = p.CENTERING_DATA;
  const int menu = alignment_menu(p);
  const bool menus = has_alignment_menu(p);
  // With no rows, the menu only gets a blank title (where there is a menu), and no row item is
  // built.
  if (d.MBA_COUNT == 0) {
    if (menus) MENUE_KOPF(p, menu, " ");
    return 0;
  }
  if (menus) MENUE_KOPF(p, menu, p.earlier_build() ? std::string("Beam alignment") : MENU_TEXT(p, 89));
  bool some_unfit = false;
  for (int i = 1; i <= d.MBA_COUNT; ++i) {
    const auto names = check_names(d, i);
    const int kind = d.MBA_KIND[static_cast<std::size_t>(i)];
    // The clamp keeps the index inside the mask table whatever value MBA_KIND holds.
    const std::string_view mask = d.MBA_MASK[static_cast<std::size_t>(std::clamp(kind, 0, 14))].view();
    bool fits = true;
    for (int k = 1; k <= 8; ++k)
      if (mask[static_cast<std::size_t>(k - 1)] == '|' && blank(names[static_cast<std::size_t>(k)])) fits = false;
    // Kinds 9..14 also need quadrupole 1, which display_choice takes as the first display device
    // for them.
    if (kind > 8 && blank(names[9])) fits = false;
    if (!fits) line(p, "(A)", {std::string_view(" +++ mindestens ein n\xF6tiges Ger\xE4t hat keinen Namen")}, 2);
    // A line marked negative by an earlier check is turned back into its file line number before
    // the new verdict is stored.
    const std::int32_t number = d.MBA_LINE[static_cast<std::size_t>(i)] < 0 ? -d.MBA_LINE[static_cast<std::size_t>(i)] : d.MBA_LINE[static_cast<std::size_t>(i)];
    for (int k = 1; k <= 12; ++k) {
      const std::string_view name = names[static_cast<std::size_t>(k)];
      // Here LABCON gets the full 16-character name with argument 0, unlike labelled(); blank
      // names are not looked up.
      if (blank(name) || LABCON(p, name, 0) >= 1) continue;
      line(p, "(3A,I4,A)", {std::string_view(" +++ "), name, std::string_view(" nicht gefunden - Zeile"), number, std::string_view(" wird ignoriert.")}, 2);
      fits = false;
    }
    // The sign of MBA_LINE carries the verdict: negative for an unfit row, positive for one that
    // fits.
    d.MBA_LINE[static_cast<std::size_t>(i)] = fits ? number : -number;
    if (!fits) some_unfit = true;
    if (fits && report == 1) line(p, "(A,I4,A)", {std::string_view(" Zeile"), number, std::string_view(" ist ok.")}, 2);
    // A row of kind 0 is shown with the devices chosen for the last row of kind 1..14 before it,
    // or left from an earlier check.
    display_choice(d, kind);
    const std::string text = display_text(d, i);
    d.MBA_ITEM_TEXT[static_cast<std::size_t>(i)] = text;
    if (menus && i <= MBA_ROWS)
      MENUE_HALS(p, menu, 0, fits ? 1 : 2, text, [&p, i](bool) {
        if (p.CENTERING_DATA.row_action) {
          p.CENTERING_DATA.row_action(p, i);
          return;
        }
        // Without the session's row action (its dialogs): the row's check, which the action makes first.
        if (!MBA_OK(p, i)) MBA_TEST(p, 1, 0);
      });
  }
  if (some_unfit) {
    line(p, "(A)", {std::string_view(p.earlier_build() ? " +++ es pa\xDFt aber nicht zum aktuellen optischen System."
                                                       : " +++ nicht alle Zeilen passen zum aktuellen optischen System.")}, 2);
  } else if (report == 1 || p.earlier_build()) {
    line(p, "(A)", {std::string_view(d.MBA_COUNT >= 2 ? " --- mba-File ist total ok!" : " --- mba-File ist voll das leere File!")}, 2);
  }
  return 0;
}

}  // namespace tarvo
