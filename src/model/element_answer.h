// The answer that defines one element, as INPU and the new-system dialogue read it: an optional
// label, then coupling code, type, subtype, parameters 4..7 and the field value. Values the answer
// leaves out repeat those of the element before.
#pragma once

#include "common/one_based.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// The element values kept from one answer to the next: coupling code, type, subtype, p4..p7 and
// the field value (NO_VALUE: none given).
using ElementTemplate = OneBased<double, 8>;

// Decodes the answer in ARG_RECORD whose values start behind item `offset` (1 when item 1 was the
// label, else 0) into `values`; a REFERENCE (type 14) whose subtype item is a name (`subtype_is_name`)
// gets subtype 0 and that name as its second text, where the preparation pass looks up the block.
// Appends the element with INPELE(count); returns count as INPELE left it (0: the table is full or
// the answer ended the input). Leaves ARG_VALUE 1..9 at NO_VALUE for the next answer.
int decode_element_answer(Program& p, int offset, bool subtype_is_name, const FixedText<16>& subtype_name,
                          const FixedText<16>& label, ElementTemplate& values, int count);

}  // namespace tarvo
