// The optics-variation centering dialog: its opening (fresh start or the dialog of the last
// opening), the modal loop and the closing at optics 1, and the handler of its buttons, which
// drives the online correction workflow one step per button.
#include "operator/optics_variation_dialog.h"

#include <algorithm>
#include <memory>
#include <string>

#include "codes/device_file.h"
#include "operator/online_correction.h"
#include "interp/output_path.h"
#include "model/element_queries.h"
#include "operator/dialog_templates.h"
#include "operator/expert_console.h"
#include "operator/field_store.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

constexpr int RESOURCE = 110;
constexpr int END_BUTTON = 1180;
// This is no dialog control but the handler code that GERADEQPVAR passes once, before the modal
// loop, to fill the dialog.
constexpr int INITIAL_FILL = -28;
constexpr int OPTICS_1 = 1137, OPTICS_2 = 1156, READ_GRID = 1159, SHIFT = 1160;
constexpr int STEERER_SET = 1178, STEERER_READ = 1179, STEERER_UNDO = 1177;
constexpr int QUAD_SET = 1155, QUAD_READ = 1154, UPDATE_BUTTON = 1182, OPTICS_TEXT = 1153;
constexpr int X_BOX = 1161, Y_BOX = 1165;
// These controls are routed to KNOPFI_GERADEQPVAR. The plane check boxes and the end button are
// not among them.
constexpr int HANDLED[] = {OPTICS_1, OPTICS_2, READ_GRID, SHIFT, STEERER_SET, STEERER_READ, STEERER_UNDO, QUAD_SET, QUAD_READ, UPDATE_BUTTON};
// Device slots of steerer rows 1..4: horizontal 1, horizontal 2, vertical 1, vertical 2.
constexpr int ROW_SLOT[4] = {MBA_H_STEERER_1, MBA_H_STEERER_2, MBA_V_STEERER_1, MBA_V_STEERER_2};

// Row k (0..3) of the quadrupole table uses three consecutive ids and a steerer row uses two. For
// example, k = 2 gives 1147, 1148, 1149 and 1173, 1174.
int quad_name(int k) { return 1141 + 3 * k; }
int quad_optics_1(int k) { return 1142 + 3 * k; }
int quad_optics_2(int k) { return 1143 + 3 * k; }
int steerer_name(int k) { return 1169 + 2 * k; }
int steerer_value(int k) { return 1170 + 2 * k; }

QpvarDialogState& state(Program& p) { return p.OPERATOR_STATE.QPVAR_DIALOG_STATE; }
TwoOpticsCorrection& optics(Program& p) { return p.CORRECTION_DATA.two_optics; }
// As the callers index it, rows 1..NQP are the varied quadrupoles and row NQP + j is the j-th
// registered steerer. The optics-1 fields show column 1, and the optics-2 and steerer fields show
// column 2.
double& column(Program& p, int row, int k) {
  return optics(p).F1F2[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)];
}
// The dialog has four quadrupole rows, so at most four of the NQP quadrupoles are shown.
int shown(Program& p) { return std::min(optics(p).NQP, 4); }
// This is the device row opened last; GERADEQPVAR sets it before any handler runs.
int slot(const Program& p) { return p.CENTERING_DATA.MBA_CURRENT; }

void line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  show_formatted(p, format, items, 1);
}
void line(Program& p, std::string_view text) { line(p, "(A)", {text}); }
void trace(Program& p, std::string_view head, int control, int event) {
  line(p, "(A,2I12,A)", {head, control, event, ") -----"});
}

// These helpers do nothing for a control the dialog lacks, and checked reports false for it.
void set_text(Dialog& d, int id, std::string text) {
  if (DialogControl* c = d.control(id)) c->text = std::move(text);
}
void enable(Dialog& d, int id, bool on) {
  if (DialogControl* c = d.control(id)) c->enabled = on;
}
bool checked(const Dialog& d, int id) {
  const DialogControl* c = d.control(id);
  return c != nullptr && c->state != 0;
}

