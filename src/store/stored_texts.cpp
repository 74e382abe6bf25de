// The texts a stored system record cuts or leaves out, in the spare data set beside it.
#include "store/stored_texts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "program/program.h"
#include "store/library_file.h"

namespace tarvo {

namespace {

// The mark is the first word of the set. A set whose first word is anything else is refused as a
// whole.
constexpr std::uint32_t TEXTS_MARK = 0x54585458u;  // "XTXT" in the file's byte order
// The mark, the record check, the element count, the flags and the entry count come before the
// first entry.
constexpr int HEAD_WORDS = 5;
// These are the bits of an entry's second word. Each bit stands for one optional field, and the
// fields follow in bit order.
constexpr std::uint32_t HAS_LABEL = 1, HAS_SECOND = 2, HAS_XL = 4, HAS_XXL = 8;
// The label and the second text take 4 words (16 characters) each; an extended label takes 8 words
// (32 characters).
constexpr int LABEL_WORDS = 4, EXTENDED_WORDS = 8;
constexpr std::string_view BLANK16 = "                ";

// An empty text counts as blank as well.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The types whose record words carry the first eight characters of the second text.
bool carries_second_text(int type) { return type == 14 || type == 15 || type == 21 || type == 22; }

// The label that the record alone gives back: eight characters of a listed label of element 2 on.
std::string label_from_record(const Program& p, int i, std::string_view label) {
  // A label is listed by the same rule as in labelled_elements of the record writer, so the two
  // agree on which labels the record gives back. For example, "ABCDEFGHIJ" on element 3 comes back
  // as "ABCDEFGH" plus eight blanks; it differs from the label, so the label is stored whole.
  const bool listed = p.earlier_build() ? !blank(label.substr(0, 8)) : !blank(label);
  if (i < 2 || !listed) return std::string(BLANK16);
  return std::string(label.substr(0, 8)) + std::string(8, ' ');
}

// Each word is written low byte first. A text is padded with blanks to 4 × words characters, and
// anything beyond that is cut.
struct Writer {
  std::vector<unsigned char> bytes;
  void word(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(v >> (8 * k)));
  }
  void text(std::string_view t, int words) {
    for (int k = 0; k < 4 * words; ++k) bytes.push_back(static_cast<unsigned char>(k < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(k)] : ' '));
  }
};

// A read past the end clears ok and returns 0 or blanks instead of failing. The caller checks ok
// once the reading is done.
struct Reader {
  const std::vector<unsigned char>& bytes;
  std::size_t at = 0;
  bool ok = true;
  std::uint32_t word() {
    if (at + 4 > bytes.size()) {
      ok = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(k)]) << (8 * k);
    at += 4;
    return v;
  }
  std::string text(int words) {
    const std::size_t n = 4 * static_cast<std::size_t>(words);
    if (at + n > bytes.size()) {
      ok = false;
      return std::string(n, ' ');
    }
    std::string t(reinterpret_cast<const char*>(bytes.data()) + at, n);
    at += n;
    return t;
  }
};

}  // namespace

// An element gets an entry only when at least one of its texts cannot be rebuilt from the record
// alone.
StoredTexts texts_to_store(const Program& p, std::uint32_t record_check) {
  const ElementTable& t = p.ELEMENT_TABLE;
  StoredTexts texts;
  texts.record_check = record_check;
  texts.count = t.count;
  texts.exact_dipoles = p.RUN_FLAGS.EXACT_DIPOLE;
  for (int i = 1; i <= t.count; ++i) {
    StoredTextEntry e;
    e.element = i;
    const std::string_view label = t.label(i).view();
    if (label != label_from_record(p, i, label)) e.label = std::string(label);
    const std::string_view second = t.second_text(i).view();
    // For types 14, 15, 21 and 22 the record holds characters 1 to 8, so the text is stored only
    // when characters 9 to 16 are not blank; for other types the record holds none of it.
    const bool record_has_it = carries_second_text(std::abs(t.type(i))) ? blank(second.substr(8)) : blank(second);
    if (!record_has_it) e.second_text = std::string(second);
    const ElementText& x = t.ELEMENT_TEXT[static_cast<std::size_t>(i)];
    const auto used = [](const FixedText<32>& text, int length) {
      // The used length is clamped to 0..32, so an odd length field can neither overrun nor
      // underrun the 32-character text.
      return std::string(text.view().substr(0, static_cast<std::size_t>(std::clamp(length, 0, 32))));
    };
    if (!blank(used(x.xl, x.xl_length))) e.xl = used(x.xl, x.xl_length);
    if (!blank(used(x.xxl, x.xxl_length))) e.xxl = used(x.xxl, x.xxl_length);
    // Elements with nothing to add are left out, while count still gives the full element count.
    if (e.label || e.second_text || e.xl || e.xxl) texts.entries.push_back(std::move(e));
  }
  return texts;
}

