// Tool 16. The record holds samples 0..200: a turn limit beyond it is cut to 199 so that the
// counter never passes the table, a cloud without particles samples a fraction of 0, and an empty
// record lists a mean of 0.
#include "batch/multiturn_record.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "batch/test_tools.h"
#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

void take_sample(Program& p, MultiturnRecord& r) {
  // last_turn starts at -1, so a record of INJECTED_TURNS=3 takes samples 0 to 4, five in all. The
  // second test keeps the index inside the table when INJECTED_TURNS was set through another path.
  if (r.last_turn > r.INJECTED_TURNS || r.last_turn >= MULTITURN_TURNS) return;
  const CloudStore& s = p.CLOUD_STORE;
  // The particle count is used only when a cloud is held and clouds[1] reaches index count;
  // otherwise P=0 and the sample is 0.
  const int P = s.holds_cloud() && s.clouds[1].size() > static_cast<std::size_t>(s.count) ? s.count : 0;
  int alive = 0;
  // A particle counts as alive when its status in cloud 2 is 0.
  for (int i = 1; i <= P; ++i) alive += s.at(2, i).status == 0 ? 1 : 0;
  ++r.last_turn;
  // For example, 75 of 100 particles alive store 0.75.
  r.turn_efficiency[static_cast<std::size_t>(r.last_turn)] = P > 0 ? static_cast<float>(static_cast<double>(alive) / P) : 0.0f;
}

void list_record(Program& p, MultiturnRecord& r, const ToolArgs& x) {
  // Without any sample c is -1, the list loops do nothing, and the mean is 0.
  const int c = std::clamp(r.last_turn, -1, MULTITURN_TURNS);
  const auto f = [&](int i) { return r.turn_efficiency[static_cast<std::size_t>(i)]; };
  int line = 0;
  // Five samples per line, so c=12 gives three lines: 0–4, 5–9 and 10–12.
  for (int first = 0; first <= c; first += 5) {
    std::string text;
    for (int i = first; i <= std::min(c, first + 4); ++i) text += fio::format_record("(A,I3,A,F6.2)", {std::string_view("  n="), i, std::string_view(" w="), f(i)});
    p.LINE_BUFFER.set_line(++line, text);
  }
  if (line > 0) ZEISIG(p, line, 1);
  // i1 and i2 are the first and last positive samples; zeros between them still count. For
  // example, samples 0, 0.5, 0, 0.7, 0 give i1=1, i2=3 and a mean of (0.5+0+0.7)/3 = 0.4.
  int i1 = c + 1, i2 = -1;
  for (int i = 0; i <= c; ++i)
    if (f(i) > 0.0f) {
      i1 = i;
      break;
    }
  for (int i = c; i >= 0; --i)
    if (f(i) > 0.0f) {
      i2 = i;
      break;
    }
  double sum = 0.0;
  for (int i = i1; i <= i2; ++i) sum += f(i);
  const double mean = i2 >= i1 ? sum / (i2 - i1 + 1) : 0.0;
  show_formatted(p, p.earlier_build() ? "(A,I3,A,I3,A,F5.3)" : "(A,I3,A,I3,A,F10.4)",
                 {std::string_view(" wirksam sind die Uml\xE4ufe"), i1, std::string_view(" bis"), i2,
                  std::string_view(" - Effizienz="), mean},
                 1);
  const auto nint = [](std::optional<double> v) {
    // A missing or non-finite argument, or one of 1e9 or more in size, counts as 2.
    if (!v || !(std::abs(*v) < 1e9)) return 2;
    return static_cast<int>(std::lround(*v));
  };
  // The window comes from x3, at least 2 and at most c. The threshold comes from x2, at least 2
  // and at most the window. For example, c=10, x3=30 and x2=5 give 10 and 5; c=1 gives 1 for both.
  r.window_limit = std::min(std::max(c, 0), std::max(2, nint(x.value(3))));
  r.capture_threshold = std::min(r.window_limit, std::max(2, nint(x.value(2))));
}

}  // namespace

void multiturn_record(Program& p, const ToolArgs& x) {
  MultiturnRecord& r = p.MULTITURN_RECORD;
  const std::optional<int> k = x.integer(1);
  // Without argument 1 the tool does nothing.
  if (!k) return;
  if (*k > 0) {
    // A new record only resets last_turn. The old samples stay in the table, but the listing never
    // reads past last_turn.
    r.INJECTED_TURNS = std::min(*k, MULTITURN_TURNS - 1);
    r.last_turn = -1;
  } else if (*k == 0) {
    take_sample(p, r);
  } else {
    list_record(p, r, x);
  }
}

}  // namespace tarvo
