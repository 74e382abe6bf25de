// Formatted and list-directed input: numeric fields with blanks, implied points, exponents and
// scale factors, logicals and texts, commas ending fields, and list-directed separators, nulls,
// repeats, slashes and records, with the values gfortran reads from the same text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"

namespace tarvo::fio {
namespace {

// Each target starts at -99 before the read. A case that expects kUnset therefore checks that a
// failed read leaves the target unchanged.
constexpr double kUnset = -99.0;
const double kInf = std::numeric_limits<double>::infinity();

// A case reads one record with one format into one double. Its status is 0 or an error code from
// iostat.h.
struct RealFieldCase {
  std::string_view record;
  std::string_view format;
  int status;
  double value;  // kUnset: the target keeps its value
};

TEST(FormattedInput, ReadsRealFieldsLikeGfortran) {
  // Two worked examples: under BZ, "1 2  " reads as 10200 with two implied decimals, which gives
  // 102.0. Under 2P without an exponent, "12345" reads as 123.45 and is divided by 10^2, which
  // gives 1.2345. Under -1P, "123" reads as 1.23 and is multiplied by 10, which gives 12.3.
  const std::vector<RealFieldCase> cases = {
      {"  12 ", "(F5.2)", 0, 0.12},          // no point: d digits are decimals
      {"1 5  ", "(F5.2)", 0, 0.15},          // blanks are ignored (BN)
      {"  1  ", "(E5.2)", 0, 0.01},
      {"1.5+3", "(F5.2)", 0, 1500.0},        // exponent with a sign only
      {"1.5d3", "(F5.2)", 0, 1500.0},
      {"1.5q3", "(F5.2)", 0, 1500.0},
      {"1.5E-3", "(F6.2)", 0, 1.5e-3},
      {"15e-3", "(F5.2)", 0, 1.5e-4},        // implied point and an exponent
      {"1e 5 ", "(F5.2)", 0, 1000.0},
      {"1+2  ", "(F5.2)", 0, 1.0},
      {"1.e2 ", "(F5.2)", 0, 100.0},
      {"+.5  ", "(F5.2)", 0, 0.5},
      {"    .", "(F5.2)", 0, 0.0},
      {"    -", "(F5.2)", 0, 0.0},
      {"     ", "(F5.2)", 0, 0.0},
      {"12345", "(F3.1)", 0, 12.3},          // only w characters are read
      {"  7", "(F8.2)", 0, 0.07},            // the record ends inside the field
      {"inf  ", "(F5.2)", 0, kInf},
      {"-Infinity", "(F9.2)", 0, -kInf},
      {"1 2  ", "(BZ,F5.2)", 0, 102.0},      // BZ: blanks are zeros
      {"1.5  ", "(BZ,F5.2)", 0, 1.5},
      {"1.5e1 ", "(BZ,F6.2)", 0, 1.5e10},
      {"12345", "(2PF5.2)", 0, 1.2345},      // scale factor without an exponent
      {"1.5e1", "(2PF5.2)", 0, 15.0},        // ... and not with one
      {"123", "(-1PF5.2)", 0, 12.3},
      {"1.5e ", "(F5.2)", ERR_CONVERSION, kUnset},
      {"1e+  ", "(F5.2)", ERR_CONVERSION, kUnset},
      {" 1.2d", "(F5.2)", ERR_CONVERSION, kUnset},
      {"/0   ", "(F5.2)", ERR_CONVERSION, kUnset},
      {"1.5- ", "(F5.2)", ERR_CONVERSION, kUnset},
      {"1.5.3", "(F5.2)", ERR_CONVERSION, kUnset},
      {"e5   ", "(F5.2)", ERR_CONVERSION, kUnset},  // an exponent needs a number before it
      {"1e400", "(F5.2)", ERR_CONVERSION, kUnset},  // out of range never becomes infinity
      {"1e-400", "(F6.2)", 0, 0.0},
      {"12", "(I5)", ERR_ITEM_TYPE, kUnset},
      {"12", "('x',F2.0)", ERR_FORMAT, kUnset},     // texts cannot be read
  };
  // x is reset for every case, so a value left over from an earlier case cannot hide an unchanged
  // target.
  for (const RealFieldCase& c : cases) {
    double x = kUnset;
    EXPECT_EQ(read_internal(c.record, c.format, {&x}), c.status) << c.record << " " << c.format;
    // The comparison is exact, so the value read must be the nearest double, bit for bit.
    EXPECT_EQ(x, c.value) << c.record << " " << c.format;
  }
  // A NaN never compares equal to itself, so it is checked with isnan and not with EXPECT_EQ.
  double nan = 0;
  EXPECT_EQ(read_internal("nan", "(F5.2)", {&nan}), 0);
  EXPECT_TRUE(std::isnan(nan));
  // 1.0e-310 lies below the smallest normal double, so this checks that a subnormal is read to its
  // exact nearest value and is not flushed to zero.
  double tiny = 0;
  EXPECT_EQ(read_internal("1.0e-310", "(E8.2)", {&tiny}), 0);
  EXPECT_EQ(tiny, 1e-310);
  float single = 0;
  EXPECT_EQ(read_internal("0.1", "(F3.1)", {&single}), 0);
  EXPECT_EQ(single, 0.1f);  // rounded once, to single precision
  // 1e39 is above the largest float (about 3.4e38). A float target therefore refuses it, just as a
  // double target refuses 1e400 above.
  EXPECT_EQ(read_internal("1e39", "(E4.0)", {&single}), ERR_CONVERSION);
}

// Failing cases expect -1 because the target starts at -1 and must stay unchanged. "2147483648" is
// one past the int32 maximum, and I0 is refused for input.
TEST(FormattedInput, ReadsIntegerFields) {
  struct IntCase {
    std::string_view record;
    std::string_view format;
    int status;
    std::int32_t value;
  };
  const std::vector<IntCase> cases = {
      {"  12 ", "(I5)", 0, 12},     {" 1 2 ", "(I5)", 0, 12},       {"     ", "(I5)", 0, 0},
      {"  +7 ", "(I5)", 0, 7},      {"1 2  ", "(BZ,I5)", 0, 10200}, {"-2147483648", "(I11)", 0, -2147483647 - 1},
      {"  -  ", "(I5)", ERR_CONVERSION, -1},  {"12a", "(I5)", ERR_CONVERSION, -1},
      {"1.5", "(I5)", ERR_CONVERSION, -1},    {"2147483648", "(I10)", ERR_CONVERSION, -1},
      {"12", "(I0)", ERR_FORMAT, -1},
  };
  for (const IntCase& c : cases) {
    std::int32_t i = -1;
    EXPECT_EQ(read_internal(c.record, c.format, {&i}), c.status) << c.record;
    EXPECT_EQ(i, c.value) << c.record;
  }
  // An int64_t target accepts an eleven-digit value that would not fit into int32.
  std::int64_t big = 0;
  EXPECT_EQ(read_internal("99999999999", "(I11)", {&big}), 0);
  EXPECT_EQ(big, 99999999999);
}

// Unlike a blank numeric field, which reads as zero, a blank L field is a conversion error. In "
// f,t" the comma ends the field, so only f is read.
TEST(FormattedInput, ReadsLogicalAndTextFields) {
  struct LogicalCase {
    std::string_view record;
    int status;
    bool value;
  };
  const std::vector<LogicalCase> logicals = {
      {"  T", 0, true},   {".FALSE.", 0, false}, {"true", 0, true}, {".t", 0, true}, {" f,t", 0, false},
      {"   ", ERR_CONVERSION, false}, {"x", ERR_CONVERSION, false}, {".", ERR_CONVERSION, false},
  };
  for (const LogicalCase& c : logicals) {
    bool b = false;
    EXPECT_EQ(read_internal(c.record, "(L7)", {&b}), c.status) << c.record;
    EXPECT_EQ(b, c.value) << c.record;
  }

  // Aw into a CHARACTER*5: a narrower field is padded, a wider one gives its rightmost part.
  struct TextCase {
    std::string_view record;
    std::string_view format;
    std::string_view value;
  };
  const std::vector<TextCase> texts = {
      {"abcdefgh", "(A3)", "abc  "}, {"abcdefgh", "(A8)", "defgh"}, {"abc", "(A)", "abc  "},
      {"ab,cd,e", "(A5)", "ab,cd"},  {"xyz", "(A7)", "z    "},      {"Gr\xF6\xDF" "e", "(A)", "Gr\xF6\xDF" "e"},
  };
  for (const TextCase& c : texts) {
    // The buffer has no terminator and is compared as exactly five characters.
    char buffer[5];
    EXPECT_EQ(read_internal(c.record, c.format, {TextRef{buffer, 5}}), 0) << c.format;
    EXPECT_EQ(std::string_view(buffer, 5), c.value) << c.record << " " << c.format;
  }
  // A is given no width here, so the string's current length of 4 sets the field, which yields
  // "abcd". The SizedString target takes the next two characters, "ef".
  std::string sized = "1234";
  std::string resized;
  EXPECT_EQ(read_internal("abcdefg", "(A,A)", {&sized, SizedString{&resized, 2}}), 0);
  EXPECT_EQ(sized, "abcd");
  EXPECT_EQ(resized, "ef");
}

// A comma ends a field before w characters have been read. An empty field between two commas reads
// as 0, whereas list-directed input would leave that target unchanged.
TEST(FormattedInput, CommaEndsANumericFieldEarly) {
  std::int32_t i = -1, j = -1, k = -1;
  EXPECT_EQ(read_internal("1,2,3", "(3I5)", {&i, &j, &k}), 0);
  EXPECT_EQ((std::array{i, j, k}), (std::array{1, 2, 3}));
  EXPECT_EQ(read_internal("1,,3", "(3I5)", {&i, &j, &k}), 0);
  EXPECT_EQ((std::array{i, j, k}), (std::array{1, 0, 3}));
  double x = 0, y = 0;
  EXPECT_EQ(read_internal("1.5,2.5,3", "(2F5.1,I2)", {&x, &y, &k}), 0);
  EXPECT_EQ(x, 1.5);
  EXPECT_EQ(y, 2.5);
  EXPECT_EQ(k, 3);
}

TEST(FormattedInput, PositionsRecordsAndReversion) {
  std::int32_t a = 0, b = 0;
  // T3 reads columns 3 and 4 ("34") and leaves the position at column 5. TL4 then moves back to
  // column 1, so the next I2 reads "12".
  EXPECT_EQ(read_internal("1234567", "(T3,I2,TL4,I2)", {&a, &b}), 0);
  EXPECT_EQ(a, 34);
  EXPECT_EQ(b, 12);
  EXPECT_EQ(read_internal("1xx2", "(I1,2X,I1)", {&a, &b}), 0);
  EXPECT_EQ(b, 2);

  // The twelve characters form the records " 1 2", " 3 4" and " 5 6".
  char records[] = " 1 2 3 4 5 6";  // three records of four characters
  const InternalFile file{records, 4, 3};
  std::array<std::int32_t, 7> v{};
  std::vector<InItem> targets;
  // Only five targets are passed. Reversion of (2I2) starts a new record after every two items,
  // and the read stops after the first item of the third record, so v[5] and v[6] keep 0.
  append_targets(targets, std::span<std::int32_t>(v.data(), 5));
  EXPECT_EQ(read_internal(file, "(2I2)", targets), 0);  // reversion takes the next record
  EXPECT_EQ(v, (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 0, 0}));
  targets.clear();
  append_targets(targets, std::span<std::int32_t>(v));
  // Seven targets would need a fourth record, but the file has only three, so the read ends with
  // IOSTAT_END.
  EXPECT_EQ(read_internal(file, "(2I2)", targets), IOSTAT_END);
  // The slash skips the rest of the first record, so b is read from " 3 4".
  EXPECT_EQ(read_internal(file, "(I2/I2)", {&a, &b}), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

struct ListIntCase {
  std::string_view line;
  int status;
  // A -1 in the expected values means no value was assigned: a null, a slash, or the end of the
  // input.
  std::array<std::int32_t, 3> values;  // -1: left unchanged
};

TEST(ListDirectedInput, ReadsIntegersWithSeparatorsNullsRepeatsAndSlash) {
  // A null, whether an empty item between commas or r* with no value, leaves the target unchanged.
  // A slash ends the read with status 0, extra values are ignored, and too few values give
  // IOSTAT_END while keeping what was read. A repeat count of 0 is a conversion error.
  const std::vector<ListIntCase> cases = {
      {"1 2 3", 0, {1, 2, 3}},          {"1,2,3", 0, {1, 2, 3}},
      {"1, ,3", 0, {1, -1, 3}},         {"1,,3", 0, {1, -1, 3}},
      {",2,3", 0, {-1, 2, 3}},          {"3*7", 0, {7, 7, 7}},
      {"2*,9", 0, {-1, -1, 9}},         {"1*5 2*8", 0, {5, 8, 8}},
      {"1 / 5 6", 0, {1, -1, -1}},      {"1,2/", 0, {1, 2, -1}},
      {"  1   2  ,  3  ", 0, {1, 2, 3}}, {"1 2 3 4 5", 0, {1, 2, 3}},
      {"1;2;3", 0, {1, 2, 3}},          {"1\t2\t3", 0, {1, 2, 3}},
      {"1 2", IOSTAT_END, {1, 2, -1}},  {"1,2,", IOSTAT_END, {1, 2, -1}},
      {"1.5 2 3", ERR_CONVERSION, {-1, -1, -1}}, {"0*5 1 2", ERR_CONVERSION, {-1, -1, -1}},
      {"12abc 1 1", ERR_CONVERSION, {-1, -1, -1}}, {"'1' 2 3", ERR_CONVERSION, {-1, -1, -1}},
  };
  for (const ListIntCase& c : cases) {
    // Every target starts at -1, so the expected values can show which targets a case left
    // unchanged.
    std::array<std::int32_t, 3> v{-1, -1, -1};
    EXPECT_EQ(read_list_internal(c.line, {&v[0], &v[1], &v[2]}), c.status) << c.line;
    EXPECT_EQ(v, c.values) << c.line;
  }
}

TEST(ListDirectedInput, ReadsRealsLogicalsAndTexts) {
  struct RealCase {
    std::string_view line;
    int status;
    std::array<double, 3> values;
  };
  // A slash at the very start ends the read before anything is assigned, so "/0 1 2" leaves all
  // three targets unset with status 0.
  const std::vector<RealCase> reals = {
      {"1.5 2 3e2", 0, {1.5, 2, 300}},   {"1.5+3 2d1 .5", 0, {1500, 20, 0.5}},
      {"1 2 inf", 0, {1, 2, kInf}},      {"2*1.5 3", 0, {1.5, 1.5, 3}},
      {"1,2,3q2", 0, {1, 2, 300}},       {"/0 1 2", 0, {kUnset, kUnset, kUnset}},
      {"1e 2 3", ERR_CONVERSION, {kUnset, kUnset, kUnset}},
      {"+ 1 2", ERR_CONVERSION, {kUnset, kUnset, kUnset}},
      {". 1 2", ERR_CONVERSION, {kUnset, kUnset, kUnset}},
      {"1.5.3 1 2", ERR_CONVERSION, {kUnset, kUnset, kUnset}},
  };
  for (const RealCase& c : reals) {
    std::array<double, 3> v{kUnset, kUnset, kUnset};
    EXPECT_EQ(read_list_internal(c.line, {&v[0], &v[1], &v[2]}), c.status) << c.line;
    EXPECT_EQ(v, c.values) << c.line;
  }

  struct TextCase {
    std::string_view line;
    int status;
    // An undelimited value longer than six characters keeps its first six ("abcdef"). A
    // fixed-width A field keeps the rightmost part instead. A quote inside an undelimited value is
    // kept, while characters directly after a closing quote are an error.
    std::string_view first, second;  // CHARACTER*6 values; "??????" is unchanged
  };
  const std::vector<TextCase> texts = {
      {"'ab' 'c''d'", 0, "ab    ", "c'd   "},  {"abc def", 0, "abc   ", "def   "},
      {"abc,def", 0, "abc   ", "def   "},      {"\"x y\" z", 0, "x y   ", "z     "},
      {"abcdefghij k", 0, "abcdef", "k     "},  {"2*'q'", 0, "q     ", "q     "},
      {"ab/cd ef", 0, "ab    ", "??????"},     {"ab'cd ef", 0, "ab'cd ", "ef    "},
      {"3*ab", 0, "ab    ", "ab    "},         {"  ,ab", 0, "??????", "ab    "},
      {"'ab'cd ef", ERR_CONVERSION, "??????", "??????"},
      {"1*", IOSTAT_END, "??????", "??????"},
  };
  for (const TextCase& c : texts) {
    // Seven bytes hold the six question marks plus the terminator, and the TextRef exposes only
    // the six.
    char first[7] = "??????";
    char second[7] = "??????";
    EXPECT_EQ(read_list_internal(c.line, {TextRef{first, 6}, TextRef{second, 6}}), c.status) << c.line;
    EXPECT_EQ(std::string_view(first, 6), c.first) << c.line;
    EXPECT_EQ(std::string_view(second, 6), c.second) << c.line;
  }

  const std::vector<std::pair<std::string_view, int>> logicals = {
      {"T F", 0}, {".TRUE. .false.", 0}, {"t,.f", 0}, {"true false", 0}, {".tx ,f", 0},
      {"x y", ERR_CONVERSION}, {"1 0", ERR_CONVERSION}};
  for (const auto& [line, status] : logicals) {
    bool a = false;
    // a starts false and b starts true, so a && !b after a successful read shows that both targets
    // were assigned. Every accepted line supplies true and then false, and ".tx" reads as true.
    bool b = true;
    EXPECT_EQ(read_list_internal(line, {&a, &b}), status) << line;
    if (status == 0) {
      EXPECT_TRUE(a && !b) << line;
    }
  }

  std::int32_t n = 0;
  double x = 0;
  bool flag = false;
  // A std::string target of length 4 receives the quoted text 'name' with no padding needed.
  std::string name(4, ' ');
  EXPECT_EQ(read_list_internal("5 2.5 T 'name'", {&n, &x, &flag, &name}), 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(x, 2.5);
  EXPECT_TRUE(flag);
  EXPECT_EQ(name, "name");
}

TEST(ListDirectedInput, ContinuesOverRecords) {
  struct RecordsCase {
    std::vector<std::string> records;
    std::array<std::int32_t, 3> values;
  };
  const std::vector<RecordsCase> cases = {
      {{"1", "", "  2,", "3 99"}, {1, 2, 3}},  // empty records are blanks; the rest is skipped
      {{"1,", ",3"}, {1, -1, 3}},              // a record end is a blank: ", ," makes a null
      {{"1", ",3"}, {1, 3, -1}},
  };
  for (const RecordsCase& c : cases) {
    std::string buffer;
    // Each record is padded with blanks to eight characters, so the records given here must be at
    // most eight characters long.
    for (const std::string& r : c.records) buffer += r + std::string(8 - r.size(), ' ');
    const InternalFile file{buffer.data(), 8, c.records.size()};
    std::array<std::int32_t, 3> v{-1, -1, -1};
    const std::vector<InItem> targets{&v[0], &v[1], &v[2]};
    const int status = read_list_internal(file, targets);
    EXPECT_EQ(v, c.values) << c.records[0];
    // The third target stays -1 only when the input ran out before it, which must be reported as
    // IOSTAT_END.
    EXPECT_EQ(status, c.values[2] == -1 ? IOSTAT_END : 0) << c.records[0];
  }
  // The sixteen characters form the records "'abc    " and "def' x  ". The quoted text spans the
  // record end, becoming "abc    def", and is cut to its first six characters.
  char quoted[] = "'abc    def' x  ";
  char text[6];
  char rest[1];
  const std::vector<InItem> targets{TextRef{text, 6}, TextRef{rest, 1}};
  EXPECT_EQ(read_list_internal(InternalFile{quoted, 8, 2}, targets), 0);
  EXPECT_EQ(std::string_view(text, 6), "abc   ");  // blanks of the first record belong to the text
  EXPECT_EQ(rest[0], 'x');
}

}  // namespace
}  // namespace tarvo::fio
