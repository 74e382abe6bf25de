// The shared walk of the lattice writers: the pieces of a stretch, passes forward and backward,
// mirrored blocks, references, and the flat expansion that the XML and XHTML writers use.
#include "codes/lattice_expansion.h"

#include <algorithm>
#include <string_view>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Message number that `enter` shows, with the element's listed number (n − 1), when a chain would
// open more than MAX_CHAIN levels.
constexpr int TEXT_CHAIN_TOO_DEEP = 2100;

// Tool-box markers are type 31: subtype 1 opens a tool box and subtype 0 closes it. Only `pieces`
// reads them as markers, and `called_element` refuses either one as a target.
bool tool_box_opens(const ElementView& v) { return v.type == 31 && v.subtype == 1; }
bool tool_box_closes(const ElementView& v) { return v.type == 31 && v.subtype == 0; }

}  // namespace

bool opens_block(const Program& p, int n) { return p.ELEMENT_TABLE.type(n) == 13 && p.ELEMENT_TABLE.subtype(n) != 0; }

bool closes_block(const Program& p, int n) { return p.ELEMENT_TABLE.type(n) == 13 && p.ELEMENT_TABLE.subtype(n) == 0; }

// Scans forward and counts the blocks opened on the way. The post-decrement tests depth before
// lowering it. Example: b=5, an opener at 6, closers at 8 and 9: depth goes 1 at 6, back to 0 at
// 8, and 9 is returned. A closer that lies past `last` or past the element count gives 0.
int block_end_within(const Program& p, int b, int last) {
  int depth = 0;
  for (int n = b + 1; n <= std::min(last, p.ELEMENT_TABLE.count); ++n) {
    if (opens_block(p, n)) ++depth;
    if (closes_block(p, n) && depth-- == 0) return n;
  }
  return 0;
}

int block_end(const Program& p, int b) { return block_end_within(p, b, p.ELEMENT_TABLE.count); }

// Follows one reference per hop. A nonzero subtype is a listed number, so the table index is
// subtype + 1. A label that LABCON cannot find gives j = 1, which the j < 2 test refuses along
// with the start element. A target that is itself a reference becomes the next hop.
int called_element(Program& p, int n) {
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int hop = 0; hop < MAX_CHAIN; ++hop) {
    if (n < 1 || n > t.count || t.type(n) != 14) return 0;
    const int number = t.subtype(n);
    // LABCON gives the listed number of the label's element, 0 when no element has it.
    const long long j = number != 0 ? number + 1LL : LABCON(p, t.second_text(n).view(), 2) + 1LL;
    if (j < 2 || j > t.count) return 0;
    const int k = static_cast<int>(j);
    if (t.type(k) == 14) {
      n = k;
      continue;
    }
    if (t.type(k) == 31 || closes_block(p, k)) return 0;
    if (opens_block(p, k) && block_end(p, k) == 0) return 0;
    return k;
  }
  return 0;  // sixteen references in a row, or a cycle of references
}

bool calls_reversed(const Program& p, int n) { return p.ELEMENT_TABLE.coupling(n) == -1; }

bool reversal_negates(int type) { return type == 3 || type == 4 || type == 21 || type == 22; }

void reverse_strengths(ElementView& v) {
  if (!reversal_negates(v.type)) return;
  // 0 − k: a strength of 0 stays +0 (no "-0.0" in a file).
  for (double* k : {&v.norm, &v.k0l, &v.k1l, &v.k2l, &v.k3l, &v.k1s, &v.k2s}) *k = 0.0 - *k;
}

void show_lookup_failure(Program& p, int status, int number) {
  if (status == 2) {
    show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), element number out of range: "), number}, 1);
  } else {
    show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), unknown error #"), status}, 1);
  }
}

