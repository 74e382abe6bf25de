// Loading of the command table from its delivered rows, the keyword match KOMDEC and the entry and
// removal of stored-procedure names as keywords.
#include "interp/command_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "interp/command_reader.h"
#include "interp/command_table_rows.h"
#include "platform/text/latin1.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int GERMAN_PROMPT_CAPACITY = 3520;
constexpr int ENGLISH_PROMPT_CAPACITY = 3600;

// One record from the delivered rows, slot by slot.
CommandRecord build_record(char letter) {
  CommandRecord r;
  r.letter = letter;
  // The German record ('D') gets 3520 prompt characters and every other letter gets 3600; the
  // final resize pads CMD_PROMPTS to this length.
  r.prompt_capacity = letter == 'D' ? GERMAN_PROMPT_CAPACITY : ENGLISH_PROMPT_CAPACITY;
  // Kind letters past the last argument slot that a command owns are never written below, so they
  // stay blank.
  r.ARG_KINDS.fill(' ');

  // Slot by slot: keyword and abbreviation first, then prompts and argument slots in slot order.
  std::array<const DeliveredCommand*, KEYWORD_SLOTS + 1> with_arguments{};
  // Indexing the commands with arguments by number lets the slot loop find each one in one lookup;
  // numbers without arguments stay null there.
  for (const DeliveredCommand& c : delivered_commands()) with_arguments[c.number] = &c;
  for (const DeliveredKeyword& k : delivered_keywords_without_arguments()) {
    r.CMD_KEYWORDS[k.number] = k.keyword;
    r.CMD_ABBREV[k.number] = k.abbreviation;
  }
  // This runs after the keywords without arguments, so a placeholder such as " #170" with
  // abbreviation 5 replaces any of them at these numbers; a command with arguments set in the slot
  // loop still replaces the placeholder.
  for (int k = 165; k < LAST_COMMAND_SLOT; ++k) {
    r.CMD_KEYWORDS[k] = " #" + std::to_string(k);
    r.CMD_ABBREV[k] = 5;
  }

  int slot = 1;
  for (int k = 1; k <= KEYWORD_SLOTS; ++k) {
    // Both starts are set before the skip, so a slot without arguments shares its starts with the
    // next slot and gets an empty prompt and a count of zero. Example: a 10-character prompt
    // starting at 21 moves the next start to 32, counting 10 characters plus the colon.
    r.PROMPT_START[k] = static_cast<std::int32_t>(r.CMD_PROMPTS.size()) + 1;
    r.ARG_START[k] = slot;
    const DeliveredCommand* c = with_arguments[k];
    if (!c) continue;
    r.CMD_KEYWORDS[k] = c->keyword;
    r.CMD_ABBREV[k] = c->abbreviation;
    r.CMD_PROMPTS += utf8_to_latin1(letter == 'D' ? c->german_prompt : c->english_prompt);
    r.CMD_PROMPTS += ':';
    // The kind letters give the argument count, and each argument takes the next slot number,
    // which runs on across all commands.
    const int count = static_cast<int>(std::strlen(c->kinds));
    for (int a = 0; a < count; ++a, ++slot) {
      const DeliveredDefault& d = c->defaults[a];
      r.ARG_KINDS[slot] = c->kinds[a];
      // Numbers are widened from float. The English override applies only to the first argument in
      // the English record, and a missing text becomes empty.
      if (d.kind == 'N') {
        r.ARG_DEFAULTS[slot].set_number(static_cast<double>(d.number));
      } else if (a == 0 && letter == 'E' && c->english_first_default) {
        r.ARG_DEFAULTS[slot].set_text(c->english_first_default);
      } else {
        r.ARG_DEFAULTS[slot].set_text(d.text ? d.text : "");
      }
    }
  }
  // Together, the delivered commands must fill exactly ARG_SLOTS_USED slots.
  assert(slot == ARG_SLOTS_USED + 1);
  // Entry 201 closes slot 200, so prompt(200) and argument_count(200) work by difference.
  r.PROMPT_START[KEYWORD_SLOTS + 1] = static_cast<std::int32_t>(r.CMD_PROMPTS.size()) + 1;
  r.ARG_START[KEYWORD_SLOTS + 1] = slot;
  r.PROMPT_START[KEYWORD_SLOTS + 2] = 0;
  r.ARG_START[KEYWORD_SLOTS + 2] = 0;
  r.CMD_ABBREV[KEYWORD_SLOTS + 1] = 0;
  r.CMD_ABBREV[KEYWORD_SLOTS + 2] = 0;
  r.CMD_PROMPTS.resize(static_cast<std::size_t>(r.prompt_capacity), ' ');
  return r;
}

