// The undo journal and its operations: recording, closing, dropping the oldest set when the ring
// is full, clearing, undo and redo. Trace lines (trace level 2 or more) go to the default text
// output; diagnostic lines (DIAG_LEVEL above 0) go through LINE_BUFFER and ZEISIG.
#include "model/undo_journal.h"

#include <string_view>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/preparation_pass.h"
#include "model/start_beam.h"
#include "program/program.h"

namespace tarvo {

namespace {

int next_index(int j) { return (j + 1) % UNDO_RING; }
int previous_index(int j) { return (j + UNDO_RING - 1) % UNDO_RING; }

bool tracing(const Program& p) { return !p.earlier_build() && p.RUN_FLAGS.trace_level >= 2; }

std::string_view sv(const char* s) { return std::string_view(s); }

LineForm read_form(const Program& p, int first) {
  const CalcControl& c = p.CALC_CONTROL;
  LineForm f;
  f.compression_state = c.COMPRESSION_STATE;
  f.compressed_end = c.COMPRESSED_END;
  f.superperiods = c.SUPERPERIODS;
  f.saved_period_count = c.SAVED_PERIOD_COUNT;
  f.period_count = c.PERIOD_COUNT;
  f.space_charge = c.SPACE_CHARGE;
  for (int i = first; i <= p.ELEMENT_TABLE.count; ++i) f.remembered_types.push_back(p.ELEMENT_AUX.REMEMBERED_TYPE[i]);
  f.store = p.COMPRESSION_STORE;
  f.beam = p.BEAM_STATE;
  f.start_beam = p.TRANSFER_MATRICES.START_BEAM;
  return f;
}

// The start beam, its emittances and current and the particle as they were; what the runs compute
// is computed again.
void write_start_beam(BeamState& b, const BeamState& kept) {
  b.start_trajectory = kept.start_trajectory;
  b.BEAM_MATRIX = kept.BEAM_MATRIX;
  b.horizontal_emittance = kept.horizontal_emittance;
  b.vertical_emittance = kept.vertical_emittance;
  b.BEAM_CURRENT = kept.BEAM_CURRENT;
  b.space_charge_factor = kept.space_charge_factor;
  b.charge_state = kept.charge_state;
  b.mass_number = kept.mass_number;
  b.momentum_per_charge = kept.momentum_per_charge;
  b.velocity = kept.velocity;
  b.reference_record = kept.reference_record;
  b.beam_particle_record = kept.beam_particle_record;
  b.SEPARATE_PARTICLE = kept.SEPARATE_PARTICLE;
  b.start_half_widths = kept.start_half_widths;
  b.start_time = kept.start_time;
  b.start_dispersion = kept.start_dispersion;
  b.dispersion_scale = kept.dispersion_scale;
}

void write_form(Program& p, int first, const LineForm& f) {
  CalcControl& c = p.CALC_CONTROL;
  c.COMPRESSION_STATE = f.compression_state;
  c.COMPRESSED_END = f.compressed_end;
  c.SUPERPERIODS = f.superperiods;
  c.SAVED_PERIOD_COUNT = f.saved_period_count;
  c.PERIOD_COUNT = f.period_count;
  c.SPACE_CHARGE = f.space_charge;
  for (std::size_t k = 0; k < f.remembered_types.size(); ++k)
    p.ELEMENT_AUX.REMEMBERED_TYPE[first + static_cast<int>(k)] = f.remembered_types[k];
  p.COMPRESSION_STORE = f.store;
  write_start_beam(p.BEAM_STATE, f.beam);
  p.TRANSFER_MATRICES.START_BEAM = f.start_beam;
  mark_for_recalculation(c);
  c.START_ELEMENT = 1;
  p.RUN_FLAGS.status_refresh = true;
}

TableTail read_tail(const Program& p, int first, bool with_form) {
  const ElementTable& t = p.ELEMENT_TABLE;
  TableTail tail;
  tail.count = t.count;
  tail.end_element = p.CALC_CONTROL.END_ELEMENT;
  for (int i = first; i <= t.count; ++i) {
    tail.codes.push_back(t.ELEMENT_CODES[i]);
    tail.params.push_back(t.ELEMENT_PARAMS[i]);
    tail.texts.push_back(t.ELEMENT_TEXT[i]);
    tail.nomen.push_back(t.ELEMENT_NOMEN[i]);
  }
  if (with_form) tail.form = read_form(p, first);
  return tail;
}

void write_tail(Program& p, int first, const TableTail& tail) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (std::size_t k = 0; k < tail.codes.size(); ++k) {
    const int i = first + static_cast<int>(k);
    t.ELEMENT_CODES[i] = tail.codes[k];
    t.ELEMENT_PARAMS[i] = tail.params[k];
    t.ELEMENT_TEXT[i] = tail.texts[k];
    t.ELEMENT_NOMEN[i] = tail.nomen[k];
  }
  t.count = tail.count;
  p.CALC_CONTROL.END_ELEMENT = tail.end_element;
  if (tail.form) write_form(p, first, *tail.form);
}

// Reads the current state of record j's target into `slot` (0 old, 1 new).
void read_target(Program& p, int j, int slot) {
  UndoRecord& r = p.UNDO_JOURNAL.RECORDS[static_cast<std::size_t>(j)];
  switch (r.MODE < 0 ? -r.MODE : r.MODE) {
    case UNDO_PARAMETER:
      r.VALUE[static_cast<std::size_t>(slot)] = p.ELEMENT_TABLE.slot(r.IN2, r.IN1);
      break;
    case UNDO_CODE:
      r.IVALUE[static_cast<std::size_t>(slot)] = p.ELEMENT_TABLE.code(r.IN2, r.IN1);
      break;
    case UNDO_BEAM:
      if (r.IN1 == 0)
        r.IVALUE[static_cast<std::size_t>(slot)] = p.CALC_CONTROL.CALCULATION_MODE;
      else
        r.VALUE[static_cast<std::size_t>(slot)] = p.BEAM_STATE.S(r.IN1, r.IN2);
      break;
    case UNDO_TABLE_TAIL:
      p.UNDO_JOURNAL.TABLE_TAILS[j][static_cast<std::size_t>(slot)] = read_tail(p, r.IN2, r.IN1 == 1);
      break;
    default:
      break;
  }
}

void show_record(Program& p, int j) {
  const UndoRecord& r = p.UNDO_JOURNAL.RECORDS[static_cast<std::size_t>(j)];
  const int kind = r.MODE < 0 ? -r.MODE : r.MODE;
  if (kind == UNDO_PARAMETER) {
    show_list(p, {sv("("), j, sv("): "), r.MODE, sv(" el("), r.IN1, sv(","), r.IN2 - 1, sv(")="), r.VALUE[0],
                  r.VALUE[1], sv(" (alt/neu) gemerkt, Set-#="), r.SET_NO}, 1);
  } else if (kind == UNDO_CODE) {
    show_list(p, {sv("("), j, sv("): nl("), r.IN1, sv(","), r.IN2 - 1, sv(")="), r.IVALUE[0], r.IVALUE[1],
                  sv(" (alt/neu) gemerkt, Set-#="), r.SET_NO}, 1);
  } else if (kind == UNDO_BEAM && r.IN1 != 0) {
    show_list(p, {sv("("), j, sv("): ev("), r.IN1, sv(","), r.IN2, sv(")="), r.VALUE[0], r.VALUE[1],
                  sv(" (alt/neu) gemerkt, Set-#="), r.SET_NO}, 1);
  } else if (kind == UNDO_BEAM) {
    show_list(p, {sv("("), j, sv("): nz0="), p.CALC_CONTROL.CALCULATION_MODE, sv(" (alt/neu) gemerkt, Set-#="),
                  r.SET_NO}, 1);
  }
}

// Drops the oldest set: the boundary moves to the closing record of that set. Returns the new JA.
int LOESCH_WAS(Program& p) {
  UndoJournal& u = p.UNDO_JOURNAL;
  if (tracing(p)) trace_list(p, {sv(" loesch_was (1), ja,nn="), u.JA, UNDO_RING});
  for (int step = 0; step < UNDO_RING; ++step) {
    u.JA = next_index(u.JA);
    if (tracing(p))
      trace_list(p, {sv(" loesch_was (2), ja,nn="), u.JA, UNDO_RING, sv(" memo("), u.JA, sv(").mode="),
                     u.RECORDS[static_cast<std::size_t>(u.JA)].MODE});
    if (u.RECORDS[static_cast<std::size_t>(u.JA)].MODE > 0) break;
  }
  if (!p.earlier_build()) p.RUN_FLAGS.trace_level = 0;
  u.RECORDS[static_cast<std::size_t>(u.JA)].SET_NO = 0;
  if (u.DIAG_LEVEL > 0) show_list(p, {sv(" loesch_was - ja="), u.JA}, 1);
  return u.JA;
}

// kind ≠ 0: appends a record and reads its target as old state; kind 0: reads the newest record's
// target as new state. Returns JE.
int MERK_JOR(Program& p, int kind, int in1, int in2) {
  UndoJournal& u = p.UNDO_JOURNAL;
  int slot = 1;
  if (kind != 0) {
    u.JE = next_index(u.JE);
    if (tracing(p)) trace_list(p, {sv(" merk_jor (1), je,ja="), u.JE, u.JA});
    if (u.JE == u.JA) {
      const int boundary = u.JA;
      LOESCH_WAS(p);
      // The drop found no closed set to give up: the open set fills the ring and loses its oldest
      // records, so it can no longer be undone.
      if (u.JA == boundary && !u.open_set_overflowed) {
        u.open_set_overflowed = true;
        show_message(p, 1131, {}, 0);
      }
      if (tracing(p)) trace_list(p, {sv(" merk_jor (2), je,ja="), u.JE, u.JA});
    }
    u.TABLE_TAILS.erase(u.JE);
    UndoRecord& r = u.RECORDS[static_cast<std::size_t>(u.JE)];
    r.MODE = -(kind < 0 ? -kind : kind);
    r.IN1 = in1;
    r.IN2 = in2;
    r.SET_NO = u.SET_COUNTER;
  } else {
    slot = 2;
  }
  if (tracing(p)) trace_list(p, {sv(" merk_jor (3), je,ja="), u.JE, u.JA});
  read_target(p, u.JE, slot - 1);
  if (u.DIAG_LEVEL > 0 && (slot == 1 || u.DIAG_LEVEL == 2)) show_record(p, u.JE);
  return u.JE;
}

// Closes the open set: the newest record becomes its closing record and every record of the set
// takes its target's present state as new state.
void MERK_DIR_DAS_(Program& p) {
  UndoJournal& u = p.UNDO_JOURNAL;
  UndoRecord& newest = u.RECORDS[static_cast<std::size_t>(u.JE)];
  newest.MODE = newest.MODE < 0 ? -newest.MODE : newest.MODE;
  const int remembered = u.JE;
  // The walk visits the set from its newest record back to the closing record before it; in a
  // ring that one open set filled completely it stops at the latest when it comes round again.
  for (int visited = 0; visited < UNDO_RING; ++visited) {
    MERK_JOR(p, 0, 0, 0);
    u.JE = previous_index(u.JE);
    if (u.RECORDS[static_cast<std::size_t>(u.JE)].MODE > 0) break;
  }
  u.JE = remembered;
  u.SET_COUNTER += 1;
  u.SET_OPEN = false;
  if (u.open_set_overflowed) {
    // Only part of the set is left, and no set before it: nothing can be undone or redone.
    u.make_empty();
    u.last_set_lost = true;
  }
}

// What must follow the write-back of a set.
enum Aftermath : unsigned { RELOAD_BEAM = 1u, PREPARE_LINE = 2u };

// Writes slot (0 old, 1 new) of record j back into its target. Returns RELOAD_BEAM when the target
// was the calculation mode, after which the start beam must be reloaded, and PREPARE_LINE when the
// tail of the line was written back.
unsigned SETZ_WAS(Program& p, int j, int slot) {
  UndoJournal& u = p.UNDO_JOURNAL;
  const UndoRecord& r = u.RECORDS[static_cast<std::size_t>(j)];
  const std::size_t s = static_cast<std::size_t>(slot);
  unsigned reload = 0;
  switch (r.MODE < 0 ? -r.MODE : r.MODE) {
    case UNDO_PARAMETER:
      p.ELEMENT_TABLE.slot(r.IN2, r.IN1) = r.VALUE[s];
      if (u.DIAG_LEVEL > 0)
        show_list(p, {sv("("), j, sv("): el("), r.IN1, sv(","), r.IN2 - 1, sv(")="), r.VALUE[s],
                      sv(" gesetzt, Set-#="), r.SET_NO, sv(" (ja,jz,je="), u.JA, u.JZ, u.JE, sv(")")}, 1);
      break;
    case UNDO_CODE:
      p.ELEMENT_TABLE.code(r.IN2, r.IN1) = r.IVALUE[s];
      if (u.DIAG_LEVEL > 0)
        show_list(p, {sv("("), j, sv("): nl("), r.IN1, sv(","), r.IN2 - 1, sv(")="), r.IVALUE[s],
                      sv(" gesetzt, Set-#="), r.SET_NO}, 1);
      break;
    case UNDO_BEAM:
      if (r.IN1 == 0) {
        p.CALC_CONTROL.CALCULATION_MODE = r.IVALUE[s];
        reload = RELOAD_BEAM;
        if (u.DIAG_LEVEL > 0)
          show_list(p, {sv("("), j, sv("): nz0="), r.IVALUE[s], sv(" gesetzt, Set-#="), r.SET_NO}, 1);
      } else {
        p.BEAM_STATE.S(r.IN1, r.IN2) = r.VALUE[s];
        if (u.DIAG_LEVEL > 0)
          show_list(p, {sv("("), j, sv("): ev("), r.IN1, sv(","), r.IN2, sv(")="), r.VALUE[s],
                        sv(" gesetzt, Set-#="), r.SET_NO}, 1);
      }
      break;
    case UNDO_TABLE_TAIL: {
      const auto tails = u.TABLE_TAILS.find(j);
      if (tails == u.TABLE_TAILS.end()) break;
      write_tail(p, r.IN2, tails->second[s]);
      reload = PREPARE_LINE;
      break;
    }
    default:
      break;
  }
  return reload;
}

void after_write_back(Program& p, unsigned aftermath) {
  if ((aftermath & PREPARE_LINE) != 0u) VARUS(p);
  if ((aftermath & RELOAD_BEAM) != 0u) EKEL_START(p);
}

void close_forgotten_set(Program& p, int mode) {
  if (!p.UNDO_JOURNAL.SET_OPEN) return;
  show_formatted(p, "(A)", {sv(" +++ merk_dir_das hat gefehlt; nachgeholt.")}, mode);
  MERK_DIR_DAS_(p);
}

}  // namespace

