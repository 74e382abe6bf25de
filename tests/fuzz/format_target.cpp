// The FORMAT interpreter and the edit descriptors of the record I/O: the first line of the input
// is a format text, the rest the records it reads. The same format also writes a row of values,
// and the records are read list-directed.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fio/format.h"
#include "platform/fio/internal_file.h"

using namespace tarvo::fio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string_view format = text.substr(0, end);
  std::string records(text.substr(end + 1));

  std::int32_t i1 = 0, i2 = 0;
  std::int64_t k = 0;
  double d1 = 0, d2 = 0;
  float f = 0;
  bool b = false;
  char fixed[8] = {};
  std::string grown = "....................";
  std::string sized;
  const InItem targets[] = {&i1, &d1, &f, &b, &k, TextRef{fixed, sizeof fixed}, &grown, SizedString{&sized, 12}, &i2, &d2};

  FormatCache cache;
  const std::size_t line_length = 80;
  const std::size_t count = records.size() / line_length + 1;
  records.resize(count * line_length, ' ');
  read_internal(InternalFile{records.data(), line_length, count}, format, targets, &cache);
  read_internal(std::string_view(records).substr(0, line_length), format, targets);
  read_list_internal(InternalFile{records.data(), line_length, count}, targets);

  const OutItem values[] = {std::int32_t{-42}, 3.33e33, 1.5f, true, std::int64_t{1} << 40, std::string_view("Tarvo"),
                            -0.0, 1e-300, std::int32_t{2147483647}, 12345.678};
  int status = 0;
  format_records(format, values, &status);
  std::string line(133, ' ');
  write_internal(InternalFile{line.data(), line.size(), 1}, format, values, nullptr, &cache);
  return 0;
}
