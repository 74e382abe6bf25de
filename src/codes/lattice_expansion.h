// The walk over the current beam line that the XML and XHTML writers share: a main pass from
// element 2 that hides tool boxes, block definitions written out their repetition count times and
// references replaced by the element they call. A chain of blocks and references deeper than 16
// levels (or a cycle) is refused with one error line instead of endless recursion.
#pragma once

#include <functional>

#include "model/element_view.h"

namespace tarvo {

class Program;

// One expansion: the writer of a single element and the depth of the chain in hand.
struct LatticeExpansion {
  Program& p;
  std::function<void(const ElementView&)> write;  // called for every element that is not a block
                                                  // definition or a reference
  int depth = 0;         // block and reference levels open
  bool refused = false;  // the chain in hand went too deep: unwind to the main pass
};

// The main pass over elements 2 to the element count (tool boxes hidden).
void expand_main_pass(LatticeExpansion& e);
// Element n: one write, or the expansion of the block it defines or the element it calls.
void expand_element(LatticeExpansion& e, int n);
// count passes over the elements first to last (tool-box markers are ordinary elements here).
void expand_block(LatticeExpansion& e, int first, int last, int count);

// The number of the element that ends the block opened by element n, 0 when there is none.
// A failed lookup shows its line (naming n) and gives −1.
int block_end(Program& p, int n);

// Shows the two error lines of a failed element lookup: status 2 with the number in hand,
// any other status with the status.
void show_lookup_failure(Program& p, int status, int number);

}  // namespace tarvo