UndoSuspension::UndoSuspension(Program& p) : p_(p) { ++p_.UNDO_JOURNAL.suspended; }
UndoSuspension::~UndoSuspension() { --p_.UNDO_JOURNAL.suspended; }

// While recording is suspended the step records nothing, and the structural edits inside it clear
// the journal as they always do (the suspension outlives the step, so its end sees it too).
UndoTableStep::UndoTableStep(Program& p, int first, TableStepKind kind) : p_(p) {
  UndoJournal& u = p.UNDO_JOURNAL;
  if (u.suspended > 0) return;
  active_ = true;
  if (kind == TableStepKind::LineForm) {
    UNDO_CLOSE(p);  // a set left open before belongs to what came before
    UNDO_MERK(p, UNDO_TABLE_TAIL, 1, first);
    suspending_ = true;
    ++u.suspended;
  } else {
    UNDO_REDO(p);
    UNDO_MERK(p, UNDO_TABLE_TAIL, 0, first);
  }
  ++u.table_steps;
}

UndoTableStep::~UndoTableStep() {
  if (!active_) return;
  UndoJournal& u = p_.UNDO_JOURNAL;
  if (suspending_) --u.suspended;
  --u.table_steps;
  UNDO_CLOSE(p_);
}

int UNDO_MERK(Program& p, int mode, int in1, int in2) {
  UndoJournal& u = p.UNDO_JOURNAL;
  if (u.suspended > 0) return u.JE;
  const int kind = mode < 0 ? -mode : mode;
  const int old_jz = u.JZ;
  u.JE = u.JZ;
  if (tracing(p)) trace_list(p, {sv(" vor merk_jor("), kind, sv(","), in1, sv(","), in2, sv(")")});
  MERK_JOR(p, kind, in1, in2);
  if (tracing(p)) trace_list(p, {sv(" nach merk_jor("), kind, sv(","), in1, sv(","), in2, sv(")")});
  if (u.DIAG_LEVEL > 0)
    show_list(p, {sv(" merk_dir - ja,jz,je="), u.JA, old_jz, u.JE, sv(" - mode,in1,in2="), mode, in1, in2}, 1);
  u.JZ = u.JE;
  if (!u.SET_OPEN) u.last_set_lost = false;
  u.SET_OPEN = true;
  return u.JE;
}

