// COMMAND_DISPATCH_TABLE: for every command number 1..180 how the dispatcher presets the argument
// slots before the reader reads them, and the handler the command jumps to. The per-command
// argument counts and no-argument actions are built from the command table at start-up.
#pragma once

namespace tarvo {

class Program;

// How the dispatcher presets the argument slots of a command before the reader reads them.
enum class Prefill {
  None,  // nothing is preset: an argument not typed takes the value last typed for it
  All,   // every argument slot is NO_VALUE: an argument not typed keeps the present setting
  Rest,  // slot 1 keeps the value of the command before, the others are NO_VALUE
};

// A command handler: does the command's work on ARG_RECORD and returns the dispatcher's next state
// through one of the common ends, or a continuation state of its own.
using CommandHandler = int (*)(Program&);

struct DispatchRow {
  Prefill prefill = Prefill::None;
  CommandHandler handler = nullptr;  // nullptr: the command's handler is not built yet
};

// Row of command n, 1..180.
const DispatchRow& dispatch_row(int n);
// Whether command n's handler is built.
bool command_available(int n);
// The answer of a command number without a handler (no keyword of either build leads there): one
// line that says so, then the command ends. Returns the next state.
int command_without_action(Program& p);

// ARG_COUNT and NO_ARG_ACTION of SESSION_LOOP_STATE from the argument records of the current
// language's command table, with the fixed overrides of RECH, SKIP, PENV, CONT, KELE, PROT, VSTD and INPU.
void build_argument_tables(Program& p);

}  // namespace tarvo
