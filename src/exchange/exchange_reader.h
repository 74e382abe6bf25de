// What the parts of the exchange-file reader share for one file: the import mode, the line being
// read, what the reading keeps for after the file has been accepted, and whether it was refused.
// Used only inside the exchange folder.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/text_line_reports.h"
#include "platform/fio/items.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// A "$KOPF" section read whole: the new job that the accepted file starts.
struct DeferredHead {
  FixedText<16> name;
  std::string title;  // 80 characters
};

// A "$MODIFIKATION" block read whole: stored setting `number` of the current system.
struct DeferredSetting {
  int number = 0;
  std::vector<float> values;
};

struct ExchangeReadRun {
  int mode = 1;               // import mode: 3 appends, 3 and 4 take no head, beam or fit
  int mode2 = 1;              // second mode: marker codes of type-16 elements (1: copied)
  int line_number = 0;        // number of the line being read, from 1
  std::string work;           // the line, 255 characters
  bool elements_read = false; // a record of the element section arrived
  int fit1_word = 3;          // ELEMENT_CODES word of fit set 1's code (3, or 4 with set 2 active)
  int fit2_word = 4;
  int count_before = 0;       // the element count before the import (append shifts couplings by it)
  int current = 0;            // element the current line fills
  bool section_seen = false;  // a section keyword of the file was recognised
  bool head_line_seen = false;  // the file has the head line "$$-TARVO-Export" that the writer puts first
  int section_lines = 0;      // data lines since the last keyword line
  bool refused = false;       // a line of the file refuses the import (its report is out already)
  // The job and the library settings of the file, in file order: they act only once the whole
  // file has been read and accepted.
  std::vector<std::variant<DeferredHead, DeferredSetting>> deferred;
  std::vector<float> setting;      // the values of the "$MODIFIKATION" block being read
  int setting_count = 0;           // the number of values its lines announce
  std::vector<int> command_lines;  // line numbers of the file's command lines
  std::vector<std::string> command_texts;
};

// `text` with its control characters made visible: "\r", "\n", "\t", "^[" and the like for the
// others below 32, "^?" for 127 and "\x9B" for the Latin-1 controls 128 to 159.
std::string visible_text(std::string_view text);

// Reads `items` from `line` with `format`. A number that is not finite fails the read, as a number
// too large for its field does. Returns the read status (0: read).
int read_exchange_items(Program& p, std::string_view line, std::string_view format, std::span<const fio::InItem> items);
int read_exchange_items(Program& p, std::string_view line, std::string_view format,
                        std::initializer_list<fio::InItem> items);

// Reports the current line as unreadable and refuses the import.
void refuse_line(Program& p, ExchangeReadRun& run);

// One data line of the element section.
void read_element_line(Program& p, ExchangeReadRun& run);
// The "$ELEMENTE" keyword line: the three element formats, the full-record check, the old-label
// rewrite and the text-field columns.
void take_element_formats(Program& p, const std::string& line);

}  // namespace tarvo
