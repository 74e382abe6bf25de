// TFUN: search of the segment that holds the time and the law of that segment.
#include "optics/generator_values.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "interp/small_utilities.h"
#include "program/program.h"

namespace tarvo {

double TFUN(Program& p, int n, double t) {
  // The check comes before any table access, so a bad number returns 1 and leaves every cursor
  // unchanged.
  if (n < 1 || n > FGEN_GENERATORS) return 1.0;
  if (p.earlier_build()) show_list(p, {std::string_view(" --- tfun("), n, std::string_view(","), t, std::string_view(")")}, 0);
  FgenTable& f = p.FGEN_TABLE;
  double tau = p.RUN_FLAGS.FGEN_TIME_MODE == 1 ? t : p.BEAM_STATE.fixed_generator_time;
  // A NaN time becomes 0 and the time is clamped to ±NO_VALUE, so the segment comparisons below
  // are ordered.
  if (std::isnan(tau)) tau = 0.0;
  tau = std::clamp(tau, -NO_VALUE, NO_VALUE);
  // The search starts from the segment found by the last call, so nearby times need few steps.
  int S = std::clamp(f.FGEN_CURSOR[static_cast<std::size_t>(n)], 1, FGEN_RECORDS);
  // The segments of a generator cover the whole time axis; the bounds keep a damaged table safe.
  for (int guard = 0; guard < FGEN_RECORDS; ++guard) {
    const FgenSegment& g = f.segment[static_cast<std::size_t>(S)];
    if (tau < g.start && S > 1)
      --S;
    else if (tau > g.end && S < FGEN_RECORDS)
      ++S;
    else
      break;
  }
  f.FGEN_CURSOR[static_cast<std::size_t>(n)] = S;
  const FgenSegment& g = f.segment[static_cast<std::size_t>(S)];
  double value = 0.0;
  // Law 99 example: A=2, B=1, C=1, D=0, E=1 gives c = 2 and q = 0.5, so value = 0.5 +
  // 0.5·exp(−2τ). At τ = 0 this law always gives 1.
  switch (g.law) {
    case 1: value = g.A; break;
    case 2: value = g.A + g.B * tau; break;
    case 3: value = g.A + g.B * tau + g.C * tau * tau; break;
    case 10: {
      const float r = RANDOM_(p, 0);
      value = g.A + g.B * static_cast<double>(r);
      show_list(p, {std::string_view(" random="), r}, 0);
      break;
    }
    case 99: {
      const double c = g.D + g.A * g.B / g.C;
      const double q = (g.A - 1.0) * g.B / (c * g.C);
      value = q + (1.0 - q) * std::exp(-(c / g.E) * tau);
      if (value < 0.0 || !std::isfinite(value)) value = 0.0;
      break;
    }
    // An unknown law gives 0.
    default: value = 0.0; break;
  }
  if (p.RUN_FLAGS.FGEN_TRACE)
    show_list(p, {std::string_view(" fgen: n="), n, std::string_view(", Mode"), g.law, std::string_view(" t="), tau,
                  std::string_view(" mms,  f="), value},
              1);
  return value;
}

}  // namespace tarvo