void UNDO_CLOSE(Program& p) {
  if (!p.UNDO_JOURNAL.SET_OPEN || p.UNDO_JOURNAL.table_steps > 0) return;
  MERK_DIR_DAS_(p);
  if (p.UNDO_JOURNAL.DIAG_LEVEL > 0) show_list(p, {sv(" ----- merk_dir_das -----")}, 1);
}

int UNDO_REDO(Program& p) {
  if (p.UNDO_JOURNAL.table_steps > 0) return 0;
  p.UNDO_JOURNAL.make_empty();
  p.UNDO_JOURNAL.last_set_lost = false;
  return 0;
}

int UNDO_BACK(Program& p, int n) {
  UndoJournal& u = p.UNDO_JOURNAL;
  close_forgotten_set(p, 0);
  int target = 0;
  if (n == 0) {
    if (u.JZ == u.JA) {
      if (u.last_set_lost) show_message(p, 1132, {}, 0);
      return 0;
    }
    target = u.RECORDS[static_cast<std::size_t>(u.JZ)].SET_NO - 1;
    if (u.DIAG_LEVEL > 0) show_list(p, {sv(" undo bei Index jz="), u.JZ, sv(" gesucht: set-# j="), target}, 1);
  } else if (n < 0) {
    return -1;
  } else {
    if (n > u.RECORDS[static_cast<std::size_t>(u.JE)].SET_NO) return -1;
    target = n - 1;
    if (target == u.RECORDS[static_cast<std::size_t>(u.JZ)].SET_NO) return 0;
    u.JZ = u.JE;
  }
  // Backwards to the anchor: the closing record of the set before, or the boundary.
  for (int step = 0; step < UNDO_RING; ++step) {
    u.JZ = previous_index(u.JZ);
    const UndoRecord& r = u.RECORDS[static_cast<std::size_t>(u.JZ)];
    if (u.DIAG_LEVEL > 0) show_list(p, {sv(" bei Index jz="), u.JZ, sv(" mode="), r.MODE, sv(" set-#="), r.SET_NO}, 1);
    if (u.JZ == u.JA || (r.MODE > 0 && r.SET_NO == target)) break;
  }
  const int anchor = u.JZ;
  // The set runs from the record after the anchor to its closing record. Its old states are
  // written back newest first, so that a target recorded twice in the set ends in its state
  // before the set; a start beam is reloaded once, after all its entries are back.
  int last = anchor;
  for (int step = 0; step < UNDO_RING; ++step) {
    last = next_index(last);
    if (u.RECORDS[static_cast<std::size_t>(last)].MODE > 0) break;
  }
  unsigned aftermath = 0;
  for (int j = last;; j = previous_index(j)) {
    u.JZ = j;
    aftermath |= SETZ_WAS(p, j, 0);
    if (previous_index(j) == anchor) break;
  }
  after_write_back(p, aftermath);
  u.SET_COUNTER = u.RECORDS[static_cast<std::size_t>(last)].SET_NO;
  u.JZ = anchor;
  return u.SET_COUNTER;
}

