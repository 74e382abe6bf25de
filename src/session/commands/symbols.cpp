// The commands of the symbolic variables: DEFINE defines one symbol per argument group, ASYM lists
// and DSYM deletes a range of them; both report how many of the 256 symbols are defined.
#include "common/numbers.h"
#include "interp/output_path.h"
#include "interp/symbols.h"
#include "listing/symbol_listing.h"
#include "program/program.h"
#include "session/commands/handlers.h"
#include "session/dispatcher.h"

namespace tarvo::commands {

namespace {

int whole(double value, int if_none) { return typed_int_or(value, if_none); }

void report_count(Program& p, int mode) {
  show_message(p, 331, {p.SYMBOL_TABLE.count, SYMBOL_CAPACITY}, mode);
}

}  // namespace

int DEFINE(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  DEFIX(p, a.LONG_TEXT[1].view(), a.LONG_TEXT_LENGTH[1], a.LONG_TEXT[2].view(), a.LONG_TEXT_LENGTH[2]);
  return END_ASK_AGAIN(p);
}

int ASYM(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  tarvo::ASYM(p, whole(a.ARG_VALUE[1], 1), whole(a.ARG_VALUE[2], SYMBOL_CAPACITY));
  report_count(p, 1);
  return END_COMMAND(p);
}

int DSYM(Program& p) {
  const ArgRecord& a = p.ARG_RECORD;
  // A range that is not given (NO_VALUE) deletes nothing.
  DSYM(p, whole(a.ARG_VALUE[1], 1), whole(a.ARG_VALUE[2], 0));
  report_count(p, 0);
  return END_COMMAND(p);
}

}  // namespace tarvo::commands
