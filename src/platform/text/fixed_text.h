// Fixed-length texts with the semantics of the system's records: a text always holds exactly N
// bytes, assignment pads with blanks or cuts, and comparison runs over the full width with the
// shorter side padded by blanks. Bytes are Latin-1; see latin1.h for the terminal boundary.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo {

// Used length of a text: characters before the first NUL take part (all of them when there is
// none); the result is the position, from 1, of the last that is not a blank (code 32), and 1 when
// there is none. Only code 32 counts as a blank.
int STBL(std::string_view text);

// The text up to its used length (STBL), as a view.
std::string_view used_part(std::string_view text);

// Case folding of the letters a..z only; umlauts and other bytes stay as they are.
char upper_ascii(char c);
void fold_upper(std::string& text);
std::string folded_upper(std::string_view text);

// Comparison of two texts as the record language compares them: the shorter is padded with blanks.
bool texts_equal(std::string_view a, std::string_view b);
int texts_compare(std::string_view a, std::string_view b);

// Copies `source` into `target` of fixed width, padding with blanks or cutting at the end.
void assign_text(char* target, std::size_t width, std::string_view source);

template <std::size_t N>
class FixedText {
public:
  static constexpr std::size_t width = N;

  FixedText() { chars_.fill(' '); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: texts convert from literals freely
  FixedText(const char* s) { assign(s); }        // NOLINT

  FixedText& operator=(std::string_view s) { assign(s); return *this; }
  FixedText& operator=(const char* s) { assign(s); return *this; }
  template <std::size_t M>
  FixedText& operator=(const FixedText<M>& other) { assign(other.view()); return *this; }

  void assign(std::string_view s) { assign_text(chars_.data(), N, s); }
  void clear() { chars_.fill(' '); }

  std::string_view view() const { return {chars_.data(), N}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  // The text without its trailing blanks (up to STBL), as a std::string.
  std::string trimmed() const { return std::string(used_part(view())); }
  bool is_blank() const { return view().find_first_not_of(' ') == std::string_view::npos; }

  char* data() { return chars_.data(); }
  const char* data() const { return chars_.data(); }
  char& operator[](std::size_t i) { return chars_[i]; }
  char operator[](std::size_t i) const { return chars_[i]; }
  static constexpr std::size_t size() { return N; }

  friend bool operator==(const FixedText& a, std::string_view b) { return texts_equal(a.view(), b); }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) { return texts_equal(a.view(), b.view()); }

private:
  std::array<char, N> chars_;
};

}  // namespace tarvo
