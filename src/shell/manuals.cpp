// The manuals: the alphabetic order of the commands, the PostScript booklet laid out by the plot
// library's text document, and the manual driver that rebuilds the help file first.
#include "shell/manuals.h"

#include <algorithm>
#include <filesystem>

#include "interp/command_table.h"
#include "interp/file_dialogs.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/small_utilities.h"
#include "interp/version_banner.h"
#include "platform/fio/internal_file.h"
#include "platform/text/latin1.h"
#include "plotlib/eps_file_names.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_device.h"
#include "plotlib/text_pages.h"
#include "program/program.h"
#include "interp/help_file.h"

namespace tarvo {

namespace {

constexpr int MESSAGE_MANUAL_TEXTS = 293;
constexpr int MESSAGE_PAGES_WRITTEN = 294;
constexpr int MISSING_HELP = 26;
constexpr int TEXT_PAGE_NOT_MADE = 1701;
// The title-page notice in the dialog language: release remarks, one record per line (the first blank).
constexpr int TEXT_NOTICE = 2918;
constexpr std::string_view SHEET = "PS4P";


// Side-dependent values, index 0 an even page, 1 an odd page.
constexpr std::array<float, 2> TEXT_SHIFT = {1.5f, 0.0f};
constexpr std::array<float, 2> KEYWORD_X = {-1.5f, 16.5f};
constexpr std::array<int, 2> KEYWORD_DIRECTION = {1, -1};

std::string_view trimmed_view(std::string_view text) { return used_part(text); }

// The 15 lines of message 293 in the current language, 64 characters each (index 1..15).
std::array<std::string, 16> manual_texts(Program& p) {
  // Index 0 stays empty. Records beyond the fifteenth are dropped, and missing ones leave empty
  // strings.
  std::array<std::string, 16> lines;
  const std::vector<std::string> records = fio::format_records(message_text(p, MESSAGE_MANUAL_TEXTS), {});
  for (std::size_t i = 0; i < records.size() && i + 1 < lines.size(); ++i) lines[i + 1] = records[i].substr(0, 64);
  return lines;
}

// The document's page state and the calls that begin pages with the side's text shift.
struct Document {
  Program& p;
  // Selects the TEXT_SHIFT, KEYWORD_X and KEYWORD_DIRECTION entries, so it must stay 0 or 1. It is
  // handed to PS_SEITE together with page on every new page.
  int side = 1;
  int page = 1;
  // Starts at 0, is handed to PS_SEITE_RULE in DAVURADE_PS, and is then compared with left() in
  // descriptions.
  int lines_per_page = 0;

