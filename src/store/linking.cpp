// LINK: the three sources and the decoding of a stored system record.
#include "store/linking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "store/element_list_file.h"
#include "model/command_support.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "store/card_file.h"
#include "store/library_file.h"
#include "store/stored_texts.h"
#include "store/system_record.h"

namespace tarvo {

namespace {

constexpr std::string_view link_tag = "LINK    ";
// Library reads may fill the whole result buffer.
constexpr int library_room = RESULT_BUFFER_WORDS;

// Four characters held in word w of RESULT_BUFFER.
std::string word_text(const ResultBuffer& r, int w) {
  // The four bytes of word w, taken in memory order as characters.
  const std::uint32_t bits = r.word_bits(w);
  char chars[4];
  std::memcpy(chars, &bits, 4);
  return std::string(chars, 4);
}

// Signed 16-bit halves: 0xFFFF0002 gives a high half of −1 and a low half of 2.
std::int32_t low_half(std::uint32_t bits) { return static_cast<std::int16_t>(bits & 0xFFFFu); }
std::int32_t high_half(std::uint32_t bits) { return static_cast<std::int16_t>(bits >> 16); }

// Tag, source and number must all match before the buffer is reused. A record of another source or
// number, or a buffer retagged elsewhere, is read again.
bool buffer_holds(const Program& p, LinkSource source, int number) {
  const ModelState& s = p.MODEL_STATE;
  return p.RESULT_BUFFER.tag() == link_tag && s.link_source == source && s.link_number == number;
}

void remember(Program& p, LinkSource source, int number, int entries) {
  p.RESULT_BUFFER.set_tag(link_tag);
  p.MODEL_STATE.link_source = source;
  p.MODEL_STATE.link_number = number;
  p.MODEL_STATE.link_entry_count = entries;
}

// Reads system k of the library into RESULT_BUFFER unless it is still there. Returns false when
// the record cannot be read or is not a system record.
bool load_library_system(Program& p, int k) {
  if (buffer_holds(p, LinkSource::Library, k)) return true;
  ResultBuffer& r = p.RESULT_BUFFER;
  int length = library_room;
  int status = 0;
  // The mark is cleared before the read, so a failed read never leaves the buffer claimed as a
  // linked system.
  r.set_tag("");
  p.MODEL_STATE.link_source = LinkSource::None;
  // The set number is 20k + 82; for example, k = 1 reads set 102.
  RAMDAT_GET(p, 20 * k + 82, r.bytes(), length, status);
  if (status != 0 || length < 85) return false;
  const int m = r.word_int(85);
  // m is the entry count in word 85. All m entries of 8 words must lie within the delivered
  // length; the check is done in 64 bits.
  if (m < 0 || 85 + 8LL * m > length) return false;
  const int version_word = 8 * m + 156;
  // The format is the high half of word 8m + 156, or 0 when the record ends before that word.
  const int format = version_word <= length ? high_half(r.word_bits(version_word)) : 0;
  int labels = 0;
  const int count_word = 8 * m + 191;  // the label count stands in the word before the label entries
  // Only format 510 and later carries labels. A count whose 3-word entries would run past the
  // record is treated as 0.
  if (format >= 510 && count_word <= length) {
    labels = r.word_int(count_word);
    if (labels < 0 || count_word + 3LL * labels > length) labels = 0;
  }
  remember(p, LinkSource::Library, k, m);
  p.MODEL_STATE.link_label_count = labels;
  // Each label entry is 3 words: the element number, then 8 characters.
  p.MODEL_STATE.link_label_word = count_word + 1;
  return true;
}

// The whole labels and second texts stored beside library system k, whose record the buffer holds.
std::optional<StoredTexts> texts_of_linked_system(Program& p, int k) {
  const ResultBuffer& r = p.RESULT_BUFFER;
  const int m = p.MODEL_STATE.link_entry_count;
  // For example, m = 10 puts the header at word 227. Without the check mark, or with a header
  // outside the buffer, no stored texts are used.
  const int header = 85 + 8 * m + 62;
  if (header + CHECK_SUM_HEADER_WORD > library_room || r.word_bits(header + CHECK_MARK_HEADER_WORD) != RECORD_CHECK_MARK)
    return std::nullopt;
  return stored_texts(p, k, r.word_bits(header + CHECK_SUM_HEADER_WORD), m);
}

bool whole_label_stored(const std::optional<StoredTexts>& texts, int element) {
  return texts && std::any_of(texts->entries.begin(), texts->entries.end(),
                              [element](const StoredTextEntry& e) { return e.element == element && e.label; });
}

// Stored element number of argument n (0-based): a number is a user number, a text a stored label
// (a whole label stored beside the record first, then the record's eight characters of the others).
int stored_element(const Program& p, const LinkArguments& a, int n, const std::optional<StoredTexts>& texts) {
  // A number is truncated and raised by one, so user number 4.7 is stored element 5. A value that
  // does not convert gives 0.
  if (!a.is_text[n]) return trunc_to_int(std::trunc(a.value[n]) + 1.0).value_or(0);
  const ResultBuffer& r = p.RESULT_BUFFER;
  if (texts) {
    for (const StoredTextEntry& e : texts->entries)
      if (e.label && std::string_view(*e.label) == a.text[n].view()) return e.element;
  }
  // Record labels are 8 characters, so only the first 8 of the text are compared.
  const std::string wanted(a.text[n].view().substr(0, 8));
  for (int j = 0; j < p.MODEL_STATE.link_label_count; ++j) {
    const int w = p.MODEL_STATE.link_label_word + 3 * j;
    // Elements whose whole label is stored beside the record are skipped, so their short form
    // never matches.
    if (word_text(r, w + 1) + word_text(r, w + 2) == wanted && !whole_label_stored(texts, r.word_int(w))) return r.word_int(w);
  }
  // A result of 0 means not found. As the last element it makes first > last, which gives status
  // 2.
  return 0;
}

// Stored element r written into row e, word by word as the library record holds it. The row is
// cleared first: no field of an element that stood there before survives.
void write_stored_element(Program& p, int r, int e) {
  ElementTable& t = p.ELEMENT_TABLE;
  const ResultBuffer& b = p.RESULT_BUFFER;
  const int m = p.MODEL_STATE.link_entry_count;
  // Word a is element r's 4 words in the first block from word 86 on, and word c is its 4 words in
  // the second block after 4m words. For example, m = 10 and r = 3 give a = 94 and c = 134.
  const int a = 86 + 4 * (r - 1);
  const int c = 86 + 4 * m + 4 * (r - 1);
  t.clear_element(e);
  const int type = b.word_int(c);
  // The layout follows the magnitude of the type, while the stored sign is kept in the table.
  const int kind = type < 0 ? -type : type;
  t.type(e) = type;
  t.subtype(e) = b.word_int(c + 1);
  auto real = [&](int w) { return static_cast<double>(b.word_float(w)); };
  if (kind == 14) {
    t.second_text(e) = word_text(b, a) + word_text(b, a + 1);
    t.slot(e, 3) = real(a + 2);
    t.slot(e, 4) = real(a + 3);
    t.coupling(e) = b.word_int(c + 2);
    t.link(e) = b.word_int(c + 3);
  } else if (kind == 15 || kind == 21 || kind == 22) {
    t.slot(e, 1) = real(a);
    t.second_text(e) = word_text(b, a + 1) + word_text(b, a + 2);
    t.slot(e, 4) = real(a + 3);
    // For these kinds, coupling and link share one word, as its low and high halves.
    t.coupling(e) = low_half(b.word_bits(c + 2));
    t.link(e) = high_half(b.word_bits(c + 2));
    t.slot(e, 3) = real(c + 3);
  } else {
    for (int s = 1; s <= 4; ++s) t.slot(e, s) = real(a + s - 1);
    if (kind == 37 || kind == 39) {
      t.coupling(e) = low_half(b.word_bits(c + 2));
      t.link(e) = high_half(b.word_bits(c + 2));
      t.slot(e, 5) = real(c + 3);
    } else {
      t.coupling(e) = b.word_int(c + 2);
      t.link(e) = b.word_int(c + 3);
    }
  }
}

void appended(Program& p, int last_row) {
  p.CALC_CONTROL.END_ELEMENT = last_row;
  UNDO_REDO(p);
  p.CALC_CONTROL.FIT_RESULT = false;
}

int link_library(Program& p, const LinkArguments& args) {
  // Only the first four characters of the name count, compared in upper case.
  const std::string name = folded_upper(args.text[0].view().substr(0, 4));
  const SystemLibraryDirectory& d = p.SYSTEM_LIBRARY_DIRECTORY;
  int k = 0;
  for (int s = 1; s <= std::min(d.SLOT_COUNT, LIBRARY_SLOTS) && k == 0; ++s)
    if (d.SYSTEM_NAMES[static_cast<std::size_t>(s)] == name) k = s;
  if (k == 0 || !load_library_system(p, k)) return 1;
  ElementTable& t = p.ELEMENT_TABLE;
  const int E = p.CALC_CONTROL.END_ELEMENT;
  const std::optional<StoredTexts> texts = texts_of_linked_system(p, k);
  // Stored element 1 is never copied: user number 0 becomes element 1 and is raised to 2.
  const int first = std::max(stored_element(p, args, 1, texts), 2);
  int last = stored_element(p, args, 2, texts);
  if (first > last) return 2;
  // last is cut so that the last row, E + n, stays within MAX_ELEMENTS, and so that no more than
  // the record's m entries are read.
  last = std::min({last, first - E + MAX_ELEMENTS - 1, p.MODEL_STATE.link_entry_count});
  if (first > last) return 2;  // no room left behind the end element
  const int n = last - first + 1;
  // The count is raised to the new last row and never lowered.
  t.count = std::max(t.count, E + n);
  // Stored element r goes to row E + r − first + 1; for example, E = 50 and first = 2 put element
  // 2 in row 51.
  for (int r = first; r <= last; ++r) write_stored_element(p, r, E + r - first + 1);
  const ResultBuffer& b = p.RESULT_BUFFER;
  for (int j = 0; j < p.MODEL_STATE.link_label_count; ++j) {
    const int w = p.MODEL_STATE.link_label_word + 3 * j;
    const int number = b.word_int(w);
    // Eight-character labels from the record come first, and the whole texts applied next take
    // their place.
    if (number >= first && number <= last) t.label(E + number - first + 1) = word_text(b, w + 1) + word_text(b, w + 2);
  }
  // What the record cuts: whole labels and second texts (block names), and the extended labels.
  if (texts) {
    for (const StoredTextEntry& e : texts->entries)
      if (e.element >= first && e.element <= last)
        apply_entry(t.ELEMENT_TEXT[static_cast<std::size_t>(E + e.element - first + 1)], e);
  }
  appended(p, E + n);
  return 0;
}

int link_card(Program& p, const LinkArguments& args) {
  const int number = trunc_to_int(args.value[0]).value_or(0);
  ResultBuffer& b = p.RESULT_BUFFER;
  // The values follow the tag, which holds the head of the buffer.
  std::span<double> values(b.values.data() + 1, b.values.size() - 1);
  // KARIN reads the card record only when the buffer does not already hold it.
  if (!buffer_holds(p, LinkSource::Card, number)) {
    b.set_tag("");
    p.MODEL_STATE.link_source = LinkSource::None;
    FixedText<52> title;
    int nvalues = static_cast<int>(values.size());
    int nblocks = 0;
    int status = 0;
    // On entry, nvalues is the room available; on return, it is the number of values read.
    KARIN(p, "PXST", number, title, values, {}, nvalues, nblocks, status);
    if (status != 0) return 1;
    // Each card element takes six values.
    remember(p, LinkSource::Card, number, std::clamp(nvalues, 0, static_cast<int>(values.size())) / 6);
  }
  // Labels are meaningless for card records, so text bounds give status 2.
  if (args.is_text[1] || args.is_text[2]) return 2;
  const int E = p.CALC_CONTROL.END_ELEMENT;
  // Card element numbers are used as given, starting from 1, without the +1 used for library
  // numbers.
  const int first = std::max(trunc_to_int(args.value[1]).value_or(0), 1);
  int last = trunc_to_int(args.value[2]).value_or(0);
  if (first > last) return 2;
  last = std::min({last, first - E + MAX_ELEMENTS - 1, p.MODEL_STATE.link_entry_count});
  if (first > last) return 2;
  ElementTable& t = p.ELEMENT_TABLE;
  const int n = last - first + 1;
  t.count = std::max(t.count, E + n);
  for (int r = first; r <= last; ++r) {
    const int e = E + r - first + 1;
    const double* v = values.data() + 6 * (r - 1);
    t.clear_element(e);
    const int type = trunc_to_int(v[0]).value_or(0);
    // Type 4 is stored as type 3.
    t.type(e) = type == 4 ? 3 : type;
    t.subtype(e) = trunc_to_int(v[1]).value_or(0);
    // Values 3..6 go to slots 1..4, and the remaining fields stay cleared.
    for (int s = 1; s <= 4; ++s) t.slot(e, s) = v[s + 1];
  }
  appended(p, E + n);
  return 0;
}

int link_element_list(Program& p) {
  const int E = p.CALC_CONTROL.END_ELEMENT;
  // INELE returns the last row it filled after E; a result of E or less means nothing was read.
  const int last = INELE(p, E);
  if (last <= E) return 2;  // nothing was read
  p.ELEMENT_TABLE.count = std::max(p.ELEMENT_TABLE.count, last);
  appended(p, last);
  return 0;
}

}  // namespace

int LINK(Program& p, const LinkArguments& args) {
  if (args.is_text[0]) return link_library(p, args);
  // A zero source, or a number that fails to convert, selects the element-list file.
  if (trunc_to_int(args.value[0]).value_or(0) != 0) return link_card(p, args);
  return link_element_list(p);
}

int link_command(Program& p, const LinkArguments& args) {
  // Every numeric argument is checked, even those the chosen source ignores, and a failed check
  // returns −1 before LINK runs.
  for (int n = 0; n < 3; ++n)
    if (!args.is_text[static_cast<std::size_t>(n)] && !usable_value(p, args.value[static_cast<std::size_t>(n)], false))
      return -1;
  const int status = LINK(p, args);
  if (status == 1) {
    show_message(p, 119, {}, 0);
    return 119;
  }
  if (status == 2) {
    show_message(p, 120, {}, 0);
    return 120;
  }
  common_tail(p);
  return 0;
}

}  // namespace tarvo
