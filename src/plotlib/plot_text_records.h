// The record of plotlib/plot_text.h that `Program` holds: what SYMBLX keeps between calls.
#pragma once

namespace tarvo {

// What SYMBLX keeps between calls: angle and height of the previous call and their products.
struct SymblxState {
  float last_angle = 1111.0f;  // an angle no caller uses
  float sine = 0.0f;
  float cosine = 0.0f;
  float last_height = 0.0f;    // cm
  float dx = 0.0f;             // sine and cosine of the angle times the screen text height, pixels
  float dy = 0.0f;
};

}  // namespace tarvo