const FixedText<16>& row_name(const Program& p, int k) {
  return p.CENTERING_DATA.MBA_DEVICE[static_cast<std::size_t>(slot(p))][static_cast<std::size_t>(ROW_SLOT[k])];
}
// Element of steerer row k (0..3) by the first 8 characters of its name; 0 when none carries it.
int row_element(const Program& p, int k) {
  // LABCON's result plus one is taken as the element number. A result of 0 or less counts as no
  // element.
  const int e = LABCON(p, row_name(p, k).view().substr(0, 8), 0) + 1;
  return e > 1 ? e : 0;
}
// Position among the registered steerers of the workflow of row k's steerer; 0 when not registered.
int registered(Program& p, int k) {
  const int e = row_element(p, k);
  const TwoOpticsCorrection& t = optics(p);
  // Searches STNR[1..NSTE]; a row without an element skips the loop and gives 0.
  for (int j = 1; j <= t.NSTE && e > 0; ++j)
    if (t.STNR[static_cast<std::size_t>(j)] == e) return j;
  return 0;
}

// The grid check: the workflow's row set-up runs for the grid when the grid changed.
void grid_check(Program& p, bool with_line) {
  QpvarDialogState& s = state(p);
  s.igittnam = LABCON(p, s.cgittnam.view(), 0);
  if (with_line) line(p, "(2A,I5)", {" Gitter: ", s.cgittnam.view(), s.igittnam});
  const bool other_grid = s.igittnam > 0 && p.CORRECTION_DATA.online.MONX != s.igittnam + 1;
  // A row set-up runs when the last set-up returned another value or when MONX names another
  // element. For example, a grid at element 37 gives igittnam 36, and the set-up is skipped only
  // while the last result is 36 and MONX is 37.
  if (s.setup_result != s.igittnam || other_grid) s.setup_result = CORNELIA(p, s.igittnam);
}

// Steerer rows with a steerer show their own steerer's value of column 2 (mrad, with the row's
// sign); a row whose steerer the workflow has not registered shows blank.
void show_steerer_rows(Program& p, Dialog& d) {
  QpvarDialogState& s = state(p);
  for (int k = 0; k < 4; ++k) {
    // Rows without a steerer name, as recorded by the optics-1 step, are left as they are.
    if (!s.row_present[static_cast<std::size_t>(k)]) continue;
    FieldText& f = s.steerer_text[static_cast<std::size_t>(k)];
    const int j = registered(p, k);
    // The field is blanked, but its enabled state is left as it was.
    if (j == 0) {
      f = FieldText(8);
      set_text(d, steerer_value(k), f.text);
      continue;
    }
    // The 3P scale factor prints the value times 1000, so a kick of 0.0012 rad with sign +1
    // appears as 1.2000 mrad.
    BOXWRITE(f, s.row_sign[static_cast<std::size_t>(k)] * column(p, optics(p).NQP + j, 2), "(3p,f8.4)");
    set_text(d, steerer_value(k), f.text);
    enable(d, steerer_value(k), true);
  }
}

std::string quad_label(Program& p, int row) {
  return std::string(p.ELEMENT_TABLE.label(optics(p).IQP[static_cast<std::size_t>(row)]).view());
}
void quad_line(Program& p, int row) { line(p, "(1X,A,F8.4)", {quad_label(p, row), column(p, row, 2)}); }

void show_optics_2(Program& p, Dialog& d, bool with_lines) {
  QpvarDialogState& s = state(p);
  for (int k = 0; k < shown(p); ++k) {
    FieldText& f = s.quad_text[static_cast<std::size_t>(k)];
    // The fields show column 2 negated. With NQP = 6 the offset is 2, and rows 3..6 fill the four
    // fields.
    BOXWRITE(f, -column(p, s.quad_offset + k + 1, 2), "(f8.4)");
    set_text(d, quad_optics_2(k), f.text);
    if (with_lines) quad_line(p, s.quad_offset + k + 1);
  }
}

void set_optics_state(Program& p, Dialog& d, int which) {
  state(p).optics_set = which;
  set_text(d, OPTICS_TEXT, which == 1 ? "Gesetzt: Optik 1" : "Gesetzt: Optik 2");
}

