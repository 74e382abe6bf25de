// Internal files: records of a text buffer written with blank padding, the count of records
// written, overflow past the last record and past the record length, and the format cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {
namespace {

using namespace std::string_view_literals;

// A buffer of `count` records of `length` characters, each filled with `fill`.
std::string records(std::size_t count, std::size_t length, char fill) {
  return std::string(count * length, fill);
}

TEST(InternalFile, WritesPaddedRecordsAndCountsThem) {
  std::string buffer = records(4, 8, '#');
  int written = -1;
  const int status = write_internal(InternalFile{buffer.data(), 8, 4}, "(I3/A,I2)", {1, "ab"sv, 5}, &written);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(buffer, "  1     " "ab 5    " "########" "########");  // later records keep their text
}

TEST(InternalFile, WritingPastTheLastRecordIsAnError) {
  std::string buffer = records(2, 4, '#');
  int written = -1;
  EXPECT_EQ(write_internal(InternalFile{buffer.data(), 4, 2}, "(I4)", {1, 2, 3}, &written),
            ERR_INTERNAL_OVERFLOW);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(buffer, "   1   2");
}

TEST(InternalFile, AFormatThatStepsForEverWithoutDataIsRefused) {
  // Nested repeat counts of control descriptors come to 10^8 position steps, or 9·10^9 record ends,
  // before the first data descriptor: refused as a malformed format instead of walking them; the
  // same counts with data in between are taken.
  std::string line(80, ' ');
  line.replace(0, 3, "abc");
  std::string label;
  EXPECT_EQ(read_internal(line, "(9999(9999(9X)),A3)", {SizedString{&label, 3}}), ERR_FORMAT);
  int status = 0;
  const OutItem value = std::int32_t{7};
  const std::vector<std::string> written = format_records("(94999(94999/)/)", std::span<const OutItem>(&value, 1), &status);
  EXPECT_EQ(status, ERR_FORMAT);
  EXPECT_LE(written.size(), 100001u);
  EXPECT_EQ(read_internal(line, "(2X,1000(A1,99(9X)))", {SizedString{&label, 1}}), 0);
  EXPECT_EQ(label, "c");
}

TEST(InternalFile, ARecordLongerThanTheTextIsCutAndReported) {
  FixedText<6> line("######");
  int written = -1;
  EXPECT_EQ(write_internal(internal_file(line), "(A)", {"abcdefgh"sv}, &written), ERR_RECORD_TOO_LONG);
  EXPECT_EQ(line.view(), "abcdef");
  EXPECT_EQ(written, 1);

  std::string buffer = records(1, 10, '#');
  EXPECT_EQ(write_list_internal(InternalFile{buffer.data(), 10, 1}, std::vector<OutItem>{1, 2}),
            ERR_RECORD_TOO_LONG);
  EXPECT_EQ(write_list_internal(InternalFile{buffer.data(), 10, 1}, std::vector<OutItem>{"abc"sv}), 0);
  EXPECT_EQ(buffer, " abc      ");
}

TEST(InternalFile, ReadsRecordsOfALineBuffer) {
  std::string buffer = "  12 3.5  " "ab        ";
  std::int32_t n = 0;
  double x = 0;
  char text[4];
  const std::vector<InItem> targets{&n, &x, TextRef{text, 4}};
  EXPECT_EQ(read_internal(InternalFile{buffer.data(), 10, 2}, "(I4,F4.1/A)", targets), 0);
  EXPECT_EQ(n, 12);
  EXPECT_EQ(x, 3.5);
  EXPECT_EQ(std::string_view(text, 4), "ab  ");
  EXPECT_EQ(read_internal(InternalFile{buffer.data(), 10, 2}, "(I4//I4)", targets), IOSTAT_END);
}

TEST(InternalFile, FormatCacheParsesOnce) {
  FormatCache cache;
  FixedText<8> line;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(write_internal(internal_file(line), "(I8)", {i}, nullptr, &cache), 0);
  }
  EXPECT_EQ(line.view(), "       2");
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(write_internal(internal_file(line), "(I8", {1}, nullptr, &cache), ERR_FORMAT);
}

TEST(InternalFile, ArraysGoAsSeveralItems) {
  const std::vector<double> values{1.5, -2.25, 3.0};
  std::vector<OutItem> items{"v="sv};
  append_values(items, std::span<const double>(values));
  EXPECT_EQ(format_record("(A,3F6.2)", items), "v=  1.50 -2.25  3.00");

  std::array<FixedText<3>, 2> names{FixedText<3>("ab"), FixedText<3>("cde")};
  items.clear();
  append_values(items, std::span<const FixedText<3>>(names));
  EXPECT_EQ(format_record("(2('[',A,']'))", items), "[ab ][cde]");

  std::array<float, 3> read_back{};
  std::vector<InItem> targets;
  append_targets(targets, std::span<float>(read_back));
  EXPECT_EQ(read_list_internal("1.5 2*-2.25", targets), 0);
  EXPECT_EQ(read_back, (std::array<float, 3>{1.5f, -2.25f, -2.25f}));
}

}  // namespace
}  // namespace tarvo::fio