// Markers are honoured in the main line, and in block bodies only when `tool_boxes_in_blocks_` is
// set. Because in_tool_box starts as block_body, the main line skips what lies inside tool boxes.
// A block body skips what lies between a closing marker and the next opening one. Marker tests
// come first, so a marker is never a piece. A nested block is taken whole and `n` jumps to its
// end. A block that closes beyond `last` counts as unbalanced.
std::vector<LinePiece> LineWalk::pieces(int first, int last, bool block_body) {
  std::vector<LinePiece> out;
  const bool markers = !block_body || tool_boxes_in_blocks_;
  bool in_tool_box = block_body;
  for (int n = first; n <= last; ++n) {
    ElementView v;
    if (!fetch(n, v)) break;
    if (markers && tool_box_opens(v)) {
      in_tool_box = true;
    } else if (markers && tool_box_closes(v)) {
      in_tool_box = false;
    } else if (markers && in_tool_box != block_body) {
      continue;
    } else if (opens_block(p, n)) {
      const int end = block_end_within(p, n, last);
      if (end == 0) {
        unbalanced(n);
        continue;
      }
      out.push_back({LinePiece::Kind::Block, n, end});
      n = end;
    } else if (closes_block(p, n)) {
      unbalanced(n);
    } else if (v.type == 14) {
      out.push_back({LinePiece::Kind::Reference, n});
    } else if (takes(v)) {
      out.push_back({LinePiece::Kind::Element, n});
    }
  }
  return out;
}

// Once `refused` is set, no further piece or pass starts, and the walk unwinds.
void LineWalk::walk(const std::vector<LinePiece>& all, int passes, bool backward, bool in_block) {
  for (int pass = 0; pass < passes && !refused; ++pass) {
    if (backward) {
      for (auto it = all.rbegin(); it != all.rend() && !refused; ++it) walk_piece(*it, true, in_block);
    } else {
      for (auto it = all.begin(); it != all.end() && !refused; ++it) walk_piece(*it, false, in_block);
    }
  }
}

void LineWalk::walk_piece(const LinePiece& piece, bool backward, bool in_block) {
  switch (piece.kind) {
    case LinePiece::Kind::Element: element(piece.n, backward); return;
    case LinePiece::Kind::Block: walk_block(piece.n, piece.end, backward); return;
    case LinePiece::Kind::Reference: reference(piece.n, backward, in_block); return;
  }
}

// A pass count of −1 ignores the walking direction and always runs forward, then backward. Any
// count below 1 runs once; count 3 runs three passes in `backward`'s direction.
void LineWalk::walk_body(int first, int last, int count, bool backward) {
  const std::vector<LinePiece> inner = pieces(first, last, true);
  if (count == -1) {
    walk(inner, 1, false, true);
    walk(inner, 1, true, true);
    return;
  }
  walk(inner, std::max(count, 1), backward, true);
}

// `leave` is reached only after a successful `enter`, which keeps `depth` balanced.
void LineWalk::walk_block(int b, int end, bool backward) {
  if (!enter(b)) return;
  walk_body(b + 1, end - 1, p.ELEMENT_TABLE.subtype(b), backward);
  leave();
}

bool LineWalk::enter(int n) {
  if (refused) return false;
  if (depth >= MAX_CHAIN) {
    show_message(p, TEXT_CHAIN_TOO_DEEP, {n - 1}, 1);
    refused = true;
    return false;
  }
  ++depth;
  return true;
}

// Starts at 2 because element 1 is the start element. Depth and `refused` are reset for each
// top-level piece, so a refused chain drops only its own piece.
void LatticeExpansion::expand_line() {
  for (const LinePiece& piece : pieces(2, p.ELEMENT_TABLE.count, false)) {
    depth = 0;
    refused = false;
    walk_piece(piece, false, false);
  }
}

void LatticeExpansion::expand_element(int n, bool backward) {
  ElementView v;
  if (!fetch(n, v)) return;
  if (v.type == 14) {
    reference(n, backward, true);
  } else if (opens_block(p, n)) {
    const int end = block_end(p, n);
    if (end > 0) walk_block(n, end, backward);
  } else if (!closes_block(p, n)) {
    element(n, backward);
  }
}

// For status 2 the failure line shows the element number; for any other status it shows the status
// itself.
bool LatticeExpansion::fetch(int n, ElementView& v) {
  const int status = GETELEMENT(p, n, v, 1);
  if (status == 0) return true;
  show_lookup_failure(p, status, status == 2 ? n : status);
  return false;
}

void LatticeExpansion::element(int n, bool backward) {
  ElementView v;
  if (fetch(n, v)) write_(v, backward, reversed);
}

// `call` applies the depth limit and the coupling code's reversal. A reference that calls nothing
// (j = 0) writes nothing.
void LatticeExpansion::reference(int n, bool backward, bool) {
  call(n, [&] {
    const int j = called_element(p, n);
    if (j > 0) expand_element(j, backward);
  });
}

}  // namespace tarvo
