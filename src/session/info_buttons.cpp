// The info window's buttons at work: the mouse callback presses a button and carries out its
// action on the element shown (read or set device values, the multipole and attribute pages, the
// exchange of a dipole group for its transport matrix).
#include "session/info_buttons.h"

#include "codes/dipole_exchange.h"
#include "listing/element_info.h"
#include "listing/info_box.h"
#include "online/device_access.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// The element the info window showed last (0: none).
int shown_element(const Program& p) { return p.LISTING_STATE.info.LAST_INFO.element; }

void press_failed(Program& p, int k) {
  InfoButton& r = p.INFO_BUTTONS[k];
  r.state = 3;
  p.frame.focus(r.unit);
  MAL_BUTT(p, k);
}

}  // namespace

void INFO_MAUS(Program& p, const MouseEvent& event) {
  if (event.event != MOUSE_LBUTTONDOWN) return;
  const int k = WELCHER_BUTT(p, 1, 6, event.x, event.y);
  if (k < 1) return;
  const int e = shown_element(p);
  InfoButton& r = p.INFO_BUTTONS[k];
  r.state = 2;
  MAL_BUTT(p, k);
  switch (k) {
    case 1:
      if (VAZUVA(p, e, e, 0, 0, 1) < 1) {
        press_failed(p, k);
        return;
      }
      r.state = 1;
      EL_INFO(p, -e, 1, 1);
      UPDATE(p, 0);
      return;
    case 2:
      if (VAZUVA(p, e, e, 0, 0, 2) < 1) {
        press_failed(p, k);
        return;
      }
      r.state = 1;
      return;
    case 4:
      EL_INFO(p, -e, 1, 2);
      return;
    case 5:
      EL_INFO(p, -e, 1, 3);
      return;
    case 6: {
      const int n = TRANS_EL(p, e);
      const bool converted = n >= 1 && n <= p.ELEMENT_TABLE.count && p.ELEMENT_TABLE.type(n) == 785;
      r.text_selector = converted ? 2 : 1;
      UPDATE(p, 0);
      return;
    }
    default:
      return;
  }
}

void I_KNOPF(Program& p, int k) {
  if (k < 0 || k > 6) return;
  const InfoButton& r = p.INFO_BUTTONS[k];
  if (r.state != 1) return;
  INFO_MAUS(p, MouseEvent{0, MOUSE_LBUTTONDOWN, 0, r.x, r.y});
}

}  // namespace tarvo
