// The records of plotlib/text_pages.h that `Program` holds: the text-page line counter, the sheet
// grid and the state of the multi-page document.
#pragma once

#include <array>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int GRID_LINES = 33;  // grid lines 0..32

// SHEET_GRID, cm.
struct SheetGrid {
  float SHEET_WIDTH = 0.0f;   // sheet of the last G_BLATT
  float SHEET_HEIGHT = 0.0f;
  std::array<float, GRID_LINES> GRID_X{};  // vertical grid lines from the sheet's left edge
  std::array<float, GRID_LINES> GRID_Y{};  // horizontal grid lines from its lower edge
  float GRID_DX = 0.0f;       // column width and row height of the last division
  float GRID_DY = 0.0f;
};

// What the text pages and the paged document keep between calls.
struct TextPagesState {
  int P_TEXT_LINES = 0;       // lines written or skipped on the current page
  // PS_PAGE_STATE
  int PS_BODY_FAMILY = 0, PS_BODY_STYLE = 0;
  float PS_BODY_SIZE = 0.0f, PS_BODY_SPACING = 0.0f;
  int PS_HEAD_FAMILY = 0, PS_HEAD_STYLE = 0;
  float PS_HEAD_SIZE = 0.0f, PS_HEAD_SPACING = 0.0f;
  FixedText<256> PS_TITLE;
  std::array<int, 2> PS_TITLE_N{};    // alignment argument on even (0) and odd (1) pages
  std::array<float, 2> PS_TITLE_X{};  // x position on even and odd pages, cm
  FixedText<16> PS_LABEL;             // page label, the page number written into it
  std::array<int, 2> PS_LABEL_N{};
  std::array<float, 2> PS_LABEL_X{};
  int PS_NUMBER_WIDTH = 0;            // width of the page-number field: 3 once a label is set
  int PS_NUMBER_END = 0;              // last character (1-based) of the page-number field
  float PS_HEAD_Y = 0.0f;             // baseline of the header, cm
  float PS_TEXT_Y = 0.0f;             // baseline of the first body line, cm
  int PS_LINES_PER_PAGE = 0;
  int PS_LINE = 0;                    // body lines used on the current page
  int PS_PAGE = 0;
  int PS_SIDE = 0;                    // PS_PAGE mod 2
};

}  // namespace tarvo
