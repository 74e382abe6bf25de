// EL_INFO: the frame of the element information (choice of the element, the Multipole and
// Attribute stepping, the buttons, line 1, the distance along the line or the floor position, the
// type dispatch and the failure texts) and INFO_OUT, which hands every text to the info window.
#include "listing/element_info.h"

#include <cmath>

#include "listing/info_text.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "model/floor_plan.h"
#include "program/program.h"
#include "listing/info_box.h"

namespace tarvo {

namespace {

constexpr std::string_view NO_TITLE = "        ";
constexpr std::string_view ALONG_LINE_FORMAT = "(A,F12.4,A)";
constexpr std::string_view FLOOR_FORMAT = "(A,F14.4,A)";

InfoModuleState& module(Program& p) { return p.LISTING_STATE.info; }

// Takes the walk record as the element walk left it.
void take_walk_record(Program& p) { module(p).walk = p.ELEMENT_WALK.WALK_RECORD; }

// Walks to element n alone, which refreshes the walk record's label and numbers. An element that
// the walk does not deliver itself (a block bracket, a reference, a tool box, an element the walk
// passes over) takes its own label and number, so that the record never names another element.
void walk_to(Program& p, int n) {
  NEXTEL_START(p, n, n, 1, 1);
  const int delivered = NEXTEL(p);
  take_walk_record(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  if (delivered == n || n < 1 || n > t.count) return;
  WalkRecord& w = module(p).walk;
  w.REC_LABEL = t.label(n);
  w.REC_ELEMENT = n;
  w.REC_INDEX = n;
  w.REC_TYPE = t.type(n);
  w.REC_REVERSED = false;
}

void set_button(Program& p, int k, int state, int text) {
  p.INFO_BUTTONS[k].state = state;
  p.INFO_BUTTONS[k].text_selector = text;
}

void show_out_of_area(Program& p) {
  InfoModuleState& m = module(p);
  info_text_line(p, 1, " +++ Fehler: Element-Nr.        ");
  info_text_line(p, 2, "             out of area        ");
  info_line(p, 3, "(A,I6,A)", {std::string_view(" (nr="), m.current_element, std::string_view(")")});
  INFO_OUT(p, NO_TITLE, 0, 0, 0, 1, 3, INFO_LINE_WIDTH, m.INFO_TEXT.view());
}

// Step 2 of the "Multipole" button: the next element of the home element's multipole range.
void step_multipole(Program& p) {
  InfoModuleState& m = module(p);
  const Record2& home = p.ELEMENT_RECORD2[m.home_element];
  if (home.component_first <= 0) {
    // No range: the step has nowhere to go and shows the home element again.
    m.current_element = m.home_element;
    m.stepping_armed = true;
    set_button(p, 4, 2, 1);
  } else if (m.stepping_armed) {
    m.stepping_armed = false;
    m.current_element = home.component_first;
    set_button(p, 4, 2, 2);
  } else if (m.current_element < home.component_last) {
    ++m.current_element;
    set_button(p, 4, 2, 2);
  } else {
    m.current_element = m.home_element;
    m.stepping_armed = true;
    set_button(p, 4, 2, 1);
  }
  walk_to(p, m.current_element);
}

// Step 3 of the "Attribute" button: the next element of the home element's attribute list.
void step_attribute(Program& p) {
  InfoModuleState& m = module(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  const FixedText<16>& list_name = t.ELEMENT_NOMEN[static_cast<std::size_t>(m.home_element)];
  auto show_list_element = [&] {
    set_button(p, 5, 2, 2);
    m.walk.REC_LABEL = list_name;
    m.walk.REC_ELEMENT = m.current_element;
  };
  auto return_home = [&] {
    m.current_element = m.home_element;
    walk_to(p, m.current_element);
    m.stepping_armed = true;
    set_button(p, 5, 2, 1);
  };
  if (m.stepping_armed) {
    const int head = LABCON(p, list_name.view(), 1) + 1;
    // A second name that heads no list leaves nothing to step to.
    if (head <= 1) {
      return_home();
      return;
    }
    m.stepping_armed = false;
    m.current_element = head;
    show_list_element();
    return;
  }
  ++m.current_element;
  if (m.current_element <= t.count && t.label(m.current_element).is_blank() && t.type(m.current_element) == 38) {
    show_list_element();
  } else {
    return_home();
  }
}

// Lines 8 and 9 along the line: the distance between the centres of this element and the element
// shown before, and the free space between them when they differ.
void along_line_lines(Program& p) {
  InfoModuleState& m = module(p);
  const double entrance = m.walk.REC_POSITION;
  const double length = m.walk.REC_LENGTH;
  info_line(p, 8, ALONG_LINE_FORMAT,
            {std::string_view("Abstand"), (entrance - m.ref_entrance) + (length - m.ref_length) / 2.0,
             std::string_view(" mm")});
  if (m.walk.REC_INDEX != m.last_true_number) {
    info_line(p, 9, ALONG_LINE_FORMAT,
              {std::string_view("  Platz"), entrance - m.ref_entrance - m.ref_length, std::string_view(" mm")});
    m.last_true_number = m.walk.REC_INDEX;
  }
  m.ref_entrance = entrance;
  m.ref_length = length;
  m.ref_centre = entrance + length / 2.0;
}

// Lines 3 to 10 on the floor plan: the floor position, its distances from the floor reference and
// the reference's label; with a = 2 the element becomes the reference.
void floor_lines(Program& p, int a) {
  InfoModuleState& m = module(p);
  std::array<double, 6> r{};
  LOCUS(p, m.current_element, 2, r);
  m.floor_position = r;
  const double dx = r[0] - m.floor_ref_x;
  const double dy = r[1] - m.floor_ref_y;
  const double dz = r[2] - m.floor_ref_z;
  const std::string_view mm = " mm";
  info_line(p, 3, FLOOR_FORMAT, {std::string_view("     x="), r[0], mm});
  info_line(p, 4, FLOOR_FORMAT, {std::string_view("     y="), r[1], mm});
  info_line(p, 5, FLOOR_FORMAT, {std::string_view("     z="), r[2], mm});
  info_line(p, 6, FLOOR_FORMAT, {std::string_view("    dx="), dx, mm});
  info_line(p, 7, FLOOR_FORMAT, {std::string_view("    dy="), dy, mm});
  info_line(p, 8, FLOOR_FORMAT, {std::string_view("    dz="), dz, mm});
  info_line(p, 9, FLOOR_FORMAT, {std::string_view("Abstand"), std::sqrt(dx * dx + dy * dy + dz * dz), mm});
  info_line(p, 10, "(A,A,A)", {std::string_view("    von  "), m.floor_ref_label.view(), std::string_view("       ")});
  if (a != 2) return;
  m.floor_ref_label = m.label_shown;
  m.floor_ref_x = r[0];
  m.floor_ref_y = r[1];
  m.floor_ref_z = r[2];
}

// The type line of the types that have no information block of their own (block definitions,
// references, function generators and codes without a type): the window then names the element
// shown instead of keeping the text of the element before.
void naming_type_line(Program& p, int type) {
  switch (type) {
    case 13: info_text_line(p, 2, "    Typ: Blockdefinition"); break;
    case 14: info_text_line(p, 2, "    Typ: Referenz"); break;
    case 39: info_text_line(p, 2, "    Typ: Funktionsgenerator"); break;
    default: info_line(p, 2, "(A,I4)", {std::string_view("    Typ:"), type}); break;
  }
}

}  // namespace

int INFO_OUT(Program& p, std::string_view title, int partner, int element, int type, int flag, int lines, int length,
             std::string_view text) {
  InfoBoxState& box = p.INFO_BOX_STATE;
  box.name = std::string(title.substr(0, 8));
  box.value1 = element;
  box.value2 = type;
  box.value3 = flag;
  box.line_length = length;
  box.line_count = lines;
  box.text = text.substr(0, INFO_TEXT_LENGTH);
  INFOUT(p, 0, box);
  LastInfo& last = p.LISTING_STATE.info.LAST_INFO;
  last.text = text.substr(0, 256);
  last.flag = flag;
  last.line_count = lines;
  last.line_length = length;
  last.partner = partner;
  last.element = element;
  last.type = type;
  return 0;
}

int EL_INFO(Program& p, int el, int a, int b) {
  InfoModuleState& m = module(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  const BeamState& beam = p.BEAM_STATE;
  m.INFO_PARTICLE = p.CALC_CONTROL.SEPARATE_PARTICLE ? beam.beam_particle_record : beam.reference_record;
  m.INFO_TEXT.clear();

  if (b == 1) {
    if (a != 1 || el > 0) {
      m.current_element = el;
      take_walk_record(p);
    } else if (el < 0) {
      m.current_element = -el;
      walk_to(p, -el);
    } else {
      m.current_element = m.walk.REC_ELEMENT;
    }
  }
  if (m.current_element <= 1 || m.current_element > t.count) {
    show_out_of_area(p);
    return 0;
  }
  for (int k = 1; k <= 6; ++k) p.INFO_BUTTONS[k].state = 0;

  if (b == 1) {
    m.home_element = m.current_element;
    m.stepping_armed = true;
    for (int k = 4; k <= 6; ++k) p.INFO_BUTTONS[k].text_selector = 1;
  } else if (b == 2) {
    step_multipole(p);
  } else if (b == 3) {
    step_attribute(p);
  }

  const int i = m.current_element;
  m.INFO_ELEMENT = i;
  int type = t.type(i);
  if (p.ELEMENT_AUX.ATTRIBUTE_HANDLE[static_cast<std::size_t>(i)] > 0) p.INFO_BUTTONS[5].state = 2;
  if (type <= 0) {
    INFO_OUT(p, NO_TITLE, 0, 0, 0, 1, 1, 10, " Nr.lt.0! ");
    return 0;
  }

  m.label_shown = m.walk.REC_LABEL;
  m.partner = i;
  if (m.label_shown.is_blank()) {
    m.partner = ELPART(p, i, -2, 2);
    m.label_shown = t.label(m.partner);
  }

  if (a == 1) {
    along_line_lines(p);
    m.floor_ref_x = m.floor_position[0];
    m.floor_ref_y = m.floor_position[1];
  } else {
    const int true_index = m.walk.REC_INDEX;
    if (true_index >= 1 && true_index <= t.count) type = t.type(true_index);
    floor_lines(p, a);
  }

  // Line 1: the number as the user counts it and the label; " *" marks an element reached
  // through a reference.
  const int shown = m.walk.REC_ELEMENT;
  const bool through_reference = shown >= 1 && shown <= t.count && t.type(shown) == 14;
  info_line(p, 1, "(3X,I4,A,A,A)",
            {shown - 1, std::string_view(": "), m.label_shown.view(), std::string_view(through_reference ? " *" : "")});

  if (type == 21 || type == 22) m.MULTIPOLE_STRENGTH = m.walk.REC_REVERSED ? -t.param(i, 5) : t.param(i, 5);
  m.COUPLING_MARK = t.coupling(i) != 0 ? " ~" : "  ";

  if (!info_type_block(p, i, type, a)) naming_type_line(p, type);
  INFO_OUT(p, m.label_shown.view(), m.partner, i, type, 1, INFO_LINES, INFO_LINE_WIDTH, m.INFO_TEXT.view());
  return 0;
}

void info_line(Program& p, int k, std::string_view format, std::initializer_list<fio::OutItem> items) {
  info_run(p, k, 1, format, std::span<const fio::OutItem>(items.begin(), items.size()));
}

void info_text_line(Program& p, int k, std::string_view text) {
  assign_text(module(p).INFO_TEXT.data() + INFO_LINE_WIDTH * (k - 1), INFO_LINE_WIDTH, text);
}

void info_run(Program& p, int first, int count, std::string_view format, std::span<const fio::OutItem> items) {
  fio::InternalFile run{module(p).INFO_TEXT.data() + INFO_LINE_WIDTH * (first - 1),
                        static_cast<std::size_t>(INFO_LINE_WIDTH * count), 1};
  fio::write_internal(run, format, items, nullptr, &p.units.format_cache());
}

void rigidity_line(Program& p, int k, double rigidity) {
  info_line(p, k, "(A,F10.6,A)", {std::string_view("  B*rho: "), rigidity, std::string_view(" Tm")});
}

}  // namespace tarvo
