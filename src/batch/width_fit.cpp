// Tool 10. The state lives in WIDTH_FIT_STATE for the whole run. Sub-cases that need the labels of
// sub-case 1, the monitor pair of sub-case 4, the fit variables or the candidates of an earlier
// evaluation are refused with a message while these are missing.
#include "batch/width_fit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include "batch/test_tools.h"
#include "diagnostics/beam_from_profiles.h"
#include "interp/file_slots.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "platform/fio/internal_file.h"
#include "interp/time_helpers.h"
#include "model/element_queries.h"
#include "model/preparation_pass.h"
#include "online/device_access.h"
#include "optics/beam_definition.h"
#include "ring/beam_store.h"
#include "ring/fit_iteration.h"
#include "ring/fit_table.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "diagnostics/optics_file.h"
#include "store/matrix_stores.h"

namespace tarvo {

namespace {

constexpr int TEXT_SETUP_MISSING = 2612;
constexpr int TEXT_OUT_OF_RANGE = 1003;
constexpr std::string_view RECORD_FORMAT = "(I4,2I3,1X,A8,E15.7,1X,A8,E15.7)";

// Both fit-constraint rows 1 and 2 must name an element inside 1..ELEMENT_TABLE.count.
// variable_strength indexes the element table through these numbers, so a zero or out-of-range
// number would address outside the loaded elements.
bool fit_variables_set(const Program& p) {
  for (int row = 1; row <= 2; ++row) {
    const int e = p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(row)].variable_element;
    if (e < 1 || e > p.ELEMENT_TABLE.count) return false;
  }
  return true;
}

// The pair is usable when both numbers are at least 2 and the first lies in the table. The second
// must leave room for second_monitor + 1, because monitor_width reads second_monitor for x and
// second_monitor + 1 for y. Example: with 40 elements, second_monitor may be at most 39. Sub-case
// 4 stores the given numbers plus one, so an absent number becomes 0 and fails here.
bool monitors_set(const Program& p) {
  const WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  return w.first_monitor >= 2 && w.second_monitor >= 2 && w.second_monitor + 1 <= p.ELEMENT_TABLE.count &&
         w.first_monitor <= p.ELEMENT_TABLE.count;
}

// Initialises the protocol slot only when INIT_ISOPEN reports neither an existing nor a created
// file, then returns its unit. Every protocol write goes through here, so no sub-case needs a
// separate opening step.
int fit_protocol(Program& p) {
  int state = 0;
  INIT_ISOPEN(p, SLOT_FIXI, state);
  if (state != SLOT_EXISTING && state != SLOT_CREATED) INIT(p, SLOT_FIXI, 0, state);
  return p.UNIT_TABLE[UNIT_FIXI];
}

// A line to the fit protocol and into LINE_BUFFER line `line`.
void protocol_line(Program& p, int line, std::string_view format, std::initializer_list<fio::OutItem> items) {
  p.units.write(fit_protocol(p), format, items);
  fio::InternalFile buffer{p.LINE_BUFFER.line_data(line), LINE_BUFFER_WIDTH, 1};
  p.OUTPUT_PATH.IO_STATUS = fio::write_internal(buffer, format, items);
}

// Slot j is filled by SAVLES mode 4 followed by PUTM_PUTS. install_candidate reverses this with
// PUTM_GETS and then SAVLES mode 2.
void store_candidate(Program& p, int j) {
  SAVLES(p, 4, p.SAVED_BEAM);
  int status = 0;
  PUTM_PUTS(p, j, status);
}

void install_candidate(Program& p, int j) {
  int status = 0;
  PUTM_GETS(p, j, status);
  SAVLES(p, 2, p.SAVED_BEAM);
}

// EMMY_2 builds a start beam from the monitor pair with root choices cx and cy. MATRIX then
// recomputes, so that CURRENT_BEAM reflects that beam.
void emmy(Program& p, int cx, int cy) {
  const WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  EMMY_2(p, w.first_monitor, w.second_monitor, cx, cy);
  MATRIX(p);
}

// Steps 1 to 4 of the candidate set-up: all four root combinations into slots 1..4.
void set_up_candidates(Program& p) {
  // Slot j takes the pair CHOICES[j-1]: slot 1 (1,1), slot 2 (1,2), slot 3 (2,2), slot 4 (1,2).
  // Setting current_solution to 1 makes the next fit_step start from slot 1.
  constexpr int CHOICES[4][2] = {{1, 1}, {1, 2}, {2, 2}, {1, 2}};
  for (int j = 1; j <= 4; ++j) {
    emmy(p, CHOICES[j - 1][0], CHOICES[j - 1][1]);
    store_candidate(p, j);
  }
  p.BATCH_STATE.tools.width_fit.current_solution = 1;
}

// A reference to parameter 5 of the row's variable element, the strength that BL squares. Writing
// through it changes the element table directly.
double& variable_strength(Program& p, int row) {
  return p.ELEMENT_TABLE.param(p.FIT_CONSTRAINTS.row[static_cast<std::size_t>(row)].variable_element, 5);
}

void fit_step(Program& p) {
  WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  install_candidate(p, w.current_solution);
  for (int k = 0; k < 2; ++k) {
    double& s = variable_strength(p, k + 1);
    // The strengths are saved before scaling, so that evaluate can restore both when the
    // measurement matches a different candidate.
    w.saved_strengths[static_cast<std::size_t>(k)] = s;
    // The factor goes through float, so the scale is 0.96 in single precision, not the exact
    // double 0.96.
    s *= static_cast<double>(0.96f);
  }
  int passes = 0, status = 0;
  RECH(p, passes, status);
  const Matrix6& sigma = p.TRANSFER_MATRICES.CURRENT_BEAM;
  // '-' marks a zero or negative x (s12) or y (s34) correlation of the fitted beam, '+' a positive
  // one.
  w.signs = {sigma(1, 2) <= 0.0 ? '-' : '+', sigma(3, 4) <= 0.0 ? '-' : '+'};
  protocol_line(p, 1, "(A,2I4,2X,A1,1X,A1,A,2F16.12)",
                {std::string_view(" --- rech:"), passes, status, std::string_view(&w.signs[0], 1),
                 std::string_view(&w.signs[1], 1), std::string_view("    variable:"), variable_strength(p, 1),
                 variable_strength(p, 2)});
  ZEISIG(p, 1, 1);
  // For every candidate beam under the fitted strengths, the expected widths are √|s11| and
  // √|s33|. evaluate matches the measured widths against these.
  for (int j = 1; j <= 4; ++j) {
    install_candidate(p, j);
    MATRIX(p);
    const Matrix6& s = p.TRANSFER_MATRICES.CURRENT_BEAM;
    w.expected[static_cast<std::size_t>(j)] = {std::sqrt(std::abs(s(1, 1))), std::sqrt(std::abs(s(3, 3)))};
  }
  // Reinstalling the current candidate last leaves its beam in place for the next evaluation.
  install_candidate(p, w.current_solution);
}

// Parameter 6 of element second_monitor + plane: plane 0 gives x, plane 1 gives y.
double& monitor_width(Program& p, int plane) {
  return p.ELEMENT_TABLE.param(p.BATCH_STATE.tools.width_fit.second_monitor + plane, 6);
}

void evaluate(Program& p) {
  WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  w.measured = {monitor_width(p, 0), monitor_width(p, 1)};
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  protocol_line(p, 1, "(A,F6.2,A,F6.2,A,F6.2,A,F6.2,A)",
                {std::string_view("  gemessene Strahlbreiten x="), w.measured[0], std::string_view("  y="), w.measured[1],
                 std::string_view(" (alte Strahlbreiten waren x="), w.previous[0], std::string_view("  y="), w.previous[1],
                 std::string_view(")")});
  // The required widths are the square roots of targets 1 and 2, so a target of 4 is shown as
  // 2.00.
  protocol_line(p, 2, "(A,F6.2,A,F6.2)",
                {std::string_view(" geforderte Strahlbreiten x="), std::sqrt(std::abs(f.TARGET[1])),
                 std::string_view("  y="), std::sqrt(std::abs(f.TARGET[2]))});
  ZEISIG(p, 2, 1);
  // Sub-cases 2 and 4 set setup_pending. The first evaluation after either of them builds
  // candidates and fits instead of comparing.
  if (w.setup_pending) {
    w.setup_pending = false;
    w.current_solution = 1;
    w.previous = w.measured;
    emmy(p, 1, 1);
    const Matrix6& s = p.TRANSFER_MATRICES.CURRENT_BEAM;
    // Root 2 is taken for each plane whose correlation under root 1 is positive. Example: s12 > 0
    // and s34 ≤ 0 gives (2,1), which is recomputed and stored as candidate 1.
    const int cx = s(1, 2) > 0.0 ? 2 : 1, cy = s(3, 4) > 0.0 ? 2 : 1;
    if (cx == 2 || cy == 2) emmy(p, cx, cy);
    store_candidate(p, 1);
    constexpr int CHOICES[3][2] = {{1, 2}, {2, 2}, {1, 2}};
    for (int j = 2; j <= 4; ++j) {
      emmy(p, CHOICES[j - 2][0], CHOICES[j - 2][1]);
      store_candidate(p, j);
    }
    fit_step(p);
    return;
  }
  // The distance is Euclidean in the (x, y) width plane, and ties keep the lower j because the
  // test is strict. Example: expected (2.0, 3.0) against measured (2.3, 3.4) gives 0.5.
  double best = 3.33e33;
  for (int j = 1; j <= 4; ++j) {
    const auto& e = w.expected[static_cast<std::size_t>(j)];
    const double d = std::hypot(e[0] - w.measured[0], e[1] - w.measured[1]);
    if (d < best) {
      best = d;
      w.chosen_solution = j;
    }
  }
  protocol_line(p, 1, "(A)", {std::string_view(" erwartete Strahlbreiten:")});
  for (int j = 1; j <= 4; ++j) {
    const auto& e = w.expected[static_cast<std::size_t>(j)];
    protocol_line(p, j + 1, "(A,F6.2,A,F6.2,A)",
                  {std::string_view(" x="), e[0], std::string_view(" mm   y="), e[1], std::string_view(" mm")});
  }
  ZEISIG(p, 5, 1);
  protocol_line(p, 1, "(A,I2)", {std::string_view(" am besten pa\xDFt L\xF6sung"), w.chosen_solution});
  ZEISIG(p, 1, 1);
  // On a mismatch, both strengths and both monitor widths return to their values before the last
  // fit step. `previous` stays unchanged and no new fit is run.
  if (w.chosen_solution != w.current_solution) {
    variable_strength(p, 1) = w.saved_strengths[0];
    variable_strength(p, 2) = w.saved_strengths[1];
    monitor_width(p, 0) = w.previous[0];
    monitor_width(p, 1) = w.previous[1];
    protocol_line(p, 1, "(A)", {std::string_view(" ... unerwarteterweise, also neuer Anlauf ...")});
    ZEISIG(p, 1, 1);
    return;
  }
  // On a match, the measurement becomes the new baseline, all four slots are rebuilt from the
  // installed beam, and the next fit step follows.
  w.previous = w.measured;
  set_up_candidates(p);
  fit_step(p);
}

void beam_setting(Program& p, const ToolArgs& x) {
  WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  MefiSelection& m = p.MEFI_SELECTION;
  std::int32_t* index[3] = {&m.ENERGY, &m.FOCUS, &m.INTENSITY};
  for (int k = 0; k < 3; ++k)
    if (const int v = x.integer_or(k + 2, 0); v != 0) *index[k] = v;
  std::string time, date;
  UHRDAT(p, time, date);
  tool_line(p, "(A,I4,I2,I3)", {std::string_view(" test,10 - EFI="), m.ENERGY, m.FOCUS, m.INTENSITY});
  const int unit = fit_protocol(p);
  p.units.write(unit, "(A)", {std::string_view()});
  p.units.write(unit, "(6A,I4,I2,I3)",
                {std::string_view(" ----- "), std::string_view(date), std::string_view(" - "), std::string_view(time),
                 std::string_view(" h  -  EFI="), std::string_view(), m.ENERGY, m.FOCUS, m.INTENSITY});
  // energy_applied persists between calls. A new setting at the same energy therefore skips KBET,
  // VARUS and the VAZUVA pass over the whole table.
  if (m.ENERGY != w.energy_applied) {
    const double energy = static_cast<double>(VORANDA(p, m.ENERGY));
    KBET(p, -energy);
    VARUS(p);
    VAZUVA(p, 1, p.ELEMENT_TABLE.count, 0, 1, 1);
    w.energy_applied = m.ENERGY;
  }
  // With a monitor pair set, VAZUVA runs on the second monitor element alone.
  if (monitors_set(p)) VAZUVA(p, w.second_monitor, w.second_monitor, 0, 1, 5);
  const double f = static_cast<double>(VORANDA_FOK(p, m.ENERGY, m.FOCUS));
  // FSTD receives the square of the focus value for both of its values.
  FSTD(p, 2, f * f, f * f);
  w.setup_pending = true;
}

void quadrupole_record(Program& p, bool with_strengths) {
  const WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  const MefiSelection& m = p.MEFI_SELECTION;
  // BL reads the element after each label's lookup. Without strengths, both values are written as
  // 0.
  const double a = with_strengths ? BL(p, w.lookups[0] + 1) : 0.0;
  const double b = with_strengths ? BL(p, w.lookups[1] + 1) : 0.0;
  write_storage_journal(p, RECORD_FORMAT, {m.ENERGY, m.FOCUS, m.INTENSITY, w.labels[0].view(), a, w.labels[1].view(), b});
  tool_line(p, "(2A,I4,I2,I3,1X,A8,E15.7,1X,A8,E15.7,A)",
            {std::string_view(" test,10 - "), std::string_view("\""), m.ENERGY, m.FOCUS, m.INTENSITY, w.labels[0].view(), a,
             w.labels[1].view(), b, std::string_view("\"")});
}

void name_quadrupoles(Program& p, const ToolArgs& x) {
  WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  for (int k = 0; k < 2; ++k) {
    // Texts 2 and 3 are cut to 8 characters. A LABCON result below 1 is raised to 1, so BL reads
    // from element 2 onward.
    w.labels[static_cast<std::size_t>(k)] = x.text[static_cast<std::size_t>(k + 1)].view().substr(0, 8);
    w.lookups[static_cast<std::size_t>(k)] = std::max(LABCON(p, w.labels[static_cast<std::size_t>(k)].view(), 1), 1);
  }
  w.named = true;
  tool_line(p, "(4A,I5,A,I5,A)",
            {std::string_view(" test,10 - Quadrupole sind: "), w.labels[0].view(), w.labels[1].view(),
             std::string_view(" ("), w.lookups[0], std::string_view(","), w.lookups[1], std::string_view(")")});
  // The journal receives the record format as a header line before any record.
  write_storage_journal(p, "(A)", {std::string_view("(i4,2i3,1x,a8,e15.7,1x,a8,e15.7)")});
}

void optics_macro(Program& p) {
  char name[9];
  // The energy is clamped to 0..999, so the name always fits its 9 bytes. Example: energy 45 gives
  // "E045.mak", 8 characters plus the terminator.
  std::snprintf(name, sizeof name, "E%03d.mak", std::clamp(p.MEFI_SELECTION.ENERGY, 0, 999));
  p.LINE_BUFFER.set_line(1, std::string(" \"") + name + "\"");
  BSL2SL(p, 1);
  ZEISIG(p, 1, 0);
  // "ZK_MEDSRC:" is the optics folder (PATH_NAMES slot 21), else the working folder.
  const std::string_view folder = used_part(p.PATH_NAMES.slot[PATH_SAVOPT_FOLDER].view());
  // An empty folder leaves the bare name, which is resolved against the working folder.
  const std::string file = folder.empty() ? std::string(name) : (std::filesystem::path(folder) / name).string();
  const int result = SAVOPT(p, file, 1, 11111, 1);
  show_formatted(p, "(A,I3)", {std::string_view(" --- savopt="), result}, 0);
}

// Whether sub-case m has what it needs; otherwise the refusal is printed.
bool ready(Program& p, int m) {
  const WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  bool ok = true;
  // Sub-cases 1, 2, 4 and 7 need nothing. Sub-case -5 needs current_solution of at least 1, which
  // the candidate set-up provides.
  switch (m) {
    case 3: ok = w.named; break;
    case 5: ok = monitors_set(p) && fit_variables_set(p); break;
    case 6: ok = monitors_set(p) && fit_variables_set(p); break;
    case -5: ok = fit_variables_set(p) && w.current_solution >= 1; break;
    default: break;
  }
  if (!ok) show_message(p, TEXT_SETUP_MISSING, {}, 0);
  return ok;
}

}  // namespace