void read_grid(Program& p, Dialog& d, int event) {
  QpvarDialogState& s = state(p);
  PositionFields& f = s.positions;
  trace(p, " ----- Gitter lesen   (", READ_GRID, event);
  grid_check(p, true);
  f.x_active = checked(d, X_BOX);
  f.y_active = checked(d, Y_BOX);
  // Step -5 runs with no argument bits given.
  p.ARG_RECORD.ARG_GIVEN_BITS = 0;
  CORNELIA(p, -5);
  for (int id : {1162, 1164}) enable(d, id, f.x_active);
  for (int id : {1166, 1167}) enable(d, id, f.y_active);
  BOX_EINTRAG(p, d, f);
  // After the fill, the restore copies of both position fields are blanked to 16 characters.
  f.field[0].copy = std::string(16, ' ');
  f.field[2].copy = std::string(16, ' ');
  // A plane that is not worked on shows blank position and target fields.
  if (!f.x_active) for (int id : {1162, 1164}) set_text(d, id, " ");
  if (!f.y_active) for (int id : {1166, 1167}) set_text(d, id, " ");
}

void initial_fill(Program& p, Dialog& d, int event) {
  QpvarDialogState& s = state(p);
  line(p, " ----- Knopf \"ok\" -----");
  grid_check(p, true);
  // By default the last four quadrupoles are shown; with fewer than five, the list starts at row
  // 1.
  s.quad_offset = std::max(optics(p).NQP - 4, 0);
  const SettingsVariables& v = p.SETTINGS_VARIABLES;
  // Rows 1 and 2 take the horizontal polarity, and rows 3 and 4 take the vertical one.
  s.row_sign = {v.steerer_polarity_h, v.steerer_polarity_h, v.steerer_polarity_v, v.steerer_polarity_v};
  PositionFields& f = s.positions;
  f.field[0] = FieldText(16);
  f.field[2] = FieldText(16);
  set_text(d, 1162, f.field[0].text);
  set_text(d, 1166, f.field[2].text);
  set_text(d, 1164, " ");
  set_text(d, 1167, " ");
  for (int id : {1162, 1164, 1166, 1167}) enable(d, id, false);
  // Only the steerer set and read buttons start enabled. The optics-1 button is enabled after the
  // initialisation step.
  for (int id : {STEERER_SET, STEERER_READ}) enable(d, id, true);
  for (int id : {STEERER_UNDO, QUAD_SET, QUAD_READ, SHIFT, UPDATE_BUTTON}) enable(d, id, false);
  for (int k = 0; k < 4; ++k) {
    set_text(d, steerer_name(k), std::string(row_name(p, k).view()));
    set_text(d, steerer_value(k), std::string(8, ' '));
    enable(d, steerer_value(k), false);
    for (int id : {quad_name(k), quad_optics_1(k), quad_optics_2(k)}) set_text(d, id, " ");
    enable(d, quad_optics_2(k), false);
  }
  for (int k = 0; k < shown(p); ++k) set_text(d, quad_name(k), quad_label(p, s.quad_offset + k + 1));
  // The steerers' present values: a dipole's extra deflection by its pole face, a multipole's
  // strength; a row without such a steerer stays empty.
  const ElementTable& t = p.ELEMENT_TABLE;
  for (int k = 0; k < 4; ++k) {
    const int e = row_element(p, k);
    const int type = e > 0 ? t.type(e) : 0;
    double kick = 0.0;
    if (type == 5 || type == 6) D_KWIN(p, e, kick);
    else if (type == 21 || type == 22) kick = t.param(e, 5);
    // A row without an element, or whose element is of none of the four types, gets a blank
    // six-character field and stays disabled from the loop above.
    if (e == 0 || (type != 5 && type != 6 && type != 21 && type != 22)) {
      set_text(d, steerer_value(k), std::string(6, ' '));
      continue;
    }
    FieldText& ft = s.steerer_text[static_cast<std::size_t>(k)];
    BOXWRITE(ft, s.row_sign[static_cast<std::size_t>(k)] * kick, "(3p,f8.4)");
    set_text(d, steerer_value(k), ft.text);
    enable(d, steerer_value(k), true);
  }
  // Step 0 runs after grid_check may already have run a row set-up, and before the grid is read.
  CORNELIA(p, 0);
  enable(d, OPTICS_1, true);
  read_grid(p, d, event);
}

