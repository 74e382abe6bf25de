// Date, time of day and CPU time as the program shows them. A Clock can be pinned, so that runs
// and tests that print time stamps repeat exactly.
#pragma once

#include <functional>
#include <string>

namespace tarvo::sys {

struct LocalDateTime {
  int year = 0;
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalDateTime now_local();

// "hh:mm:ss" and "dd.mm.yyyy", with leading zeros.
std::string time_text(const LocalDateTime& t);
std::string date_text(const LocalDateTime& t);

// CPU time used by this process, in seconds.
double cpu_seconds();

// The program's source of time: the real clock unless a test or a replay pins it.
struct Clock {
  std::function<LocalDateTime()> local = now_local;
  std::function<double()> cpu = cpu_seconds;
};

}  // namespace tarvo::sys
