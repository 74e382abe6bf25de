// The RF bucket: synchronous phase phis = asin(Us / U) with the ramp's voltage per turn
// Us = rMag · 2π · rSyn · dB/dt, bucket size Buck = sqrt(U γ q / |h η M|) · 2π rSyn · BUCKF(phis),
// and the momentum half-height dp/p = sqrt(U q F / (π M c² h η γ)) / β with
// F = (π − 2 phis) sin phis − 2 cos phis. Where no bucket exists (Us > U, above transition, a voltage
// of the wrong sign) the tool prints "no bucket" instead of numbers that are no numbers.
#include "batch/rf_bucket.h"

#include <array>
#include <cmath>
#include <span>

#include "batch/test_tools.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "model/constants.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr std::array<double, 92> T = {
    1,        0.954105, 0.917558, 0.884511, 0.853741, 0.825676, 0.796983, 0.770443, 0.744906, 0.720257,
    0.696413, 0.673303, 0.650875, 0.629082, 0.607888, 0.587261, 0.567174, 0.547603, 0.528529, 0.509993,
    0.491799, 0.474114, 0.456865, 0.44004,  0.42363,  0.407624, 0.392015, 0.376794, 0.361955, 0.347489,
    0.333392, 0.319657, 0.306279, 0.293252, 0.280571, 0.268231, 0.256229, 0.24456,  0.233218, 0.222202,
    0.211505, 0.201125, 0.191058, 0.181301, 0.171848, 0.162698, 0.153845, 0.145288, 0.137022, 0.129044,
    0.121349, 0.113936, 0.1068,   0.099938, 0.093346, 0.087021, 0.080959, 0.075156, 0.069609, 0.064314,
    0.059267, 0.054464, 0.049902, 0.045576, 0.041482, 0.037616, 0.033974, 0.030551, 0.027344, 0.024346,
    0.021555, 0.018964, 0.016569, 0.014365, 0.012347, 0.010509, 0.008845, 0.00735,  0.006018, 0.004842,
    0.003816, 0.002933, 0.002185, 0.001565, 0.001064, 0.000675, 0.000386, 0.000188, 0.000068, 0.000012,
    0,        0};

constexpr double TWO_PI = 6.2831853072;
constexpr double PI = 3.1415926536;
constexpr double ELECTRON_U = 0.0005485799097053377;
constexpr double U_EV = 931494043.0;
constexpr int TEXT_NO_BUCKET = 2607;

double single(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

double BUCKF(double phi) {
  double d = std::abs(phi * 57.29578);
  if (!(d <= 90.1)) d = 90.1;
  const int m = static_cast<int>(d + 1.0);
  const double a = single(T[static_cast<std::size_t>(m - 1)]);
  const double b = single(T[static_cast<std::size_t>(m)]);
  return a + (d - m + 1) * (b - a);
}

void rf_bucket(Program& p, const ToolArgs& x) {
  const double Bdot = x.value(1).value_or(0.0);
  const double U = 1000.0 * x.value(2).value_or(0.0);
  const double h = x.value(3).value_or(0.0);
  std::array<double, 20> results{};
  int offset = p.CALC_CONTROL.RESULT_COUNT, stable_h = 0, stable_v = 0;
  COSM(p, " ", results, offset, stable_h, stable_v, 20);
  const double alfap = results[5];
  const BeamState& b = p.BEAM_STATE;
  const double v = b.velocity;
  const double gamma = 100.0 / std::sqrt(10000.0 - v * v);
  const double eta = alfap - 1.0 / (gamma * gamma);
  const double rMag = b.DIPOLE_RADIUS, rSyn = b.RING_RADIUS;
  const double Us = rMag * TWO_PI * rSyn * Bdot;
  const double q = b.charge_state, A = b.mass_number;
  const double M = A - q * ELECTRON_U;
  double phis = NO_VALUE, buck = 0.0, dpp = 0.0;
  bool bucket = !(Us > U) && U != 0.0 && std::isfinite(gamma);
  if (bucket) {
    phis = std::asin(Us / U);
    const double F = (PI - 2.0 * phis) * std::sin(phis) - 2.0 * std::cos(phis);
    const double size = U * gamma * q / std::abs(h * eta * M);
    const double height = U * q * F / (PI * M * U_EV * h * eta * gamma);
    bucket = std::isfinite(phis) && size >= 0.0 && height >= 0.0 && std::isfinite(size) && std::isfinite(height) &&
             v != 0.0;
    if (bucket) {
      buck = std::sqrt(size) * TWO_PI * rSyn * BUCKF(phis);
      dpp = std::sqrt(height) / (0.01 * v);
    } else {
      phis = NO_VALUE;
    }
  }
  const double degree = b.degree_factor;
  p.units.write(COMMAND_WINDOW_UNIT, "(A,4F12.6)",
                {std::string_view("     B-Pu,U,rMag,rSyn="), Bdot, U / 1000.0, rMag, rSyn,
                 std::string_view(" gamma,alfap,eta,harm="), gamma, alfap, eta, h,
                 std::string_view("  phis,Buck,dp/p,fSyn="), phis / degree, buck, dpp});
  if (!bucket) p.units.write(COMMAND_WINDOW_UNIT, message_text(p, TEXT_NO_BUCKET), {});
}

}  // namespace tarvo
