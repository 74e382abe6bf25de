// The one walk over the current beam line that every lattice writer shares (the MAD-X sequence,
// the XML save file, the XHTML element table): the line in the order the beam passes it. A block
// runs its pass count times; a mirrored block (pass count −1) runs forward and then backward; a
// block met while walking backward runs backward (a mirrored one reads the same both ways); a
// reference stands for what it calls, by the engine's rule (a listed number or a label); a reference
// with coupling code −1 calls reversed: inside the call every quadrupole's and multipole's strength
// (parameter 5) changes sign. Tool boxes are left out of the main line and reached only through
// references. A writer says through the hooks what it takes and how it names what it
// meets; a chain of blocks and references deeper than 16 levels (or a cycle) is refused with one
// error line instead of endless recursion.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "model/element_view.h"

namespace tarvo {

class Program;

inline constexpr int MAX_CHAIN = 16;  // block and reference levels one chain may open

// Element n opens a block: type 13 with a pass count (−1 mirrored).
bool opens_block(const Program& p, int n);
// Element n closes a block: type 13 with pass count 0.
bool closes_block(const Program& p, int n);
// The element that closes the block opened at b, looked for up to `last`; 0 when there is none.
// Blocks opened on the way, mirrored ones included, nest.
int block_end_within(const Program& p, int b, int last);
int block_end(const Program& p, int b);
// The element reference n calls, as the engine's walk follows it: a reference with a subtype other
// than 0 calls the element of that number (as AELE numbers the line: table index subtype + 1), one
// with subtype 0 the first element from 2 whose label is the reference's text (tool boxes
// included); a reference called so is followed to what it calls, at most 16 times. 0 when there is
// none: no such element, the start element 1, a tool-box marker, a block end, a block start
// without its end.
int called_element(Program& p, int n);
// Reference n calls reversed (coupling code −1).
bool calls_reversed(const Program& p, int n);
// Whether parameter 5 of an element of this type changes sign in a reversed call: quadrupoles
// (3, 4) and multipoles (21, 22), as the exchange file writes them.
bool reversal_negates(int type);
// The view's strengths (norm and the integrated KnL, KnS) negated, for a type that reversal_negates.
void reverse_strengths(ElementView& v);

// One piece of a stretch of the line: an element, a reference, or a block nested at the top of
// the stretch with its closing element.
struct LinePiece {
  enum class Kind { Element, Reference, Block } kind = Kind::Element;
  int n = 0;    // the element, the reference or the block's start
  int end = 0;  // a block: its closing element
};

class LineWalk {
 public:
  // `tool_boxes_in_blocks`: a block body takes only what stands inside a tool box (a block's own
  // line in the MAD-X file); otherwise tool-box markers in a block body are ordinary elements.
  LineWalk(Program& program, bool tool_boxes_in_blocks) : p(program), tool_boxes_in_blocks_(tool_boxes_in_blocks) {}
  virtual ~LineWalk() = default;
  LineWalk(const LineWalk&) = delete;
  LineWalk& operator=(const LineWalk&) = delete;

  // The pieces of first..last in line order. The main line (`block_body` false) passes over tool
  // boxes; a block marker without its partner is reported through `unbalanced` and passed over,
  // and the stretch goes on after it. A failed lookup ends the stretch.
  std::vector<LinePiece> pieces(int first, int last, bool block_body);
  // `passes` passes over the pieces, backward ones in reverse order.
  void walk(const std::vector<LinePiece>& all, int passes, bool backward, bool in_block);
  void walk_piece(const LinePiece& piece, bool backward, bool in_block);
  // The body first..last of a block of pass count `count`: −1 forward and then backward, k > 0
  // k passes in the walking direction, any other count one pass.
  void walk_body(int first, int last, int count, bool backward);
  // The block opened at b and closed at `end`, one level deeper.
  void walk_block(int b, int end, bool backward);

  // Opens one level of a chain at element n; false (with message 2100 and `refused` set) when
  // the chain would go deeper than MAX_CHAIN.
  bool enter(int n);
  void leave() { --depth; }

  // Runs `body` as the call of reference n, one level deeper and reversed as n's coupling code
  // says (the innermost reference decides, as in the engine); nothing when the chain is refused.
  template <class Body>
  void call(int n, Body body) {
    if (!enter(n)) return;
    const bool outer = reversed;
    reversed = calls_reversed(p, n);
    body();
    reversed = outer;
    leave();
  }

  Program& p;
  int depth = 0;          // block and reference levels open
  bool refused = false;   // the chain in hand went too deep: unwind
  bool reversed = false;  // inside a reversed call: strengths change sign

 protected:
  // Fills the view of element n; a failure is shown and gives false.
  virtual bool fetch(int n, ElementView& v) = 0;
  // Whether an element (not a block marker, reference or tool-box marker of the main line) is a
  // piece of the line for this writer.
  virtual bool takes(const ElementView&) const { return true; }
  virtual void element(int n, bool backward) = 0;
  virtual void reference(int n, bool backward, bool in_block) = 0;
  virtual void unbalanced(int) {}

 private:
  bool tool_boxes_in_blocks_;
};

// The flat walk of the XML and XHTML writers: every element the line passes through, in order,
// handed to `write` with its direction and whether it lies in a reversed call; references are
// replaced by what they call.
class LatticeExpansion : public LineWalk {
 public:
  using Writer = std::function<void(const ElementView&, bool backward, bool reversed)>;
  LatticeExpansion(Program& program, Writer writer) : LineWalk(program, false), write_(std::move(writer)) {}

  // The main pass over elements 2 to the element count (tool boxes hidden); a refused chain
  // leaves out its piece of the main line, and the pass goes on.
  void expand_line();
  // Element n: one write, or the expansion of the block it opens or the element it calls.
  void expand_element(int n, bool backward);

 protected:
  bool fetch(int n, ElementView& v) override;
  void element(int n, bool backward) override;
  void reference(int n, bool backward, bool in_block) override;

 private:
  Writer write_;
};

// Shows the two error lines of a failed element lookup: status 2 with the number in hand,
// any other status with the status.
void show_lookup_failure(Program& p, int status, int number);

}  // namespace tarvo
