// Output cases for the comparison with gfortran: every output edit descriptor with negative,
// zero, huge, tiny and rounding values, positioning, reversion, and list-directed output.
#include "gfortran_output_cases.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace tarvo::fio::testing {
namespace {

using std::int32_t;
using std::int64_t;
using namespace std::string_view_literals;

// Infinities and quiet NaNs in both precisions, together with the smallest subnormal and the
// largest finite double, are the extreme values that the F, E, ES, D, G and list-directed cases
// below feed to the formatter.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

// Values of many magnitudes, and binary fractions whose decimal forms end in 5 (exact ties).
std::vector<OutputCase> random_cases() {
  // A fixed seed makes every run produce the same 160 values, so the cases do not change from one
  // run to the next.
  std::mt19937_64 random(20240611);
  // Even iterations draw a mantissa in [1, 10) and scale it by 10^e with e in [-25, 25], so their
  // magnitudes run from about 1e-25 to just under 1e26.
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-25, 25);
  // Odd iterations divide an integer by 2^1 up to 2^8, which gives an exact binary fraction such
  // as 3 / 2^3 = 0.375. Its decimal form ends in 5, so rounding it to fewer digits meets an exact
  // tie.
  std::uniform_int_distribution<int> numerator(1, 200000);
  std::uniform_int_distribution<int> shift(1, 8);
  std::vector<OutputCase> cases;
  // Each iteration pushes two cases, so the loop yields 320 cases. Only the distributions of the
  // chosen branch are drawn, so the random sequence follows the even/odd pattern.
  for (int i = 0; i < 160; ++i) {
    double v = i % 2 == 0 ? mantissa(random) * std::pow(10.0, exponent(random))
                          : numerator(random) / std::ldexp(1.0, shift(random));
    // Iterations 0, 5, 10 and so on are negated, which covers both the decade values and the
    // binary fractions, since i % 5 == 0 falls on even and odd i alike.
    if (i % 5 == 0) v = -v;
    // Twelve descriptors print the same value twelve times. A scale factor stays in effect until
    // the next one, so 1P, -2P and 3P each apply to the descriptor that follows them. The 0P then
    // resets the factor, so the closing G9.1 is unscaled.
    cases.push_back({"(F12.4,1X,E14.6,1X,ES14.6,1X,G14.6,1X,D12.4,1X,F0.3,1X,G10.3,1X,E11.2E3,1X,"
                     "1PE14.5,1X,-2PE12.4,1X,3PF14.2,0P,1X,G9.1)",
                     {v, v, v, v, v, v, v, v, v, v, v, v}});
    // An empty format selects list-directed output, so this case prints the value once as a double
    // and once rounded to float.
    cases.push_back({"", {v, static_cast<float>(v)}});
  }
  return cases;
}

