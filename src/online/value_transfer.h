// The element side of the dispatcher's exchange in editions 1 and 3: a value read written into the
// element table, the value to send computed from it, the pre-flight check of a whole send, and
// the macro-log lines.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class Program;

// The elements that make up the magnet of `element`: itself, then each label twin.
std::vector<int> magnet_parts(const Program& p, int element);

// Writes the dispatcher's value buffer of the current element into the element table.
void write_step(Program& p);

// The values one element sends; `sends` is false for the types that send nothing.
struct SendValues {
  bool sends = false;
  float v1 = 0.0f, v2 = 0.0f;
  std::string problem;  // why the value cannot be sent (empty when it can): "value", "division"
};
SendValues send_values(Program& p, int element);
// Sends the current element (its values prepared by send_values) and reports a failure.
void send_step(Program& p, const SendValues& v);

// The macro log is open on unit 64.
bool macro_log_on(const Program& p);
void macro_log_line(Program& p, std::string_view text);

}  // namespace tarvo
