// The records of the resonance chart (plots/resonance_chart.h), apart from its routines so that
// `Program` and the plot settings can hold them: the chart's six settings and the saved state of
// the search for the resonance line nearest to a click.
#pragma once

#include <cstdint>

namespace tarvo {

// RESONANCE_CHART: the region and the order limits of the chart in the tune diagram (command RESOK;
// kept with a system in the library as six 32-bit words).
struct ResonanceChart {
  float tune_h_start = 0.0f;           // Qh at the left edge of the chart
  float tune_v_start = 0.0f;           // Qv at the lower edge
  float tune_span = 6.1f;              // width of the chart in both tunes
  float order_limit = 3.0f;            // integer resonances: highest order; > 0 sum resonances only
  float structure_order_limit = 5.0f;  // structure resonances (right-hand side a multiple of S): the same
  float superperiods = 12.0f;          // superperiodicity S of the ring

  // The six values in field order, k = 1..6.
  float& value(int k) {
    float* v[] = {&tune_h_start, &tune_v_start, &tune_span, &order_limit, &structure_order_limit, &superperiods};
    return *v[k - 1];
  }
  float value(int k) const { return const_cast<ResonanceChart*>(this)->value(k); }
};

// RESOK's search state: the resonance line m·Qh + n·Qv = r nearest to the last click.
struct ResonanceSearch {
  float best_distance = 0.0f;
  std::int32_t best_m = 0;
  std::int32_t best_n = 0;
  std::int32_t best_r = 0;
};

}  // namespace tarvo