int store_texts(Program& p, int slot, const StoredTexts& texts) {
  Writer w;
  w.word(TEXTS_MARK);
  w.word(texts.record_check);
  w.word(static_cast<std::uint32_t>(texts.count));
  w.word(texts.exact_dipoles ? 1u : 0u);
  w.word(static_cast<std::uint32_t>(texts.entries.size()));
  for (const StoredTextEntry& e : texts.entries) {
    // The element number comes first, then the flag word that says which of the four fields
    // follow.
    w.word(static_cast<std::uint32_t>(e.element));
    w.word((e.label ? HAS_LABEL : 0) | (e.second_text ? HAS_SECOND : 0) | (e.xl ? HAS_XL : 0) | (e.xxl ? HAS_XXL : 0));
    if (e.label) w.text(*e.label, LABEL_WORDS);
    if (e.second_text) w.text(*e.second_text, LABEL_WORDS);
    // Each extended label is stored as its used length followed by its 32 characters padded with
    // blanks, so the reader can cut the padding off again.
    for (const std::optional<std::string>* x : {&e.xl, &e.xxl}) {
      if (!*x) continue;
      w.word(static_cast<std::uint32_t>((*x)->size()));
      w.text(**x, EXTENDED_WORDS);
    }
  }
  int status = 0;
  // The writer emits only whole words, so the division by four loses nothing.
  RAMDAT_PUT(p, stored_texts_set(slot), w.bytes, static_cast<int>(w.bytes.size() / 4), status);
  return status;
}

std::optional<StoredTexts> stored_texts(Program& p, int slot, std::uint32_t record_check, int count) {
  // An entry takes at most 2 + 4 + 4 + 2 × 9 words.
  const int room = HEAD_WORDS + 28 * std::max(count, 0);
  std::vector<unsigned char> bytes(4 * static_cast<std::size_t>(room));
  int length = room;
  int status = 0;
  RAMDAT_GET(p, stored_texts_set(slot), bytes, length, status);
  // Any status but LIB_DONE, or fewer than the five head words, means no texts.
  if (status != LIB_DONE || length < HEAD_WORDS) return std::nullopt;
  // The buffer is cut to the words actually read, so that the Reader's end test stops at the end
  // of the set.
  bytes.resize(4 * static_cast<std::size_t>(length));
  Reader r{bytes};
  StoredTexts texts;
  if (r.word() != TEXTS_MARK) return std::nullopt;
  texts.record_check = r.word();
  texts.count = static_cast<std::int32_t>(r.word());
  texts.exact_dipoles = (r.word() & 1u) != 0;
  const std::uint32_t n = r.word();
  // The set must belong to this very record and element count. Since the writer makes at most one
  // entry per element, it can never list more entries than elements.
  if (texts.record_check != record_check || texts.count != count || n > static_cast<std::uint32_t>(count)) return std::nullopt;
  for (std::uint32_t k = 0; k < n && r.ok; ++k) {
    StoredTextEntry e;
    e.element = static_cast<std::int32_t>(r.word());
    const std::uint32_t what = r.word();
    // The element number is checked before the entry is kept, because apply_texts uses it as an
    // index into ELEMENT_TEXT.
    if (e.element < 1 || e.element > count) return std::nullopt;
    if (what & HAS_LABEL) e.label = r.text(LABEL_WORDS);
    if (what & HAS_SECOND) e.second_text = r.text(LABEL_WORDS);
    for (const auto& [bit, x] : {std::pair{HAS_XL, &e.xl}, std::pair{HAS_XXL, &e.xxl}}) {
      if ((what & bit) == 0) continue;
      const std::uint32_t used = r.word();
      const std::string text = r.text(EXTENDED_WORDS);
      // A used length beyond 32 cannot lie within the 32 stored characters, so the whole set is
      // refused.
      if (used > 32) return std::nullopt;
      *x = text.substr(0, used);
    }
    texts.entries.push_back(std::move(e));
  }
  // A set cut short is refused as a whole; no entry of it is applied.
  if (!r.ok) return std::nullopt;
  return texts;
}

void apply_texts(Program& p, const std::optional<StoredTexts>& texts, int count) {
  ElementTable& t = p.ELEMENT_TABLE;
  // The clearing runs even without texts, so the extended labels of the system shown before never
  // survive a load.
  for (int i = 1; i <= count; ++i) {
    ElementText& x = t.ELEMENT_TEXT[static_cast<std::size_t>(i)];
    x.xl.clear();
    x.xxl.clear();
    // As the program's defaults leave them: blank, of length 1.
    x.xl_length = 1;
    x.xxl_length = 1;
    // The record carries the second text of these types; of the others the set carries all.
    if (texts && !carries_second_text(std::abs(t.type(i)))) x.second_text.clear();
  }
  if (!texts) return;
  // The dipole model changes only when a set was found; without one it keeps its value.
  p.RUN_FLAGS.EXACT_DIPOLE = texts->exact_dipoles;
  for (const StoredTextEntry& e : texts->entries) apply_entry(t.ELEMENT_TEXT[static_cast<std::size_t>(e.element)], e);
}

void apply_entry(ElementText& x, const StoredTextEntry& e) {
  if (e.label) x.label = *e.label;
  if (e.second_text) x.second_text = *e.second_text;
  if (e.xl) {
    x.xl = *e.xl;
    // The length is that of the stored used part; for example, an xl of "AB" gets length 2.
    x.xl_length = static_cast<std::int32_t>(e.xl->size());
  }
  if (e.xxl) {
    x.xxl = *e.xxl;
    x.xxl_length = static_cast<std::int32_t>(e.xxl->size());
  }
}

}  // namespace tarvo
