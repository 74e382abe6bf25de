// The records of the floor-plan plot (plots/floor_plan_plot.h), apart from its routines so that
// `Program` can hold them: its options kept from call to call, the drawing pen, the drawing state
// of the element being drawn, and the label state of the plan view. Plot x is floor Z, plot y
// floor X (mm); a floor azimuth a is the plot direction −a.
#pragma once

#include <array>
#include <cstdint>

#include "common/one_based.h"
#include "model/element_walk_records.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

// PLAN_OPTIONS: the options of the floor plan (command PSUR).
struct PlanOptions {
  double start_x = 1000.0;     // fixed frame: plot x of the line start; fitted frame: the margin
  double start_y = 0.0;        // plot y of the line start
  double start_angle = 0.0;    // start azimuth, degrees
  double x_max = 0.0;          // frame width (mm); 0 fits the frame to the line
  bool side_view = false;      // the line is seen from the side (a negative x max was given)
  double y_max = 0.0;          // half height of the frame; 0 or less from the aspect ratio
  double r_quad = 700.0;       // quadrupole radius; negative: marker mode
  double r_pipe = 100.0;       // pipe radius
  double frame_x_max = 3.33e33, frame_y_max = 3.33e33;  // x max and y max of the frame on the screen
  bool frame_side_view = false;
  std::array<float, 2> graphics_origin{};      // origin last handed to GPLOT_ORIGIN
  std::array<float, 2> last_graphics_point{};  // pen position after the last graphics element
  OneBased<bool, 48> label_types;               // element types that get labels (STRAPL_TYPES)
  PlanOptions() { label_types.fill(true); }
};

// PLAN_PEN: the point and direction at which the next symbol starts.
struct PlanPen {
  float x = 0.0f, y = 0.0f;
  float angle = 0.0f;  // radians; −EXIT_AZIMUTH where it is set
  float sin = 0.0f, cos = 1.0f;
};

// PLAN_STATE: the drawing state of the element being drawn.
struct PlanState {
  std::int32_t element = 0;
  std::int32_t walk_type = 0;
  std::int32_t next_element = 0;
  FixedText<16> label_text;
  std::int32_t label_state = 0;       // labels are drawn while > 0
  bool group_end = false;             // the element ends a run drawn as one piece
  float pipe_left = 0, pipe_right = 0;
  std::array<float, 2> pipe_left_vec{}, pipe_right_vec{};
  bool no_pipe = false;
  float quad_left = 0, quad_right = 0;
  std::array<float, 2> quad_left_vec{}, quad_right_vec{};
  float dipole_left = 0, dipole_right = 0;
  std::array<float, 2> dipole_left_vec{}, dipole_right_vec{};
  float lv = 0, lcore = 0, lh = 0;    // lengths of group 1 of the attribute set
  float edge_in = 0, edge_out = 0;    // pending pole-face angles, degrees
  bool straight_chamber = false;
  double bend_sum = 0.0;              // degrees of the dipole pieces since the last outline
  WalkRecord pick_record;             // REC_POSITION/REC_LENGTH carry the picking point (plot x, y)
  FixedText<256> graphics_text;      // text collected by graphics elements
  std::int32_t graphics_text_pos = 1;
  double start_dx = 0.0, start_dy = 0.0;  // offsets of the start point of a fitted frame
  bool ref_pending = true;            // the first reference point of the frame is still to come
  double ref_x = 0.0, ref_y = 0.0, ref_angle = 0.0;
  double x_lo = 0.0, x_hi = 0.0, y_lo = 0.0, y_hi = 0.0;  // extent of the last fit
};

// The label state of the plan view (LABELLO) and the origin of GPLOT.
struct LabelState {
  std::int32_t mode = 0;          // 0 no labels, 1 the next label only, 2 every label
  float size = 0.0f;              // from LABELLO_SET; 0 none
  float height = 0.0f;            // text height in plan units
  float element_height = 300.0f;  // from the last style element
  float spacing = 300.0f;         // least distance of neighbouring anchors
  float leader_angle = 0.0f, text_angle = 0.0f, reading_angle = 0.0f;  // radians
  float leader_length = 1000.0f;  // negative: labels on the other side
  float sx = 0.0f, sy = 0.0f;     // stagger of the last label
  float ax = 3.33e33f, ay = 0.0f; // anchor of the last label; ax 3.33e33 none yet
  float mx = 0.0f, my = 0.0f;     // midpoint of the last labelled element
  FixedText<16> current, previous;
  float origin_x = 0.0f, origin_y = 0.0f;  // GPLOT origin
};

}  // namespace tarvo
