// The device list: one line per extended label, through the command window.
#include "reports/device_list.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "platform/text/fixed_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// " nnnnn llllllll " and the text right-justified in 20 positions (its first 20 characters when
// longer), shown with ZEISIG(1, 0).
void list_line(Program& p, int e, std::string_view label, std::string_view text) {
  const std::string_view used = used_part(text);
  // Text of more than 20 characters is cut to its first 20, so the padding below is never
  // negative.
  const std::string_view shown = used.substr(0, std::min<std::size_t>(used.size(), 20));
  std::string number = std::to_string(e);
  // The number is right-justified in 5 positions; a number of 6 or more digits gets no padding and
  // pushes the label along.
  number.insert(0, number.size() < 5 ? 5 - number.size() : 0, ' ');
  std::string line = " " + number + " " + std::string(label.substr(0, 8));
  // " ", 5 digits, " " and 8 label characters make 15. A shorter label is blank-padded and a
  // longer number cuts the label. Element 42 with label QD1 gives "    42 QD1" padded to 15.
  line.resize(15, ' ');
  line += ' ';
  line += std::string(20 - shown.size(), ' ');
  line += shown;
  p.LINE_BUFFER.set_line(1, line);
  ZEISIG(p, 1, 0);
}

bool blank(std::string_view text) { return used_part(text).empty(); }

void first_label_line(Program& p, int e) {
  const ElementText& x = p.ELEMENT_TABLE.ELEMENT_TEXT[e];
  list_line(p, e, x.label.view(), x.xl.view());
}

void second_label_line(Program& p, int e) { list_line(p, e, "        ", p.ELEMENT_TABLE.ELEMENT_TEXT[e].xxl.view()); }

}  // namespace

void AUSSI(Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  first_label_line(p, e);
  // Only monitors (types 29 and 30) list more than their first-label line.
  if (t.type(e) != 29 && t.type(e) != 30) return;
  if (!blank(t.ELEMENT_TEXT[e].xxl.view())) second_label_line(p, e);
  const int partner = ELPART(p, e, -1, 2);
  // When ELPART gives e itself there is no partner, so nothing more is listed.
  if (partner == e) return;
  // The partner's first-label line needs a non-blank first extended label, unlike e's own, which
  // is always shown.
  if (!blank(t.ELEMENT_TEXT[partner].xl.view())) first_label_line(p, partner);
  if (!blank(t.ELEMENT_TEXT[partner].xxl.view())) second_label_line(p, partner);
}

void DSM_LISTE(Program& p, int mode, int first, int last) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // Element 1 is never listed.
  for (int e = std::max(first, 2); e <= std::min(last, t.count); ++e) {
    const ElementText& x = t.ELEMENT_TEXT[e];
    bool selected = false;
    switch (mode) {
      case 1: selected = true; break;
      case 2: selected = !blank(x.label.view()); break;
      case 3: selected = !blank(x.label.view()) && !blank(x.xl.view()); break;
      default: break;
    }
    if (selected) AUSSI(p, e);
  }
}

}  // namespace tarvo