void load_if_needed(Program& p) {
  // A non-empty table counts as loaded, so later changes to keywords and defaults survive every
  // further call.
  if (!p.COMMAND_TABLE.records.empty()) return;
  p.COMMAND_TABLE.records = delivered_command_records();
  if (!p.earlier_build()) return;
  // The earlier build has no EXIT and no MKOMP: their numbers hold placeholders like 165..179.
  for (CommandRecord& r : p.COMMAND_TABLE.records) {
    // These two numbers get the same placeholder form as the unassigned ones. This happens on
    // first load only.
    for (int k : {163, 164}) {
      r.CMD_KEYWORDS[k] = " #" + std::to_string(k);
      r.CMD_ABBREV[k] = 5;
    }
  }
}

// The prompts are delivered with a backquote for each apostrophe; the record shows apostrophes
// from the time it first becomes current.
void convert_quotes(CommandRecord& r) {
  // The flag keeps the replace to one run per record, although current_command_record calls this
  // on every use.
  if (r.quotes_converted) return;
  std::replace(r.CMD_PROMPTS.begin(), r.CMD_PROMPTS.end(), '`', '\'');
  r.quotes_converted = true;
}

// Leading characters two keywords have in common, at most eight.
int common_prefix(std::string_view a, std::string_view b) {
  // Counting starts at 0, so keywords that differ in the first character give 0; GETANW_ADDKEY
  // adds 1 to get the length that tells them apart.
  int n = 0;
  while (n < 8 && a[n] == b[n]) ++n;
  return n;
}

Keyword folded_name(std::string_view name) {
  Keyword w(name);
  // Folding ASCII letters to upper case lets a name match its stored keyword whatever case it was
  // typed in.
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = upper_ascii(w[i]);
  return w;
}

}  // namespace

double ArgSlot::number() const {
  double v;
  // The double is copied out byte by byte rather than read through a cast of the char array.
  std::memcpy(&v, bytes.data(), sizeof v);
  return v;
}

void ArgSlot::set_number(double value) {
  // Blanks go in first so the 8 bytes after the double are blanks, as in a delivered number.
  bytes.fill(' ');
  std::memcpy(bytes.data(), &value, sizeof value);
}

void ArgSlot::set_text(std::string_view value) { assign_text(bytes.data(), bytes.size(), value); }

std::string_view CommandRecord::prompt(int k) const {
  // The length includes the ':', so one character less is returned. Example: starts 21 and 32 give
  // the 10 characters beginning at index 20.
  const int length = PROMPT_START[k + 1] - PROMPT_START[k];
  if (length <= 0) return {};
  return std::string_view(CMD_PROMPTS).substr(static_cast<std::size_t>(PROMPT_START[k] - 1),
                                              static_cast<std::size_t>(length - 1));
}

std::string_view CommandRecord::prompt_with_colon(int k) const {
  const int length = PROMPT_START[k + 1] - PROMPT_START[k];
  if (length <= 0) return {};
  return std::string_view(CMD_PROMPTS).substr(static_cast<std::size_t>(PROMPT_START[k] - 1),
                                              static_cast<std::size_t>(length));
}

std::vector<CommandRecord> delivered_command_records() { return {build_record('D'), build_record('E')}; }

CommandRecord* command_record(Program& p, char letter) {
  load_if_needed(p);
  for (CommandRecord& r : p.COMMAND_TABLE.records) {
    if (r.letter == letter) return &r;
  }
  return nullptr;
}

CommandRecord& current_command_record(Program& p) {
  load_if_needed(p);
  CommandRecord* r = command_record(p, p.MESSAGE_TABLE.letter);
  // A letter with no record, such as a blank before any language is chosen, falls back to the
  // first record, which is German.
  if (!r) r = &p.COMMAND_TABLE.records.front();
  convert_quotes(*r);
  return *r;
}

