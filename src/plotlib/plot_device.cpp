// Device selection and the plot page: GRAPH_OPEN saves or restores the screen's device block and
// opens the PostScript writer or the screen driver, GRAPH_CLOSE ends a picture, PLOTSX begins a page.
#include "plotlib/plot_device.h"

#include <cmath>

#include "plotlib/diagram_table.h"
#include "plotlib/eps_file.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Runs on the first GRAPH_OPEN: sets page factor 1, no page open and zero pen origins, and saves
// the current block as the screen block.
void first_call(PlotDeviceState& d) {
  d.PAGE_SIZE_FACTOR = 1.0f;
  d.PAGE_OPEN = false;
  d.PEN_ORIGIN_X.fill(0.0f);
  d.PEN_ORIGIN_Y.fill(0.0f);
  d.SAVED_DEVICE_BLOCK = device_block(d);
  d.first_call = false;
  d.LAST_DEVICE = 0;
}

}  // namespace

// The word needs at least two characters, so an empty word or a lone "P" is not PostScript.
bool postscript_word(std::string_view device) { return device.size() >= 2 && device.substr(0, 2) == "PS"; }

// An empty word also counts as blank.
bool blank_word(std::string_view device) { return device.find_first_not_of(' ') == std::string_view::npos; }

void GRAPH_OPEN(Program& p, std::string_view device) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  if (d.first_call) first_call(d);
  const bool ps = postscript_word(device);
  // Going from the screen to PostScript saves the screen's block. PostScript after PostScript
  // restores that saved block, so each PostScript picture starts from the screen's settings.
  if (ps) {
    d.CURRENT_DEVICE = 2;
    if (d.LAST_DEVICE == 1) d.SAVED_DEVICE_BLOCK = device_block(d);
    if (d.LAST_DEVICE == 2) device_block(d) = d.SAVED_DEVICE_BLOCK;
  } else {
    d.CURRENT_DEVICE = 1;
    // Returning to the screen from PostScript restores its saved block; after the screen or after
    // no device, the block in force stays.
    if (d.LAST_DEVICE == 2) device_block(d) = d.SAVED_DEVICE_BLOCK;
  }
  if (d.PAGE_OPEN) PLDIAG(p, d.CURRENT_DIAGRAM);
  if (ps) {
    d.PS_ON = true;
    d.SCREEN_ON = false;
    EPS_GRAPHX(p, device);
  } else {
    d.PS_ON = false;
    d.SCREEN_ON = true;
    GRAPHX(p, device);
  }
  d.LAST_DEVICE = d.CURRENT_DEVICE;
}

void GRAPH_CLOSE(Program& p, std::string_view device) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  const bool ps = postscript_word(device);
  // A PostScript or blank word closes the PostScript page and restores the screen block. Any word
  // that is not PostScript then also switches the screen off, so a blank word ends both.
  if (ps || blank_word(device)) {
    d.PS_ON = false;
    EPS_CLOSE_PAGE(p);
    device_block(d) = d.SAVED_DEVICE_BLOCK;
    d.SCREEN_ON = true;
  }
  if (!ps) {
    d.SCREEN_ON = false;
    PLOTS_FOCUS_CONSOLE(p);
  }
  // With LAST_DEVICE 0, the next GRAPH_OPEN neither saves nor restores a block.
  d.LAST_DEVICE = 0;
}

void GRAPH_STATUS(Program& p, int& istat) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  // istat stays 0 when neither switch is on; when both are on, the screen is asked.
  istat = 0;
  if (d.SCREEN_ON)
    GRAPHX_IS_OPEN(p, istat);
  else if (d.PS_ON)
    EPS_STATUS(p, istat);
}

void PLOTSX(Program& p, float width, float height) {
  PlotDeviceState& d = p.PLOT_DEVICE;
  // On the screen only the first PLOTSX opens a page, while PostScript begins a page on every
  // call.
  if (!d.PS_ON && d.PAGE_OPEN) return;
  d.PAGE_OPEN = true;
  float w = d.PAGE_SIZE_FACTOR * width;
  float h = d.PAGE_SIZE_FACTOR * height;
  if (d.SCREEN_ON) PLOTS(p, w, h);
  if (d.PS_ON) EPS_BEGIN_PAGE(p, w, h);
  // Diagram 0's frame and window are set to the page in cm as |w| / factor, and the stored size is
  // then scaled back by the factor; with factor 1, 29.67 × 20.99 stays as it is.
  d.PAGE_WIDTH = std::fabs(w / d.PAGE_SIZE_FACTOR);
  d.PAGE_HEIGHT = std::fabs(h / d.PAGE_SIZE_FACTOR);
  d.OFFSET_X = 0.0f;
  d.OFFSET_Y = 0.0f;
  PLDIAG_INIT_FRAME(p, 0, 0.0f, d.PAGE_WIDTH, 0.0f, d.PAGE_HEIGHT);
  PLDIAG_INIT_WINDOW(p, 0, 0.0f, d.PAGE_WIDTH, 0.0f, d.PAGE_HEIGHT);
  d.PAGE_WIDTH *= d.PAGE_SIZE_FACTOR;
  d.PAGE_HEIGHT *= d.PAGE_SIZE_FACTOR;
  PLDIAG(p, -1);
  PLDIAG(p, 0);
}

}  // namespace tarvo
