// The line sections of the MAD-X sequence file: lines for the blocks of tool boxes and for
// references, the name lists of blocks and of the beam line (the shared walk of the lattice
// writers: blocks written out as often as they repeat, mirrored blocks forward and then
// backward, reversed calls with the devices whose strength changes sign there), and lines for
// every block a reference calls, so that each name a line uses is defined. A chain of blocks and
// references that calls itself or runs deeper than 16 levels is found before anything is written.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "codes/lattice_expansion.h"
#include "codes/madx_export.h"
#include "interp/output_path.h"
#include "model/element_view.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_CHAIN_TOO_DEEP = 2100;

bool tool_box_opens(const ElementView& v) { return v.type == 31 && v.subtype == 1; }
bool tool_box_closes(const ElementView& v) { return v.type == 31 && v.subtype == 0; }

// A block end without its start, or a start without its end: a warning, outside the dry run.
void unbalanced(SequenceExport& x, int n) {
  if (!x.dry_run) show_message(x.p, 2104, {n - 1}, 1);
}

const std::string& name_of(const SequenceExport& x, int n) { return x.name[static_cast<std::size_t>(n)]; }

// Element j that reference n calls, when the file can name it: a block start with its end, or an
// element with a device; 0 otherwise.
int reference_target(Program& p, int n) {
  const int j = called_element(p, n);
  if (j == 0) return 0;
  if (opens_block(p, j)) return block_end(p, j) > 0 ? j : 0;
  ElementView v;
  return GETELEMENT(p, j, v, 2) == 0 && madx_has_device(v) ? j : 0;
}

// The name lists of the file: the shared walk of the line, naming every element with a device.
// A reference of the main line is named by its own line; one inside a block by what it calls,
// and when passed backward or called reversed by what it calls written out in place.
class NameList : public LineWalk {
 public:
  NameList(SequenceExport& x, bool& first_name, std::string_view writer)
      : LineWalk(x.p, true), x_(x), first_name_(first_name), writer_(writer) {}

  // What reference n calls (its target j), written out in place as the call passes it.
  void expand_call(int n, int j) {
    call(n, [&] {
      if (p.ELEMENT_TABLE.type(j) == 13) {
        walk_block(j, block_end(p, j), false);
      } else {
        list_device(j, false);
      }
    });
  }

 protected:
  bool fetch(int n, ElementView& v) override { return madx_fetch(p, n, v, writer_); }
  bool takes(const ElementView& v) const override { return madx_has_device(v); }
  void unbalanced(int n) override { tarvo::unbalanced(x_, n); }
  void element(int n, bool backward) override { list_device(n, backward); }

  void reference(int n, bool backward, bool in_block) override {
    const int j = madx_reference_target(x_, n);
    if (j == 0) {
      if (!x_.dry_run) show_message(p, 2105, {n - 1}, 1);
      return;
    }
    if (!in_block) {
      x_.list_item(name_of(x_, n), first_name_);
      return;
    }
    call(n, [&] {
      if (p.ELEMENT_TABLE.type(j) != 13) {
        list_device(j, backward);
      } else if (backward || reversed) {
        walk_block(j, block_end(p, j), backward);
      } else {
        x_.list_item(name_of(x_, j), first_name_);
      }
    });
  }

 private:
  // The name of a device, passed forward or backward. Only a horizontal or vertical dipole
  // differs backward: its pole faces change places (the derived device of variant 1, the edge
  // devices in the other order in variant 2). In a reversed call a device whose strength changes
  // sign is named by its negated twin.
  void list_device(int n, bool backward) {
    if (reversed && x_.negated.count(n) != 0) {
      x_.list_item(name_of(x_, n) + MADX_NEGATED_SUFFIX, first_name_);
      return;
    }
    const std::string& name = name_of(x_, n);
    const int type = p.ELEMENT_TABLE.type(n);
    if (!backward || (type != 5 && type != 6)) {
      x_.list_item(name, first_name_);
      return;
    }
    if (x_.variant == 1) {
      x_.list_item(madx_dipole_reversed(x_, n) ? name + MADX_REVERSED_SUFFIX : name, first_name_);
      return;
    }
    if (madx_dipole_is_drift(p, n)) {
      x_.list_item(name, first_name_);
      return;
    }
    for (const char* part : {"_EDGE2", "_BASE", "_EDGE1"}) x_.list_item(name + part, first_name_);
  }

