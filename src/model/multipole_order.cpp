// MORDS: multipole order and dipole treatment of the calculation.
#include "model/multipole_order.h"

#include <cstdint>
#include <cstdlib>

#include "program/program.h"

namespace tarvo {

void MORDS(Program& p, int order, int mode) {
  CalcControl& c = p.CALC_CONTROL;
  // Taking the magnitude as long long keeps INT_MIN from overflowing; its 2^31 is clamped to
  // INT32_MAX. CALC_ORDER keeps only the low 16 bits, so order 70000 gives 4464.
  const long long magnitude = std::llabs(static_cast<long long>(order));
  c.MULTIPOLE_ORDER_WORD = static_cast<std::int32_t>(magnitude > INT32_MAX ? INT32_MAX : magnitude);
  c.CALC_ORDER = static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude & 0xFFFF));
  if (mode == 0) p.RUN_FLAGS.EXACT_DIPOLE = false;
  if (mode == 1) p.RUN_FLAGS.EXACT_DIPOLE = true;
}

}  // namespace tarvo
