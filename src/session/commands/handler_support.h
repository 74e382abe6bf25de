// What the handlers of the beam, calculation, listing, element and fit commands share: typed
// numbers as integers and table indices, the items of the statement with their kinds, the protocol
// unit, and the ending that the beam commands choose by their follow-up code.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/fio/items.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

namespace commands {

// A typed number truncated toward zero. Beyond ±10⁹ (the not-given value 3.33e33 among them) it is
// that bound, so that a stretch open at one end reaches the end of the line; NaN gives `if_nan`.
int whole(double value, int if_nan = 0);
// The table index of a typed element number: whole(value) + 1.
int table_position(double value);
// Whether the statement typed item k (1..10); replayed values that are not NO_VALUE count as typed.
bool typed(const Program& p, int k);

// One item of the statement under way: its value, its text and its kind letter (R a number or S a
// name in a number argument, C a text or D a number in a text argument, X a text or V a number in a
// number-or-text argument, blank when the statement has no such item). While a stored procedure
// runs, whose entries keep numbers only, the item is the argument slot as it stands, with the kind
// of its argument's type (R, C or X).
struct StatementItem {
  double value = 0.0;
  FixedText<16> text;
  char kind = ' ';
  bool is_name() const { return kind == 'S' || kind == 'C' || kind == 'X'; }
};
StatementItem statement_item(Program& p, int n);

// Writes `items` with `format` into LINE_BUFFER from line 1 and prints the records written with
// ZEISIG in `mode` (for item lists whose length a handler decides at run time).
int show_items(Program& p, std::string_view format, std::span<const fio::OutItem> items, int mode);

// A label typed in place of an element number that no element of the line carries: the reader
// gives it the number 0 (the start of the line), which would make the command act on the start.
// Shows message 301 with the label of the first such item among the typed `items` and returns true.
bool refused_unknown_label(Program& p, std::initializer_list<int> items);

// Whether the protocol file is open. The records of the result and matrix listings go to it while it
// is open, whatever the protocol switch says; the others only while the switch is on as well.
bool protocol_unit_open(Program& p);
void protocol_unit_write(Program& p, std::string_view format, std::span<const fio::OutItem> items);

// The ending that a beam routine's follow-up code (RUN_MODE_WORD) asks for: 1 the preparation pass
// and every result marked for recalculation, 2 only the marks, 3 none; any other value as 1.
int end_by_follow_up(Program& p, int code);

// The refusal of a structural edit while the line is compressed: message 165 with the keyword.
// Returns true when the command is refused.
bool refused_when_compressed(Program& p);
// That refusal itself (message 165 with the keyword of the command under way); returns true.
bool refuse_compressed(Program& p);

}  // namespace commands
}  // namespace tarvo
