// Tools 22 and 24. Both tables are bounded (100 settings, 1000 lengths): quadrupoles beyond them are
// left out with a warning. A ratio with a recorded or current length of 0 is written as 1, so that a
// macro never sets a strength to 0 or to a number that is none.
#include "batch/quadrupole_tools.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "batch/test_tools.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "model/field_values.h"
#include "platform/fio/unit_table.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Message shown when a table bound is reached; its one argument is the bound that was hit.
constexpr int TEXT_TABLE_FULL = 2610;
constexpr int QUADRUPOLE = 3;
constexpr int DRIFT = 2;

// Example: ratio(0.5, 0.4) = 1.25, while ratio(0.5, 0.0) and ratio(0.0, 0.4) both give 1.
double ratio(double a, double b) { return a != 0.0 && b != 0.0 ? a / b : 1.0; }

// Walks the table from index 2 and stores the length (parameter 4) of the k-th quadrupole in
// recorded_lengths[k], k from 1. write_macros walks in the same order, so the k-th quadrupole of
// both passes must be the same element.
void record_lengths(Program& p) {
  TestToolState& s = p.BATCH_STATE.tools;
  const ElementTable& t = p.ELEMENT_TABLE;
  int k = 0;
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) != QUADRUPOLE) continue;
    // Checked before the increment, so slots 1 to RECORDED_QUADRUPOLES are used; later quadrupoles
    // keep what was stored before.
    if (k == RECORDED_QUADRUPOLES) {
      show_message(p, TEXT_TABLE_FULL, {RECORDED_QUADRUPOLES}, 0);
      return;
    }
    s.recorded_lengths[static_cast<std::size_t>(++k)] = t.param(i, 4);
  }
}

bool open_macro(Program& p, int unit, const std::string& name) {
  fio::OpenOptions o;
  o.file = (std::filesystem::path(p.program_folder) / name).string();
  o.status = fio::FileStatus::Replace;
  return p.units.open(unit, o) == 0;
}

// Units 51, 52 and 53 carry the files in the order of names; each quadrupole pairs its current
// length with the slot of the same position.
void write_macros(Program& p) {
  TestToolState& s = p.BATCH_STATE.tools;
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::string names[3] = {"vorqpsetzen.mak", "nachqplesen.mak", "laengenanpassen.mak"};
  for (int f = 0; f < 3; ++f) {
    const int unit = 51 + f;
    open_macro(p, unit, names[f]);
    p.units.write_record(unit, "! ----- " + names[f] + " " + std::string(51, '-'));
    p.units.write_record(unit, "!");
    p.units.write_record(unit, "kele");
  }
  int k = 0;
  bool full = false;
  for (int i = 2; i <= t.count; ++i) {
    const double length = t.param(i, 4);
    if (t.type(i) == QUADRUPOLE) {
      // Past the bound, quadrupoles are skipped but drifts are still written, and the warning
      // comes once after the files are closed.
      if (k == RECORDED_QUADRUPOLES) {
        full = true;
        continue;
      }
      double& recorded = s.recorded_lengths[static_cast<std::size_t>(++k)];
      const std::string_view label = t.label(i).view();
      // Unit 51 gets recorded/current and unit 52 the inverse: recorded 0.5 and current 0.4 give
      // 1.25 and 0.8.
      p.units.write(51, "(3A,F12.8)", {std::string_view("'"), label, std::string_view("',-8,"), ratio(recorded, length)});
      p.units.write(52, "(3A,F12.8)", {std::string_view("'"), label, std::string_view("',-8,"), ratio(length, recorded)});
      p.units.write(53, "(I5,A,F16.8,A,F16.10)",
                    {i - 1, std::string_view(",4,"), length, std::string_view(" ,,5,"), t.param(i, 5)});
      // Written through the reference, so a second write with unchanged lengths gives ratios of 1.
      recorded = length;
    } else if (t.type(i) == DRIFT) {
      p.units.write(53, "(I5,A,F16.8)", {i - 1, std::string_view(",4,"), length});
    }
  }
  for (int unit = 51; unit <= 53; ++unit) {
    p.units.write_record(unit, "*");
    p.units.close(unit);
  }
  if (full) show_message(p, TEXT_TABLE_FULL, {RECORDED_QUADRUPOLES}, 0);
}

}  // namespace

// Recording clears the index list and refills it from index 1; interpolation walks that list by
// position, so A and B pair by the k-th quadrupole of the latest recording.
void quadrupole_settings(Program& p, const ToolArgs& x) {
  TestToolState& s = p.BATCH_STATE.tools;
  const std::optional<double> t = x.value(1);
  if (!t) return;
  const ElementTable& e = p.ELEMENT_TABLE;
  if (*t == 0.0 || *t == 1.0) {
    s.quadrupoles.fill(0);
    auto& setting = *t == 0.0 ? s.setting_a : s.setting_b;
    int k = 0;
    for (int i = 1; i <= e.count; ++i) {
      if (e.type(i) != QUADRUPOLE) continue;
      // Quadrupoles past the bound are neither stored nor listed; their list slots stay 0 from the
      // fill.
      if (k == SETTING_QUADRUPOLES) {
        show_message(p, TEXT_TABLE_FULL, {SETTING_QUADRUPOLES}, 0);
        break;
      }
      ++k;
      setting[static_cast<std::size_t>(k)] = ELTES(p, i, 0.0);
      s.quadrupoles[static_cast<std::size_t>(k)] = i;
      tool_line(p, "(1X,A,F16.8)", {e.label(i).view(), setting[static_cast<std::size_t>(k)]});
    }
    return;
  }
  for (int k = 1; k <= SETTING_QUADRUPOLES; ++k) {
    const int i = s.quadrupoles[static_cast<std::size_t>(k)];
    // A zero index ends the recorded list; with nothing recorded, nothing is set or printed.
    if (i == 0) break;
    const double a = s.setting_a[static_cast<std::size_t>(k)];
    const double b = s.setting_b[static_cast<std::size_t>(k)];
    // Example: A = 2, B = 3 gives 2.5 for t = 0.5 and 4 for t = 2, so a t outside 0..1
    // extrapolates.
    const double v = ELTESS(p, i, 0.0, a + *t * (b - a));
    tool_line(p, "(1X,A,3F16.8)", {e.label(i).view(), a, v, b});
  }
}

void length_macros(Program& p, const ToolArgs& x) {
  switch (x.integer_or(1, 0)) {
    case 1: record_lengths(p); break;
    case 2: write_macros(p); break;
    default: break;
  }
}

}  // namespace tarvo
