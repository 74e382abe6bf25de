// The batch run's work file "tarvospr": a direct-access file of named text blocks, a directory
// record followed by data records chained into blocks. JANI connects it and reads the directory;
// JANI_REC loads one block by name into a text (the batch run loads message texts this way).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/one_based.h"
#include "interp/work_file_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

// UNIT 1..98: connects the work file that is open on UNIT and reads its directory (nothing happens
// while one is connected, or when the directory cannot be read); UNIT 0 closes it.
void JANI(Program& p, int unit);
// Copies the text of block KEY (its first four characters) into `text` from its first character
// on; bytes beyond `text` are dropped, characters after the copied text keep their contents.
// Returns 0 when the block was copied (or there is none of that name, `text` unchanged), or the
// status of a read that failed; a block whose links are broken stops after the records read.
int JANI_REC(Program& p, std::string_view key, char* text, int length);

// Loads block KEY over the numbered texts of the current language, as the batch run does for each
// kind of case: the texts, taken one after the other in number order, form the text area that the
// block overwrites from its start. A text that is a run-time format takes its new contents only
// when they parse as a format; otherwise it keeps its old one. Returns the status of JANI_REC.
int load_message_block(Program& p, std::string_view key);

}  // namespace tarvo
