// Texts of the element-table routines that the message table does not hold: the refusals of bad
// values that the model adds to the system's own checks, and the fixed lines of the generator
// step. German and English (the program's own texts 1001 to 1010 in interp/data/own_messages.txt), chosen by
// the current dialog language; each is a run-time format.
#pragma once

#include <initializer_list>
#include <string_view>

#include "platform/fio/items.h"

namespace tarvo {

class Program;

enum class ModelText {
  NotANumber,          // a value that is NaN or infinite
  NoValue,             // 3.33e33 where a number is needed
  OutOfRange,          // a number that does not fit the field it is meant for
  NotFinite,           // a change whose result would not be a finite number
  ParameterRange,      // (I5) a parameter number outside the range the command takes
  MatrixNumber,        // (I6, I6) an external-matrix number outside 1..1000, and its element
  CutsBlock,           // a stretch to reverse that cuts a block or tool box
  TooManyGenerators,   // (I3) more than 8 function generators (German in both languages)
  TooManySupportPoints,  // (I2) the generator table is full (German in both languages)
  TypeCodeRange,       // (A) a new element's type code that makes no element (element_type_code)
};

// The format text of `k` in the current dialog language.
std::string_view model_text(const Program& p, ModelText k);
// Writes `items` with text k into LINE_BUFFER and prints it with ZEISIG in `mode`.
int show_model_message(Program& p, ModelText k, std::initializer_list<fio::OutItem> items = {}, int mode = 0);

}  // namespace tarvo
