// The envelope plot's kept run: the engine's after-element hook keeps its state every so many
// elements (about KEPT_STATES along the line), the plot keeps each portion of points before it
// draws it, and the next plot after a change goes on from the last kept state before the first
// changed element.
//
// Taking a kept state over is sound only where the run up to it read nothing that changed. The
// run reads two kinds of records:
// - the records it keeps its state in (ENGINE_RUN_STATE, BEAM_STATE, TRANSFER_MATRICES,
//   CALC_CONTROL, RUN_FLAGS, TIME_STATE: the beam, the particle, the start state, every switch
//   and setting of the run). Its set-up fills them from what they held, and elements of the kinds
//   below only read the switches and move the state on. So a run from the start to the first
//   kept state must reproduce that state in every value a run reads (ENGINE_SAME): then each
//   value these records hold for the run is the one the kept run had. The values a run leaves
//   alone (the fit's, the preparation pass's) stay as they are when the run goes on;
// - the line: the code words and parameters of every element, the second element record, the
//   auxiliary record and the attribute sets (the apertures). These are kept whole with the run
//   and compared whole; the first element whose words differ decides where the run goes on, any
//   other difference makes the plot run the whole line.
// The line may hold only element kinds whose handlers read their own element's words and those
// records (drifts, quadrupoles, dipoles, control elements), none cut into pieces, no block walk,
// no strength pattern, no exact dipole ends, one period, ellipse mode without space charge. A
// state kept after the engine wrote a line (a warning) is not gone on from: the line would not
// be written again.
#include "plots/envelope_resume.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "optics/beam_transport.h"
#include "optics/matrix_engine.h"
#include "program/program.h"

namespace tarvo {

namespace {

// About so many states are kept along a line, at least MIN_SPACING elements apart: a plot after
// a change runs at most the line's 1/KEPT_STATES (or MIN_SPACING elements) before the change again.
constexpr int KEPT_STATES = 128;
constexpr int MIN_SPACING = 64;

int checkpoint_spacing(const Program& p) { return std::max(MIN_SPACING, p.ELEMENT_TABLE.count / KEPT_STATES); }

EnvelopeResume& kept(Program& p) { return p.ENVELOPE_PLOT.resume; }

// Slots 1..n of the point list in RESULT_BUFFER (after its tag and record count: slot k is word 3 + k).
const unsigned char* slot_bytes(const Program& p) {
  return reinterpret_cast<const unsigned char*>(p.RESULT_BUFFER.values.data()) + 12;
}
unsigned char* slot_bytes(Program& p) { return reinterpret_cast<unsigned char*>(p.RESULT_BUFFER.values.data()) + 12; }

void copy_slots_out(const Program& p, std::vector<float>& to, int n) {
  to.resize(static_cast<std::size_t>(n));
  if (n > 0) std::memcpy(to.data(), slot_bytes(p), 4 * static_cast<std::size_t>(n));
}

void copy_slots_in(Program& p, const std::vector<float>& from, int n) {
  if (n > 0) std::memcpy(slot_bytes(p), from.data(), 4 * static_cast<std::size_t>(n));
}

// The copy holds the bytes of the record.
template <typename T>
void keep_bytes(std::vector<unsigned char>& copy, const T& record) {
  copy.resize(sizeof(T));
  std::memcpy(copy.data(), &record, sizeof(T));
}

template <typename T>
bool same_as(const std::vector<unsigned char>& copy, const T& record) {
  return copy.size() == sizeof(T) && std::memcmp(copy.data(), &record, sizeof(T)) == 0;
}

// Element kinds whose handlers read only their own element's words and the run's records.
bool local_kind(const ElementTable& t, int i) {
  const int type = t.type(i);
  if (type <= 0) return true;  // the engine passes over it
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return true;
    case 16: return t.subtype(i) != 8 && t.subtype(i) != 9;  // not the exact-dipole switch, not a pattern
    default: return false;
  }
}

// The run settings and the line allow a kept state to stand for the run up to it.
bool line_allows(const Program& p) {
  const CalcControl& c = p.CALC_CONTROL;
  if (c.CALCULATION_MODE != 0 || c.SPACE_CHARGE || c.PERIOD_COUNT != 1 || c.COMPRESSION_STATE != 0) return false;
  if (c.MARKER_ELEMENT != 0 || p.RUN_FLAGS.EXACT_DIPOLE) return false;
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 1; i <= t.count; ++i) {
    if (!local_kind(t, i)) return false;
    if (p.ELEMENT_RECORD2[i].component_first != 0) return false;
  }
  return true;
}

// The attribute sets as the run reads them: the run selects the set of each element it looks at,
// so which set is the current one is no input.
constexpr std::size_t CURRENT_SET_AT = offsetof(AttributeSets, current_number);
constexpr std::size_t CURRENT_SET_END = CURRENT_SET_AT + sizeof(AttributeSets::current_number);

void keep_attributes(std::vector<unsigned char>& copy, const AttributeSets& sets) {
  keep_bytes(copy, sets);
  std::memset(copy.data() + CURRENT_SET_AT, 0, CURRENT_SET_END - CURRENT_SET_AT);
}

