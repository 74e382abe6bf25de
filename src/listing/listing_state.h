// The records that the listings and the element information keep for the whole run: the element
// list's remembered filter, the element information module (its text, references and what the
// info window shows last), the nearest-point keeper of the picking and the card-file reader.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>

#include "model/element_walk_records.h"
#include "optics/beam_state.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int INFO_LINES = 20;       // lines of the info text
inline constexpr int INFO_LINE_WIDTH = 32;  // characters per line of the info text
inline constexpr int INFO_TEXT_CHARS = INFO_LINES * INFO_LINE_WIDTH;

// AELE: the type and subtype filter, remembered from one listing to the next.
struct ElementListFilter {
  std::int32_t type = 0;     // 0 all switched-on elements; t > 0 switched-on of type t; t < 0 type |t| on or off
  std::int32_t subtype = 0;  // subtype wanted for types 16, 21, 22 (21, 22: subtype mod 10); 0 any
};

// LAST_INFO: what the info window was given last; its button callback acts on `element`.
struct LastInfo {
  FixedText<256> text;          // the first 256 characters of the text shown
  std::int32_t flag = 0;        // 1 from every producer of this subsystem
  std::int32_t line_count = 0;  // lines shown
  std::int32_t line_length = 0; // characters per line
  std::int32_t partner = 0;     // element whose label is shown (the element or its partner)
  std::int32_t element = 0;     // element shown; 0 when the text is not about an element
  std::int32_t type = 0;        // type code of that element; 0 when none
};

// The saved state of the element information module (EL_INFO and its further entries).
struct InfoModuleState {
  std::int32_t current_element = 0;  // table index of the element shown
  std::int32_t home_element = 0;     // where the Multipole and Attribute stepping starts and returns
  bool stepping_armed = false;       // true after a normal display and after a stepping returned home
  WalkRecord walk;                   // the walk record of the element shown
  FixedText<16> label_shown;         // label written into line 1
  std::int32_t partner = 0;          // element whose label is shown
  // Along-line reference: entrance, length and centre in mm of the element shown last along the line.
  double ref_entrance = 0.0;
  double ref_length = 0.0;
  double ref_centre = 0.0;
  std::int32_t last_true_number = 0;  // table index of the element shown last along the line
  std::array<double, 6> floor_position{};  // x, y, z in mm and a direction, from LOCUS
  // Floor reference: x, y, z in mm and the label of the reference element (blank at start).
  double floor_ref_x = 0.0;
  double floor_ref_y = 0.0;
  double floor_ref_z = 0.0;
  FixedText<16> floor_ref_label;
  std::int32_t stored_line_count = 0;  // lines the last entry handed to the info window
  ParticleRecord INFO_PARTICLE;        // the particle record in effect at the last call
  double MULTIPOLE_STRENGTH = 0.0;     // types 21, 22: parameter 5, sign reversed in a reversed block
  FixedText<2> COUPLING_MARK;          // " ~" for a coupled or fit-variable element, else blanks
  FixedText<INFO_TEXT_CHARS> INFO_TEXT;  // 20 lines of 32 characters
  std::int32_t INFO_ELEMENT = 0;       // element the info window is about; 0 after a picked point
  LastInfo LAST_INFO;
  std::array<std::int32_t, 2> state_pair{};  // EL_INFO_STATE: coordinate pair of its last call (0: none)
};

// PROXIPU: the recorded point nearest to the click of the pick pass under way.
struct NearestPointState {
  float ref_x = 0.0f;         // the click, world coordinates
  float ref_y = 0.0f;
  float best_distance = 0.0f;  // squared distance of the best record
  float last_distance = 0.0f;  // squared distance computed last
  WalkRecord best;            // the best record; REC_INDEX 0 when the pass found none
};

// INELE: the card file, read through a stream of its own so that other users of its file slot
// neither close it nor move it; successive calls go on where the previous one stopped.
struct CardReaderState {
  bool opened = false;                 // the card file has been opened
  std::unique_ptr<std::ifstream> file;  // the open card file
};

// Everything of the subsystem that lives for the whole run, held in Program as LISTING_STATE.
struct ListingState {
  ElementListFilter element_list_filter;
  InfoModuleState info;
  NearestPointState nearest_point;
  CardReaderState card_reader;
};

}  // namespace tarvo
