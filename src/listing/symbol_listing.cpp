// The symbol listing, line by line through the output path.
#include "listing/symbol_listing.h"

#include <algorithm>

#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/symbols.h"
#include "program/program.h"

namespace tarvo {

void ASYM(Program& p, int from, int to) {
  const SymbolTable& t = p.SYMBOL_TABLE;
  if (t.count <= 0) return;
  p.LINE_BUFFER.set_line(1, " symbolische Variable:");
  ZEISIG(p, 1, 1);
  for (int k = std::max(1, from); k <= std::min(t.count, to); ++k) {
    p.LINE_BUFFER.set_line(1, symbol_line(t.entry[k], k));
    BSL2SL(p, 1);
    ZEISIG(p, 1, 1);
  }
}

}  // namespace tarvo
