// MIXER: an exchange file of version 0, as the import kept it, rewritten in the current layouts
// and written as "<file>.neu": a version line after the head, the three element formats and the
// four rulers under "$ELEMENTE", and every element record widened column by column (the label to
// 16 characters, the real fields moved to the current columns). The kept text itself stays as
// read, so that the update of the imported file still works on the file the user has.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "exchange/exchange_import.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Wider than the 255-character records, so widened fields fit while a line is built; convert cuts
// it back to 255.
constexpr int WORK_LENGTH = 260;
// These replace the old format text on the "$ELEMENTE" keyword line.
constexpr std::string_view NEW_ELEMENT_FORMATS =
    "(3X,a16,3I4,F17.4,F17.10,2F12.3,I4,2x,a16);(3X,a16,4X,I4,4X,4f17.7);(3X,a16,3I4,5F17.7,I4)";
constexpr std::string_view RULERS[4] = {
    "!                    alle Typen au\xDF" "er                           9,10                     37,38,39",
    "!  <--------------><--><--><--><-----------.---><-----.---------><-------.--><-------.--><-->  <-------------->    alle Typen",
    "!  <-------------->    <-->    <--------.------><--------.------><--------.------><--------.------>                Typ 9,10",
    "!  <--------------><--><--><--><--------.------><--------.------><--------.------><--------.------><--------.------><-->    Typ 37,38,39",
};
// Old group-2 layout; the old group-1 layout is taken from the file's own keyword line.
constexpr std::string_view GROUP2_OLD = "(3X,A,3I4,2X,2F12.3,F10.5,2F10.3,I4,2x,a8)";
constexpr std::string_view GROUP1_NEW = "(3X,a16,3I4,F17.4,F17.10,F12.3,F12.3,I4,2x,a16)";
constexpr std::string_view GROUP2_NEW = "(3X,a16,3I4,5F17.7,I4,2x,a16)";
// Real fields per group, index 0 unused: group 1 has four and group 2 has five.
constexpr int REAL_FIELDS[3] = {0, 4, 5};

// Cuts s to n characters or fills it with blanks up to n.
std::string pad(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, n));
  r.resize(n, ' ');
  return r;
}

// Indexed from 1 in both dimensions; row and column 0 stay zero.
struct Columns {
  // [field 1..5][group 1..2]: first and last column of the old (ja, je) and new (ia, ie) forms.
  std::array<std::array<int, 3>, 6> ja{}, je{}, ia{}, ie{};
};

// Works on its own copy of the lines: run inserts the version line, rewrites the element section
// head, measures the columns with probe and converts each record. lines() is meant to be used only
// after run returns true.
class Upgrade {
public:
  Upgrade(Program& p, std::vector<std::string> lines) : p_(p), lines_(std::move(lines)) {
    protocol_ = p.UNIT_TABLE[UNIT_PROTOCOL];
    trace_ = p.units.inquire(protocol_).opened;
  }
  bool run();
  const std::vector<std::string>& lines() const { return lines_; }

private:
  void log(const std::string& line) {
    if (trace_) p_.units.write_record(protocol_, line);
  }
  // Returns the 1-based number of the first line at or after from that starts with prefix, or 0.
  int find_from(int from, std::string_view prefix) const {
    for (int k = from; k <= static_cast<int>(lines_.size()); ++k)
      if (lines_[static_cast<std::size_t>(k - 1)].rfind(prefix, 0) == 0) return k;
    return 0;
  }
  // Inserts n blank 255-character lines before the 1-based line at.
  void insert(int at, int n) { lines_.insert(lines_.begin() + (at - 1), static_cast<std::size_t>(n), std::string(255, ' ')); }
  bool probe(std::string_view old_group1);
  void convert(std::string& line);
  void move(const std::string& line, std::string& work, int j, int go, int gn, int shift, bool traced);
  void tail(const std::string& line, std::string& work, int n, int go, int gn);