// One plane of "Optik 1 auswerten": field `first` the position, `first` + 1 the target.
void plane_for_optics_1(Program& p, Dialog& d, bool active, int first, int plane) {
  PositionFields& f = state(p).positions;
  const auto i = static_cast<std::size_t>(first);
  // The target field is never editable; only the position field of an active plane is.
  enable(d, f.control[i + 1], false);
  if (active) {
    enable(d, f.control[i], true);
    // The target is this plane's entry in the device row's targets, printed as f7.2.
    BOXWRITE(f.field[i + 1], p.CENTERING_DATA.MBA_TARGET[static_cast<std::size_t>(slot(p))][static_cast<std::size_t>(plane)],
             "(f7.2)");
    return;
  }
  // An inactive plane copies its target text into the position field before both are blanked on
  // screen.
  f.field[i].text = f.field[i + 1].text;
  f.field[i].copy = std::string(16, ' ');
  set_text(d, f.control[i], " ");
  set_text(d, f.control[i + 1], " ");
  enable(d, f.control[i], false);
}

std::array<double, 2> slot_targets(const Program& p) {
  const auto& t = p.CENTERING_DATA.MBA_TARGET[static_cast<std::size_t>(slot(p))];
  // Index 1 is the horizontal target and index 2 the vertical one, the same planes passed to
  // plane_for_optics_1.
  return {t[1], t[2]};
}

void optics_1(Program& p, Dialog& d) {
  QpvarDialogState& s = state(p);
  PositionFields& f = s.positions;
  line(p, "");
  line(p, " ----- Knopf \"Optik 1 auswerten\" -----");
  f.x_active = checked(d, X_BOX);
  f.y_active = checked(d, Y_BOX);
  // The plane switches are locked from here on; in this code, only a new opening enables them
  // again.
  enable(d, X_BOX, false);
  enable(d, Y_BOX, false);
  // Without a grid name nothing more happens, and the handler then skips its refresh.
  if (s.cgittnam.is_blank()) return;
  grid_check(p, false);
  plane_for_optics_1(p, d, f.x_active, 0, 1);
  plane_for_optics_1(p, d, f.y_active, 2, 2);
  LESEN_PRAEP(p, d, f, slot_targets(p));
  // Step -1 runs after LESEN_PRAEP has taken the position fields and the targets.
  CORNELIA(p, -1);
  for (int k = 0; k < 4; ++k)
    s.row_present[static_cast<std::size_t>(k)] = control_text(d, steerer_name(k), 8).find_first_not_of(' ') != std::string::npos;
  s.quad_offset = std::max(optics(p).NQP - 4, 0);
  BOX_EINTRAG(p, d, f);
  for (int k = 0; k < 4; ++k) {
    if (k < shown(p)) {
      set_text(d, quad_name(k), quad_label(p, s.quad_offset + k + 1));
      // The optics-1 field shows column 1 negated, like the optics-2 fields.
      set_text(d, quad_optics_1(k), fio::format_record("(f8.4)", {-column(p, s.quad_offset + k + 1, 1)}));
    } else {
      for (int id : {quad_name(k), quad_optics_1(k), quad_optics_2(k)}) set_text(d, id, " ");
      enable(d, quad_optics_2(k), false);
    }
  }
  // Step -8 runs before the optics-2 fields are filled from column 2. Step -14, the same step the
  // quadrupole set button runs, comes before the dialog records optics 2 as set.
  CORNELIA(p, -8);
  show_optics_2(p, d, false);
  for (int k = 0; k < shown(p); ++k) enable(d, quad_optics_2(k), true);
  CORNELIA(p, -14);
  set_optics_state(p, d, 2);
  enable(d, OPTICS_1, false);
  // The buttons swap here: only the optics-2 side stays usable until optics 2 is evaluated.
  for (int id : {OPTICS_2, QUAD_SET, QUAD_READ}) enable(d, id, true);
  for (int id : {STEERER_SET, STEERER_READ, STEERER_UNDO, SHIFT}) enable(d, id, false);
  for (int k = 0; k < 4; ++k)
    if (s.row_present[static_cast<std::size_t>(k)]) enable(d, steerer_value(k), false);
}

void optics_2(Program& p, Dialog& d) {
  QpvarDialogState& s = state(p);
  PositionFields& f = s.positions;
  line(p, "");
  line(p, " ----- \"Optik 2 auswerten + korrigieren\" -----");
  LESEN_PRAEP(p, d, f, slot_targets(p));
  if (f.x_active) enable(d, 1164, true);
  if (f.y_active) enable(d, 1167, true);
  // Step -2 runs after the position fields are read, and its result is shown in the position and
  // steerer fields.
  CORNELIA(p, -2);
  BOX_EINTRAG(p, d, f);
  show_steerer_rows(p, d);
  // The dialog now records optics 1 as set and hands the buttons back to the steerer side.
  set_optics_state(p, d, 1);
  enable(d, OPTICS_1, true);
  for (int id : {OPTICS_2, QUAD_SET, QUAD_READ}) enable(d, id, false);
  for (int id : {STEERER_SET, STEERER_READ, STEERER_UNDO, SHIFT}) enable(d, id, true);
  for (int k = 0; k < shown(p); ++k) enable(d, quad_optics_2(k), false);
}

