// The random sequence, free-format output helpers and the report of routines not built yet.
#include "interp/small_utilities.h"

#include <chrono>
#include <ctime>
#include <span>
#include <string>
#include <thread>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "platform/system/files.h"
#include "program/program.h"

namespace tarvo {

float RANDOM_(Program& p, std::int32_t seed) {
  constexpr std::int32_t modulus = 2147483647;
  constexpr std::int32_t multiplier = 48271;
  constexpr std::int32_t q = 44488;  // modulus / multiplier
  constexpr std::int32_t r = 3399;   // modulus % multiplier
  std::int32_t& state = p.RANDOM_STATE.state;
  if (seed > 0) state = seed;
  std::int32_t t = multiplier * (state % q) - r * (state / q);
  if (t <= 0) t += modulus;
  state = t;
  return static_cast<float>(static_cast<double>(state) * (1.0 / 2147483648.0));
}

void BEEP(Program& /*p*/, int /*frequency*/, int /*duration*/, int pause) {
  // The platform has no tone service: the tone is left out, the pause is kept.
  if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

int FILESTEMPEL(Program& /*p*/, std::string_view name, std::int32_t& date, std::int32_t& time) {
  const std::string path(used_part(name));
  const std::optional<std::int64_t> seconds = path.find_first_not_of(' ') == std::string::npos
                                                  ? std::nullopt
                                                  : sys::modification_time(path);
  if (!seconds) {
    date = 19421208;
    time = 53000;
    return 0;
  }
  const std::time_t t = static_cast<std::time_t>(*seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) {
    // A time that cannot be turned into a local date counts −1 in every part.
    date = -10101;
    time = -10101;
    return 1;
  }
  date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  time = local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
  return 1;
}

int show_list(Program& p, std::initializer_list<fio::OutItem> items, int mode) {
  int written = 0;
  fio::InternalFile buffer{p.LINE_BUFFER.chars.data(), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES};
  p.OUTPUT_PATH.IO_STATUS =
      fio::write_list_internal(buffer, std::span<const fio::OutItem>(items.begin(), items.size()), &written);
  ZEISIG(p, written, mode);
  return written;
}

void trace_list(Program& p, std::initializer_list<fio::OutItem> items) {
  p.units.write_list(COMMAND_WINDOW_UNIT, std::span<const fio::OutItem>(items.begin(), items.size()));
}

}  // namespace tarvo
