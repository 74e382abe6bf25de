// The format-driven loop of formatted WRITE and READ: control descriptors move the position in
// the record, data descriptors take the next item, and reversion starts new records.
#include "platform/fio/formatted_transfer.h"

#include <algorithm>

#include "platform/fio/edit_input.h"
#include "platform/fio/edit_output.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {
namespace {

// The record being written. Positioning (X, T, TL, TR) only moves the column; characters
// written past the end extend the record with blanks, characters written before it overwrite.
class OutputRecord {
public:
  void put(std::string_view s) {
    if (pos_ + s.size() > text_.size()) text_.resize(pos_ + s.size(), ' ');
    std::copy(s.begin(), s.end(), text_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ += s.size();
  }
  void right(int n) { pos_ += static_cast<std::size_t>(n); }
  void left(int n) { pos_ -= std::min(pos_, static_cast<std::size_t>(n)); }
  void column(int n) { pos_ = static_cast<std::size_t>(n - 1); }
  std::string_view text() const { return text_; }
  void clear() {
    text_.clear();
    pos_ = 0;
  }

private:
  std::string text_;
  std::size_t pos_ = 0;
};

// The record being read, with the column of the next field.
class InputRecord {
public:
  std::string& text() { return text_; }
  void restart() { pos_ = 0; }
  void right(int n) { pos_ += static_cast<std::size_t>(n); }
  void left(int n) { pos_ -= std::min(pos_, static_cast<std::size_t>(n)); }
  void column(int n) { pos_ = static_cast<std::size_t>(n - 1); }

  // The next field of width w. With `pad` the field is filled with blanks past the end of the
  // record; with `comma_ends` a comma inside the field ends it and is skipped.
  std::string take(std::size_t w, bool pad, bool comma_ends) {
    std::string_view available;
    if (pos_ < text_.size()) available = std::string_view(text_).substr(pos_, w);
    if (comma_ends) {
      const std::size_t comma = available.find(',');
      if (comma != std::string_view::npos) {
        pos_ += comma + 1;
        return std::string(available.substr(0, comma));
      }
    }
    pos_ += w;
    std::string field(available);
    if (pad) field.resize(w, ' ');
    return field;
  }

private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Applies the mode-setting descriptors common to input and output. Returns false for others.
bool apply_mode(const FormatItem& item, EditState& state) {
  switch (item.kind) {
    case EditKind::Scale: state.scale = item.n; return true;
    case EditKind::SignPlus: state.plus = true; return true;
    case EditKind::SignSuppress:
    case EditKind::SignDefault: state.plus = false; return true;
    case EditKind::BlankNull: state.blank_zero = false; return true;
    case EditKind::BlankZero: state.blank_zero = true; return true;
    default: return false;
  }
}

// Guards reversion: a format whose reverted part holds no data descriptor would loop forever.
class Reversion {
public:
  explicit Reversion(const Format& format) : format_(format) {}
  bool allowed() const { return format_.has_data_edit && (!reverted_ || used_since_ > 0); }
  void start() {
    reverted_ = true;
    used_since_ = 0;
  }
  void used() { ++used_since_; }

private:
  const Format& format_;
  bool reverted_ = false;
  int used_since_ = 0;
};

// Guards against a format that walks for ever between two data descriptors: nested repeat counts
// of control descriptors ("(94999(94999X),A)", "(94999(94999/))") come to billions of steps that
// transfer nothing. No format of the program or of a file it writes needs more than this many
// control steps in a row; a format text read from a file that does is refused as malformed.
constexpr long MAX_CONTROL_STEPS = 100'000;

class ControlSteps {
public:
  bool too_many() { return ++steps_ > MAX_CONTROL_STEPS; }
  void data() { steps_ = 0; }

private:
  long steps_ = 0;
};

}  // namespace

int write_formatted(RecordWriter& out, const Format& format, std::span<const OutItem> items) {
  FormatCursor cursor(format);
  Reversion reversion(format);
  OutputRecord record;
  EditState state;
  std::size_t next = 0;
  bool keep_open = false;
  std::string field;
  const auto finish = [&] { return keep_open ? out.put_partial(record.text()) : out.put_record(record.text()); };
  ControlSteps steps;
  for (;;) {
    const FormatItem* item = cursor.next();
    if (item == nullptr) {
      if (next == items.size()) break;
      if (!reversion.allowed()) return ERR_FORMAT;
      if (const int status = out.put_record(record.text()); status != 0) return status;
      record.clear();
      cursor.revert();
      reversion.start();
      continue;
    }
    if (is_data_edit(item->kind)) {
      if (next == items.size()) break;
      if (const int status = edit_output(*item, items[next], state, field); status != 0) return status;
      record.put(field);
      ++next;
      reversion.used();
      steps.data();
      continue;
    }
    if (steps.too_many()) return ERR_FORMAT;
    if (apply_mode(*item, state)) continue;
    switch (item->kind) {
      case EditKind::Colon:
        if (next == items.size()) return finish();
        break;
      case EditKind::Slash:
        if (const int status = out.put_record(record.text()); status != 0) return status;
        record.clear();
        break;
      case EditKind::X:
      case EditKind::TR: record.right(item->n); break;
      case EditKind::TL: record.left(item->n); break;
      case EditKind::T: record.column(item->n); break;
      case EditKind::Literal: record.put(item->text); break;
      case EditKind::NoAdvance: keep_open = true; break;
      default: break;
    }
  }
  return finish();
}

int read_formatted(RecordReader& in, const Format& format, std::span<const InItem> targets) {
  FormatCursor cursor(format);
  Reversion reversion(format);
  InputRecord record;
  EditState state;
  if (const int status = in.get_record(record.text()); status != 0) return status;
  const bool commas = in.commas_end_fields();
  std::size_t next = 0;
  ControlSteps steps;
  for (;;) {
    const FormatItem* item = cursor.next();
    if (item == nullptr) {
      if (next == targets.size()) return 0;
      if (!reversion.allowed()) return ERR_FORMAT;
      if (const int status = in.get_record(record.text()); status != 0) return status;
      record.restart();
      cursor.revert();
      reversion.start();
      continue;
    }
    if (is_data_edit(item->kind)) {
      if (next == targets.size()) return 0;
      const InItem& target = targets[next];
      const bool text = item->kind == EditKind::A || (item->kind == EditKind::G && is_text_target(target));
      int w = item->w;
      if (item->kind == EditKind::A && w < 0) w = static_cast<int>(text_target_width(target));
      if (w == 0 && !text) return ERR_FORMAT;  // I0 and F0.d are output forms only
      const std::string field = record.take(static_cast<std::size_t>(w), text, commas && !text);
      if (const int status = read_field(*item, field, state, target); status != 0) return status;
      ++next;
      reversion.used();
      steps.data();
      continue;
    }
    if (steps.too_many()) return ERR_FORMAT;
    if (apply_mode(*item, state)) continue;
    switch (item->kind) {
      case EditKind::Colon:
        if (next == targets.size()) return 0;
        break;
      case EditKind::Slash:
        if (const int status = in.get_record(record.text()); status != 0) return status;
        record.restart();
        break;
      case EditKind::X:
      case EditKind::TR: record.right(item->n); break;
      case EditKind::TL: record.left(item->n); break;
      case EditKind::T: record.column(item->n); break;
      case EditKind::Literal: return ERR_FORMAT;  // texts cannot be read into a format
      default: break;
    }
  }
}

}  // namespace tarvo::fio
