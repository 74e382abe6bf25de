// The element answer shared by INPU and the new-system dialogue.
#include "model/element_answer.h"

#include "common/numbers.h"
#include "model/constants.h"
#include "model/element_definition.h"
#include "program/program.h"

namespace tarvo {

int decode_element_answer(Program& p, int offset, bool subtype_is_name, const FixedText<16>& subtype_name,
                          const FixedText<16>& label, ElementTemplate& T, int count) {
  auto& a = p.ARG_RECORD.ARG_VALUE;
  auto arg = [&a, offset](int k) -> double& { return a[static_cast<std::size_t>(offset + k)]; };
  // The type is taken before the other items so that the name test sees this answer's type, or the
  // type kept from the answer before.
  if (arg(2) != NO_VALUE) T[2] = arg(2);
  const bool names_block = trunc_to_int(T[2]).value_or(0) == 14 && subtype_is_name;
  // Zeroing the subtype item makes the loop below store subtype 0 for a reference whose block is
  // named.
  if (names_block) arg(3) = 0.0;
  for (int i = 1; i <= 7; ++i)
    if (arg(i) != NO_VALUE) T[static_cast<std::size_t>(i)] = arg(i);
  // Unlike items 1..7, the field value is not kept from the answer before: an answer without one
  // passes NO_VALUE.
  T[8] = arg(8);
  for (int k = 1; k <= 9; ++k) a[static_cast<std::size_t>(k)] = NO_VALUE;
  const NewElement values{T[1], T[2], T[3], T[4], T[5], T[6], T[7], T[8]};
  INPELE(p, count, label.view(), values);
  if (count > 0 && names_block) {
    // batch_last_row is the batch row INPELE last stored, and the name is written there only while
    // the batch is still open.
    const int row = p.MODEL_STATE.batch_last_row;
    if (row >= 1 && row <= MAX_ELEMENTS) p.ELEMENT_TABLE.second_text(row) = subtype_name;
  }
  return count;
}

}  // namespace tarvo