void set_steerers(Program& p, Dialog& d, int event) {
  QpvarDialogState& s = state(p);
  trace(p, " ----- Steerer setzen   (", STEERER_SET, event);
  for (int k = 0; k < 4; ++k) {
    if (!s.row_present[static_cast<std::size_t>(k)]) continue;
    FieldText& f = s.steerer_text[static_cast<std::size_t>(k)];
    // Reads 8 characters and writes back the text as BOXREAD left it.
    f.text = control_text(d, steerer_value(k), 8);
    double v = 0.0;
    BOXREAD(f, v, "(f8.4)");
    set_text(d, steerer_value(k), f.text);
    // Only registered steerers store the value, as mrad times the row sign times 0.001. For
    // example, 1.5 with sign −1 stores −0.0015 rad.
    if (const int j = registered(p, k); j > 0)
      column(p, optics(p).NQP + j, 2) = v * s.row_sign[static_cast<std::size_t>(k)] * 0.001;
  }
  CORNELIA(p, -10);
}

void quadrupoles(Program& p, Dialog& d, int control, int event) {
  QpvarDialogState& s = state(p);
  if (control == QUAD_READ) {
    trace(p, " ----- Quadrupole lesen   (", control, event);
    CORNELIA(p, -15);
    show_optics_2(p, d, true);
  } else {
    trace(p, " ----- Quadrupole setzen   (", control, event);
    for (int k = 0; k < shown(p); ++k) {
      const int row = s.quad_offset + k + 1;
      FieldText& f = s.quad_text[static_cast<std::size_t>(k)];
      f.text = control_text(d, quad_optics_2(k), 8);
      // The field shows the negated value, so it is read into column 2 and negated back. Typing
      // 0.2500 stores −0.25.
      BOXREAD(f, column(p, row, 2), "(f8.4)");
      column(p, row, 2) = -column(p, row, 2);
      quad_line(p, row);
    }
    // Step -14 runs once, after all shown rows are stored.
    CORNELIA(p, -14);
  }
  trace(p, " ----- Optik 2 in File schreiben   (", control, event);
  // Both buttons end with step -9, after the optics-2 values were read or set.
  CORNELIA(p, -9);
}

}  // namespace

void KNOPFI_GERADEQPVAR(Program& p, Dialog& dialog, int control, int event) {
  Dialog& d = dialog;
  QpvarDialogState& s = state(p);
  switch (control) {
    case INITIAL_FILL: initial_fill(p, d, event); break;
    case READ_GRID: read_grid(p, d, event); break;
    case OPTICS_1:
      optics_1(p, d);
      // A blank grid name leaves the dialog unrefreshed; every other path ends with UPDATE.
      if (s.cgittnam.is_blank()) return;  // no refresh
      break;
    case OPTICS_2: optics_2(p, d); break;
    case SHIFT:
      trace(p, " ----- verschieben   (", control, event);
      LESEN_PRAEP(p, d, s.positions, slot_targets(p));
      CORNELIA(p, -6);
      BOX_EINTRAG(p, d, s.positions);
      show_steerer_rows(p, d);
      break;
    case STEERER_READ:
    case STEERER_UNDO:
      trace(p, control == STEERER_READ ? " ----- Steerer lesen   (" : " ----- Steerer undo   (", control, event);
      CORNELIA(p, control == STEERER_READ ? -11 : -12);
      show_steerer_rows(p, d);
      break;
    case STEERER_SET: set_steerers(p, d, event); break;
    case QUAD_READ:
    case QUAD_SET: quadrupoles(p, d, control, event); break;
    // The update button and any other control lead only to the refresh below.
    default: break;  // "update" has no action
  }
  UPDATE(p, 0);
}