  // The number of lines still free on the current page, as PS_SEITE_SET reports it.
  int left() {
    int n = 0;
    PS_SEITE_SET(p, n);
    return n;
  }
  void new_page() { PS_SEITE(p, side, page); }
  void new_shifted_page() {
    new_page();
    P_TEXT_TAB(p, TEXT_SHIFT[static_cast<std::size_t>(side)]);
  }
  // Trailing blanks are cut, and the length passed is that of the cut text.
  void line(std::string_view text) { PS_SEITE_LINE(p, trimmed_view(text), static_cast<int>(trimmed_view(text).size())); }
  // Text lines that begin a shifted page whenever none is left on the current one.
  void shifted_lines(const HelpText& text) {
    for (const std::string& l : text.lines) {
      // The test comes before each line, so a page is never begun after the last line.
      if (left() <= 0) new_shifted_page();
      line(l);
    }
  }
};

void title_page(Program& p, const std::array<std::string, 16>& texts) {
  const std::string title(p.PROGRAM_TITLE.text.view());
  auto at = [&](float x, float y) { PLOTX(p, x, y, 3); };
  // The length passed is at least 1, even for empty text.
  auto text = [&](std::string_view t) { P_TEXT(p, trimmed_view(t), static_cast<int>(std::max<std::size_t>(trimmed_view(t).size(), 1))); };
  P_TEXT_FONT(p, 2, 2, 4.0f, 1.0f);
  at(4.5f, 21.0f);
  text("TARVO");
  P_TEXT_FONT(p, 2, 1, 0.33f, 1.2f);
  at(8.6f, 19.0f);
  text(title.substr(9, 35));
  at(7.0f, 9.5f);
  text(texts[1]);
  at(7.0f, 8.9f);
  // Texts 2 to 5 share one PLOTX position; where each one lands is left to P_TEXT.
  for (int i = 2; i <= 5; ++i) text(texts[static_cast<std::size_t>(i)]);
  at(15.0f, 3.5f);
  text(texts[6]);
  text(texts[7]);
  P_TEXT_FONT(p, 2, 3, 0.3f, 1.2f);
  at(15.0f, 2.6f);
  text(texts[8]);
  at(7.0f, 15.0f);
  for (const std::string& line : fio::format_records(message_text(p, TEXT_NOTICE), {})) text(line);
}

// The subject line of every command, from the chapters (and the tutorial start): the first
// command whose keyword begins the line takes it. False when a help text cannot be read.
bool subject_lines(Program& p, std::array<std::string, MANUAL_ORDER_SIZE + 1>& lines) {
  lines.fill(std::string());
  const CommandRecord& r = current_command_record(p);
  const int ncmd = r.slot_count;
  // Starts one entry below the chapters read by chapters(), so the tutorial start is also
  // searched. A count of 0 or less means an unreadable text, and a count of 1 ends the scan.
  for (int k = 2 * ncmd + 1; k < HELP_INDEX_ENTRIES; ++k) {
    const HelpText text = collect_help(p, 1, k);
    if (text.count <= 0) return false;
    if (text.count == 1) break;
    for (const std::string& line : text.lines) {
      if (line.empty() || line[0] == ' ') continue;
      // Keywords match as prefixes. A keyword "PLOT" also takes a line "PLOTX ...", and the lower
      // command number wins. A later line for the same command overwrites an earlier one.
      for (int c = 1; c <= ncmd; ++c) {
        const std::string_view keyword = trimmed_view(r.CMD_KEYWORDS[c].view());
        if (keyword.empty() || line.compare(0, keyword.size(), keyword) != 0) continue;
        lines[static_cast<std::size_t>(c)] = line;
        break;
      }
    }
  }
  return true;
}

// The commands by subject: the subject list and every chapter. False when a text cannot be read.
bool chapters(Program& p, Document& d, const std::array<std::string, 16>& texts) {
  PS_SEITE_SKIP(p, 1);
  d.line(texts[10]);
  d.line(texts[11]);
  const int ncmd = current_command_record(p).slot_count;
  for (int k = 2 * ncmd + 2; k < HELP_INDEX_ENTRIES; ++k) {
    const HelpText text = collect_help(p, 1, k);
    if (text.count <= 0) return false;
    if (text.count == 1) break;
    // A chapter stays on the current page only if it fits with 3 lines to spare; otherwise a fresh
    // page is begun instead of the 4-line gap.
    if (d.left() < text.count + 3) {
      d.new_page();
    } else {
      PS_SEITE_SKIP(p, 4);
    }
    for (const std::string& line : text.lines) d.line(line);
  }
  return true;
}

// Begins the next odd page (one page more when the current page is odd).
void next_odd_page(Document& d, bool reset) {
  // With an odd d.page two pages are begun, otherwise one.
  if (d.page % 2 == 1) d.new_page();
  if (reset) PS_SEITE_RESET(d.p);
  d.new_page();
}

void alphabetic_list(Program& p, Document& d, const std::array<std::string, 16>& texts, const CommandOrder& order,
                     int first, const std::array<std::string, MANUAL_ORDER_SIZE + 1>& subjects) {
  // Fewer than 4 free lines are skipped first.
  if (d.left() < 4) PS_SEITE_SKIP(p, 4);
  next_odd_page(d, false);
  PS_SEITE_SKIP(p, 1);
  d.line(texts[12]);
  d.line(texts[13]);
  PS_SEITE_SKIP(p, 1);
  const int last = current_command_record(p).slot_count - 20;
  for (int i = first; i <= last; ++i) {
    // The subject line is looked up by command number through the order. Commands with no subject
    // line, or one beginning with a blank, are left out of the list.
    const std::string& line = subjects[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
    if (line.empty() || line[0] == ' ') continue;
    if (d.left() <= 0) d.new_page();
    d.line(line);
  }
}

void descriptions(Program& p, Document& d, const std::array<std::string, 16>& texts, const CommandOrder& order,
                  int first, const std::array<std::string, MANUAL_ORDER_SIZE + 1>& subjects) {
  next_odd_page(d, true);
  P_TEXT_TAB(p, TEXT_SHIFT[static_cast<std::size_t>(d.side)]);
  const CommandRecord& r = current_command_record(p);
  const int last = r.slot_count - 20;
  for (int i = first; i <= last; ++i) {
    const int c = order[static_cast<std::size_t>(i)];
    const HelpText purpose = collect_help(p, c, 1);
    if (purpose.count <= 0) continue;
    const HelpText inputs = collect_help(p, c, 2);
    const int np = static_cast<int>(r.prompt(c).size());
    // A command without inputs needs purpose + 10 lines; otherwise it needs purpose + inputs + 9.
    // For example, 5 and 3 lines give 17.
    const int need = np == 0 ? purpose.count + 10 : purpose.count + inputs.count + 9;
    // A new page is begun only if the current one is not fresh. A description longer than a page
    // therefore starts where it is and does not open empty pages.
    if (d.left() < need && d.left() < d.lines_per_page) d.new_shifted_page();
    PS_SEITE_SKIP(p, 7);
    const std::string_view keyword = trimmed_view(r.CMD_KEYWORDS[c].view());
    const auto s = static_cast<std::size_t>(d.side);
    // On an even page the keyword starts at x −1.5 and runs forward; on an odd page it starts at
    // 16.5 with a negative length, running the other way.
    P_TEXT_AT(p, KEYWORD_X[s], 1.6f, 2, 2, 0.7f, keyword, KEYWORD_DIRECTION[s] * static_cast<int>(keyword.size()));
    std::string subject = subjects[static_cast<std::size_t>(c)];
    // Padding to 72 characters keeps substr(7, 65) inside the string; characters 7 to 71 are
    // shown.
    subject.resize(72, ' ');
    P_TEXT_AT(p, 0.0f, 0.8f, 1, 2, 0.33f, subject.substr(7, 65), 65);
    d.shifted_lines(purpose);
    if (np == 0) {
      if (d.left() < 4) d.new_shifted_page();
      PS_SEITE_SKIP(p, 4);
      P_TEXT_AT(p, 0.0f, 0.8f, 1, 3, 0.33f, trimmed_view(texts[14]), static_cast<int>(trimmed_view(texts[14]).size()));
      continue;
    }
    // This condition compares the free lines with the difference of the input and purpose counts,
    // not with the inputs' own length.
    if (d.left() < d.lines_per_page && d.left() < inputs.count - purpose.count) d.new_shifted_page();
    PS_SEITE_SKIP(p, 4);
    P_TEXT_AT(p, 2.0f, 0.8f, 1, 2, 0.33f, r.prompt(c), np);
    P_TEXT_AT(p, 0.0f, 0.8f, 1, 3, 0.33f, trimmed_view(texts[15]), static_cast<int>(trimmed_view(texts[15]).size()));
    d.shifted_lines(inputs);
  }
}

// Restores the page length reported by JORIO_INF after the manuals set it to 1000000000; every
// return of DAVURADE_PS passes through here.
void standard_pager(Program& p) {
  int page_length = 0;
  int pick_level = 0;
  JORIO_INF(p, page_length, pick_level);
  ZEILIM_SETPAGE(p, page_length, 1);
}

}  // namespace

int KOMM_ALF(Program& p, CommandOrder& order) {
  const CommandRecord& r = current_command_record(p);
  const int n = r.slot_count - 20;
  auto key = [&](int c) { return r.CMD_KEYWORDS[c].view().substr(0, 4); };
  for (int i = 1; i <= n; ++i) order[static_cast<std::size_t>(i)] = i;
  // Bubble sort on the first four keyword characters, n−1 passes. Swapping only on strictly less
  // keeps commands with equal prefixes in command-number order.
  for (int pass = 1; pass <= n - 1; ++pass)
    for (int i = 1; i < n; ++i) {
      int& a = order[static_cast<std::size_t>(i)];
      int& b = order[static_cast<std::size_t>(i + 1)];
      // Byte order of Latin-1 texts: compare as unsigned characters.
      if (std::lexicographical_compare(key(b).begin(), key(b).end(), key(a).begin(), key(a).end(),
                                       [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); }))
        std::swap(a, b);
    }
  // A blank sorts before letters, so blank keywords gather at the front. The first position with a
  // non-blank keyword is returned, or n + 1 when all are blank.
  for (int i = 1; i <= n; ++i)
    if (r.CMD_KEYWORDS[order[static_cast<std::size_t>(i)]].view()[0] != ' ') return i;
  return n + 1;
}

int DAVURADE_PS(Program& p, std::string_view name, int /*flag*/) {
  CommandOrder order{};
  const int first = KOMM_ALF(p, order);
  const std::array<std::string, 16> texts = manual_texts(p);
  ZEILIM_SETPAGE(p, 1000000000, 1);
  std::array<std::string, MANUAL_ORDER_SIZE + 1> subjects;
  if (!subject_lines(p, subjects)) {
    standard_pager(p);
    return MISSING_HELP;
  }
  const std::string file(trimmed_view(name));
  EPS_SET_FILE_NAME(p, file);
  GRAPH_OPEN(p, SHEET);
  int status = 0;
  GRAPH_STATUS(p, status);
  // Only status 4 lets the booklet go on; any other value reports the file and ends with 1.
  if (status != 4) {
    show_message(p, TEXT_PAGE_NOT_MADE, {std::string_view(file)}, 0);
    standard_pager(p);
    return 1;
  }
  PLOTSX(p, 0.0f, 0.0f);
  PS_SEITE_LAYOUT(p, SHEET, 2.5f, 2.0f, -0.5f, 3.12f, 1.05f, 0.98f, 0.0f);
  const int m = static_cast<int>(trimmed_view(texts[9]).size());
  PS_SEITE_COLUMNS(p, texts[9], 3, m, -m);
  // Centred on its 44 characters: a NUL ends the part the centring counts.
  PS_SEITE_TABS(p, std::string(p.PROGRAM_TITLE.text.view().substr(0, 44)) + '\0', 0, 0);
  PS_SEITE_ROW(p, 2, 2, 0.35f, 1.0f);
  Document d{p};
  PS_SEITE_RULE(p, 1, 1, 0.33f, 1.2f, d.lines_per_page);
  title_page(p, texts);
  // Two pages are begun after the title page before the chapters start.
  d.new_page();
  d.new_page();

  const bool complete = chapters(p, d, texts);
  if (complete) {
    alphabetic_list(p, d, texts, order, first, subjects);
    descriptions(p, d, texts, order, first, subjects);
  }
  // The graph file is closed even when a chapter could not be read, before MISSING_HELP is
  // returned.
  GRAPH_CLOSE(p, SHEET);
  if (!complete) {
    standard_pager(p);
    return MISSING_HELP;
  }
  // Reports d.page as it stands after the last description.
  show_message(p, MESSAGE_PAGES_WRITTEN, {d.page, std::string_view(file)}, 0);
  standard_pager(p);
  return 0;
}

int rebuild_help_file(Program& p, std::string_view source, std::string_view target) {
  int unit = 0;
  // The help slot is renamed to the target before HELPGEN builds it. Errors are reported through
  // ERRMESS, and the help lookup is reset in every case.
  INIT_SETNAME(p, SLOT_HELP, target, unit);
  const int status = HELPGEN(p, source);
  p.LINE_BUFFER.set_line(1, " -HELPGEN- " + std::filesystem::path(std::string(trimmed_view(source))).filename().string());
  ZEISIG(p, 1, 0);
  if (status > 0) ERRMESS(p, status);
  HELPMI_RESET(p);
  return status;
}

int DAVURADE(Program& p, int mode) {
  const std::string bare = std::string("help_") + p.MESSAGE_TABLE.letter + ".inp";
  const std::string folder(trimmed_view(p.PATH_NAMES.slot[PATH_HELP_FOLDER].view()));
  if (!folder.empty()) INQ_FILE_SETDIR(p, folder, static_cast<int>(folder.size()));
  std::string source = bare;
  if (INQ_FILE_SPLIT(p, bare, source) != 1) source = bare;
  // The last three characters are replaced, so "help_e.inp", or its full name in the help folder,
  // gives "help_e.dat".
  const std::string help_file = source.substr(0, source.size() - 3) + "dat";

  std::int32_t help_date = 0, help_time = 0, source_date = 0, source_time = 0;
  // With mode 1 a blank name goes to FILESTEMPEL instead of the help file.
  FILESTEMPEL(p, mode == 1 ? std::string_view(" ") : std::string_view(help_file), help_date, help_time);
  FILESTEMPEL(p, source, source_date, source_time);
  // A missing source is reported, but the freshness test still runs.
  if (!std::filesystem::exists(source)) ERRMESS(p, MISSING_HELP);
  // The date decides first and the time only on equal dates; equal stamps mean nothing is rebuilt.
  const bool newer = source_date > help_date || (source_date == help_date && source_time > help_time);
  if (!newer) return 0;

  // The freshness test, the build and the online help use the same full names.
  rebuild_help_file(p, source, help_file);
  // The HTML manual is written only when the PostScript booklet succeeded; a booklet error is
  // reported and returned.
  const int status = DAVURADE_PS(p, std::string("DavurAde_") + p.MESSAGE_TABLE.letter + ".ps", 1);
  if (status > 0) {
    ERRMESS(p, status);
    return status;
  }
  return DAVURADE_HTML(p, std::string("Tarvo_") + p.MESSAGE_TABLE.letter + ".html", 2);
}

}  // namespace tarvo
