// The line sections of the MAD-X sequence file: lines for the blocks of tool boxes and for
// references, the name lists of blocks and of the beam line (blocks written out as often as they
// repeat, mirrored blocks forward and then backward), and lines for every block a reference
// calls, so that each name a line uses is defined. A chain of blocks and references that calls
// itself or runs deeper than 16 levels is found before anything is written.
#include <algorithm>
#include <string>
#include <vector>

#include "codes/madx_export.h"
#include "interp/output_path.h"
#include "model/element_view.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int MAX_CHAIN = 16;  // block and reference levels a line may open, as the other writers allow
constexpr int TEXT_CHAIN_TOO_DEEP = 2100;

bool tool_box_opens(const ElementView& v) { return v.type == 31 && v.subtype == 1; }
bool tool_box_closes(const ElementView& v) { return v.type == 31 && v.subtype == 0; }
// A block opens with its pass count (−1: mirrored, forward and then backward) and closes with 0.
bool block_starts(const ElementView& v) { return v.type == 13 && v.subtype != 0; }
bool block_ends(const ElementView& v) { return v.type == 13 && v.subtype == 0; }

// A block end without its start, or a start without its end: a warning, outside the dry run.
void unbalanced(SequenceExport& x, int n) {
  if (!x.dry_run) show_message(x.p, 2104, {n - 1}, 1);
}

const std::string& name_of(const SequenceExport& x, int n) { return x.name[static_cast<std::size_t>(n)]; }

// The element that closes the block opened at b, looked for up to `last`; 0 when there is none.
int end_within(Program& p, int b, int last) {
  int depth = 0;
  for (int n = b + 1; n <= last; ++n) {
    ElementView v;
    if (GETELEMENT(p, n, v, 2) != 0) return 0;
    if (block_starts(v)) ++depth;
    if (block_ends(v) && depth-- == 0) return n;
  }
  return 0;
}

int matching_end(Program& p, int b) { return end_within(p, b, p.ELEMENT_TABLE.count); }

// Element j that reference n calls (the first from 2 whose identifier is its text): a block start
// with its end, or an element with a device; 0 otherwise.
int reference_target(Program& p, int n) {
  ElementView r;
  if (GETELEMENT(p, n, r, 2) != 0 || r.type != 14) return 0;
  const std::string wanted = r.second_text.trimmed();
  if (wanted.empty()) return 0;
  for (int j = 2; j <= p.ELEMENT_TABLE.count; ++j) {
    ElementView v;
    if (GETELEMENT(p, j, v, 2) != 0) return 0;
    if (v.identifier.trimmed() != wanted) continue;
    if (block_starts(v)) return matching_end(p, j) > 0 ? j : 0;
    return madx_has_device(v) ? j : 0;
  }
  return 0;
}

// One piece of a stretch of the line: an element with a device, a reference, or a block nested
// at the top of the stretch.
struct Piece {
  enum class Kind { Device, Reference, Block } kind = Kind::Device;
  int n = 0;        // the element, the reference or the block's start
  int end = 0;      // a block: its closing element
  int subtype = 0;  // a block: its pass count (−1 mirrored)
};

// The pieces of first..last in line order. The main line passes over tool boxes; a block list
// takes only what stands before a tool box closes. A block marker without its partner is reported
// and passed over, and the line goes on after it.
std::vector<Piece> pieces(SequenceExport& x, int first, int last, bool in_block_list, std::string_view writer) {
  std::vector<Piece> out;
  bool in_tool_box = in_block_list;
  for (int n = first; n <= last; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, writer)) break;
    if (tool_box_opens(v)) {
      in_tool_box = true;
    } else if (tool_box_closes(v)) {
      in_tool_box = false;
    } else if (in_tool_box != in_block_list) {
      continue;
    } else if (block_starts(v)) {
      const int end = end_within(x.p, n, last);
      if (end == 0) {
        unbalanced(x, n);
        continue;
      }
      out.push_back({Piece::Kind::Block, n, end, v.subtype});
      n = end;
    } else if (block_ends(v)) {
      unbalanced(x, n);
    } else if (v.type == 14) {
      out.push_back({Piece::Kind::Reference, n});
    } else if (madx_has_device(v)) {
      out.push_back({Piece::Kind::Device, n});
    }
  }
  return out;
}

