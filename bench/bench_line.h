// Building benchmark lines: a line that starts with a type-16 start element and grows one element
// at a time.
#pragma once

#include "model/element_table.h"

namespace tarvo::bench {

// Makes the table a line of one start element.
inline void start_line(ElementTable& t) {
  t.count = 1;
  t.clear_element(1);
  t.type(1) = 16;
}

// Appends an element of `type`, subtype 1, with parameters 4 and 5; returns its table index.
inline int append_element(ElementTable& t, int type, double p4, double p5) {
  const int n = ++t.count;
  t.clear_element(n);
  t.type(n) = type;
  t.subtype(n) = 1;
  t.param(n, 4) = p4;
  t.param(n, 5) = p5;
  return n;
}

}  // namespace tarvo::bench
