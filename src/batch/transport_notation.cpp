// TRAUM: S12 = 100·s12 (cm·mrad), R12 = S12 / x' / x, x' = 1000·√s22 (mrad), x = 0.1·√s11 (cm), and
// the same for the y plane; single precision as the listing keeps them.
#include "batch/transport_notation.h"

#include <cmath>
#include <vector>

#include "interp/file_slots.h"
#include "interp/language.h"
#include "program/program.h"

namespace tarvo {

namespace {

constexpr int TEXT_TRANSPORT = 269;
constexpr int TEXT_ZERO_WIDTH = 2601;

// The eight values of one matrix; `zero` is set when a correlation has no width to divide by.
void plane_values(const Matrix6& s, float* out, bool& zero) {
  for (int plane = 0; plane < 2; ++plane) {
    const int i = 2 * plane + 1;
    const float S = static_cast<float>(100.0 * s(i, i + 1));
    const float angle = static_cast<float>(1000.0 * std::sqrt(std::abs(s(i + 1, i + 1))));
    const float width = static_cast<float>(0.1 * std::sqrt(std::abs(s(i, i))));
    float R = 0.0f;
    if (angle != 0.0f && width != 0.0f) {
      R = S / angle / width;
    } else {
      zero = true;
    }
    out[4 * plane + 0] = S;
    out[4 * plane + 1] = R;
    out[4 * plane + 2] = angle;
    out[4 * plane + 3] = width;
  }
}

}  // namespace

void TRAUM(Program& p, int unit, const Matrix6& entrance, const Matrix6& exit) {
  std::array<float, 16>& v = p.BATCH_STATE.transport_values;
  bool zero = false;
  plane_values(entrance, v.data(), zero);
  plane_values(exit, v.data() + 8, zero);
  if (unit != p.UNIT_TABLE[UNIT_PROTOCOL]) return;
  std::vector<fio::OutItem> items;
  for (int k = 0; k < 8; ++k) {
    items.emplace_back(v[static_cast<std::size_t>(k)]);
    items.emplace_back(v[static_cast<std::size_t>(k + 8)]);
  }
  p.units.write(unit, message_text(p, TEXT_TRANSPORT), items);
  if (zero) p.units.write(unit, message_text(p, TEXT_ZERO_WIDTH), {});
}

}  // namespace tarvo
