// The listings and records of an engine run: the headers of request modes 1, 2 and 6, the
// per-element listing of request mode 2 (the envelope listing in the command window, paged), the
// slice and element records of request modes 1 and 6 on the protocol unit, and the closing
// records of a run (the external matrices used, the protocol copy of the last listed line).
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class Program;

// The header that the run set-up writes for request mode 1, 2 or 6.
void write_run_header(Program& p);
// The per-element output of the slice just transported. Returns false when the user stopped the
// listing at the pager: the run then ends.
bool list_slice(Program& p);
// The closing records of a run that was not bare (request modes 1 and 2).
void write_run_closing(Program& p);

// Pieces that the multipole's own listing line shares with the common listing.
// Prepares the label and the two fit codes of `element` for its line (the block rules).
void prepare_label(Program& p, int element);
// Whether `element` is inside the listing range of request mode 2 (clears the not-begun flag
// once the range is reached).
bool in_listing_range(Program& p, int element);
// Writes the request-mode-2 line of the current slice into line 1 of LINE_BUFFER, pages and shows
// it. Returns false when the user stopped the listing.
bool show_listing_line(Program& p);
// Writes the request-mode-6 line; blank number and label for a slice record.
void write_optics_record(Program& p, bool blank);
// The 8-character type name of type code t from text 45.
std::string type_name(const Program& p, int t);
// The protocol unit (entry 3 of UNIT_TABLE).
int protocol_unit(const Program& p);

}  // namespace tarvo
