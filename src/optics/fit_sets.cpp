// FITN and its companions: both fit sets live in the same storage, the inactive one in the
// "other" fields of the rows and in word 4 of the element codes.
#include "optics/fit_sets.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "model/start_beam.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

// A number outside 1..MAX_ELEMENTS gives 0 without reading DECODE_LINK, so a walk along the chain
// stops there as it would at the chain's end.
int next_coupled(const Program& p, int e) {
  if (e < 1 || e > MAX_ELEMENTS) return 0;
  const int next = p.ELEMENT_AUX.DECODE_LINK[static_cast<std::size_t>(e)];
  return (next >= 1 && next <= MAX_ELEMENTS) ? next : 0;
}

void FITN(Program& p, int set) {
  FitSetState& f = p.FIT_STATE.sets;
  CalcControl& c = p.CALC_CONTROL;
  // Zero clears the saved end of both sets, so the next switch finds saved_end 0 and keeps the
  // current END_ELEMENT.
  if (set == 0) {
    f.saved_end.fill(0);
    return;
  }
  // Switching to the set that is already active must do nothing: the swaps below would otherwise
  // exchange the two sets' data.
  if (set < 1 || set > 2 || set == c.ACTIVE_FIT_SET) return;
  // An ACTIVE_FIT_SET outside 1..2 (such as 0 before any switch) is filed under set 1.
  const std::size_t s = static_cast<std::size_t>(std::clamp<int>(c.ACTIVE_FIT_SET, 1, 2));
  const std::size_t n = static_cast<std::size_t>(set);
  f.saved_dimension[s] = c.CALC_DIMENSION;
  // saved_end is 16-bit, so the end element is clamped to 0..32767 before it is stored.
  f.saved_end[s] = static_cast<std::int16_t>(std::clamp(c.END_ELEMENT, 0, 32767));
  f.saved_mode[s] = static_cast<std::int16_t>(c.CALCULATION_MODE);
  f.saved_single_particle[s] = p.RUN_FLAGS.single_particle;
  // A set that has never been active has dimension 0, end 0 and mode −1, and then the current
  // settings carry over to it.
  if (f.saved_dimension[n] > 0) c.CALC_DIMENSION = f.saved_dimension[n];
  if (f.saved_end[n] > 0) c.END_ELEMENT = f.saved_end[n];
  // This is computed before the mode is overwritten. Saved mode 1 with current mode 0, or the
  // other way round, sums to 1 and rebuilds the start beam. Saved −1 with current 0 sums to −1, so
  // nothing is rebuilt.
  const bool reload = f.saved_mode[n] + c.CALCULATION_MODE == 1;
  if (f.saved_mode[n] >= 0) {
    c.CALCULATION_MODE = f.saved_mode[n];
    p.RUN_FLAGS.single_particle = f.saved_single_particle[n];
  }
  c.ACTIVE_FIT_SET = static_cast<std::int16_t>(set);
  if (reload) EKEL_START(p);
  // The last fit's result belongs to the set that was active before.
  c.FIT_RESULT = false;
  ElementTable& t = p.ELEMENT_TABLE;
  // Word 3 (active code) and word 4 (inactive code) change places for each element. Types 31, 13
  // and 14 keep both words as they are.
  for (int i = 1; i <= t.count; ++i) {
    const int type = std::abs(t.type(i));
    if (type == 31 || type == 13 || type == 14) continue;
    std::swap(t.coupling(i), t.link(i));
  }
  FitConstraints& fc = p.FIT_CONSTRAINTS;
  // WEIGHT holds both sets in one array: rows 1..FIT_ROWS are the active set and
  // FIT_ROWS+1..2·FIT_ROWS the inactive one. A second swap puts everything back.
  for (std::size_t r = 1; r <= FIT_ROWS; ++r) {
    std::swap(fc.WEIGHT[r], fc.WEIGHT[r + FIT_ROWS]);
    std::swap(fc.TARGET[r], fc.OTHER_TARGET[r]);
    std::swap(fc.row[r].CODE_I, fc.row[r].OTHER_CODE_I);
    std::swap(fc.row[r].CODE_J, fc.row[r].OTHER_CODE_J);
  }
}

