// The orbit correction with single correctors: COMES registers a corrector and measures its
// response at the pickups of its plane (along the line or around the ring), COCOS makes one
// correction step or takes the last back, COCOPT finds one corrector's optimal kick, COCO_TEST
// dumps the state.
#pragma once

namespace tarvo {

class Program;

// Registers corrector i (table index) with test step d (units of its parameter 5); m = 2 ring,
// other non-zero values line; a mode other than the present set-up's starts a new set-up. Returns
// 0, 1 element not suitable, 2 no pickup, 3 table full, 1801 test step 0.
int COMES(Program& p, int i, int m, double d);
// p = 0: the best corrector, p > 0: the registered corrector with table index p, p < 0: undo of the
// last step. g: the fraction of the optimal kick applied; r: the smallest residual found (mm²).
// Returns −(table index) of the kicked corrector, 1 when nothing can be done, −NV for the undo.
int COCOS(Program& p, int sel, double g, double& r);
// XI, OPA(k), REST(k) of the corrector at position k. Returns false when the corrector has no
// response at any pickup (then OPA(k) is 0 and REST(k) NO_VALUE).
bool COCOPT(Program& p, int k);
// The dump of the correction state on unit u.
void COCO_TEST(Program& p, int u);

}  // namespace tarvo
