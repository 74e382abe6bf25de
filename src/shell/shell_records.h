// Records of the application shell that the command interpreter fills: what the info window shows,
// the element-type warning it shows, and the last graphics click.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/fixed_text.h"

namespace tarvo {

inline constexpr int INFO_TEXT_LENGTH = 640;

// INFO_BOX_STATE: what the info window shows: line_count lines of line_length characters, one
// after the other in `text`.
struct InfoBoxState {
  FixedText<16> name;             // name of the element or plot the lines describe
  std::int32_t value1 = 0;        // three integers of the producer (TYPFEL: element type, 0, 1)
  std::int32_t value2 = 0;
  std::int32_t value3 = 0;
  std::int32_t line_length = 0;   // characters per line
  std::int32_t line_count = 0;    // lines
  FixedText<INFO_TEXT_LENGTH> text;
};

// INFO_BUTTONS: the text panel (record 0) and the six buttons of the info window below its text
// (lesen, setzen, none, Multipole, Attribute, ->Transport); the element information sets their
// states before it hands its text over, the info window draws them and its callback presses them.
struct InfoButton {
  std::int16_t x = 0;              // left edge, pixels in the info window
  std::int16_t y = 0;              // top edge, pixels
  std::int16_t width = 0;          // pixels
  std::int16_t height = 0;         // pixels
  std::int32_t unit = 0;           // window unit of the button (the info window)
  std::int32_t state = 0;          // 0 not drawn, 1 drawn normally, 2 highlighted, 3 drawn as failed
  std::int32_t text_selector = 1;  // which of the button's two texts is shown, 1 or 2
  FixedText<16> label1;            // label, ended by a NUL
  FixedText<16> label2;            // second label, ended by a NUL
  std::array<std::int32_t, 3> text_colour{};  // RGB text colour of states 1, 2, 3
  std::array<std::int32_t, 3> fill_colour{};  // RGB fill colour of states 1, 2, 3
};
struct InfoButtons {
  std::array<InfoButton, 7> button{};  // record 0 the panel, 1..6 the buttons
  bool initialised = false;            // the first drawing of the window set the records' initial values
  InfoButton& operator[](int k) { return button[static_cast<std::size_t>(k)]; }
  const InfoButton& operator[](int k) const { return button[static_cast<std::size_t>(k)]; }
};

// CLICK_STATE: the last graphics click, the one record every graphics input ends in (the mouse
// callbacks, the main loop's wait for a click, the command +CURSOR): the diagram under it, its
// position (pixels from PLOTS_WAIT_MOUSE, diagram coordinates after CURSORY), the scale factors of
// that diagram and the button code.
struct ClickState {
  std::int32_t diagram_number = 0;  // diagram (1..256) whose page rectangle holds the click; 0 none
  float x = 0.0f;
  float y = 0.0f;
  float x_scale = 0.0f;
  float y_scale = 0.0f;
  std::int32_t button_code = 0;     // modifier × 10 + button (1, or 3 for the right button); 42 reserved
};

inline constexpr int TYPFEL_LINE = 25;   // characters per line of the warning
inline constexpr int TYPFEL_LINES = 5;

// The element-type warning as the info window last showed it: five lines of 25 characters, in
// German only. Lines 2 and 3 are rewritten by every call.
struct TypfelState {
  // The lines as the program starts with them (Latin-1: "ü" and "ä" are one byte each).
  FixedText<TYPFEL_LINE * TYPFEL_LINES> warning{std::string_view(
      " +++ Warnung: f\xFCr den    "
      "  Elementtyp nn ist in   "
      "     xxxxx               "
      "  keine anst\xE4ndige       "
      "  Behandlung vorgesehen. ")};
};

// What a drag-handling mouse callback keeps between events.
struct DragState {
  int last_x = -1;              // pixel of the last accepted event
  int last_y = -1;
  bool dragging = false;
  bool band_drawn = false;      // the rubber band from start to end is on the screen
  int start_x = 0, start_y = 0;  // pixels of the drag's start and end
  int end_x = 0, end_y = 0;
  float start_wx = 0.0f, start_wy = 0.0f;  // world coordinates of the start and the end
  float end_wx = 0.0f, end_wy = 0.0f;
};

// What the envelope window's callback keeps besides its drag.
struct EnvelopeMouseState {
  bool left_held = false;
  int previous_diagram = 0;
  float previous_x = 0.0f, previous_y = 0.0f;  // world position of the previous event
  bool slider_right_half = false;              // the slider drag began right of the box's middle
};

// The online help's file state: the index of the help file and the record it has buffered.
struct HelpFileState {
  int load_state = 0;                  // 0 not loaded, 1 loaded, -1 opening failed
  std::string file;                    // the help file loaded or tried last
  char letter = ' ';                   // its language letter
  std::array<std::int16_t, 504> index{};  // first line of each text, counted from 1
  std::string record;                  // the buffered record: 14 lines of 72 characters
  int record_number = 0;               // number of the buffered record (1: none yet)
  int first = 0, last = 0;             // 0-based line range of the current request
  int counter = 0;                     // running line count of the current request
};

// A rectangle of pixels kept by RECHTECK_S: its size and its pixels row by row.
struct SavedPixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // width × height RGB values of the frame
};

// SHELL_STATE: what the application shell keeps for the whole run.
struct ShellState {
  // Menu texts of the current language, item k at index k (index 0 unused).
  std::vector<std::string> menu_texts;
  int dsm_menu = 0;        // menu position and first access-mode item of the device menu
  int dsm_first = 0;
  std::string about_text;  // the about text as handed to the frame
  std::array<std::string, 3> status_messages;  // input pending, mouse input pending, running
  // Macro slots: the last slot that ran and the slot remembered by MENUE,0,1.
  int last_slot_menu = 0, last_slot_item = 0;
  int kept_slot_menu = 0, kept_slot_item = 0;
  // Mouse mode of the graphics window: 0 none, 1 envelope, 2 phase space, 3 survey, 4 fixed
  // points, 6 bar plot.
  int mouse_mode = 0;
  DragState envelope_drag, phase_drag, survey_drag, fixed_drag;
  EnvelopeMouseState envelope;
  int survey_hover_element = -1;  // element last shown while the pointer hovered over the survey
  // Status dialog: the turns text carries over from one dialog to the next.
  std::string status_turns_text;
  HelpFileState help;
  std::array<SavedPixels, 2> saved_pixels;  // the two slots of RECHTECK_S
  // Runs the macro slot (menu, item) on a menu choice; installed by the session layer.
  std::function<void(int menu, int item)> run_macro_slot;
};

}  // namespace tarvo
