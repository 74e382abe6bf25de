// Local date and time from the C library, CPU time from the process clock.
#include "platform/system/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tarvo::sys {

// Splits one reading of the system clock, `now`, into local calendar fields through localtime_r,
// and takes the milliseconds from that same reading.
LocalDateTime now_local() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to the numbering LocalDateTime
  // keeps (month 1..12).
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return d;
}

std::string time_text(const LocalDateTime& t) {
  char buf[16];
  // Each field is cut to two digits by % 100, so the text stays within the buffer.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  return buf;
}

std::string date_text(const LocalDateTime& t) {
  char buf[16];
  // Day and month keep two digits and the year four; day 5, month 3, year 12345 print
  // "05.03.2345".
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.day % 100, t.month % 100, t.year % 10000);
  return buf;
}

double cpu_seconds() {
  timespec ts{};
  // A failing process clock reads as zero seconds instead of an error.
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) return 0.0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace tarvo::sys
