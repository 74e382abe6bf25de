// Reading the help file and showing or collecting one help text.
#include "interp/help_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "interp/command_table.h"
#include "interp/file_dialogs.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/system/environment.h"
#include "program/program.h"

namespace tarvo {

namespace {

namespace fs = std::filesystem;

// The file name without a folder; it carries the current language letter, so each language reads
// its own help file.
std::string bare_name(const Program& p) { return std::string("help_") + p.MESSAGE_TABLE.letter + ".dat"; }

// Opens the file anew on each call and reads record r, counted from 1, at byte (r − 1)·1008, so r
// = 3 starts at byte 2016. Returns false when the file cannot be opened or fewer than 1008 bytes
// follow; a short read leaves the bytes it got over a blank record.
bool read_record(const std::string& file, int r, std::string& record) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  record.assign(HELP_RECORD_BYTES, ' ');
  in.seekg(static_cast<std::streamoff>(r - 1) * HELP_RECORD_BYTES);
  in.read(record.data(), HELP_RECORD_BYTES);
  return in.gcount() == HELP_RECORD_BYTES;
}

// The number of text lines the file's records hold (the index record not counted).
std::int64_t lines_on_file(const std::string& file) {
  // Only whole records count: a file of 5040 bytes holds 5 records, which is 4·14 = 56 lines
  // without the index record. A size that cannot be read gives 0.
  std::error_code ec;
  const auto bytes = fs::file_size(file, ec);
  if (ec) return 0;
  const auto records = static_cast<std::int64_t>(bytes / HELP_RECORD_BYTES);
  return std::max<std::int64_t>(records - 1, 0) * HELP_LINES_PER_RECORD;
}

// The help builder writes the first line of each text, counted from 1, in ascending order, and
// closes the index with the line after the last; an index that runs backwards, below 1 or beyond
// the lines on file is damaged.
bool index_fits_file(const HelpFileState& h, std::int64_t lines) {
  // Starting at 1 rejects an index below 1, and equal neighbours pass as an empty text. With 56
  // lines on file, the closing value 57 fits and 58 does not.
  std::int64_t previous = 1;
  for (const std::int16_t first : h.index) {
    if (first < previous || first > lines + 1) return false;
    previous = first;
  }
  return true;
}

bool load(Program& p) {
  HelpFileState& h = p.SHELL_STATE.help;
  h.file = help_file_name(p);
  h.letter = p.MESSAGE_TABLE.letter;
  std::string index;
  const bool read = read_record(h.file, 1, index);
  if (read) {
    for (int k = 0; k < HELP_INDEX_ENTRIES; ++k) {
      // The 504 entries fill the 1008-byte record exactly as 16-bit pairs, low byte first, which
      // is the layout HELPGEN writes.
      const auto lo = static_cast<unsigned char>(index[static_cast<std::size_t>(2 * k)]);
      const auto hi = static_cast<unsigned char>(index[static_cast<std::size_t>(2 * k + 1)]);
      h.index[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(lo | (hi << 8));
    }
  }
  // A damaged file gives no help, as a missing one does.
  if (!read || !index_fits_file(h, lines_on_file(h.file))) {
    h.load_state = -1;
    p.READER_STATE.help_missing_reported = true;
    show_message(p, 26, {}, 1);
    return false;
  }
  // Text records start at 2, so record number 1 marks the cache as stale: the first help_line
  // reads from the file and never reuses a record of an earlier file.
  h.record_number = 1;
  h.load_state = 1;
  return true;
}

std::string_view help_line(Program& p, int i) {
  HelpFileState& h = p.SHELL_STATE.help;
  // Line i counts from 0 and sits in record i/14 + 2 at byte (i mod 14)·72, so i = 20 is bytes
  // 432..503 of record 3. A record that cannot be read yields blank lines. The view points into
  // the cached record and lasts only until another record is loaded.
  const int r = i / HELP_LINES_PER_RECORD + 2;
  if (r != h.record_number) {
    if (!read_record(h.file, r, h.record)) h.record.assign(HELP_RECORD_BYTES, ' ');
    h.record_number = r;
  }
  return std::string_view(h.record).substr(static_cast<std::size_t>((i % HELP_LINES_PER_RECORD) * HELP_LINE_WIDTH),
                                           HELP_LINE_WIDTH);
}

void show(Program& p, std::string_view text) { HPTEXF(p, 24, 1, text, 76); }

// A line of a subject chapter (texts beyond the two of every command slot, the tutorial start and
// the subject list) names a command by the keyword it begins with. The earlier build knows fewer
// commands than the help file lists: its chapters leave out the lines of keywords it does not have.
bool unknown_command_line(Program& p, int k, std::string_view line) {
  if (!p.earlier_build() || line.empty() || line[0] == ' ' || line[0] == '*') return false;
  const CommandRecord& r = current_command_record(p);
  if (k <= 2 * r.slot_count + 2) return false;
  const std::string_view word = line.substr(0, line.find(' '));
  for (int c = 1; c <= r.slot_count; ++c)
    if (used_part(r.CMD_KEYWORDS[c].view()) == word) return false;
  return true;
}

}  // namespace

// Prefers a file in the help folder, then one beside the executable. When neither exists, the name
// in the help folder (or the bare name when there is no folder) is still returned, so load fails
// on it and reports the file missing.
std::string help_file_name(const Program& p) {
  const std::string folder(used_part(p.PATH_NAMES.slot[PATH_HELP_FOLDER].view()));
  if (!folder.empty()) {
    const fs::path in_folder = fs::path(folder) / bare_name(p);
    if (fs::exists(in_folder)) return in_folder.string();
  }
  const std::string program_folder = sys::executable_folder();
  if (!program_folder.empty()) {
    const fs::path beside = fs::path(program_folder) / bare_name(p);
    if (fs::exists(beside)) return beside.string();
  }
  return folder.empty() ? bare_name(p) : (fs::path(folder) / bare_name(p)).string();
}

void HELPMI_RESET(Program& p) { p.SHELL_STATE.help.load_state = 0; }

void HELPMI(Program& p, int icmd, int ipart, int mode) {
  HelpFileState& h = p.SHELL_STATE.help;
  // A language selection re-arms the reader's report of a missing file: the file is looked for again.
  if (h.load_state == -1 && !p.READER_STATE.help_missing_reported) h.load_state = 0;
  // A loaded file of another language letter is dropped, and the current language's file is
  // loaded.
  if (h.load_state == 1 && h.letter != p.MESSAGE_TABLE.letter) h.load_state = 0;
  if (h.load_state == 0 && !load(p)) return;
  if (h.load_state != 1) return;

  if (mode == 0) show(p, std::string(76, '-'));
  // icmd = 5, ipart = 1 gives text k = 9, bounded by h.index[8] and h.index[9]. icmd = ipart = 0
  // gives −2, which only advances the pager, and only in mode 1.
  const int k = 2 * icmd + ipart - 2;
  if (k == -2) {
    if (mode == 1) ZEILIM(p, 1);
    return;
  }
  // Texts outside the index show nothing.
  if (k < 1 || k >= HELP_INDEX_ENTRIES) return;
  // The index holds 1-based first lines, and these become the 0-based range help_line takes. Index
  // values 30 and 35 give i = 29..33, five lines; equal values give an empty range.
  h.first = h.index[static_cast<std::size_t>(k - 1)] - 1;
  h.last = h.index[static_cast<std::size_t>(k)] - 2;
  if (mode == 0 || mode == 2) {
    ZEILIM_SETPAGE(p, 0, 1);
    h.counter = 1;
  }
  for (int i = h.first; i <= h.last; ++i) {
    const std::string line(help_line(p, i));
    if (unknown_command_line(p, k, line)) continue;
    if (mode != 2) {
      // The pager's stop answer "*" ends the text.
      if (ZEILIM(p, 1) < 0) return;
      // The 72-character line framed by "* " and " *" is 76 wide, the width show and the rule line
      // use.
      show(p, "* " + line + " *");
      continue;
    }
    if (line[0] == '*') continue;
    ++h.counter;
    if (h.counter <= HELP_COLLECT_LIMIT) {
      p.LINE_BUFFER.set_line(h.counter, line);
    } else if (h.counter == HELP_COLLECT_LIMIT + 1) {
      const std::string message = fio::format_record(
          "(A,I6,A,I5,A)", {std::string_view(" +++ Fehler: Block bei ind="), i, std::string_view(" ist l\xE4nger als"),
                            HELP_COLLECT_LIMIT, std::string_view(" Zeilen.")});
      p.frame.write_text(COMMAND_WINDOW_UNIT, message, true);
    }
  }
  if (mode == 2) {
    std::string count(4, ' ');
    fio::InternalFile field{count.data(), 4, 1};
    fio::write_internal(field, "(I4)", {std::min(h.counter, HELP_COLLECT_LIMIT)});
    std::copy(count.begin(), count.end(), p.LINE_BUFFER.line_data(1));
  }
}

HelpText collect_help(Program& p, int icmd, int ipart) {
  // A text that cannot be read leaves a count of 0.
  p.LINE_BUFFER.set_line(1, "   0");
  HELPMI(p, icmd, ipart, 2);
  HelpText text;
  std::int32_t count = 0;
  if (fio::read_internal(p.LINE_BUFFER.line(1).substr(0, 4), "(I4)", {&count}) != 0) return text;
  text.count = count;
  for (int i = 2; i <= count; ++i) text.lines.emplace_back(used_part(p.LINE_BUFFER.line(i)));
  return text;
}

namespace {

// The limit messages of the build: three lines straight to the command window.
void limit_message(Program& p, std::string_view first, std::string_view line, std::string_view parameter) {
  p.frame.write_text(COMMAND_WINDOW_UNIT, first, true);
  p.frame.write_text(COMMAND_WINDOW_UNIT, " \"" + std::string(line) + "\"", true);
  p.frame.write_text(COMMAND_WINDOW_UNIT,
                     " Abhilfe: man soll den Parameter " + std::string(parameter) + " in HELPGEN vergr\xF6\xDF" "ern.", true);
}

}  // namespace

int HELPGEN(Program& p, std::string_view source) {
  std::ifstream in{std::string(source), std::ios::binary};
  if (!in) return 28;
  std::string target;
  int unit = 0;
  INIT_GETNAME(p, SLOT_HELP, target, unit);
  target = std::string(used_part(target));
  // Everything goes to a ".new" file that replaces the target only after every write succeeded, so
  // a failed build leaves an existing help file in place.
  const std::string temporary = target + ".new";
  std::fstream out(temporary, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!out) return 26;

  std::array<std::int16_t, HELP_INDEX_ENTRIES> index{};
  int entries = 0;
  // line_number counts stored text lines from 1. position is the next line of the record buffer
  // (1..14), and record_number is the next record, starting at 2 behind the index record.
  int line_number = 1;
  int position = 1;
  int record_number = 2;
  std::string buffer(HELP_RECORD_BYTES, ' ');
  bool failed = false;
  // One failed write sets `failed` for good, which makes the build return 26.
  auto write_record = [&](int r, const std::string& bytes) {
    out.seekp(static_cast<std::streamoff>(r - 1) * HELP_RECORD_BYTES);
    out.write(bytes.data(), HELP_RECORD_BYTES);
    failed = failed || !out;
  };
  auto first72 = [](std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(HELP_LINE_WIDTH, ' ');
    return line;
  };

  std::string line;
  bool opened = false;
  // Skips empty lines, comments and lines whose first four columns are blank. The first other line
  // opens text 1 and is not itself stored. Without such a line, every index entry becomes 1 and
  // every text is empty.
  while (std::getline(in, line)) {
    const std::string head = first72(line).substr(0, 4);
    if (line.empty() || line[0] == '!' || head == "    ") continue;
    opened = true;
    break;
  }
  bool index_closed = true;
  if (opened) {
    entries = 1;
    index[0] = 1;
    while (std::getline(in, line)) {
      const std::string text = first72(line);
      if (text[0] == '!') continue;
      // A line arriving with all 504 entries in use ends reading. index_closed stays false,
      // because every entry is already set.
      if (entries == HELP_INDEX_ENTRIES) {
        limit_message(p, " +++ FEHLER: ALLE 504 POSITIONEN DES INHALTSVERZEICHNISSES VOLL; ABBRUCH BEI:", text, "INDMAX");
        index_closed = false;
        break;
      }
      // Records 2..400 hold text; once record 400 is written, the next line ends reading with an
      // empty buffer.
      if (record_number > HELP_COLLECT_LIMIT) {
        limit_message(p, " +++ Fehler: alle 400 S\xE4tze der Datei sind voll; Abbruch des Einlesens bei:", text, "IDTSM");
        break;
      }
      if (text.find_first_not_of(' ') == std::string::npos) continue;
      // A "====" line is not stored: the number of the next text line becomes the first line of a
      // new text.
      if (text.compare(0, 4, "====") == 0) {
        index[static_cast<std::size_t>(entries++)] = static_cast<std::int16_t>(line_number);
        continue;
      }
      buffer.replace(static_cast<std::size_t>((position - 1) * HELP_LINE_WIDTH), HELP_LINE_WIDTH, text);
      ++position;
      ++line_number;
      if (position == HELP_LINES_PER_RECORD + 1) {
        write_record(record_number++, buffer);
        position = 1;
      }
    }
  }
  // Unused entries get the number after the last line, which closes the last text and leaves every
  // unused text empty. For example, 10 texts over 95 lines fill entries 10..503 with 96.
  if (index_closed)
    for (int k = entries; k < HELP_INDEX_ENTRIES; ++k) index[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(line_number);
  if (position > 1) write_record(record_number, buffer);
  // The index record is built last, low byte first as load decodes it, and written after the text
  // records.
  std::string first(HELP_RECORD_BYTES, '\0');
  for (int k = 0; k < HELP_INDEX_ENTRIES; ++k) {
    const auto v = static_cast<std::uint16_t>(index[static_cast<std::size_t>(k)]);
    first[static_cast<std::size_t>(2 * k)] = static_cast<char>(v & 0xFF);
    first[static_cast<std::size_t>(2 * k + 1)] = static_cast<char>(v >> 8);
  }
  write_record(1, first);
  out.close();
  std::error_code ec;
  // Closing flushes the stream, so a failed close also counts as a failed build.
  if (failed || !out) {
    fs::remove(temporary, ec);
    return 26;
  }
  fs::rename(temporary, target, ec);
  if (ec) return 26;
  show_formatted(p, "(A,I4,A,I4,A/A,I4,A,I4,A)",
                 {std::string_view(" Belegt sind: im Inhaltsverzeichnis"), entries, std::string_view(" von"),
                  HELP_INDEX_ENTRIES, std::string_view(" Eintr\xE4gen"), std::string_view("              in der Datei         "),
                  record_number, std::string_view(" von"), HELP_COLLECT_LIMIT, std::string_view(" S\xE4tzen")},
                 0);
  return 0;
}

}  // namespace tarvo
