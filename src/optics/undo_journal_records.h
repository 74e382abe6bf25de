// The records and constants that model/undo_journal.h works on, apart from its routines so that
// `Program` can hold them. The undo journal: a ring of 4096 records of changes to element
// parameters, element codes, the start beam and the tail of the line.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "model/compression_records.h"
#include "model/element_table.h"
#include "optics/beam_state.h"
#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

inline constexpr int UNDO_RING = 4096;

// Kinds of change (|MODE| of a record).
enum UndoKind : int {
  UNDO_PARAMETER = 1,  // ELEMENT_PARAMS slot IN1 (1..5) of element IN2
  UNDO_CODE = 2,       // ELEMENT_CODES word IN1 (1..4) of element IN2
  UNDO_BEAM = 3,       // IN1 = 0: the calculation mode; IN1 = 1..7: BEAM_MATRIX(IN1, IN2)
  UNDO_TABLE_TAIL = 4, // the elements IN2..count with the line's length and end element (TABLE_TAILS);
                       // IN1 = 1: also the form of the line and the start beam (LineForm)
};

// The form of the whole line beside its elements: the compressed form in force with what the
// compressions keep, and the start beam with its particle. A command that turns the line into
// another form or end for end (KOMP, DRAHT, REVERT) changes all of it.
struct LineForm {
  std::int16_t compression_state = 0;   // CALC_CONTROL words of the compressed form
  std::int16_t compressed_end = 0;
  std::int16_t superperiods = 0;
  std::int16_t saved_period_count = 0;
  std::int16_t period_count = 0;
  bool space_charge = false;
  std::vector<std::int32_t> remembered_types;  // ELEMENT_AUX.REMEMBERED_TYPE of the tail's elements
  CompressionStore store;
  BeamState beam;    // its start beam, emittances, current and particle are the ones given back
  Matrix6 start_beam;
};

// The elements `first`..count of the line as they stood, with the line's end element.
struct TableTail {
  std::int32_t count = 0;        // length of the line (NEL)
  std::int32_t end_element = 0;  // CALC_CONTROL.END_ELEMENT
  std::vector<std::array<std::int32_t, 4>> codes;
  std::vector<std::array<double, 5>> params;
  std::vector<ElementText> texts;
  std::vector<FixedText<16>> nomen;
  std::optional<LineForm> form;  // with the form of the line (a record with IN1 = 1)
};

struct UndoRecord {
  std::array<double, 2> VALUE{};         // real target: (old, new)
  std::array<std::int32_t, 2> IVALUE{};  // integer target: (old, new)
  std::int32_t IN1 = 0;                  // parameter slot, code word or beam row (by kind)
  std::int32_t IN2 = 0;                  // element (table index) or beam column
  std::int32_t MODE = 0;                 // −kind inside a set, +kind on the closing record of a set
  std::int32_t SET_NO = 0;               // set the record belongs to
};

struct UndoJournal {
  std::array<UndoRecord, UNDO_RING> RECORDS{};
  std::int32_t JA = 0;           // boundary: the record before the oldest record in use
  std::int32_t JZ = 0;           // current position: closing record of the newest set in effect
  std::int32_t JE = 0;           // newest record
  std::int32_t SET_COUNTER = 1;  // set number of the records made now
  bool SET_OPEN = false;         // records have been made since the last close
  std::int32_t DIAG_LEVEL = 0;   // 0 off; 1 show records when made; 2 also when closed
  std::int32_t suspended = 0;    // while above 0 nothing is recorded (the preparation pass)
  bool open_set_overflowed = false;  // the open set outgrew the ring: its oldest records are lost
  bool last_set_lost = false;        // the last set outgrew the ring and was given up: an undo says so
  // The tails of UNDO_TABLE_TAIL records by record index: (old, new).
  std::map<std::int32_t, std::array<TableTail, 2>> TABLE_TAILS;
  // While above 0 a recorded structural edit runs: UNDO_REDO keeps the journal and UNDO_CLOSE
  // leaves its set open, so that the edit ends as one set.
  std::int32_t table_steps = 0;

  // The journal starts empty, as the clear leaves it.
  UndoJournal() { make_empty(); }
  void make_empty() {
    JA = JZ = JE = 0;
    open_set_overflowed = false;
    SET_COUNTER = 1;
    TABLE_TAILS.clear();
    RECORDS[0] = UndoRecord{};
    RECORDS[0].IN1 = 1;
    RECORDS[0].IN2 = 1;
    RECORDS[0].MODE = 1;
    RECORDS[UNDO_RING - 1].MODE = 1;
  }
};

// While an object of this kind lives, UNDO_MERK records nothing. The preparation pass holds one:
// its re-applied random and sinusoidal strengths are not the user's changes and must not push the
// user's changes out of the ring.
class UndoSuspension {
public:
  explicit UndoSuspension(Program& p);
  ~UndoSuspension();
  UndoSuspension(const UndoSuspension&) = delete;
  UndoSuspension& operator=(const UndoSuspension&) = delete;

private:
  Program& p_;
};

// What an UndoTableStep records.
enum class TableStepKind {
  Tail,      // the elements from `first` on; the journal is cleared first
  LineForm,  // the whole line with its form and start beam; the journal keeps the steps before it
};

// A structural edit of the line as one undo step. For a tail the journal is cleared first (its
// records address elements by index), then the elements `first`..count are recorded. A line form
// records them (from 2: the whole line) with its form and start beam; the steps before it stay, since
// its undo brings every element back to its index, and what the edit records itself is left out,
// as the line form holds it. While the object lives the structural routines (COPELE,
// COPELE_DELETE, ...) leave the journal alone and the set stays open; its end closes the step with
// the line as it became. Undo gives back the tail, the line's length and end element (and the form)
// as they were, redo as they became; both run the preparation pass afterwards.
class UndoTableStep {
public:
  UndoTableStep(Program& p, int first, TableStepKind kind = TableStepKind::Tail);
  ~UndoTableStep();
  UndoTableStep(const UndoTableStep&) = delete;
  UndoTableStep& operator=(const UndoTableStep&) = delete;

private:
  Program& p_;
  bool active_ = false;      // the step is recorded (recording was not suspended)
  bool suspending_ = false;  // the step holds the recording of the edit's own changes
};

}  // namespace tarvo