int KOMDEC(Program& p, std::string_view word, int& n) {
  const CommandRecord& r = current_command_record(p);
  // n is first clamped to the word's size and then stripped of trailing blanks, and the caller
  // receives this length.
  n = std::min<int>(n, static_cast<int>(word.size()));
  while (n > 0 && word[n - 1] == ' ') --n;
  // A positive slot count in the reader narrows the search; otherwise every slot of the record is
  // tried.
  const int slots = p.READER_STATE.slot_count > 0 ? p.READER_STATE.slot_count : r.slot_count;
  for (int k = 1; k <= slots; ++k) {
    const int minlen = r.CMD_ABBREV[k];
    // Only the first min(abbreviation, n) characters decide. A free slot (abbreviation 0) or an
    // empty word is skipped, and the lowest matching slot wins.
    const int m = std::min(minlen, n);
    if (m <= 0) continue;
    const std::string_view keyword = r.CMD_KEYWORDS[k].view();
    if (word.substr(0, m) != keyword.substr(0, m)) continue;
    p.READER_STATE.current_command = k;
    // With DEFINE at abbreviation 3: "DEF" and "DEFINE" give 3, "DE" gives 2, and "DEFINX" gives 1
    // because its 6 characters differ from the keyword's.
    if (n == minlen) return 3;
    if (n < minlen) return 2;
    const int compared = std::min(n, 8);
    return texts_equal(word.substr(0, compared), keyword.substr(0, compared)) ? 3 : 1;
  }
  p.READER_STATE.current_command = slots + 1;
  return 0;
}

int GETANW_ADDKEY(Program& p, std::string_view name) {
  CommandRecord& r = current_command_record(p);
  const Keyword w = folded_name(name);
  int free = 0;
  // best starts at 1, so a name sharing no prefix needs one character. c is the shared prefix plus
  // one, the length that separates the name from keyword k.
  int best = 1;
  int neighbour = 0;
  for (int k = 1; k <= r.slot_count; ++k) {
    // A name that already is a keyword returns before any slot changes.
    if (r.CMD_KEYWORDS[k] == w) return -k;
    // The first blank slot is kept, but the scan goes on over every slot to find the longest
    // shared prefix. With no blank slot nothing changes and 0 is returned.
    if (free == 0 && r.CMD_KEYWORDS[k].is_blank()) free = k;
    const int c = 1 + common_prefix(r.CMD_KEYWORDS[k].view(), w.view());
    // The comparison is strict, so among equal prefixes the first such slot stays the neighbour.
    if (c > best) {
      best = c;
      neighbour = k;
    }
  }
  if (free > 0) {
    r.CMD_KEYWORDS[free] = w;
    r.CMD_ABBREV[free] = best;
    // Example: adding DEFX beside DEFINE, whose abbreviation is 3, gives best 4. DEFX needs 4
    // characters, and DEFINE rises from 3 to 4.
    if (best > 1) r.CMD_ABBREV[neighbour] = std::max(r.CMD_ABBREV[neighbour], best);
  }
  return free;
}

void GETANW_DELKEY(Program& p, std::string_view name) {
  CommandRecord& r = current_command_record(p);
  const Keyword w = folded_name(name);
  int k = 1;
  while (k <= r.slot_count && !(r.CMD_KEYWORDS[k] == w)) ++k;
  if (k > r.slot_count) return;
  r.CMD_KEYWORDS[k].clear();
  // Keywords that needed a longer prefix because of the removed name may do with one less, as long
  // as exactly one keyword still begins with that prefix.
  for (int length = r.CMD_ABBREV[k] - 1; length >= 1; --length) {
    int found = 0;
    int only = 0;
    for (int j = 1; j <= r.slot_count; ++j) {
      if (r.CMD_KEYWORDS[j].view().substr(0, length) == w.view().substr(0, length)) {
        ++found;
        only = j;
      }
    }
    // Example: with DEFINE at 4 and DELETE present, removing DEFX lowers DEFINE to 3 at length 3,
    // then stops at length 2 because two keywords begin with DE.
    if (found != 1) return;
    --r.CMD_ABBREV[only];
  }
}

}  // namespace tarvo