  SequenceExport& x_;
  bool& first_name_;
  std::string_view writer_;
};

// The line "id: LINE=(target);" of a reference; a reversed one lists what it calls in place,
// with the negated devices.
void write_reference_line(SequenceExport& x, int n) {
  const int j = madx_reference_target(x, n);
  if (j == 0) {
    show_message(x.p, 2105, {n - 1}, 1);
    return;
  }
  if (!calls_reversed(x.p, n)) {
    x.put(name_of(x, n) + ": LINE=(" + name_of(x, j) + ");");
    x.end_line();
    return;
  }
  x.put(name_of(x, n) + ": LINE=(");
  bool first_name = true;
  NameList(x, first_name, "SEQEXPORT_WRITE_REFERENCE_DEFINITIONS").expand_call(n, j);
  x.put(");");
  x.end_line();
}

// The walk of the reversed calls that finds the elements whose device turns there.
class NegatedDevices : public LineWalk {
 public:
  explicit NegatedDevices(SequenceExport& x) : LineWalk(x.p, true), x_(x) {}

  void from_reference(int n) {
    const int j = reference_target(p, n);
    if (j == 0) return;
    call(n, [&] {
      if (p.ELEMENT_TABLE.type(j) == 13) {
        walk_block(j, block_end(p, j), false);
      } else {
        element(j, false);
      }
    });
  }

 protected:
  bool fetch(int n, ElementView& v) override { return GETELEMENT(p, n, v, 2) == 0; }
  bool takes(const ElementView& v) const override { return madx_has_device(v); }
  void element(int n, bool) override {
    ElementView v;
    if (reversed && fetch(n, v) && madx_device_turns(v)) x_.negated.insert(n);
  }
  void reference(int n, bool, bool) override { from_reference(n); }

 private:
  SequenceExport& x_;
};

// The line of block start b: its name, the names of its interior as often as it repeats.
void write_block_line(SequenceExport& x, int b, int end) {
  ElementView v;
  if (GETELEMENT(x.p, b, v, 2) != 0) return;
  x.defined_blocks.insert(b);
  x.put(name_of(x, b) + ": LINE=(");
  bool first_name = true;
  SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(x, b + 1, end - 1, v.subtype, first_name);
  x.put(");");
  x.end_line();
}

// The levels of blocks and references below each block, with the cycles among them.
class ChainCheck {
 public:
  explicit ChainCheck(Program& p)
      : p_(p), levels_(static_cast<std::size_t>(p.ELEMENT_TABLE.count) + 1, 0),
        state_(static_cast<std::size_t>(p.ELEMENT_TABLE.count) + 1, State::New) {}

  // The first element from which a chain calls itself or opens more than MAX_CHAIN levels; 0 when
  // there is none.
  int first_fault() {
    for (int n = 2; n <= p_.ELEMENT_TABLE.count; ++n) {
      const int type = p_.ELEMENT_TABLE.type(n);
      if (type != 13 && type != 14) continue;
      if ((type == 13 ? block(n) : reference(n)) > MAX_CHAIN) return n;
    }
    return 0;
  }

 private:
  enum class State { New, Open, Done };
  static constexpr int CYCLE = MAX_CHAIN + 1;

  // The levels the block opened at b opens, itself included.
  int block(int b) {
    const std::size_t k = static_cast<std::size_t>(b);
    if (p_.ELEMENT_TABLE.subtype(b) == 0) return 0;
    if (state_[k] == State::Open) return CYCLE;
    if (state_[k] == State::Done) return levels_[k];
    state_[k] = State::Open;
    const int end = block_end(p_, b);
    levels_[k] = std::min(CYCLE, 1 + (end > 0 ? stretch(b + 1, end - 1) : 0));
    state_[k] = State::Done;
    return levels_[k];
  }