// The sign survives through s·|s|. Example: s = -0.5 and l = 200 give 1000·(-0.25)·200 = -50000.
double BL(const Program& p, int i) {
  if (i < 1 || i > MAX_ELEMENTS) return 0.0;
  const double s = p.ELEMENT_TABLE.param(i, 5);
  return 1000.0 * s * std::abs(s) * p.ELEMENT_TABLE.param(i, 4);
}

void width_fit(Program& p, const ToolArgs& x) {
  WidthFitState& w = p.BATCH_STATE.tools.width_fit;
  // A missing sub-case reads as 0 and reaches the default, doing nothing.
  const int m = x.integer_or(1, 0);
  if (!ready(p, m)) return;
  switch (m) {
    case 1: name_quadrupoles(p, x); break;
    case 2: beam_setting(p, x); break;
    case 3: quadrupole_record(p, x.integer_or(2, 0) != 0); break;
    case 4:
      w.first_monitor = x.integer_or(2, -1) + 1;
      w.second_monitor = x.integer_or(3, -1) + 1;
      w.setup_pending = true;
      break;
    case 5: evaluate(p); break;
    case -5: fit_step(p); break;
    case 6: {
      // The candidate number k must lie in 1..4. The chosen slot is installed, all candidates are
      // rebuilt from it, and then fit_step runs.
      const int k = x.integer_or(2, 0);
      if (k < 1 || k > 4) {
        show_message(p, TEXT_OUT_OF_RANGE, {}, 0);
        break;
      }
      protocol_line(p, 1, "(A,I3)", {std::string_view(" ... neuer Anlauf mit"), k});
      ZEISIG(p, 1, 1);
      w.chosen_solution = k;
      install_candidate(p, k);
      set_up_candidates(p);
      fit_step(p);
      break;
    }
    case 7: optics_macro(p); break;
    default: break;
  }
}

}  // namespace tarvo
