// The fourth edition's access layer VAZUVA_ZILT: per element the element view and one of three
// device hooks, one report line per outcome stamped with date and time. The hooks have no binding
// to a control system: they check the device name and report the operation as not supported.
#include <algorithm>

#include "interp/output_path.h"
#include "model/element_view.h"
#include "model/parameter_command.h"
#include "online/device_access.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// A blank label counts as no name. Each hook then returns 3, which report turns into the
// missing-nomenclature line.
bool has_name(const ElementView& view) { return !view.label.is_blank(); }

// One report line: column 1 blank, the text from column 2, stamped with date and time.
void line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  const std::string text = fio::format_record(format, std::span<const fio::OutItem>(items.begin(), items.size()));
  show_formatted(p, "(2A)", {std::string_view(" "), std::string_view(text)}, 6);
}


// Each hook passes its own pair of status codes: readMagnet 4 and 5, writeMagnet 6 and 7,
// readPosition 8 and 9. Status 3 names the element number. `none` reports that no value was
// committed for writeMagnet, or retrieved for the others. `not_supported` reports "not supported".
// Any other status is printed as an unknown number.
void report(Program& p, std::string_view hook, int status, const ElementView& v, int none, int not_supported) {
  const std::string id = v.identifier.is_blank() ? std::string() : std::string(used_part(v.identifier.view()));
  const std::string head = "Error: on " + std::string(hook);
  if (status == 3) {
    line(p, "(A,I4,A)", {std::string_view(head + ", element nr "), v.number, std::string_view(" has no nomenclature")});
  } else if (status == none) {
    line(p, "(3A)", {std::string_view(head + "("), std::string_view(id),
                     std::string_view(hook == "writeMagnet" ? "), no value committed" : "), no value retrieved")});
  } else if (status == not_supported) {
    line(p, "(3A)", {std::string_view(head + "("), std::string_view(id), std::string_view("), not supported")});
  } else {
    line(p, "(3A,I4)", {std::string_view(head + "("), std::string_view(id), std::string_view("), unknown #"), status});
  }
}

}  // namespace

// For a named element each hook returns its not-supported code, which is 5, 7 or 9.
int READMAGNET(ElementView& view) { return has_name(view) ? 5 : 3; }
int WRITEMAGNET(ElementView& view) { return has_name(view) ? 7 : 3; }
int READPOSITION(ElementView& view) { return has_name(view) ? 9 : 3; }

// Action 1 reads magnets, 2 writes them, 5 reads monitor positions, and 7 does both reads. The two
// unnamed integers are ignored. A wrong edition is only reported, and the loop still runs.
int VAZUVA_ZILT(Program& p, int first, int last, int, int, int action) {
  if (p.SETTINGS_VARIABLES.xversion != 4)
    line(p, "(A,I4)", {std::string_view("Error: Vazuva_zilt called, but xversion="), p.SETTINGS_VARIABLES.xversion});
  const bool read_magnets = action == 1 || action == 7;
  const bool write_magnets = action == 2;
  const bool read_positions = action == 5 || action == 7;
  // last is clipped to the element count. first is used as given.
  const int to = std::min(last, p.ELEMENT_TABLE.count);
  ElementView view;
  for (int n = first; n <= to; ++n) {
    const int status = GETELEMENT(p, n, view, 1);
    // An element that GETELEMENT cannot deliver is reported and skipped, and the loop goes on with
    // the next number.
    if (status == 2) {
      line(p, "(A,I4)", {std::string_view("Error: on getElement, element number out of range: "), n});
      continue;
    }
    if (status != 0) {
      line(p, "(A,I4)", {std::string_view("Error: on getElement, unknown error #"), status});
      continue;
    }
    const std::string id = view.identifier.is_blank() ? std::string() : std::string(used_part(view.identifier.view()));
    // A magnet takes the read branch before the write branch. A magnet's position is never read,
    // since the monitor branch is reached only through the else.
    if (view.magnet && read_magnets) {
      const int s = READMAGNET(view);
      if (s == 0) {
        // A successful read stores the norm as parameter 19 of the element through KELE before the
        // line is written.
        KELE(p, n, 19, view.norm);
        line(p, "(3A,F8.5)", {std::string_view("read "), std::string_view(id), std::string_view(": "), view.norm});
      } else {
        report(p, "readMagnet", s, view, 4, 5);
      }
    } else if (view.magnet && write_magnets) {
      const int s = WRITEMAGNET(view);
      if (s == 0)
        line(p, "(3A,F8.5)", {std::string_view("write "), std::string_view(id), std::string_view(": "), view.norm});
      else
        report(p, "writeMagnet", s, view, 6, 7);
    } else if (view.monitor && read_positions) {
      const int s = READPOSITION(view);
      if (s != 0) report(p, "readPosition", s, view, 8, 9);
    }
  }
  // The action is returned unchanged.
  return action;
}

}  // namespace tarvo