// The name list of a device passed backward. Only a horizontal or vertical dipole differs: its
// pole faces change places (the derived device of variant 1, the edge devices in the other order
// in variant 2).
void list_device(SequenceExport& x, int n, bool backward, bool& first_name) {
  const std::string& name = name_of(x, n);
  const int type = x.p.ELEMENT_TABLE.type(n);
  if (!backward || (type != 5 && type != 6)) {
    x.list_item(name, first_name);
    return;
  }
  if (x.variant == 1) {
    x.list_item(madx_dipole_reversed(x, n) ? name + MADX_REVERSED_SUFFIX : name, first_name);
    return;
  }
  if (madx_dipole_is_drift(x.p, n)) {
    x.list_item(name, first_name);
    return;
  }
  for (const char* part : {"_EDGE2", "_BASE", "_EDGE1"}) x.list_item(name + part, first_name);
}

void list_pieces(SequenceExport& x, const std::vector<Piece>& all, int passes, bool backward, bool in_block_list,
                 bool& first_name);

// The interior of block `b` with its passes; backward, the interior is passed backward (a mirrored
// block reads the same both ways).
void list_block(SequenceExport& x, int b, int end, int subtype, bool backward, bool& first_name) {
  const std::vector<Piece> inner = pieces(x, b + 1, end - 1, true, "SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES");
  if (subtype == -1) {
    list_pieces(x, inner, 1, false, true, first_name);
    list_pieces(x, inner, 1, true, true, first_name);
    return;
  }
  list_pieces(x, inner, std::max(subtype, 1), backward, true, first_name);
}

void list_piece(SequenceExport& x, const Piece& piece, bool backward, bool in_block_list, bool& first_name) {
  switch (piece.kind) {
    case Piece::Kind::Device: list_device(x, piece.n, backward, first_name); return;
    case Piece::Kind::Block: list_block(x, piece.n, piece.end, piece.subtype, backward, first_name); return;
    case Piece::Kind::Reference: break;
  }
  const int j = madx_reference_target(x, piece.n);
  if (j == 0) {
    if (!x.dry_run) show_message(x.p, 2105, {piece.n - 1}, 1);
    return;
  }
  // A reference of the main line is named by its own line; one inside a block by what it calls,
  // and when passed backward by what it calls passed backward.
  if (!in_block_list) {
    x.list_item(name_of(x, piece.n), first_name);
  } else if (x.p.ELEMENT_TABLE.type(j) != 13) {
    list_device(x, j, backward, first_name);
  } else if (backward) {
    list_block(x, j, matching_end(x.p, j), x.p.ELEMENT_TABLE.subtype(j), true, first_name);
  } else {
    x.list_item(name_of(x, j), first_name);
  }
}

void list_pieces(SequenceExport& x, const std::vector<Piece>& all, int passes, bool backward, bool in_block_list,
                 bool& first_name) {
  for (int pass = 0; pass < passes; ++pass) {
    if (backward) {
      for (auto it = all.rbegin(); it != all.rend(); ++it) list_piece(x, *it, true, in_block_list, first_name);
    } else {
      for (const Piece& piece : all) list_piece(x, piece, false, in_block_list, first_name);
    }
  }
}

// The line "id: LINE=(target);" of a reference.
void write_reference_line(SequenceExport& x, int n) {
  const int j = madx_reference_target(x, n);
  if (j == 0) {
    show_message(x.p, 2105, {n - 1}, 1);
    return;
  }
  x.put(name_of(x, n) + ": LINE=(" + name_of(x, j) + ");");
  x.end_line();
}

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
    const int end = matching_end(p_, b);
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
      if (t.type(n) == 13 && t.subtype(n) != 0) {
        most = std::max(most, block(n));
        const int end = end_within(p_, n, last);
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

bool madx_chain_refused(Program& p) {
  const int n = ChainCheck(p).first_fault();
  if (n == 0) return false;
  show_message(p, TEXT_CHAIN_TOO_DEEP, {n - 1}, 1);
  return true;
}

void SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  const std::vector<Piece> all = pieces(x, first, last, true, "SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES");
  if (repeat == -1) {
    list_pieces(x, all, 1, false, true, first_name);
    list_pieces(x, all, 1, true, true, first_name);
    return;
  }
  list_pieces(x, all, std::max(repeat, 1), false, true, first_name);
}

void SEQEXPORT_WRITE_BEAMLINE(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  const std::vector<Piece> all = pieces(x, first, last, false, "SEQEXPORT_WRITE_BEAMLINE");
  list_pieces(x, all, std::max(repeat, 1), false, false, first_name);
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
    } else if (block_starts(v)) {
      if (depth++ == 0) start = n;
    } else if (block_ends(v)) {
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
    } else if (block_starts(v)) {
      ++depth;
    } else if (block_ends(v)) {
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
      write_block_line(x, b, matching_end(x.p, b));
      more = true;
    }
  }
}

}  // namespace tarvo
