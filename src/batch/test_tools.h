// The test command's frame WOZ_NJU and its numbered tools: test,n,x1..x7 runs tool n (1..25, 1..22
// in the earlier build); numbers outside do nothing. Each tool ends directly or through the common
// end (the preparation pass, then the trace line " ~~~ 9 ~~~" at a trace level above 0).
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/fio/items.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int TOOL_INTEGER_LIMIT = 1000000000;

// The seven data values of a tool, each passed through one checked conversion.
struct ToolArgs {
  std::array<double, 7> x{};
  std::array<FixedText<16>, 7> text{};  // the same arguments as texts (tool 10's labels)
  // x(k) (1..7) truncated toward zero; empty when not given (NO_VALUE), not finite or beyond
  // ±TOOL_INTEGER_LIMIT (no element number, count or code of a tool comes near it, and the tools'
  // sums such as number + 1 stay inside int).
  std::optional<int> integer(int k) const;
  int integer_or(int k, int fallback) const { return integer(k).value_or(fallback); }
  // x(k) itself; empty when not given or not finite.
  std::optional<double> value(int k) const;
};

void WOZ_NJU(Program& p, int n, const ToolArgs& x);

// A direct line of a tool: a formatted write to the command window only (not the run log).
void tool_line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items);

}  // namespace tarvo
