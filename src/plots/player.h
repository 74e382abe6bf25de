// The animated phase-space run over turns (command PLAYER): a series of phase-space pictures, one
// per transfer of a fixed number of turns, each one segment of the display list, stepped through
// with an icon bar and a frame slider; more transfers and a PostScript hardcopy on request.
#pragma once

#include "plots/player_records.h"

namespace tarvo {

class Program;

// The largest run the picture's info box can show: the turns of one transfer in four digits
// (±9999) and the turn reached (first turn plus all transfers) in six.
inline constexpr int MAX_PLAYER_TURNS_PER_TRANSFER = 9999;
inline constexpr int MAX_PLAYER_TURN = 999999;
// Every picture of a run stays in the display list, one segment each: a run has at most as many
// pictures as the list's page file has pages (a picture of a small cloud fills about one).
inline constexpr int MAX_PLAYER_TRANSFERS = 2047;

// mode 0 starts a run (a1 first turn, a2 turns per transfer, a3 number of transfers, layout the
// two layout digits); any other mode handles the click in CLICK_STATE. Returns 1 while the run
// waits for clicks, 0 when it is over (or was refused: a negative transfer count, more transfers
// than MAX_PLAYER_TRANSFERS, a run beyond the picture's bounds, a beam at rest). A run of 10000 turns or more typed at the keyboard stops
// after the transfer during which the input came to its end.
int KOYANNISQATSI(Program& p, int mode, double a1, double a2, double a3, int layout);
// Winds the display from the current picture to picture k.
void SPUL(Program& p, int k);
// Draws the run's icon bar and, while it is in use, the frame slider.
void ICONLEISTE_PENV2(Program& p);

// The two phase-space windows the run addresses (3 and 4; the earlier build 1 and 2).
int player_window(const Program& p, int k);
// The diagram of the run's icon bar and slider (the layout's icon-bar frame; 5 in the earlier build).
int player_bar_diagram(const Program& p);

}  // namespace tarvo
