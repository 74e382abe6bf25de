// Argument checks, protocol lines and the common tail of the element-table commands.
#include "model/command_support.h"

#include <cmath>

#include "common/numbers.h"
#include "model/model_messages.h"
#include "model/preparation_pass.h"
#include "program/program.h"

namespace tarvo {

// A non-finite value is refused first, with its own message; when `needed` is false, NO_VALUE
// passes so the caller can treat it as an argument not given.
bool usable_value(Program& p, double value, bool needed) {
  if (!std::isfinite(value)) {
    show_model_message(p, ModelText::NotANumber);
    return false;
  }
  if (needed && value == NO_VALUE) {
    show_model_message(p, ModelText::NoValue);
    return false;
  }
  return true;
}

std::optional<int> table_index(Program& p, double user_number) {
  if (!usable_value(p, user_number)) return std::nullopt;
  // The value is truncated toward zero and clamped to −20002..20000 before the +1: 7.9 gives index
  // 8, and −1e9 gives −20001.
  const double limited = std::fmax(std::fmin(std::trunc(user_number), MAX_ELEMENTS), -MAX_ELEMENTS - 2);
  return static_cast<int>(limited) + 1;
}

std::optional<int> whole_number(Program& p, double value) {
  if (!usable_value(p, value)) return std::nullopt;
  // trunc_to_int yields nothing for a value outside the 32-bit range, so such a value is refused
  // here with the out-of-range message.
  if (!trunc_to_int(value)) {
    show_model_message(p, ModelText::OutOfRange);
    return std::nullopt;
  }
  return saturate_to_int(value);
}

void common_tail(Program& p) {
  VARUS(p);
  mark_for_recalculation(p.CALC_CONTROL);
  p.RUN_FLAGS.status_refresh = true;
}

}  // namespace tarvo