void GERADEQPVAR(Program& p, int n) {
  QpvarDialogState& s = state(p);
  CenteringData& c = p.CENTERING_DATA;
  line(p, "");
  line(p, "(A,I3,A)", {" Start geradeqpvar (", n, ")"});
  // A row outside 1..MBA_ROWS leaves the dialog and MBA_CURRENT untouched.
  if (n < 1 || n > MBA_ROWS) return;
  const auto row = static_cast<std::size_t>(n);
  // This is computed before MBA_CURRENT changes, so a first opening or a missing dialog builds a
  // new dialog.
  bool fresh = c.MBA_CURRENT == 0 || !s.dialog;
  c.MBA_CURRENT = n;
  line(p, "(3A)", {" ----- Geradelegen mit Optikvariation ----- ", c.MBA_ITEM_TEXT[row].trimmed(), " -----"});
  MBA_TEST(p, 1, 0);
  const int kind = c.MBA_KIND[row];
  // Kind 11 takes the first vertical grid, and every other kind the first horizontal grid; only 8
  // characters are kept.
  s.cgittnam = c.MBA_DEVICE[row][kind == 11 ? MBA_V_GRID_1 : MBA_H_GRID_1].view().substr(0, 8);
  line(p, "(A,I5,A,I3,A,I5,2A)", {"    igittnam=", s.igittnam, " iss=", n, " stpg_lnr(iss)=", c.MBA_LINE[row], " cgittnam=",
                                s.cgittnam.view()});
  // igittnam still holds the element of the last grid check. The clamp keeps the label lookup
  // inside 1..count, and at least 1 for an empty table.
  const std::string_view label = p.ELEMENT_TABLE.label(std::clamp(s.igittnam + 1, 1, std::max(p.ELEMENT_TABLE.count, 1))).view();
  // A kept dialog is reused only when the row's line number is above 0 and the element found last
  // still carries this row's grid name.
  if (!fresh) fresh = c.MBA_LINE[row] <= 0 || label != FixedText<16>(s.cgittnam.view()).view();
  line(p, "(4A,A,I3,L2)", {" Gitter=", s.cgittnam.view(), "   label=", label, "   stpg_lnr=", c.MBA_LINE[row], fresh});
  if (fresh) {
    std::optional<Dialog> made = dialog_template(RESOURCE);
    if (!made) {
      line(p, "(A,I5)", {" +++ Fehler beim Init der Dialogbox", RESOURCE});
      return;
    }
    s.dialog = std::make_shared<Dialog>(std::move(*made));
    Dialog& d = *s.dialog;
    set_text(d, 1181, std::string(s.cgittnam.view()));
    for (int k = 0; k < 4; ++k) {
      for (int id : {quad_name(k), quad_optics_1(k), quad_optics_2(k), steerer_name(k), steerer_value(k)}) set_text(d, id, " ");
      enable(d, quad_optics_2(k), false);
      enable(d, steerer_value(k), false);
    }
  }
  Dialog& d = *s.dialog;
  enable(d, OPTICS_1, false);
  enable(d, OPTICS_2, false);
  PositionFields& f = s.positions;
  // Kind 9 works on both planes, 10 only horizontally and 11 only vertically; any other kind works
  // on neither.
  f.x_active = kind == 9 || kind == 10;
  f.y_active = kind == 9 || kind == 11;
  d.control(X_BOX)->state = f.x_active ? 1 : 0;
  d.control(Y_BOX)->state = f.y_active ? 1 : 0;
  enable(d, X_BOX, f.x_active);
  enable(d, Y_BOX, f.y_active);
  // The old callbacks go first, so a reused dialog does not run the handler twice per click.
  d.callbacks.clear();
  for (int id : HANDLED)
    d.callbacks.emplace_back(id, [&p](Dialog& dialog, int control, int event) { KNOPFI_GERADEQPVAR(p, dialog, control, event); });
  // The first fill runs before the modal loop starts.
  KNOPFI_GERADEQPVAR(p, d, INITIAL_FILL, 0);
  show_until(p, d, {END_BUTTON}, END_BUTTON);
  line(p, " ----- Knopf \"exit\" -----");
  // A dialog closed with optics 2 set runs step -16 and records optics 1 before the closing line.
  if (s.optics_set == 2) {
    CORNELIA(p, -16);
    set_optics_state(p, d, 1);
  }
  console_line(p, " Ende geradeqpvar");
}

}  // namespace tarvo
