// The shared walk of the XML and XHTML writers: main pass, block passes and references.
#include "codes/lattice_expansion.h"

#include <string_view>

#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int MAX_CHAIN = 16;  // block and reference levels an expansion may open

bool opens_block(const ElementView& v) { return v.type == 13 && v.subtype > 0; }

}  // namespace

void show_lookup_failure(Program& p, int status, int number) {
  if (status == 2) {
    show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), element number out of range: "), number}, 1);
  } else {
    show_formatted(p, "(1X,A,I4)", {std::string_view("Error: on getElement(), unknown error #"), status}, 1);
  }
}

int block_end(Program& p, int n) {
  int depth = 0;
  for (int m = n + 1; m <= p.ELEMENT_TABLE.count; ++m) {
    ElementView v;
    const int status = GETELEMENT(p, m, v, 1);
    if (status != 0) {
      show_lookup_failure(p, status, status == 2 ? n : status);
      return -1;
    }
    if (v.type != 13) continue;
    if (v.subtype == 0) {
      if (depth == 0) return m;
      --depth;
    } else if (v.subtype > 0) {
      ++depth;
    }
  }
  return 0;
}

void expand_element(LatticeExpansion& e, int n) {
  if (e.refused) return;
  ElementView v;
  const int status = GETELEMENT(e.p, n, v, 1);
  if (status != 0) {
    show_lookup_failure(e.p, status, status == 2 ? n : status);
    return;
  }
  if (v.type != 13 && v.type != 14) {
    e.write(v);
    return;
  }
  if (e.depth >= MAX_CHAIN) {
    show_message(e.p, 2100, {n}, 1);
    e.refused = true;
    return;
  }
  ++e.depth;
  if (v.type == 13) {
    if (v.subtype > 0) {
      const int end = block_end(e.p, n);
      if (end > 0) expand_block(e, n + 1, end - 1, v.subtype);
    }
  } else {
    for (int j = 2; j <= e.p.ELEMENT_TABLE.count; ++j) {
      ElementView target;
      const int found = GETELEMENT(e.p, j, target, 1);
      if (found != 0) {
        show_lookup_failure(e.p, found, found == 2 ? n : found);
        break;
      }
      if (target.identifier.view() == v.second_text.view()) {
        expand_element(e, j);
        break;
      }
    }
  }
  --e.depth;
}

void expand_block(LatticeExpansion& e, int first, int last, int count) {
  for (int pass = 0; pass < count && !e.refused; ++pass) {
    for (int m = first; m <= last && !e.refused; ++m) {
      expand_element(e, m);
      ElementView v;
      if (GETELEMENT(e.p, m, v, 1) == 0 && opens_block(v)) {
        const int end = block_end(e.p, m);
        if (end > 0) m = end;
      }
    }
  }
}

void expand_main_pass(LatticeExpansion& e) {
  bool in_tool_box = false;
  for (int n = 2; n <= e.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    const int status = GETELEMENT(e.p, n, v, 1);
    if (status != 0) {
      show_lookup_failure(e.p, status, status == 2 ? n : status);
      return;
    }
    if (v.type == 31 && v.subtype == 1) {
      in_tool_box = true;
      continue;
    }
    if (v.type == 31 && v.subtype == 0) {
      in_tool_box = false;
      continue;
    }
    if (in_tool_box) continue;
    e.depth = 0;
    e.refused = false;
    expand_element(e, n);
    if (opens_block(v)) {
      const int end = block_end(e.p, n);
      if (end > 0) n = end;
    }
  }
}

}  // namespace tarvo
