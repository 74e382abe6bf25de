// Run-time FORMAT texts: the parsed form of a format, the parser, and the cache that parses each
// distinct text once. The walk over a parsed format (repeats, groups, reversion) is FormatCursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvo::fio {

enum class EditKind : std::uint8_t {
  // data edit descriptors
  I, F, E, ES, D, G, L, A,
  // position, control and text
  X, T, TL, TR, Slash, Colon, Scale, SignPlus, SignSuppress, SignDefault, BlankNull, BlankZero,
  Literal, NoAdvance, GroupOpen, GroupClose,
};

bool is_data_edit(EditKind kind);

struct FormatItem {
  EditKind kind = EditKind::Literal;
  int repeat = 1;    // repeat count of a data descriptor, '/' or group
  int w = -1;        // field width; -1 when not given (A)
  int d = -1;        // digits after the point (F, E, ES, D, G)
  int e = -1;        // exponent digits (E, ES, G); -1 when not given
  int m = -1;        // minimum digits (I); -1 when not given
  int n = 0;         // columns for X, T, TL, TR; scale factor for Scale
  std::string text;  // characters of a quoted or H literal
  int partner = -1;  // GroupOpen: index of its GroupClose, and the reverse
};

struct Format {
  std::vector<FormatItem> items;    // the items inside the outermost parentheses
  std::size_t reversion_start = 0;  // where format reversion restarts: the last top-level group
  bool has_data_edit = false;       // whether any data edit descriptor occurs
};

// Parses a format text such as " (1X, 3(I5,F10.3), 'end')". Letters may be in either case,
// blanks between items are ignored, commas may be left out where items are unambiguous, and
// anything after the closing parenthesis is ignored. Returns 0 or ERR_FORMAT.
int parse_format(std::string_view text, Format& format);

// Parsed formats by text. Owned by a unit table (or a caller); never shared between threads.
class FormatCache {
public:
  // The parsed format for `text`, or null with `status` set to ERR_FORMAT.
  std::shared_ptr<const Format> get(std::string_view text, int& status);
  std::size_t size() const { return entries_.size(); }

private:
  static constexpr std::size_t kMaxEntries = 4096;  // a run-away producer of texts clears it
  std::unordered_map<std::string, std::shared_ptr<const Format>> entries_;
};

// Walks a parsed format item by item, expanding repeat counts and groups. next() returns every
// repetition of a data descriptor separately and null at the end of the format; revert() restarts
// at the reversion point as the next record begins.
class FormatCursor {
public:
  explicit FormatCursor(const Format& format) : format_(format) {}
  const FormatItem* next();
  void revert();

private:
  struct OpenGroup {
    std::size_t open;  // index of the GroupOpen
    int remaining;     // passes still to make, counting the current one
  };
  const Format& format_;
  std::size_t pos_ = 0;
  int pending_ = 0;  // further repetitions of items_[last_]
  std::size_t last_ = 0;
  std::vector<OpenGroup> groups_;
};

}  // namespace tarvo::fio