  Program& p_;
  std::vector<std::string> lines_;
  Columns c_;
  int protocol_ = 2;
  bool trace_ = false;
};

// For each form, group and real field j, a record is formatted with zeros before field j and
// 3.33e33 in it. The value is too large for the field, so it prints as asterisks, and the first
// asterisk gives the start column. Example: old group 2 is 3 + 8 + 12 + 2 = 25 columns ahead of
// its first F12.3, so ja = 26.
bool Upgrade::probe(std::string_view old_group1) {
  const std::string_view forms[2][3] = {{"", old_group1, GROUP2_OLD}, {"", GROUP1_NEW, GROUP2_NEW}};
  for (int form = 0; form < 2; ++form) {
    for (int g = 1; g <= 2; ++g) {
      for (int j = 1; j <= REAL_FIELDS[g]; ++j) {
        // The old forms write the label with a plain A, so its width comes from this item: eight
        // blanks give eight columns. The new forms fix it at a16.
        std::vector<fio::OutItem> items{form == 0 ? std::string_view("        ") : std::string_view(" "),
                                        std::int32_t{0}, std::int32_t{0}, std::int32_t{0}};
        for (int z = 1; z < j; ++z) items.emplace_back(0.0F);
        items.emplace_back(3.33e33);
        std::string record = fio::format_record(forms[form][g], items);
        // Only the first record counts.
        record = record.substr(0, record.find('\n'));
        const std::size_t star = record.find('*');
        const int a = star == std::string::npos ? 0 : static_cast<int>(star) + 1;
        // The end column e is what STBL returns for the record that ends with field j.
        const int e = STBL(record);
        (form == 0 ? c_.ja : c_.ia)[static_cast<std::size_t>(j)][static_cast<std::size_t>(g)] = a;
        (form == 0 ? c_.je : c_.ie)[static_cast<std::size_t>(j)][static_cast<std::size_t>(g)] = e;
        log(fio::format_record("(A,I1,A,I1,A,A,A,I3,A,I3)",
                               {std::string_view(" i="), j, std::string_view(",k="), g, std::string_view(" \""),
                                std::string_view(used_part(record)),
                                std::string_view(form == 0 ? "\" - ja=" : "\" - ia="), a,
                                std::string_view(form == 0 ? " je=" : " ie="), e}));
        // A field the columns cannot hold (no asterisk, or past the line) leaves the file as it is.
        if (a < 1 || e < a || e > (form == 0 ? 255 : WORK_LENGTH)) return false;
      }
    }
  }
  return true;
}

// Copies old field j (columns ja to je) into the new columns, starting at ia + shift clamped to
// the work line and ending at ie. Example: an F12.3 field moved to an F17.4 field gets shift 16 -
// 11 = 5, so the 12 columns land right-aligned in the 17 columns.
void Upgrade::move(const std::string& line, std::string& work, int j, int go, int gn, int shift, bool traced) {
  const auto J = static_cast<std::size_t>(j);
  const int ja = c_.ja[J][static_cast<std::size_t>(go)], je = c_.je[J][static_cast<std::size_t>(go)];
  const int ia = c_.ia[J][static_cast<std::size_t>(gn)], ie = c_.ie[J][static_cast<std::size_t>(gn)];
  const int from = std::clamp(ia + shift, 1, WORK_LENGTH);
  if (ie >= from) {
    const std::string source = line.substr(static_cast<std::size_t>(ja - 1), static_cast<std::size_t>(je - ja + 1));
    work.replace(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(ie - from + 1),
                 pad(source, static_cast<std::size_t>(ie - from + 1)));
  }
  if (!traced) return;
  log(fio::format_record("(6X,I6,3X,A,A,A)", {j, std::string_view("\""), std::string_view(used_part(line)), std::string_view("\"")}));
  log(fio::format_record("(I6,A,A,A)", {j, std::string_view(" ->\""), std::string_view(used_part(work)), std::string_view("\"")}));
}