// The fixed cases are grouped by descriptor. Each one pairs a format text with values whose C++
// types are int, int64_t, double, float, bool and string_view. A case with more values than
// descriptors exercises reversion, and a case with fewer stops at the first data descriptor it
// cannot fill.
std::vector<OutputCase> fixed_cases() {
  // The cases include widths too narrow for the value (I3 with 1234, F3.2 with -0.5), ties such as
  // 2.5 and 3.5 under F3.0, zero widths (I0, F0.d), infinities and NaNs in widths 1 to 10, scale
  // factors from -6P to 5P, and tab positions that move left over text already written.
  return {
      // ---- I ----
      {"(I5)", {0}},
      {"(I5)", {7}},
      {"(I5)", {-7}},
      {"(I3)", {1234}},
      {"(I3)", {-10}},
      {"(I2)", {-10}},
      {"(I5.3)", {7}},
      {"(I5.3)", {-7}},
      {"(I5.0)", {0}},
      {"(I5.0)", {3}},
      {"(I2.2)", {5}},
      {"(I0)", {-123}},
      {"(I0,1X,I0)", {0, std::numeric_limits<int32_t>::max()}},
      {"(I11)", {std::numeric_limits<int32_t>::min()}},
      {"(I10)", {std::numeric_limits<int32_t>::min()}},
      {"(I20)", {std::numeric_limits<int64_t>::min()}},
      {"(I5)", {int64_t{10000000000}}},
      {"(I12)", {int64_t{10000000000}}},
      {"(SP,I5)", {12}},
      {"(SP,I3.2,SS,I3,S,I3)", {5, 6, 7}},
      {"(SP,I0)", {0}},
      {"(3I4)", {1, -2, 3}},
      // ---- F ----
      {"(F4.2)", {0.125}},
      {"(F5.3)", {0.0625}},
      {"(F3.0)", {2.5}},
      {"(F3.0)", {3.5}},
      {"(F4.1)", {0.05}},
      {"(F4.1)", {0.25}},
      {"(F4.1)", {0.35}},
      {"(F5.2)", {9.9999}},
      {"(F5.2)", {-9.9999}},
      {"(F5.0)", {6.0}},
      {"(F4.2)", {0.5}},
      {"(F3.2)", {0.5}},
      {"(F3.2)", {-0.5}},
      {"(F4.2)", {-0.5}},
      {"(F2.1)", {0.5}},
      {"(F5.2)", {-0.0}},
      {"(F5.2)", {0.0}},
      {"(F5.1)", {-0.01}},
      {"(F6.3)", {-1e-10}},
      {"(F3.0)", {0.4}},
      {"(F2.0)", {0.4}},
      {"(F1.0)", {0.4}},
      {"(F2.0)", {-0.4}},
      {"(F0.2)", {0.5}},
      {"(F0.2)", {-0.5}},
      {"(F0.0)", {0.4}},
      {"(F0.3)", {123.4567}},
      {"(F0.1)", {-0.0}},
      {"(F10.3)", {1e-300}},
      {"(F10.2)", {1.7e308}},
      {"(F320.1)", {kMax}},
      {"(F15.2)", {1e10}},
      {"(F20.3)", {123456789012.3456}},
      {"(F30.1)", {1e22}},
      {"(F30.1)", {1e23}},
      {"(F12.10)", {1.0}},
      {"(F60.50)", {1e-10}},
      {"(E40.30)", {0.1}},
      {"(ES50.40)", {kDenormMin}},
      {"(E30.20E4)", {-kMax}},
      {"(G40.30)", {2.0 / 3.0}},
      {"(F25.20)", {0.1f}},
      {"(F25.20)", {0.1}},
      {"(F8.3)", {-123.4565}},
      {"(F8.3)", {1234.5675}},
      {"(F10.5)", {3.14159265358979}},
      {"(SP,F6.2)", {1.5}},
      {"(SP,F6.2)", {0.0}},
      {"(SP,F5.2)", {1.5}},
      {"(F1.0,1X,F2.0,1X,F3.0,1X,F4.0,1X,F7.0,1X,F8.0,1X,F9.0,1X,F10.0)",
       {kInf, kInf, kInf, kInf, kInf, kInf, kInf, kInf}},
      {"(F1.0,1X,F2.0,1X,F3.0,1X,F4.0,1X,F7.0,1X,F8.0,1X,F9.0,1X,F10.0)",
       {-kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf}},
      {"(SP,F1.0,1X,F2.0,1X,F3.0,1X,F4.0,1X,F7.0,1X,F8.0,1X,F9.0,1X,F10.0)",
       {kInf, kInf, kInf, kInf, kInf, kInf, kInf, kInf}},
      {"(F1.0,1X,F2.0,1X,F3.0,1X,F4.0,1X,F8.0)", {kNaN, kNaN, kNaN, kNaN, kNaN}},
      {"(F8.2,1X,F8.2)", {kInfF, kNaNF}},
      // ---- F with a scale factor ----
      {"(1PF12.4)", {1.5}},
      {"(-1PF12.4)", {1.5}},
      {"(-5PF12.2)", {12345.678}},
      {"(-5PF12.2)", {16345.678}},
      {"(-3PF12.2)", {16345.678}},
      {"(-5PF12.2)", {12500.0}},
      {"(-5PF12.2)", {13500.0}},
      {"(-3PF8.0)", {2500.0}},
      {"(-4PF8.0)", {2500.0}},
      {"(-6PF8.1)", {5.0}},
      {"(3PF12.2)", {16345.678}},
      {"(-1PF6.2)", {0.55}},
      {"(2PF8.2,F8.2,0PF8.2)", {1.25, 1.25, 1.25}},
      // ---- E ----
      {"(E10.3)", {1.0}},
      {"(E9.3)", {1.0}},
      {"(E8.3)", {1.0}},
      {"(E8.3)", {-1.0}},
      {"(E10.3)", {-1.0}},
      {"(E10.3)", {1e101}},
      {"(E10.3)", {1e-300}},
      {"(E10.3)", {1e-100}},
      {"(E10.3)", {1e-99}},
      {"(E12.4)", {kDenormMin}},
      {"(E12.4)", {1e-320}},
      {"(E12.4)", {kMax}},
      {"(E10.3E1)", {1e10}},
      {"(E10.3E1)", {1.5}},
      {"(E12.3E4)", {1e10}},
      {"(E12.3E3)", {-1e-200}},
      {"(E10.3)", {0.0}},
      {"(E10.3)", {-0.0}},
      {"(E15.8)", {0.1f}},
      {"(E15.8)", {0.1}},
      {"(E12.1)", {0.96}},
      {"(E10.2)", {0.125}},
      {"(E10.1)", {2.5}},
      {"(E10.1)", {0.35}},
      {"(E12.5)", {99999.5}},
      {"(E12.4)", {99999.5}},
      {"(1PE12.3)", {1234.5}},
      {"(2PE12.3)", {1234.5}},
      {"(-2PE12.3)", {1234.5}},
      {"(5PE12.4)", {1.5}},
      {"(1PE10.3)", {0.0}},
      {"(1PE12.4,E12.4,0PE12.4)", {1.5, 1.5, 1.5}},
      {"(-1PE12.4)", {-9.99999}},
      {"(1PE9.2)", {-9.999}},
      {"(E10.3)", {kInf}},
      {"(E3.1)", {kInf}},
      {"(E10.3)", {kNaN}},
      {"(SP,E12.3)", {1.0}},
      // ---- ES ----
      {"(ES12.3)", {1234.5}},
      {"(ES12.3)", {0.0}},
      {"(ES12.3)", {-0.0}},
      {"(ES12.0)", {1.5}},
      {"(ES12.0)", {2.5}},
      {"(ES12.4)", {kMax}},
      {"(ES12.4E1)", {1.5}},
      {"(ES10.3)", {-1e-5}},
      {"(ES9.3)", {-1e-5}},
      {"(2PES12.3)", {1234.5}},
      {"(ES12.3)", {9.9995}},
      {"(ES12.3)", {9.9985}},
      {"(SP,ES12.3)", {1.0}},
      {"(ES10.3)", {-kInf}},
      // ---- D ----
      {"(D12.3)", {1234.5}},
      {"(D12.4)", {kMax}},
      {"(D10.3)", {-0.0}},
      {"(1PD12.4)", {0.000123456}},
      {"(SP,D12.3)", {1.0}},
      // ---- G ----
      {"(G10.3)", {0.0}},
      {"(G10.3)", {-0.0}},
      {"(G10.3)", {1.0}},
      {"(G10.3)", {999.5}},
      {"(G10.3)", {998.5}},
      {"(G10.3)", {0.09996}},
      {"(G10.3)", {0.0999}},
      {"(G10.3)", {0.1}},
      {"(G10.3)", {1234.0}},
      {"(G5.3)", {1.0}},
      {"(G10.3E3)", {1.0}},
      {"(1PG16.9)", {1e10}},
      {"(1PG16.9)", {1.0}},
      {"(1PG16.9E2)", {1e10}},
      {"(2PG16.9)", {1e10}},
      {"(2PG16.9)", {1.0}},
      {"(G12.4E1)", {1.5}},
      {"(G12.4E1)", {1.5e10}},
      {"(G12.4E1)", {1.5e100}},
      {"(G6.4)", {1.5}},
      {"(G7.4)", {1.5e100}},
      {"(G12.4)", {-1.5e-100}},
      {"(-1PG12.4)", {1.5e-100}},
      {"(-1PG12.4)", {1.5}},
      {"(G12.1)", {1.5}},
      {"(G15.7)", {0.1f}},
      {"(G14.6)", {1e6}},
      {"(G14.6)", {999999.4}},
      {"(G14.6)", {999999.5}},
      {"(G14.6)", {1e5}},
      {"(G14.6)", {0.1}},
      {"(G14.6)", {0.099999949}},
      {"(G14.6)", {0.09999995}},
      {"(G14.6)", {-123.456}},
      {"(G14.6)", {1e-5}},
      {"(G11.3)", {kMax}},
      {"(G10.3)", {kInf}},
      {"(G10.3)", {kNaN}},
      {"(G10.3)", {5}},
      {"(G10.3)", {int64_t{-5}}},
      {"(G10.3)", {true}},
      {"(G10.3)", {"abc"sv}},
      {"(G2.3)", {"abc"sv}},
      {"(SP,G12.3)", {5}},
      {"(SP,G12.3)", {1.0}},
      // ---- L ----
      {"(L1,L3)", {true, false}},
      {"(L5)", {true}},
      {"(L)", {false}},
      {"(SP,L3)", {true}},
      // ---- A ----
      {"(A)", {"hello"sv}},
      {"(A)", {""sv}},
      {"(A3)", {"abcdef"sv}},
      {"(A8)", {"abc"sv}},
      {"(A,A)", {"ab"sv, "cd"sv}},
      {"(A)", {"Gr\xF6\xDF" "e \xE4\xFC"sv}},
      {"(A5)", {"a'b\"c"sv}},
      // ---- positioning ----
      {"(A,5X)", {"ab"sv}},
      {"(A,5X,\"|\")", {"ab"sv}},
      {"(A,T10)", {"ab"sv}},
      {"(A,T10,A)", {"ab"sv, "cd"sv}},
      {"(A,T1,A)", {"abcdef"sv, "xy"sv}},
      {"(A,TL3,A)", {"abcdef"sv, "xy"sv}},
      {"(A,TR3,A)", {"abcdef"sv, "xy"sv}},
      {"(A,TL10,A)", {"abcdef"sv, "xy"sv}},
      {"(A,T20,A,TL15,A)", {"abcdef"sv, "xy"sv, "z"sv}},
      {"(A,TL3,TR5,A)", {"abcdef"sv, "xy"sv}},
      {"(A,5X,TL2,A)", {"abcdef"sv, "xy"sv}},
      {"(A,TL3,A,T10,A)", {"abcdef"sv, "xy"sv, "z"sv}},
      {"(A,5X/A)", {"ab"sv, "cd"sv}},
      {"(T5,I3,T1,I2)", {123, 45}},
      {"(I3,X,I3,2X,I3)", {1, 2, 3}},
      {"(10X,A,TL5,A)", {"abc"sv, "z"sv}},
      // ---- texts, groups, reversion, records ----
      {"('it''s',\"q\"\"q\")", {}},
      {"(3HabcI3)", {5}},
      {"(3h a ,I2)", {7}},
      {"('x=',F6.2,' y=',F6.2)", {1.0, -2.0}},
      {"(I3,I3)", {1, 2, 3, 4, 5}},
      {"(A,2(I3,:,','))", {"x"sv, 1, 2, 3, 4, 5}},
      {"(A,2(I3,','))", {"x"sv, 1, 2, 3, 4, 5}},
      {"(I3,/)", {1}},
      {"(I3)", {}},
      {"()", {}},
      {"('abc',I3,'def')", {}},
      {"('abc',:,I3,'def')", {}},
      {"(I3,'abc',I3,'def')", {7}},
      {"(I3,(I3),(2I4))", {1, 2, 3, 4, 5, 6, 7}},
      {"(I3,2(I3,(I2)))", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"(2(A,2(I2,1X)),A)", {"a"sv, 1, 2, "b"sv, 3, 4, "c"sv}},
      {"(I3//I3)", {1, 2}},
      {"(I3,2/I3)", {1, 2}},
      {"(/I3/)", {1}},
      {"(1X,3(F6.2))", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}},
      {"(1P,2E11.3,0P,F6.2)", {1.0, 2.0, 3.0, 4.0}},
      {"(SP,I3,(I3))", {1, 2, 3, 4}},
      {"(I2,:)", {1, 2}},
      {"(\"prompt: \",$)", {}},
      {"(A,I3,$)", {"n="sv, 42}},
      {"  ( i5 , f8.3 , e12.4 )  ", {1, 2.0, 3.0}},
      {"(BN,I3,BZ,I3)", {1, 2}},
      // ---- list-directed ----
      {"", {}},
      {"", {1, 2}},
      {"", {-2147483647 - 1, std::numeric_limits<int32_t>::max()}},
      {"", {int64_t{1}, int64_t{-5}, std::numeric_limits<int64_t>::min()}},
      {"", {"a"sv, "b"sv}},
      {"", {"x"sv, 1}},
      {"", {1, "x"sv}},
      {"", {"a"sv, true, "b"sv}},
      {"", {true, false, "q"sv, true}},
      {"", {1.0f, 1.0}},
      {"", {0.1f, 0.1}},
      {"", {1e10f, 1e100, -0.0f, -0.0}},
      {"", {1e-5f, 1e-3f, 0.1f, 1e8f, 1e9f, 123456789.0f}},
      {"", {0.5f, 1e7f, 9.9999999e-2f, 3.4028235e38f, 1.17549435e-38f, 1e-45f}},
      {"", {1e-5, 1e5, 1e16, 1e17, 5e-2, 0.099999999999999999}},
      {"", {123456789012345678.0, kMax, kDenormMin, -1.5, 2.0 / 3.0}},
      {"", {kInf, -kInf, kNaN, kNaNF, kInfF}},
      {"", {0.0f, 0.0, 10.0f, 100.0}},
      {"", {"value"sv, 3.5, "units"sv}},
  };
}

// The fixed cases come first and the generated ones follow, so positions in the table are the same
// on every run.
std::vector<OutputCase> build() {
  std::vector<OutputCase> cases = fixed_cases();
  // The temporary vector returned by random_cases lives until the loop ends, so moving its
  // elements out leaves only moved-from objects behind in it.
  for (OutputCase& c : random_cases()) cases.push_back(std::move(c));
  return cases;
}

}  // namespace

// The function-local static is built once, on the first call, and C++ makes that initialization
// thread-safe. Every caller gets a reference to the same vector, which stays valid for the rest of
// the program.
const std::vector<OutputCase>& gfortran_output_cases() {
  static const std::vector<OutputCase> cases = build();
  return cases;
}

}  // namespace tarvo::fio::testing
