// State that editing routines of the element table keep between their calls: the open batch of
// the batch insertion, the record LINK loaded last, the remembered filters of BUSLAZ and what the
// random stripper position prepared; and the engine's lines held back while a particle loop runs.
// Held in Program as MODEL_STATE.
#pragma once

#include <array>
#include <cstdint>

namespace tarvo {

// Source of the record that LINK holds in RESULT_BUFFER.
enum class LinkSource { None, Library, Card };

struct ModelState {
  // INPELE: the batch collected above the line.
  std::int32_t batch_last_row = 0;   // row filled last; 0 while no batch is open
  std::int32_t batch_limit = 0;      // highest row the batch may fill
  std::int32_t batch_first_row = 0;  // first scratch row (NEL + 1 when the batch opened)

  // LINK: which record RESULT_BUFFER holds while its tag reads "LINK    ".
  LinkSource link_source = LinkSource::None;
  std::int32_t link_number = 0;        // library slot or card record number
  std::int32_t link_entry_count = 0;   // stored elements (library) or entries (card)
  std::int32_t link_label_count = 0;   // stored labels (library format 510 and later)
  std::int32_t link_label_word = 0;    // word of the first label entry in RESULT_BUFFER

  // COPELE_DELETE: the note of the last deletion.
  std::int32_t last_deletion_ref = 0;
  std::int32_t last_deletion_keep = 0;

  // BUSLAZ: the remembered filters (0 = none).
  std::int32_t type_filter = 0;
  std::int32_t subtype_filter = 0;

  // STRI_POS: the stripper that the preparation placed.
  std::int32_t stripper = 0;          // table index S of the stripper, 0 before a preparation
  double stripper_width = 0.0;        // W: its parameter 4 in mm
  double stripper_position = 0.0;     // z0: path length from element 2 up to its entrance in mm

  // The engine's lines while a particle loop runs (a cloud of 100 000 particles): the first line of
  // each engine text is printed, the others are counted and named in one line at the loop's end.
  bool engine_lines_gathered = false;             // a particle loop runs
  std::array<std::int32_t, 32> engine_lines_held{};  // by engine text: lines printed (1) and held back
  std::int64_t engine_lines_asked = 0;  // every engine line asked for since the start, printed or held back
};

}  // namespace tarvo