// There is one save level: a second FITN_SAVE overwrites the first.
void FITN_SAVE(Program& p) {
  FitSaveArea& a = p.FIT_STATE.save;
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  a.end_element = p.CALC_CONTROL.END_ELEMENT;
  const std::size_t s = static_cast<std::size_t>(std::clamp<int>(p.CALC_CONTROL.ACTIVE_FIT_SET, 1, 2));
  for (std::size_t r = 1; r <= FIT_ROWS; ++r) {
    a.rows[r] = f.row[r];
    a.weight[r] = f.WEIGHT[r];
    a.target[r] = f.TARGET[r];
    a.recorded[r] = p.FIT_STATE.recorded_values[s][r];
  }
  // The codes of the whole line: a temporary fit may search behind the saved end element.
  const ElementTable& t = p.ELEMENT_TABLE;
  // A negative element count gives an empty list. Entry i − 1 holds element i.
  a.codes.resize(static_cast<std::size_t>(std::max(t.count, 0)));
  for (int i = 1; i <= t.count; ++i) a.codes[static_cast<std::size_t>(i - 1)] = t.coupling(i);
}

void FITN_RESTORE(Program& p) {
  const FitSaveArea& a = p.FIT_STATE.save;
  CalcControl& c = p.CALC_CONTROL;
  mark_for_recalculation(c);
  c.END_ELEMENT = a.end_element;
  ElementTable& t = p.ELEMENT_TABLE;
  // If the line has grown since the save, the new elements keep their codes. Saved codes beyond
  // the current count are ignored.
  const int n = std::min(t.count, static_cast<int>(a.codes.size()));
  for (int i = 1; i <= n; ++i) t.coupling(i) = a.codes[static_cast<std::size_t>(i - 1)];
  FitConstraints& f = p.FIT_CONSTRAINTS;
  // The recorded values go back into the set that is active now, so the active set must not change
  // between FITN_SAVE and FITN_RESTORE.
  const std::size_t s = static_cast<std::size_t>(std::clamp<int>(c.ACTIVE_FIT_SET, 1, 2));
  for (std::size_t r = 1; r <= FIT_ROWS; ++r) {
    p.FIT_STATE.recorded_values[s][r] = a.recorded[r];
    f.TARGET[r] = a.target[r];
    f.WEIGHT[r] = a.weight[r];
    f.row[r] = a.rows[r];
  }
}

void FITN_RECORD(Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  const FitConstraints& f = p.FIT_CONSTRAINTS;
  // Rows whose variable element lies outside 1..MAX_ELEMENTS, or whose slot lies outside 1..5, are
  // skipped.
  const int n = std::clamp(c.FIT_ROW_COUNT, 0, FIT_ROWS);
  const std::size_t s = static_cast<std::size_t>(std::clamp<int>(c.ACTIVE_FIT_SET, 1, 2));
  for (int r = 1; r <= n; ++r) {
    const FitRow& row = f.row[static_cast<std::size_t>(r)];
    const int e = row.variable_element;
    if (e < 1 || e > MAX_ELEMENTS || row.variable_slot < 1 || row.variable_slot > 5) continue;
    if (p.FIT_STATE.sets.recording) p.FIT_STATE.recorded_values[s][static_cast<std::size_t>(r)] = p.ELEMENT_TABLE.slot(e, row.variable_slot);
    // The guard ends the walk after MAX_ELEMENTS + 1 entries even if the links form a loop. Each
    // element on the chain gets its own journal entry for the slot.
    int guard = 0;
    for (int m = e; m != 0 && guard <= MAX_ELEMENTS; m = next_coupled(p, m), ++guard)
      UNDO_MERK(p, UNDO_PARAMETER, row.variable_slot, m);
  }
}

void FITN_RECORD_ON(Program& p, int flag) { p.FIT_STATE.sets.recording = flag != 0; }

void FITN_UNDO(Program& p) {
  CalcControl& c = p.CALC_CONTROL;
  // Without fit rows the journal is left untouched.
  if (c.FIT_ROW_COUNT <= 0) return;
  UNDO_BACK(p, 0);
  mark_for_recalculation(c);
  c.FIT_RESULT = false;
}

}  // namespace tarvo
