// The start time of the time functions: TSTART sets it in milliseconds, NSTART from a number of
// passes or turns, TFMODE freezes the time functions at it or lets them run again.
#include <cmath>

#include "interp/output_path.h"
#include "online/online_texts.h"
#include "session/commands/handler_support.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"
#include "program/program.h"

namespace tarvo::commands {

namespace {

void start_at(Program& p, double t) {
  p.BEAM_STATE.start_time = t;
  p.CLOUD_COUNTS.start_time = t;
  p.CALC_CONTROL.CLOUD_STALE = true;
}

}  // namespace

int TSTART(Program& p) {
  start_at(p, p.ARG_RECORD.ARG_VALUE[1] / 1000.0);
  return END_COMMAND(p);
}

int NSTART(Program& p) {
  const int N = whole(p.ARG_RECORD.ARG_VALUE[1]);
  const long double L = p.TIME_STATE.LINE_LENGTH_SP;
  const long double w = p.TIME_STATE.LINE_TURNS;
  const long double v = std::abs(p.BEAM_STATE.velocity);
  // Without a velocity no time of flight exists: the start time stays as it is.
  if (v == 0.0L) {
    show_message(p, TEXT_NSTART_NO_VELOCITY, {}, 0);
    return END_COMMAND(p);
  }
  constexpr long double C10 = 2997924580.0L;
  double t = 0.0;
  if (w == 0.0L) {
    t = static_cast<double>(N * L / (v * C10));
  } else {
    t = static_cast<double>(N * L / (std::abs(w) * v * C10));
    show_formatted(p, "(A,F14.3,A,F8.4,A,3P,F8.4,A,I5)",
                   {std::string_view(" Ring, l="), static_cast<double>(L), std::string_view(" mm, w="),
                    static_cast<double>(std::abs(w)), std::string_view(" t="), t, std::string_view(" ms, N="), N},
                   1);
  }
  start_at(p, t);
  return END_COMMAND(p);
}

int TFMODE(Program& p) {
  double m = std::trunc(p.ARG_RECORD.ARG_VALUE[1]);
  if (!(m >= 0.0)) m = 0.0;
  if (m > 1.0) m = 1.0;
  p.RUN_FLAGS.FGEN_TIME_MODE = static_cast<int>(m);
  if (m == 0.0) {
    p.BEAM_STATE.fixed_generator_time = p.BEAM_STATE.start_time;
    show_message(p, 311, {p.BEAM_STATE.fixed_generator_time}, 1);
  } else {
    show_message(p, 312, {}, 1);
  }
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
