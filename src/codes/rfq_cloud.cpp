// The RFQ cloud import (see rfq_cloud.h). Point lines hold x [cm], x' [mrad], y [cm], y' [mrad], the
// RF phase [degrees] and a momentum value in six fields of 16 columns.
#include "codes/rfq_cloud.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/text_line_reports.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/text_readers.h"
#include "optics/beam_definition.h"
#include "platform/fio/internal_file.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"
#include "ring/cloud_allocation.h"

namespace tarvo {

namespace {

// Lines beyond this count are not read. Message 2205 reports the cut, and the cloud gets the first
// lines only.
constexpr int MAX_POINT_LINES = 1111111;
constexpr int POINT_UNIT_MESSAGE = 321;
constexpr int TEXT_CUT_LINE = 2745;

// Mass and charge start from the current beam, and an energy of 0 keeps the current energy (KBET
// is not called). A later line with the same key overrides an earlier one.
struct RfqParameters {
  double mass = 0.0;                        // u
  double charge = 0.0;                      // charge state
  double energy = 0.0;                      // keV, whole ion; 0 = not given
  double frequency = 216.8159942626953;     // MHz
  std::string points = "fort.40";
};

std::string_view trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// One "key = value ! comment" line; false when the value of a number key is no number (NaN and
// Infinity are none), which would leave the particle of the import unknown.
bool parameter_line(std::string_view line, RfqParameters& r) {
  const std::size_t comment = line.find('!');
  const std::string_view body = line.substr(0, comment);
  const std::size_t equals = body.find('=');
  // A line without '=' is passed over, and so is a line with an unknown key.
  if (equals == std::string_view::npos) return true;
  const std::string_view key = trimmed(body.substr(0, equals));
  const std::string_view value = body.substr(equals + 1);
  double* number = key == "masse" ? &r.mass : key == "ladung" ? &r.charge : key == "energie" ? &r.energy
                 : key == "frequenz" ? &r.frequency : nullptr;
  if (number) return RREAD(value, *number) == 0;
  if (key == "punkte") r.points = std::string(trimmed(value));
  return true;
}

// Message 321 as its first line alone.
void no_points(Program& p) {
  LineBuffer& b = p.LINE_BUFFER;
  fio::write_internal(fio::InternalFile{b.line_data(1), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES}, message_text(p, POINT_UNIT_MESSAGE), {});
  ZEISIG(p, 1, 0);
}

bool open_points(Program& p, int unit, const std::string& name) {
  fio::OpenOptions o;
  o.file = name;
  // Status Old: a point file that does not exist fails the open instead of being created.
  o.status = fio::FileStatus::Old;
  o.action = fio::Action::Read;
  return p.units.open(unit, o) == 0;
}

}  // namespace

int PARMTEQ_IMPORT(Program& p, int parameter_unit, int point_unit) {
  BeamState& b = p.BEAM_STATE;
  RfqParameters r;
  r.mass = b.mass_number;
  r.charge = b.charge_state;
  std::string line;
  int number = 0;
  bool readable = true;
  while (readable && p.units.read_record(parameter_unit, line) == 0) {
    ++number;
    // Padded to 128 blank columns, so every line has the same width whatever the file held.
    line.resize(128, ' ');
    if (!p.earlier_build()) TABU(p, line);
    readable = parameter_line(line, r);
  }
  p.units.close(parameter_unit);
  // The loop stops at the first unreadable line, so line and number still name that line here.
  if (!readable) {
    no_points(p);
    LESEFEHLER(p, number, line, STBL(line));
    return 0;
  }

  // Written as negated comparisons so that a NaN also fails. A negative charge passes, and only
  // zero is refused.
  if (!(r.mass > 0.0) || r.charge == 0.0 || !(r.frequency > 0.0) || !(r.energy >= 0.0)) {
    no_points(p);
    show_message(p, 2203, {r.mass, r.charge, r.frequency, r.energy}, 1);
    return 0;
  }

  // Every point into scratch first.
  if (!open_points(p, point_unit, r.points)) {
    no_points(p);
    show_message(p, 2204, {std::string_view(r.points)}, 1);
    return 0;
  }
  // A last line that the file ends inside before its six fields are complete was cut short.
  const int cut = cut_last_line(r.points);
  std::vector<std::array<double, 6>> points;
  bool more = false;
  while (p.units.read_record(point_unit, line) == 0) {
    // Checked only after a further line was read, so a file of exactly MAX_POINT_LINES lines shows
    // no message.
    if (static_cast<int>(points.size()) == MAX_POINT_LINES) {
      more = true;
      break;
    }
    const int n = static_cast<int>(points.size()) + 1;
    const bool cut_short = n == cut && used_part(line).size() < 96;
    // 96 columns are six fields of 16, so a shorter line still yields all six fields.
    line.resize(96, ' ');
    std::array<double, 6> a{};
    if (cut_short || read_finite(std::string_view(line).substr(0, 96), "(6E16.8)",
                                 {&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]}) != 0) {
      // Only the local list has been filled so far: particle, cloud and mode are untouched.
      p.units.close(point_unit);
      no_points(p);
      LESEFEHLER(p, n, line, STBL(line));
      if (cut_short) show_message(p, TEXT_CUT_LINE, {}, 1);
      return 0;
    }
    points.push_back(a);
  }
  p.units.close(point_unit);
  if (more) show_message(p, 2205, {std::int32_t{MAX_POINT_LINES}}, 1);
  const int n = static_cast<int>(points.size());
  if (n < 2) {
    no_points(p);
    return 0;
  }
  if (REGENGOTT(p, n, 0) == 0) {
    no_points(p);
    return 0;
  }

