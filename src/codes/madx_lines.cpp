// The line sections of the MAD-X sequence file: lines for the blocks of tool boxes and for
// references, the name lists of blocks and of the beam line (blocks written out as often as they
// repeat), and lines for every block a reference calls, so that each name a line uses is defined.
#include <string>

#include "codes/madx_export.h"
#include "interp/output_path.h"
#include "model/element_view.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool tool_box_opens(const ElementView& v) { return v.type == 31 && v.subtype == 1; }
bool tool_box_closes(const ElementView& v) { return v.type == 31 && v.subtype == 0; }
bool block_starts(const ElementView& v) { return v.type == 13 && v.subtype > 0; }
bool block_ends(const ElementView& v) { return v.type == 13 && v.subtype == 0; }

// A block end without its start, or a start without its end: a warning, outside the dry run.
void unbalanced(SequenceExport& x, int n) {
  if (!x.dry_run) show_message(x.p, 2104, {n}, 1);
}

const std::string& name_of(const SequenceExport& x, int n) { return x.name[static_cast<std::size_t>(n)]; }

// The name a list gives reference n: the name of the element it calls.
void write_reference_target(SequenceExport& x, int n, bool& first_name) {
  const int j = madx_reference_target(x, n);
  if (j == 0) {
    if (!x.dry_run) show_message(x.p, 2105, {n}, 1);
    return;
  }
  x.list_item(name_of(x, j), first_name);
}

// The line "id: LINE=(target);" of a reference.
void write_reference_line(SequenceExport& x, int n) {
  const int j = madx_reference_target(x, n);
  if (j == 0) {
    show_message(x.p, 2105, {n}, 1);
    return;
  }
  x.put(name_of(x, n) + ": LINE=(" + name_of(x, j) + ");");
  x.end_line();
}

// The walk of both list writers; `in_block_list` selects the block-list writer.
void walk_names(SequenceExport& x, int first, int last, int repeat, bool& first_name, bool in_block_list) {
  const std::string_view writer = in_block_list ? "SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES" : "SEQEXPORT_WRITE_BEAMLINE";
  for (int pass = 0; pass < repeat; ++pass) {
    bool in_tool_box = in_block_list;
    int depth = 0, block_first = 0, block_repeat = 0, block_start = 0;
    for (int n = first; n <= last; ++n) {
      ElementView v;
      if (!madx_fetch(x.p, n, v, writer)) break;
      if (tool_box_opens(v)) {
        in_tool_box = true;
      } else if (tool_box_closes(v)) {
        in_tool_box = false;
      } else if (in_tool_box != in_block_list) {
        continue;
      } else if (block_starts(v)) {
        if (depth++ == 0) {
          block_first = n + 1;
          block_repeat = v.subtype;
          block_start = n;
        }
      } else if (block_ends(v)) {
        if (depth == 0) {
          unbalanced(x, n);
        } else if (--depth == 0) {
          walk_names(x, block_first, n - 1, block_repeat, first_name, true);
        }
      } else if (depth > 0) {
        continue;
      } else if (v.type == 14) {
        // A reference of the main line is named by its own line; one inside a block by the block
        // it calls.
        if (in_block_list) {
          write_reference_target(x, n, first_name);
        } else if (madx_reference_target(x, n) != 0) {
          x.list_item(name_of(x, n), first_name);
        } else if (!x.dry_run) {
          show_message(x.p, 2105, {n}, 1);
        }
      } else if (madx_has_device(v)) {
        x.list_item(name_of(x, n), first_name);
      }
    }
    if (depth > 0 && pass == 0) unbalanced(x, block_start);
  }
}

// The line of block start b: its name, the names of its interior as often as it repeats.
void write_block_line(SequenceExport& x, int b, int end) {
  ElementView v;
  if (GETELEMENT(x.p, b, v, 2) != 0) return;
  x.defined_blocks.insert(b);
  x.put(name_of(x, b) + ": LINE=(");
  bool first_name = true;
  SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(x, b + 1, end - 1, v.subtype, first_name);
  x.put(");");
  x.end_line();
}