int UNDO_FORWARD(Program& p, int /*n*/) {
  UndoJournal& u = p.UNDO_JOURNAL;
  close_forgotten_set(p, 1);
  if (u.JZ == u.JE) return 0;
  unsigned aftermath = 0;
  for (int step = 0; step < UNDO_RING; ++step) {
    u.JZ = next_index(u.JZ);
    aftermath |= SETZ_WAS(p, u.JZ, 1);
    if (u.RECORDS[static_cast<std::size_t>(u.JZ)].MODE > 0) break;
  }
  after_write_back(p, aftermath);
  u.SET_COUNTER = u.RECORDS[static_cast<std::size_t>(u.JZ)].SET_NO + 1;
  if (u.DIAG_LEVEL > 0) show_list(p, {sv(" redo - ja,jz,je,set-#="), u.JA, u.JZ, u.JE, u.SET_COUNTER}, 1);
  return u.SET_COUNTER;
}

int UNDO_DIAG(Program& p, int level) {
  UndoJournal& u = p.UNDO_JOURNAL;
  if (level == 0) {
    u.DIAG_LEVEL = 0;
    return 0;
  }
  if (level != u.DIAG_LEVEL) {
    show_list(p, {sv(" undo/redo - L\xE4nge des Save-Bereichs:"), UNDO_RING, sv(" Eintr\xE4ge")}, 1);
    u.DIAG_LEVEL = level;
  }
  return level;
}

int UNDO_STATE(const Program& p) {
  const UndoJournal& u = p.UNDO_JOURNAL;
  return (u.JZ != u.JA ? 1 : 0) + (u.JZ != u.JE ? 2 : 0);
}

}  // namespace tarvo