  // This order is required: KART and KBET set b.velocity before beta is taken from it below. The
  // KBET argument is MeV per unit of mass, so 3000 keV at mass 15 gives -0.2.
  KART(p, r.mass, r.charge);
  if (r.energy > 0.0) KBET(p, -r.energy / 1000.0 / r.mass);

  CalcControl& c = p.CALC_CONTROL;
  const double beta = b.velocity / 100.0;
  // This is mm of path per degree of RF phase, negated. At beta 0.1 and 216.816 MHz it is
  // 0.1·299792458/(360·216.816)·0.001 ≈ 0.384, so k ≈ -0.384.
  const double k = -(beta * 299792458.0) / (360.0 * r.frequency) * 0.001;
  const ParticleRecord& species = c.SEPARATE_PARTICLE ? b.beam_particle_record : b.reference_record;
  // Slot 0 is the reference particle at zero coordinates, and point i goes to slot i. The loop
  // therefore runs to n inclusive.
  for (int i = 0; i <= n; ++i) {
    CloudParticle& q = p.CLOUD_STORE.at(1, i);
    q.x = {};
    if (i > 0) {
      const std::array<double, 6>& a = points[static_cast<std::size_t>(i - 1)];
      // cm become mm (×10), mrad become rad (×0.001), and the phase becomes a position through k.
      q.x = {10.0 * a[0], 0.001 * a[1], 10.0 * a[2], 0.001 * a[3], k * a[4], a[5] / (2.0 - beta)};
    }
    if (!p.earlier_build()) {
      q.first_value = species[PR_SPARE];
      q.charge_state = species[PR_CHARGE];
      q.mass_number = species[PR_MASS_NUMBER];
      q.energy = species[PR_ENERGY];
    }
    q.status = 0;
  }
  // Mode 2 is the particle-cloud mode the import switches to. Space charge is switched off, and
  // both start times are set to 0.
  c.CALCULATION_MODE = 2;
  c.SPACE_CHARGE = false;
  c.CLOUD_STALE = true;
  c.CLOUD_CHOICE = -1;
  b.start_time = 0.0;
  p.CLOUD_COUNTS.start_time = 0.0;
  LineBuffer& lb = p.LINE_BUFFER;
  // Message 320 is filled with the number of points taken.
  fio::write_internal(fio::InternalFile{lb.line_data(1), LINE_BUFFER_WIDTH, LINE_BUFFER_LINES}, message_text(p, 320),
                      {std::int32_t{n}});
  ZEISIG(p, 1, 0);
  return 0;
}

}  // namespace tarvo
