// The record of plotlib/pen_plot.h that `Program` holds: what PLOTX keeps between calls.
#pragma once

namespace tarvo {

// What PLOTX keeps between calls (one set for both devices).
struct PenPlotState {
  int DRAW_PEN = 2;             // pen code sent in place of pen code 2
  float last_x = 0.0f;          // device point of the previous call, unclipped
  float last_y = 0.0f;
  bool last_outside = false;    // the previous point lay outside the clip window
  int path_pen = 3;             // 3 after a move; pen of the last stroke that left the window
  bool started_outside = false; // the last move went to a point outside
  bool entry_pending = false;   // a path that started outside has entered; closed at the next move
  float first_entry_x = 0.0f;   // where that path first entered the window
  float first_entry_y = 0.0f;
  int first_entry_edge = 0;
  int entry_edge = 0;           // edge of the latest entry / exit: 1 ymin, 2 xmax, 3 ymax, 4 xmin
  int exit_edge = 0;
};

}  // namespace tarvo