bool same_attributes(const std::vector<unsigned char>& copy, const AttributeSets& sets) {
  const auto* b = reinterpret_cast<const unsigned char*>(&sets);
  return copy.size() == sizeof(AttributeSets) && std::memcmp(copy.data(), b, CURRENT_SET_AT) == 0 &&
         std::memcmp(copy.data() + CURRENT_SET_END, b + CURRENT_SET_END, sizeof(AttributeSets) - CURRENT_SET_END) == 0;
}

// The first element whose code words or parameters differ from the last run's; count + 1 when
// none does, 0 when the line is another.
int first_changed(const Program& p) {
  const EnvelopeResume& r = p.ENVELOPE_PLOT.resume;
  const ElementTable& t = p.ELEMENT_TABLE;
  if (r.codes.size() != static_cast<std::size_t>(t.count) || r.params.size() != r.codes.size()) return 0;
  if (!same_as(r.record2, p.ELEMENT_RECORD2) || !same_as(r.aux, p.ELEMENT_AUX)) return 0;
  if (!same_attributes(r.attributes, p.ATTRIBUTE_SETS)) return 0;
  for (int i = 1; i <= t.count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (std::memcmp(r.codes[k].data(), t.ELEMENT_CODES[i].data(), sizeof(r.codes[k])) != 0) return i;
    if (std::memcmp(r.params[k].data(), t.ELEMENT_PARAMS[i].data(), sizeof(r.params[k])) != 0) return i;
  }
  return t.count + 1;
}

// Keeps the line as the run finds it; `from`: the elements before it and the records beside the
// table are known to be those kept already.
void keep_line(Program& p, int from) {
  EnvelopeResume& r = kept(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::size_t n = static_cast<std::size_t>(t.count);
  if (from <= 1 || r.codes.size() != n || r.params.size() != n) {
    from = 1;
    keep_bytes(r.record2, p.ELEMENT_RECORD2);
    keep_bytes(r.aux, p.ELEMENT_AUX);
    keep_attributes(r.attributes, p.ATTRIBUTE_SETS);
  }
  r.codes.resize(n);
  r.params.resize(n);
  for (int i = from; i <= t.count; ++i) {
    r.codes[static_cast<std::size_t>(i - 1)] = t.ELEMENT_CODES[i];
    r.params[static_cast<std::size_t>(i - 1)] = t.ELEMENT_PARAMS[i];
  }
}

bool portion_prefix_same(const Program& p, const EnvelopePortion& portion, int records) {
  const std::size_t n = static_cast<std::size_t>(5 * records);
  return portion.values.size() >= n && std::memcmp(slot_bytes(p), portion.values.data(), 4 * n) == 0;
}

// The engine's hook after an element: keeps the state, or compares it with the first kept one.
void after_element(Program& p) {
  EnvelopeResume& r = kept(p);
  const EngineRunState& e = p.ENGINE_RUN_STATE;
  if (r.verifying) {
    const EnvelopeCheckpoint& first = r.checkpoints.front();
    if (e.current_element < first.element) return;
    r.verifying = false;
    EngineCheckpoint now;
    ENGINE_SAVE(p, now);
    r.verified = e.current_element == first.element && record_count(p) == first.records &&
                 p.PLOT_SETTINGS.SPLIT_MARK == first.split_mark && ENGINE_SAME(now, first.state) &&
                 r.portion > 0 && portion_prefix_same(p, r.portions.front(), first.records);
    return;
  }
  if (!r.recording || r.broken || r.lines_written) return;
  if (p.MODEL_STATE.engine_lines_asked != r.lines_before) {
    r.lines_written = true;  // the states kept before the line stay: a run from them writes it again
    return;
  }
  if (p.ELEMENT_WALK.WALK_DEPTH != 0 || p.ELEMENT_WALK.WALK_MATRIX_REF_LEVEL != 0 || e.turn_offset != 0 ||
      (!r.checkpoints.empty() && e.current_element <= r.checkpoints.back().element)) {
    r.broken = true;
    return;
  }
  if (!r.checkpoints.empty() && e.current_element % checkpoint_spacing(p) != 0) return;
  EnvelopeCheckpoint& k = r.checkpoints.emplace_back();
  k.element = e.current_element;
  k.portion = r.portion;
  k.records = record_count(p);
  k.split_mark = p.PLOT_SETTINGS.SPLIT_MARK;
  ENGINE_SAVE(p, k.state);
}

void start_keeping(Program& p) {
  EnvelopeResume& r = kept(p);
  r.checkpoints.clear();
  r.portion = 0;
  r.broken = false;
  r.lines_written = false;
  r.lines_before = p.MODEL_STATE.engine_lines_asked;
  keep_line(p, 1);
  r.recording = true;
}

// The index of the last kept state before element `changed`, −1 when there is none.
int last_checkpoint_before(const EnvelopeResume& r, int changed) {
  int found = -1;
  for (std::size_t k = 0; k < r.checkpoints.size() && r.checkpoints[k].element < changed; ++k) found = static_cast<int>(k);
  return found;
}

enum class Verdict { Same, Other, Ended };

// The run from the start to the first kept state. Same: it reproduced that state and stands
// stopped there. Other: it stopped there with another state, and the plot goes on with it as its
// own run. Ended: it ended (or was refused) before, as the plot's first engine call would have.
Verdict verify(Program& p) {
  EnvelopeResume& r = kept(p);
  CalcControl& c = p.CALC_CONTROL;
  const int limit = r.checkpoints.front().element;
  r.verifying = true;
  r.verified = false;
  c.RUN_LIMIT = limit;
  MATRIX(p);
  r.verifying = false;
  if (p.ENGINE_RUN_STATE.RESUME_STATE == RESUME_AT_LOOP_HEAD) {
    c.RUN_LIMIT = RUN_LIMIT_NONE;
    return r.verified ? Verdict::Same : Verdict::Other;
  }
  if (c.RUN_LIMIT == limit) c.RUN_LIMIT = RUN_LIMIT_NONE;  // a refused run leaves the limit as it was given
  return Verdict::Ended;
}

}  // namespace

