// The icon bars of the interactive windows: the artwork of the 70 icon ids in their three colour
// states (PROV_ICON), drawn straight to the devices through XSPLOT and never recorded; the bar of
// the envelope window with the states worked out from the program state (ICONLEISTE) and its
// constant tables.
#pragma once

#include <array>

#include "plots/envelope_window_records.h"

namespace tarvo {

class Program;

// ICON_BAR_TABLES of the envelope window's bar, slots 1..31 (index 0 unused).
struct IconBarTables {
  std::array<int, ENVELOPE_BAR_SLOTS + 1> icon;    // icon id per slot; 0 empty, negative not drawn
  std::array<int, ENVELOPE_BAR_SLOTS + 1> flags;   // bit 0 usable with intergraph 0, bit 1 with extgraphik 0
  std::array<int, ENVELOPE_BAR_SLOTS + 1> clicks;  // further clicks the icon collects before it acts
  std::array<int, 9> kind_icon;                    // icon of display kind 1..8 (index 0 unused)
};
const IconBarTables& ICON_BAR_TABLES();

// The pen operation of the icon artwork: PLOTX, not recorded.
void XSPLOT(Program& p, float x, float y, int ipen);
// Draws icon `id` (1..70) into the current diagram with its cell's left edge at x, in the colours of
// |state| (1 inactive, 2 available, 3 on); a negative state gives icon 33 its second picture.
void PROV_ICON(Program& p, int id, float x, int state);
// Works out the state of every icon of the envelope window's bar and draws the bar (diagram 5).
void ICONLEISTE(Program& p);

}  // namespace tarvo
