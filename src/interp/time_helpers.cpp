// Time stamps of the program's clock.
#include "interp/time_helpers.h"

#include "platform/system/clock.h"
#include "program/program.h"

namespace tarvo {

void UHRDAT(Program& p, std::string& time, std::string& date) {
  const sys::LocalDateTime now = p.clock.local();
  time = sys::time_text(now);
  date = sys::date_text(now);
}

}  // namespace tarvo
