// What the parts of the exchange-file reader share for one file: the import mode, the line being
// read and the flags of the completion. Used only inside the exchange folder.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class Program;

struct ExchangeReadRun {
  int mode = 1;               // import mode: 3 appends, 3 and 4 take no head, beam or fit
  int mode2 = 1;              // second mode: marker codes of type-16 elements (1: copied)
  int line_number = 0;        // number of the line being read, from 1
  std::string work;           // the line, 255 characters
  bool finish_due = true;     // the completion has not run yet
  bool elements_read = false; // a record of the element section arrived (since the last completion)
  int fit1_word = 3;          // ELEMENT_CODES word of fit set 1's code (3, or 4 with set 2 active)
  int fit2_word = 4;
  int count_before = 0;       // the element count before the import (append shifts couplings by it)
  int appended_from = 0;      // first element not yet shifted (append)
  int current = 0;            // element the current line fills
  int command_answer = 0;     // command lines: 0 not asked yet, 1 run them, −1 skip them
  int commands_skipped = 0;
  std::vector<int> command_lines;  // line numbers of the file's command lines
  std::vector<std::string> command_texts;
};

// One data line of the element section.
void read_element_line(Program& p, ExchangeReadRun& run);
// The "$ELEMENTE" keyword line: the three element formats, the full-record check, the old-label
// rewrite and the text-field columns.
void take_element_formats(Program& p, const std::string& line);

}  // namespace tarvo