// The element that ends the block opened at b, 0 when there is none.
int matching_end(SequenceExport& x, int b) {
  int depth = 0;
  for (int n = b + 1; n <= x.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    if (GETELEMENT(x.p, n, v, 2) != 0) return 0;
    if (block_starts(v)) ++depth;
    if (block_ends(v) && depth-- == 0) return n;
  }
  return 0;
}

}  // namespace

int madx_reference_target(SequenceExport& x, int n) {
  ElementView r;
  if (GETELEMENT(x.p, n, r, 2) != 0 || r.type != 14) return 0;
  const std::string wanted = r.second_text.trimmed();
  if (wanted.empty()) return 0;
  for (int j = 2; j <= x.p.ELEMENT_TABLE.count; ++j) {
    ElementView v;
    if (GETELEMENT(x.p, j, v, 2) != 0) return 0;
    if (v.identifier.trimmed() != wanted) continue;
    if (block_starts(v) && matching_end(x, j) > 0) {
      x.called_blocks.insert(j);
      return j;
    }
    return madx_has_device(v) ? j : 0;
  }
  return 0;
}

void SEQEXPORT_WRITE_BLOCK_ELEMENT_NAMES(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  walk_names(x, first, last, repeat, first_name, true);
}

void SEQEXPORT_WRITE_BEAMLINE(SequenceExport& x, int first, int last, int repeat, bool& first_name) {
  walk_names(x, first, last, repeat, first_name, false);
}

void SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS(SequenceExport& x) {
  bool in_tool_box = false;
  int depth = 0, start = 0;
  for (int n = 1; n <= x.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_TOOLBOX_BLOCK_DEFINITIONS")) return;
    if (tool_box_opens(v)) {
      in_tool_box = true;
    } else if (tool_box_closes(v)) {
      if (depth > 0) unbalanced(x, n);
      in_tool_box = false;
      depth = 0;
    } else if (!in_tool_box) {
      continue;
    } else if (block_starts(v)) {
      if (depth++ == 0) start = n;
    } else if (block_ends(v)) {
      if (depth == 0) {
        unbalanced(x, n);
      } else if (--depth == 0) {
        write_block_line(x, start, n);
      }
    } else if (v.type == 14 && depth == 0) {
      write_reference_line(x, n);
    }
  }
}

void SEQEXPORT_WRITE_REFERENCE_DEFINITIONS(SequenceExport& x) {
  bool in_tool_box = false;
  int depth = 0;
  for (int n = 1; n <= x.p.ELEMENT_TABLE.count; ++n) {
    ElementView v;
    if (!madx_fetch(x.p, n, v, "SEQEXPORT_WRITE_REFERENCE_DEFINITIONS")) return;
    if (tool_box_opens(v)) {
      in_tool_box = true;
    } else if (tool_box_closes(v)) {
      in_tool_box = false;
    } else if (in_tool_box) {
      continue;
    } else if (block_starts(v)) {
      ++depth;
    } else if (block_ends(v)) {
      if (depth > 0) --depth;
    } else if (v.type == 14 && depth == 0) {
      write_reference_line(x, n);
    }
  }
}

void write_called_block_lines(SequenceExport& x) {
  // The beam line's own references, collected by a walk that writes nothing.
  x.dry_run = true;
  bool first_name = true;
  SEQEXPORT_WRITE_BEAMLINE(x, 1, x.p.ELEMENT_TABLE.count, 1, first_name);
  x.dry_run = false;
  for (bool more = true; more;) {
    more = false;
    for (int b : std::set<int>(x.called_blocks)) {
      if (x.defined_blocks.count(b) != 0) continue;
      write_block_line(x, b, matching_end(x, b));
      more = true;
    }
  }
}

}  // namespace tarvo