// Everything after the old last field is copied after the new last field and blank-filled up to
// the work width.
void Upgrade::tail(const std::string& line, std::string& work, int n, int go, int gn) {
  const int from = c_.ie[static_cast<std::size_t>(n)][static_cast<std::size_t>(gn)] + 1;
  const int source = c_.je[static_cast<std::size_t>(n)][static_cast<std::size_t>(go)] + 1;
  if (from > WORK_LENGTH) return;
  const std::string rest = source <= 255 ? line.substr(static_cast<std::size_t>(source - 1)) : std::string();
  work.replace(static_cast<std::size_t>(from - 1), std::string::npos,
               pad(rest, static_cast<std::size_t>(WORK_LENGTH - from + 1)));
}

// One element line from the old layout to the current one; a line whose type cannot be read
// stays as it is.
void Upgrade::convert(std::string& line) {
  // The padding makes every fixed substring below lie inside the line.
  line = pad(line, 255);
  std::int32_t code = 0;
  // The type code sits in columns 16 to 19 of the old layout.
  if (fio::read_internal(std::string_view(line).substr(15, 4), "(I4)", {&code}) != 0) return;
  // Columns 1 to 11 (three blanks and the 8-character label) come first, then eight blanks that
  // widen the label to 16. The old integer columns 12 to 23 move to columns 20 to 31.
  std::string work = line.substr(0, 11) + std::string(8, ' ') + line.substr(11, 12);
  work.resize(WORK_LENGTH, ' ');
  const int type = std::abs(code);
  if (type == 13) {
    // Type 13 keeps everything from old column 24 unchanged, moved to column 33.
    work.replace(32, 228, line.substr(23, 228));
  } else if (type == 14) {
    std::int32_t subtype = 0;
    fio::read_internal(std::string_view(line).substr(19, 4), "(I4)", {&subtype});
    // The subtype is the second I4 field, columns 20 to 23. Only subtype 0 keeps its rest of line,
    // taken from the old group-1 first-field column. Any other subtype keeps only its label and
    // integers.
    if (subtype == 0) {
      const int from = c_.ia[1][1] + 1;
      const std::string rest = line.substr(static_cast<std::size_t>(c_.ja[1][1] - 1));
      work.replace(static_cast<std::size_t>(from - 1), std::string::npos, pad(rest, static_cast<std::size_t>(WORK_LENGTH - from + 1)));
    }
  } else if (type == 31) {
    // A label of eight dashes is widened to sixteen.
    if (line.compare(3, 8, "--------") == 0) work.replace(11, 8, "--------");
  } else {
    int go = 1, gn = 1;
    // Types 9 and 10 go from old group 1 to new group 2, types 37 to 39 stay in group 2, and all
    // others stay in group 1.
    if (type == 9 || type == 10) gn = 2;
    if (type >= 37 && type <= 39) go = gn = 2;
    // Five fields only when both groups are 2, which is types 37 to 39; four otherwise.
    const int fields = REAL_FIELDS[gn] == 5 && go == 2 ? 5 : 4;
    const bool traced = type == 9 || type == 10 || type == 15 || type == 21 || type == 22;
    for (int j = 1; j <= fields; ++j) {
      const auto J = static_cast<std::size_t>(j);
      int shift = (c_.ie[J][static_cast<std::size_t>(gn)] - c_.ia[J][static_cast<std::size_t>(gn)]) -
                  (c_.je[J][static_cast<std::size_t>(go)] - c_.ja[J][static_cast<std::size_t>(go)]);
      // For types 15, 21 and 22, the computed shift of the first field is overridden.
      if (j == 1 && type == 15) shift = 1;
      if (j == 1 && (type == 21 || type == 22)) shift = 0;
      if (traced)
        log(fio::format_record("(/A,I2,I6,A,I3,A,I3,A,I1,A,I3)",
                               {std::string_view("     delta="), shift, c_.ja[J][static_cast<std::size_t>(go)],
                                std::string_view(":"), c_.je[J][static_cast<std::size_t>(go)], std::string_view(" -> "),
                                c_.ia[J][static_cast<std::size_t>(gn)], std::string_view("+"), shift, std::string_view(":"),
                                c_.ie[J][static_cast<std::size_t>(gn)]}));
      move(line, work, j, go, gn, shift, traced);
    }
    tail(line, work, fields, go, gn);
  }
  // The work line is cut back to the record width.
  line = work.substr(0, 255);
}

