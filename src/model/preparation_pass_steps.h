// Internal to the preparation pass: its pass-local state and the steps that the files of the pass
// share (structure elements, value rules, closing steps, line summary, attribute application).
#pragma once

#include <bitset>
#include <cstdint>

#include "model/constants.h"

namespace tarvo {

class Program;

// State that lives for one run of the pass.
struct PassState {
  // RUNNING_PARTICLE: the particle at the current element.
  double mass = 0.0;      // mass number in u
  double charge = 0.0;    // charge state
  double energy = 0.0;    // energy per nucleon in MeV/u
  double velocity = 0.0;  // percent of c
  double rigidity = 0.0;  // T·m
  double momentum = 0.0;  // momentum per charge in GeV/c

  bool reference_seen = false;
  bool attribute_seen = false;
  bool fgen_seen = false;
  bool gen_text_seen = false;       // a buncher or multipole names a function generator
  bool position_mark_seen = false;  // type 16, subtype 4 or 5, coupling code −1 or −2
  bool centre_mark_seen = false;    // type 16, subtype −15, −14, −5 or −4, coupling code −1 or −2
  std::int32_t open_toolbox = 0;
  std::int32_t misalign_first = 0;
  std::int32_t misalign_last = 0;
  std::int32_t component_first = 0;
  std::int32_t component_last = 0;
  bool component_run_open = true;
  std::int32_t open_entrance_face = 0;

  std::int32_t I = 0;  // current element of the walk
  std::int32_t T = 0;  // its stored type code
  std::int32_t K = 0;  // its working code: the coupling code with −1 and −2 read as 0
};

// Converts the running particle with SOLTAU from the quantity `mode` (the particle must be defined:
// a charge state other than 0).
void convert_running_particle(Program& p, PassState& s, int mode);

// Structure elements (block definitions, references, tool boxes) of element s.I.
void block_definition_rule(Program& p, PassState& s);
void reference_rule(Program& p, PassState& s);
void tool_box_rule(Program& p, PassState& s);

// Value rules by type of element s.I; each returns true when the element then goes through the
// closing steps of the walk.
bool value_rule(Program& p, PassState& s);

// The closing steps of the walk for element s.I.
void closing_steps(Program& p, PassState& s);
// Everything after the walk: end mark, references, totals, periods, attribute sets, function
// generators, sinusoidal pattern, position marks.
void line_summary(Program& p, PassState& s);
// The attribute step: sets from attribute elements, handles by device name, effective lengths,
// edge slits and aperture defaults.
void apply_attribute_sets(Program& p);
// The sinusoidal multipole pattern of the marker element (MARKER_ELEMENT).
void apply_sinusoidal_pattern(Program& p);

}  // namespace tarvo