EnvelopeResumePoint envelope_resume_begin(Program& p) {
  EnvelopeResume& r = kept(p);
  const bool wanted = r.wanted;
  r.wanted = false;
  r.recording = r.verifying = false;
  r.resumed_from = 0;
  const bool allowed = line_allows(p) && p.ENGINE_RUN_STATE.RESUME_STATE == RESUME_NEW_RUN &&
                       p.CALC_CONTROL.RUN_LIMIT == RUN_LIMIT_NONE;
  // A plot the record cannot be kept for (another mode, a line the check does not cover) leaves
  // the record of the last run as it is: whether it still stands is checked when it is used.
  if (!allowed) return {};
  const int changed = wanted && r.usable && !r.checkpoints.empty() ? first_changed(p) : 0;
  const int k = changed > 0 ? last_checkpoint_before(r, changed) : -1;
  r.usable = false;
  p.ENGINE_RUN_STATE.after_element_hook = &after_element;
  if (k < 0) {
    start_keeping(p);
    return {};
  }
  switch (verify(p)) {
    case Verdict::Same: break;
    case Verdict::Other:
      start_keeping(p);
      return {};
    case Verdict::Ended:
      p.ENGINE_RUN_STATE.after_element_hook = nullptr;
      r.checkpoints.clear();
      r.portion = 0;
      return {-1, true};
  }
  // Go on from kept state k: the portions before its own are drawn as they were, the later
  // portions and states are made anew.
  const EnvelopeCheckpoint& from = r.checkpoints[static_cast<std::size_t>(k)];
  r.checkpoints.resize(static_cast<std::size_t>(k) + 1);
  r.portion = from.portion;
  r.resumed_from = from.element;
  keep_line(p, changed);
  r.broken = false;
  r.lines_written = false;
  r.lines_before = p.MODEL_STATE.engine_lines_asked;
  return {from.portion, false};
}

void envelope_resume_load_portion(Program& p, int k) {
  const EnvelopePortion& portion = kept(p).portions[static_cast<std::size_t>(k)];
  const int n = static_cast<int>(portion.values.size() / 5);
  copy_slots_in(p, portion.values, 5 * n);
  set_record_count(p, n);
  p.PLOT_SETTINGS.SPLIT_MARK = portion.split_mark;
}

void envelope_resume_continue(Program& p) {
  EnvelopeResume& r = kept(p);
  const EnvelopeCheckpoint& from = r.checkpoints.back();
  const EnvelopePortion& portion = r.portions[static_cast<std::size_t>(from.portion)];
  copy_slots_in(p, portion.values, 5 * from.records);
  ENGINE_RESUME(p, from.state);
  set_record_count(p, from.records);
  p.PLOT_SETTINGS.SPLIT_MARK = from.split_mark;
  r.recording = true;
}

void envelope_resume_portion_done(Program& p) {
  EnvelopeResume& r = kept(p);
  if (!r.recording) return;
  // The first `portion` portions hold the run's points; those after them are storage kept for
  // the next ones.
  if (r.portions.size() <= static_cast<std::size_t>(r.portion)) r.portions.emplace_back();
  EnvelopePortion& portion = r.portions[static_cast<std::size_t>(r.portion)];
  copy_slots_out(p, portion.values, 5 * std::clamp(record_count(p), 0, RESULT_RECORDS_MAX));
  portion.split_mark = p.PLOT_SETTINGS.SPLIT_MARK;
  ++r.portion;
}

void envelope_resume_end(Program& p, bool completed) {
  EnvelopeResume& r = kept(p);
  p.ENGINE_RUN_STATE.after_element_hook = nullptr;
  if (!r.recording) return;  // a run not kept leaves the record of the last one
  r.usable = r.recording && completed && !r.broken && !r.checkpoints.empty();
  r.recording = false;
  r.verifying = false;
  if (!r.usable) {
    r.checkpoints.clear();
    r.portion = 0;
  }
  p.ENGINE_RUN_STATE.after_element_hook = nullptr;
}

}  // namespace tarvo