bool Upgrade::run() {
  // The version line in front of the first section.
  int i = find_from(1, "$$-TARVO");
  // Without the head line, the search below starts past the end, so the version line goes in front
  // of the last line.
  if (i == 0) i = static_cast<int>(lines_.size());
  int v = find_from(i + 1, "$");
  if (v == 0) v = static_cast<int>(lines_.size());
  insert(v, 1);
  // "$VERSION", 12 blanks, then 32 characters of the program title starting at its 17th character.
  lines_[static_cast<std::size_t>(v - 1)] = pad(std::string("$VERSION") + std::string(12, ' ') +
                                                    std::string(p_.PROGRAM_TITLE.text.view().substr(16, 32)), 255);
  // The element section: its formats, its rulers and its records.
  i = find_from(v + 1, "$ELEMENTE");
  // With no "$ELEMENTE" line, or with that line last, nothing is rewritten.
  if (i == 0 || i == static_cast<int>(lines_.size())) return false;
  std::string& head = lines_[static_cast<std::size_t>(i - 1)];
  const std::size_t open = head.find('(');
  if (open == std::string::npos) return false;
  // Everything from the first "(", up to 48 characters, is kept as the old group-1 form for probe.
  const std::string old_format = pad(used_part(std::string_view(head).substr(open)), 48);
  head = pad(head.substr(0, open) + std::string(NEW_ELEMENT_FORMATS), 255);
  // If the old ruler follows the keyword, only three lines are inserted and the fourth ruler
  // overwrites it.
  const int n = lines_[static_cast<std::size_t>(i)].rfind("!  <------><--><", 0) == 0 ? 3 : 4;
  insert(i + 1, n);
  // The rulers fill 1-based lines i + 1 to i + 4.
  for (int r = 0; r < 4; ++r) lines_[static_cast<std::size_t>(i + r)] = pad(RULERS[r], 255);
  if (!probe(used_part(old_format))) return false;
  // The scan starts on ruler lines, which the "!" test skips, and stops at the next section
  // keyword.
  for (int k = i + 3; k <= static_cast<int>(lines_.size()); ++k) {
    std::string& line = lines_[static_cast<std::size_t>(k - 1)];
    if (line[0] == '!') continue;
    if (line[0] == '$') break;
    convert(line);
  }
  return true;
}

}  // namespace

// Nothing is written when no text is kept or the upgrade fails. The kept text stays as it is
// either way, since Upgrade works on a copy.
void MIXER(Program& p, int unit, std::string_view name) {
  const ImportTextBuffer& text = p.IMPORT_STATE.text;
  if (!text.stored) return;
  Upgrade upgrade(p, text.lines);
  if (!upgrade.run()) return;
  fio::OpenOptions o;
  o.file = std::string(name);
  o.status = fio::FileStatus::Replace;
  // Whatever the unit had open is closed before the file is opened for replacing.
  p.units.close(unit);
  int status = p.units.open(unit, o);
  for (const std::string& line : upgrade.lines()) {
    if (status != 0) break;
    // Each line is written without its trailing blanks and ends with a carriage return.
    status = p.units.write_record(unit, std::string(used_part(line)) + "\r");
  }
  // A failed close counts only when the writes succeeded, so the first failure is the one reported
  // in message 2013.
  if (p.units.close(unit) != 0 && status == 0) status = -1;
  if (status != 0) show_message(p, 2013, {name}, 1);
}

}  // namespace tarvo