  int reference(int r) {
    const int j = reference_target(p_, r);
    return std::min(CYCLE, 1 + (j > 0 && p_.ELEMENT_TABLE.type(j) == 13 ? block(j) : 0));
  }

  // The most levels that anything at the top of first..last opens.
  int stretch(int first, int last) {
    int most = 0;
    for (int n = first; n <= last && most < CYCLE; ++n) {
      const ElementTable& t = p_.ELEMENT_TABLE;
      if (opens_block(p_, n)) {
        most = std::max(most, block(n));
        const int end = block_end_within(p_, n, last);
        if (end > 0) n = end;
      } else if (t.type(n) == 14) {
        most = std::max(most, reference(n));
      }
    }
    return most;
  }

  Program& p_;
  std::vector<int> levels_;
  std::vector<State> state_;
};

}  // namespace

int madx_reference_target(SequenceExport& x, int n) {
  const int j = reference_target(x.p, n);
  if (j > 0 && x.p.ELEMENT_TABLE.type(j) == 13) x.called_blocks.insert(j);
  return j;
}

void collect_negated_devices(SequenceExport& x) {
  for (int n = 2; n <= x.p.ELEMENT_TABLE.count; ++n) {
    if (x.p.ELEMENT_TABLE.type(n) != 14 || !calls_reversed(x.p, n)) continue;
    NegatedDevices(x).from_reference(n);
  }
}

bool madx_chain_refused(Program& p) {
  const int n = ChainCheck(p).first_fault();
  if (n == 0) return false;
  show_message(p, TEXT_CHAIN_TOO_DEEP, {n - 1}, 1);
  return true;
}

void SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  NameList(x, first_name, "SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES").walk_body(first, last, repeat, false);
}

void SEQEXPORT_WRITE_BEAMLINE(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  NameList list(x, first_name, "SEQEXPORT_WRITE_BEAMLINE");
  list.walk(list.pieces(first, last, false), std::max(repeat, 1), false, false);
}

void SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS(SequenceExport& x) {
  bool in_tool_box = false;
  int depth = 0, start = 0;
  for (int n = 2; n <= x.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS")) return;
    if (tool_box_opens(v)) {
      in_tool_box = true;
    } else if (tool_box_closes(v)) {
      if (depth > 0) unbalanced(x, n);
      in_tool_box = false;
      depth = 0;
    } else if (!in_tool_box) {
      continue;
    } else if (opens_block(x.p, n)) {
      if (depth++ == 0) start = n;
    } else if (closes_block(x.p, n)) {
      if (depth == 0) {
        unbalanced(x, n);
      } else if (--depth == 0) {
        write_block_line(x, start, n);
      }
    } else if (v.type == 14 && depth == 0) {
      write_reference_line(x, n);
    }
  }
}

void SEQEXPORT_WRITE_REFERENCE_DEFINITIONS(SequenceExport& x) {
  bool in_tool_box = false;
  int depth = 0;
  for (int n = 2; n <= x.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_REFERENCE_DEFINITIONS")) return;
    if (tool_box_opens(v)) {
      in_tool_box = true;
    } else if (tool_box_closes(v)) {
      in_tool_box = false;
    } else if (in_tool_box) {
      continue;
    } else if (opens_block(x.p, n)) {
      ++depth;
    } else if (closes_block(x.p, n)) {
      if (depth > 0) --depth;
    } else if (v.type == 14 && depth == 0) {
      write_reference_line(x, n);
    }
  }
}

void write_called_block_lines(SequenceExport& x) {
  // The beam line's own references, collected by a walk that writes nothing.
  x.dry_run = true;
  bool first_name = true;
  SEQEXPORT_WRITE_BEAMLINE(x, 2, x.p.ELEMENT_TABLE.count, 1, first_name);
  x.dry_run = false;
  for (bool more = true; more;) {
    more = false;
    for (int b : std::set<int>(x.called_blocks)) {
      if (x.defined_blocks.count(b) != 0) continue;
      write_block_line(x, b, block_end(x.p, b));
      more = true;
    }
  }
}

}  // namespace tarvo
