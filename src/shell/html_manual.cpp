// The HTML manual: a main page with the contents, the alphabetic table of the commands, one
// section per subject chapter and one per command, on one page or on pages of their own in the
// folder "html_" + language letter; LINKGEN turns "==>" references into links. The help text is
// written with its "<", ">" and "&" as entities and its Latin-1 letters as character references.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interp/command_table.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "interp/version_banner.h"
#include "program/program.h"
#include "interp/help_file.h"
#include "shell/manuals.h"

namespace tarvo {

namespace {

namespace fs = std::filesystem;

constexpr int TEXT_PAGE_NOT_MADE = 1701;
// The manual's own words in the dialog language.
constexpr int TEXT_COMMANDS_TITLE = 2911;  // the title of the command pages
constexpr int TEXT_ALPHABETIC = 2912;      // the heading of the alphabetic table
constexpr int TEXT_INPUTS = 2913;          // the heading of a command's inputs
constexpr int TEXT_INTRODUCTION = 2914;    // the lines under the title of the main page (HTML)
constexpr int TEXT_FOLDER_MADE = 2915;     // (A) the page folder did not exist
constexpr int TEXT_PAGE_WRITTEN = 2916;    // (A) the main page is written
constexpr int TEXT_ALL_WRITTEN = 2917;     // all pages are written
constexpr std::string_view HEAD = "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">";

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default:
        // Letters beyond ASCII as character references: every reader takes them alike.
        if (static_cast<unsigned char>(c) >= 0x80) {
          out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// The keyword's used part with a leading "#" or "/" replaced by "y".
std::string link_name(std::string_view keyword) {
  std::string name(used_part(keyword));
  if (!name.empty() && (name[0] == '#' || name[0] == '/')) name[0] = 'y';
  return name;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The link target of a command: an anchor (layout 1) or its page.
std::string command_target(std::string_view keyword, int layout, std::string_view ext = "html") {
  return layout == 1 ? "#" + link_name(keyword) : link_name(keyword) + "." + std::string(ext);
}

void show_line(Program& p, std::string_view text) { p.frame.write_text(COMMAND_WINDOW_UNIT, text, true); }

// The lines of text k of the dialog language, with `items`.
std::vector<std::string> text_lines(Program& p, int k, std::initializer_list<fio::OutItem> items = {}) {
  return fio::format_records(message_text(p, k), std::span<const fio::OutItem>(items.begin(), items.size()));
}
std::string text_line(Program& p, int k, std::initializer_list<fio::OutItem> items = {}) {
  const std::vector<std::string> lines = text_lines(p, k, items);
  return lines.empty() ? std::string() : lines.front();
}

// The pages of one manual: one page open at a time; a page that cannot be made is reported once
// and ends the manual.
struct Pages {
  Program& p;
  int layout;
  std::string folder;  // "html_" + language letter
  std::ofstream out;
  std::string current;  // the page open now
  bool failed = false;

  bool open(const std::string& name) {
    current = name;
    out = std::ofstream(name, std::ios::binary | std::ios::trunc);
    if (!out) {
      show_message(p, TEXT_PAGE_NOT_MADE, {std::string_view(name)}, 0);
      failed = true;
    }
    return !failed;
  }
  bool open_in_folder(const std::string& name) { return open((fs::path(folder) / name).string()); }
  void write(std::string_view line) { out << line << '\n'; }
  bool close() {
    out.close();
    if (!out && !failed) {
      show_message(p, TEXT_PAGE_NOT_MADE, {std::string_view(current)}, 0);
      failed = true;
    }
    return !failed;
  }
  void commands_page_head() {
    write("<html>");
    write(std::string(HEAD) + "<title>" + escaped(text_line(p, TEXT_COMMANDS_TITLE)) + "</title></head>");
    write("<body>");
  }
};

std::string group_number(int n) {
  const int g = n + 10;
  return (g < 10 ? "0" : "") + std::to_string(g);
}

// The title of a contents-list line: the text after its first "-" and the character behind it.
std::string contents_title(const std::string& line) {
  const std::size_t dash = line.find('-');
  const std::size_t from = dash == std::string::npos ? 1 : dash + 2;
  return from >= line.size() ? std::string() : line.substr(from);
}

void contents(Pages& s, const HelpText& list, char letter) {
  const std::string into = s.layout == 1 ? "#" : "html_" + std::string(1, letter) + "/";
  s.write("<li><a href=" + in_quotes(s.layout == 1 ? "#Alf" : into + "Alf.html") + ">" +
          escaped(text_line(s.p, TEXT_ALPHABETIC)) + "</a>");
  for (int n = 2; n <= list.count; ++n) {
    const std::string target = s.layout == 1 ? "#A" + group_number(n) : into + "A" + group_number(n) + ".html";
    s.write("<li><a href=" + in_quotes(target) + ">" + escaped(contents_title(list.lines[static_cast<std::size_t>(n - 2)])) +
            "</a>");
  }
  s.write("</ol>");
}

void alphabetic_table(Pages& s, const CommandOrder& order, int first) {
  const CommandRecord& r = current_command_record(s.p);
  s.write("<center>");
  s.write("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">");
  s.write("<tr><th colspan=\"10\"><h4>" + escaped(text_line(s.p, TEXT_ALPHABETIC)) + "</h4></th></tr>");
  const int n = r.slot_count - 20;
  const int rows = (n - first) / 10 + 1;
  for (int row = 0; row < rows; ++row) {
    s.write("<tr>");
    for (int c = 0; first + row + c * rows <= n; ++c) {
      const std::string_view keyword = used_part(r.CMD_KEYWORDS[order[static_cast<std::size_t>(first + row + c * rows)]].view());
      s.write("<td><a href=" + in_quotes(command_target(keyword, s.layout)) + ">" + escaped(keyword) + "</a></td>");
    }
    s.write("</tr>");
  }
  s.write("</table></center>");
}

// A chapter line: its first word becomes a link to that command; a line beginning with a blank
// stays text.
std::string chapter_line(const std::string& line, int layout) {
  if (line.empty()) return " ";
  if (line[0] == ' ') return escaped(line);
  const std::size_t blank = std::min(line.find(' '), std::size_t{16});
  const std::string word = line.substr(0, blank);
  const std::string rest = blank < line.size() ? line.substr(blank) : std::string();
  return "<a href=" + in_quotes(command_target(word, layout)) + ">" + escaped(word) + "</a>" + escaped(rest);
}

void group_sections(Pages& s, int groups) {
  const int ncmd = current_command_record(s.p).slot_count;
  for (int n = 2; n <= groups && !s.failed; ++n) {
    const HelpText list = collect_help(s.p, ncmd, n + 3);
    if (s.layout == 1) {
      s.write("<a name=\"A" + group_number(n) + "\"></a>");
      s.write("<pre>");
    } else {
      if (!s.open_in_folder("A" + group_number(n) + ".html")) return;
      s.commands_page_head();
      s.write("<pre>");
    }
    for (const std::string& line : list.lines)
      if (line.empty() || line[0] != '*') s.write(chapter_line(line, s.layout));
    if (s.layout == 1) {
      s.write("</pre>");
      if (n < groups) s.write("<hr size=\"1\">");
    } else {
      s.write("</pre></body></html>");
      s.close();
    }
  }
}

void help_block(Pages& s, int c, int part) {
  const HelpText text = collect_help(s.p, c, part);
  s.write("<pre>");
  for (const std::string& line : text.lines) {
    if (!line.empty() && line[0] == '*') continue;
    std::string converted;
    LINKGEN(s.p, line, converted, s.layout, "html");
    s.write(converted.empty() ? std::string(" ") : converted);
  }
  s.write("</pre>");
}

void command_sections(Pages& s) {
  const CommandRecord& r = current_command_record(s.p);
  for (int c = 1; c <= r.slot_count - 20 && !s.failed; ++c) {
    const std::string_view keyword = used_part(r.CMD_KEYWORDS[c].view());
    if (keyword.empty() || r.CMD_KEYWORDS[c].view()[0] == ' ') continue;
    if (s.layout == 1) {
      s.write("<a name=" + in_quotes(link_name(keyword)) + "></a>");
      s.write("<hr size=\"3\"><h2>" + escaped(keyword) + "</h2>");
    } else {
      if (!s.open_in_folder(link_name(keyword) + ".html")) return;
      s.commands_page_head();
      s.write("<h2>");
      s.write(escaped(keyword));
      s.write("</h2>");
    }
    help_block(s, c, 1);
    if (r.argument_count(c) > 0) {
      s.write("<hr size=\"1\"><h4>" + escaped(text_line(s.p, TEXT_INPUTS)) + "  " + escaped(r.prompt_with_colon(c)) +
              "</h4>");
      help_block(s, c, 2);
    }
    if (s.layout != 1) {
      s.write("</body></html>");
      s.close();
    }
  }
}

int write_manual(Pages& s, std::string_view name) {
  Program& p = s.p;
  const std::string main_page(used_part(name));
  if (!s.open(main_page)) return 1;
  const char letter = p.MESSAGE_TABLE.letter;
  s.folder = "html_" + std::string(1, letter);
  std::error_code ec;
  if (!fs::exists(s.folder, ec)) {
    show_line(p, text_line(p, TEXT_FOLDER_MADE, {std::string_view(s.folder)}));
    if (!fs::create_directory(s.folder, ec)) {
      show_message(p, TEXT_PAGE_NOT_MADE, {std::string_view(s.folder)}, 0);
      return 1;
    }
  }
  CommandOrder order{};
  const int first = KOMM_ALF(p, order);

  s.write("<html>");
  s.write(std::string(HEAD) + "<title>TARVO</title></head>");
  s.write("<body>");
  s.write("<h1 align=\"center\">T A R V O</h1>");
  s.write("<h5 align=\"center\">" + escaped(p.PROGRAM_TITLE.text.view().substr(9, 39)) + "</h5>");
  for (const std::string& line : text_lines(p, TEXT_INTRODUCTION)) s.write(line);
  s.write("<hr size=\"3\">");
  s.write("<ol start=\"0\">");
  const int ncmd = current_command_record(p).slot_count;
  const HelpText list = collect_help(p, ncmd, 4);
  contents(s, list, letter);
  if (s.layout == 2) {
    s.write("</body></html>");
    if (!s.close()) return 1;
    show_line(p, text_line(p, TEXT_PAGE_WRITTEN, {std::string_view(main_page)}));
    if (!s.open_in_folder("Alf.html")) return 1;
    s.commands_page_head();
  } else {
    s.write("<hr size=\"3\">");
    s.write("<a name=\"Alf\"></a>");
  }
  alphabetic_table(s, order, first);
  if (s.layout == 1) {
    s.write("<hr size=\"1\">");
  } else {
    s.write("</body></html>");
    if (!s.close()) return 1;
  }
  group_sections(s, list.count);
  command_sections(s);
  if (s.failed) return 1;
  if (s.layout == 1) {
    s.write("</body>");
    s.write("</html>");
    if (!s.close()) return 1;
    show_line(p, text_line(p, TEXT_PAGE_WRITTEN, {std::string_view(main_page)}));
  } else {
    show_line(p, text_line(p, TEXT_ALL_WRITTEN));
  }
  return 0;
}

}  // namespace

int LINKGEN(Program& p, std::string_view text, std::string& out, int mode, std::string_view ext) {
  out.clear();
  const CommandRecord& r = current_command_record(p);
  const int last = r.slot_count - 20;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i + 6 < n) {
    if (text.compare(i, 3, "==>") != 0) {
      out += escaped(text.substr(i, 1));
      ++i;
      continue;
    }
    const std::string_view four = text.substr(i + 3, 4);
    int found = 0;
    for (int c = 1; c <= last && found == 0; ++c)
      if (r.CMD_KEYWORDS[c].view().substr(0, 4) == four) found = c;
    out += "==&gt;";
    if (found == 0) {
      i += 3;
      continue;
    }
    const std::string_view keyword = used_part(r.CMD_KEYWORDS[found].view());
    const std::string target = mode == 1 ? command_target(keyword, 1) : command_target(keyword, 2, ext);
    out += "<a href=" + in_quotes(target) + ">" + escaped(keyword) + "</a>";
    i += keyword.size() + 3;
  }
  if (i < n) out += escaped(text.substr(i));
  return static_cast<int>(out.size());
}

int DAVURADE_HTML(Program& p, std::string_view name, int mode) {
  ZEILIM_SETPAGE(p, 1000000000, 1);
  Pages pages{p, std::clamp(mode, 1, 2)};
  const int status = write_manual(pages, name);
  int page_length = 0;
  int pick_level = 0;
  JORIO_INF(p, page_length, pick_level);
  ZEILIM_SETPAGE(p, page_length, 1);
  return status;
}

}  // namespace tarvo
