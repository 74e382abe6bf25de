// Listings are written line by line through run-time formats into the line buffer; this measures
// one such line with the format parsed once, as the program does it.
#include <benchmark/benchmark.h>

#include <array>

#include "platform/fio/format.h"
#include "platform/fio/internal_file.h"

namespace {

void ListingLineIntoLineBuffer(benchmark::State& state) {
  std::array<char, 400 * 260> lines{};
  tarvo::fio::InternalFile buffer{lines.data(), 260, 400};
  tarvo::fio::FormatCache cache;
  const std::string_view format = "(1X,I5,1X,A16,1X,F10.3,3(1X,F12.5),1X,1PE12.4)";
  for (auto _ : state) {
    int written = 0;
    const int status = tarvo::fio::write_internal(
        buffer, format, {12, std::string_view("QD1"), 1234.5678, 0.125, -2.5, 1e-7, 6.02e23}, &written, &cache);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(ListingLineIntoLineBuffer);

}  // namespace
