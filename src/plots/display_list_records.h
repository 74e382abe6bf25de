// The records of the display list of the optics window (plots/display_list.h), apart from its
// routines so that `Program` can hold them: the in-core page of records, the segment counts, the
// page store's table of the page file and the replay's saved words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/one_based.h"
#include "model/element_walk_records.h"

namespace tarvo {

inline constexpr int PAGE_WORDS = 8000;   // words of the in-core page
inline constexpr int PAGE_FILE_PAGES = 2048;  // pages the page file holds
inline constexpr int DIAGRAMS = 256;

// Opcodes of the records.
enum DisplayOp : std::int32_t {
  OP_PEN = 1,
  OP_PAGE_MARK = 55,
  OP_SEGMENT = 73,
  OP_END = 99,
  OP_SELECT = 100,
  OP_BEGIN = 110,
  OP_DIAGRAM = 120,
  OP_POSITION = 130,
  OP_TEXT = 131,
  OP_ATTR = 140,
  OP_FILL = 150,
  OP_COMMENT = 160,
  OP_DIAGRAM_STYLE = 170,
  OP_VIEWPORT = 180,
  OP_TEXTSCALE = 190,
  OP_COLOUR = 200,
  OP_ZOOM = 210,
};

// DISPLAY_LIST: one optics window's list of drawing records, 32-bit words (floats as their bit
// patterns, texts four characters a word, the first in the lowest byte).
struct DisplayList {
  std::int32_t segment_count = 0;  // segments in force; the replay stops before the next one
  std::int32_t segment_top = 0;    // highest count a redo may reach; −1 after a reset
  std::int32_t page_result = 0;    // result of the last page-store call: 2 stored, 1 fetched, 0 rewound, −1 unusable
  std::int32_t fill = 0;           // words in use in the in-core page (the end mark not counted)
  std::int32_t cursor = 0;         // before the record written last; the replay's read position
  OneBased<std::int32_t, PAGE_WORDS> page;  // the in-core page
  bool page_modified = false;      // the in-core page holds records not yet in the page file
  bool recorded = false;           // something was recorded since the program started
  OneBased<bool, DIAGRAMS> frame_flag;  // the diagrams a PostScript replay draws (set by the plots)

  // The page store (LARRY).
  std::int32_t page_count = 0;     // pages the window owns in the page file
  std::int32_t append = 0;         // 1: the next store takes a new page; 0: it overwrites current_page
  std::int32_t current_page = 0;   // page last stored or fetched; 0 before the first
  std::int32_t file_state = 0;     // 0 not opened yet; > 0 open; −1 unusable for the rest of the run
  bool io_error_reported = false;  // a read or write error of the page file was reported
  OneBased<std::int32_t, PAGE_FILE_PAGES + 1> page_owner;  // window owning page k; 0 free
  // Page k as this program last wrote it to (or read it from) the page file, so that a fetch
  // needs no read and a store of the same words no write; empty while not known. Index 0 unused.
  std::vector<std::vector<std::int32_t>> page_copy;
  // When each copy was taken, from a count that only grows: a copy with the stamp it had holds
  // the words it held then.
  std::vector<std::uint64_t> page_stamp;
  std::uint64_t stamps = 0;
  // Pages stored since the page file was last written, in the order they were stored (each once):
  // their words are in page_copy and go to the file when the program waits for input.
  std::vector<std::int32_t> unwritten_pages;

  // The replay's saved words.
  std::int32_t replay_mode = 0;      // effective mode, changed by the diagram filter
  std::int32_t segments_passed = 0;  // segment marks passed
  std::array<char, 4> replay_tag{};  // device tag of the last picture start replayed
  WalkRecord pick;                   // the element-position record handed to the nearest-point search
};

}  // namespace tarvo
