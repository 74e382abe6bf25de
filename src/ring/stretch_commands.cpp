// The commands that change the structure of the line: COPY, MOVE, DELE, OVER, TAUS, REVERT, ZYKL.
#include <optional>
#include <string_view>

#include "interp/output_path.h"
#include "interp/protocol_file.h"
#include "model/command_support.h"
#include "model/element_commands.h"
#include "model/element_stretches.h"
#include "model/model_messages.h"
#include "ring/beam_store.h"
#include "optics/matrix_engine.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool refused_when_compressed(Program& p, std::string_view keyword) {
  // Any nonzero compression state refuses the command, and the caller gets 165 as its result.
  if (p.CALC_CONTROL.COMPRESSION_STATE == 0) return false;
  show_message(p, 165, {keyword}, 0);
  return true;
}

// An omitted argument arrives as NO_VALUE.
double or_default(double value, double fallback) { return value == NO_VALUE ? fallback : value; }

// Table indices of from, to and a third argument, in that order; nullopt after a message.
struct Stretch {
  int from;
  int to;
  int third;
};
std::optional<Stretch> stretch(Program& p, double from, double to, double third) {
  const auto f = table_index(p, from);
  if (!f) return std::nullopt;
  const auto t = table_index(p, to);
  if (!t) return std::nullopt;
  const auto x = table_index(p, third);
  if (!x) return std::nullopt;
  return Stretch{*f, *t, *x};
}

// COPY and MOVE share everything but the operation and what follows an error.
int copy_or_move(Program& p, bool move, double from, double to, double after) {
  if (refused_when_compressed(p, move ? "MOVE" : "COPY")) return 165;
  if (!usable_value(p, from)) return -1;
  to = or_default(to, from);
  // Without a third argument, COPY and MOVE use END_ELEMENT − 1, while OVER uses END_ELEMENT
  // itself.
  after = or_default(after, p.CALC_CONTROL.END_ELEMENT - 1);
  const auto s = stretch(p, from, to, after);
  if (!s) return -1;
  const int result = move ? COPELE_MOVE(p, s->from, s->to, s->third) : COPELE(p, s->from, s->to, s->third);
  // The protocol echoes the indices minus one.
  protocol_formatted(p, "('+',16X,3I6)", {s->from - 1, s->to - 1, s->third - 1});
  // A positive result r shows message 146 + r; for example, r = 2 shows 148. MOVE returns at once
  // without common_tail, while COPY still finishes with common_tail.
  if (result > 0) {
    show_message(p, 146 + result, {}, 0);
    if (move) return 146 + result;
  }
  common_tail(p);
  return result > 0 ? 146 + result : 0;
}

}  // namespace

int copy_command(Program& p, double from, double to, double after) { return copy_or_move(p, false, from, to, after); }

int move_command(Program& p, double from, double to, double after) { return copy_or_move(p, true, from, to, after); }

int delete_command(Program& p, double from, double to) {
  if (refused_when_compressed(p, "DELE")) return 165;
  if (!usable_value(p, from)) return -1;
  to = or_default(to, from);
  const auto f = table_index(p, from);
  // `to` is resolved only when `from` resolved, so one check of t covers both failures.
  const auto t = f ? table_index(p, to) : std::nullopt;
  if (!t) return -1;
  COPELE_DELETE(p, *f, *t);
  common_tail(p);
  return 0;
}

// Unlike COPY, MOVE and DELE, OVER runs even when the line is compressed.
int overwrite_command(Program& p, double from, double to, double target) {
  if (!usable_value(p, from)) return -1;
  to = or_default(to, from);
  target = or_default(target, p.CALC_CONTROL.END_ELEMENT);
  const auto s = stretch(p, from, to, target);
  if (!s) return -1;
  const int result = COPELE_OVERWRITE(p, s->from, s->to, s->third);
  protocol_formatted(p, "('+',16X,3I6)", {s->from - 1, s->to - 1, s->third - 1});
  if (result > 0) {
    show_message(p, 146 + result, {}, 0);
    return 146 + result;
  }
  common_tail(p);
  return 0;
}

int taus_command(Program& p, double from, double to) {
  const auto f = table_index(p, from);
  const auto t = f ? table_index(p, to) : std::nullopt;
  if (!t) return -1;
  const int result = SPIGEL(p, *f, *t);
  protocol_formatted(p, "('+',16X,3I6)", {*f - 1, *t - 1, result});
  // Result 2 shows the cuts-block message and fails. Any other nonzero result returns 0 without
  // common_tail.
  if (result == 2) {
    show_model_message(p, ModelText::CutsBlock);
    return -1;
  }
  if (result != 0) return 0;
  common_tail(p);
  return 0;
}

int revert_command(Program& p) {
  // Stale matrices are recomputed first; if that fails, the line is left untouched.
  if (p.CALC_CONTROL.MATRICES_STALE && MATRIX(p) != 0) return -1;
  // The beam must be kept before the line turns, or the line would run backwards with the old beam.
  KeptBeam kept;
  if (SAVLES(p, 1, kept) != 0) return -1;
  const int end = p.ELEMENT_TABLE.count;
  // When SPIGEL returns 2, the elements are not turned, but the undo step, the beam restore and
  // common_tail still run.
  if (SPIGEL(p, 2, end) != 2) turn_for_reversed_travel(p, 2, end);
  UNDO_REDO(p);
  SAVLES(p, 3, kept);
  common_tail(p);
  return 0;
}

int zykl_command(Program& p, double element, double offset) {
  const auto i = table_index(p, element);
  if (!i || !usable_value(p, offset)) return -1;
  const int result = ZYKL(p, *i, offset);
  protocol_formatted(p, "('+',16X,I6,F16.6)", {*i - 1, offset});
  if (result == ZYKL_CUTS_BLOCK) {
    show_model_message(p, ModelText::CutsBlock);
    return -1;
  }
  // Any other nonzero result from ZYKL is itself the message number shown and returned.
  if (result != 0) {
    show_message(p, result, {}, 0);
    return result;
  }
  common_tail(p);
  return 0;
}

}  // namespace tarvo
