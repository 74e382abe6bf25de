// The opening, the modal loop and the closing of the straightening dialog with optics variation,
// and its callback KNOPFI: the grid take, the optics evaluations, the tests, the beam shift, the
// steerer and quadrupole rows and optics 2 from another focus.
#include "operator/straightening_dialog.h"

#include <cmath>
#include <string>

#include "common/numbers.h"
#include "operator/online_correction.h"
#include "diagnostics/two_optics_correction.h"
#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "interp/text_readers.h"
#include "online/device_library.h"
#include "operator/dialog_templates.h"
#include "model/element_queries.h"
#include "operator/expert_console.h"
#include "operator/field_store.h"
#include "operator/gantry_steerers.h"
#include "operator/operator_texts.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// The id that show_modal returns for "Ende"; GERADELEGUNG stops showing the dialog when it gets
// this id.
constexpr int END_BUTTON = 1011;
// The controls that prepare wires to KNOPFI; an id the template lacks gets no callback. The
// checkboxes 1012 and 1013 are not listed, so ticking them calls nothing. Their state is read only
// when a button handler runs.
constexpr int KNOPFI_CONTROLS[] = {1015, 3, 2, 4, 5, 6, 1020, 1025, 1028, 1030, 1029, 1048, 1049, 1031, 1091, 1050, 1014};
// Index k of these four arrays is row k+1 of the dialog. For the quadrupole names, rows 3 and 4
// use ids 1039 and 1038, out of numeric order.
constexpr int QUAD_NAME[4] = {1036, 1037, 1039, 1038};
constexpr int OPTICS1_VALUE[4] = {1040, 1041, 1052, 1053};
constexpr int OPTICS2_FIELD[4] = {1044, 1045, 1046, 1047};
// The steerer rows are horizontal 1, horizontal 2, vertical 1, vertical 2 (see steerer_names),
// matching the order of STEERER_FAKTOR and STEERER_AKTIV.
constexpr int STEERER_NAME[4] = {1021, 1022, 1023, 1024};
constexpr int KICK_FIELD[4] = {1032, 1033, 1034, 1035};

// Both helpers do nothing for an id the dialog does not have, so they can be used on controls that
// only one of the two templates may contain.
void set_text(Dialog& d, int id, std::string text) {
  if (DialogControl* c = d.control(id)) c->text = std::move(text);
}
void set_enabled(Dialog& d, int id, bool enabled) {
  if (DialogControl* c = d.control(id)) c->enabled = enabled;
}

// The grids of the device rows in use whose kind is above 8; at most 16, the rest named in a line.
void fill_grid_list(Program& p) {
  // Rows are scanned up to the smaller of MBA_COUNT and MBA_ROWS. A row counts only if its line is
  // positive and its kind is above 8. Its name is the first 8 characters of the device in the
  // MBA_H_GRID_1 slot. Once the list is full, the rest are only counted and reported in one
  // message; for example, 20 qualifying rows with room for 16 give a count of 4.
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  const CenteringData& c = p.CENTERING_DATA;
  // Reset on every start, so a second start does not append to the previous list.
  g.grid_count = 0;
  int more = 0;
  for (int k = 1; k <= std::min(c.MBA_COUNT, MBA_ROWS); ++k) {
    if (c.MBA_LINE[static_cast<std::size_t>(k)] <= 0 || c.MBA_KIND[static_cast<std::size_t>(k)] <= 8) continue;
    if (g.grid_count == static_cast<int>(g.GITTER_LISTE.size())) {
      ++more;
      continue;
    }
    g.GITTER_LISTE[static_cast<std::size_t>(g.grid_count)] =
        c.MBA_DEVICE[static_cast<std::size_t>(k)][MBA_H_GRID_1].view().substr(0, 8);
    g.GITTER_ZEILE[static_cast<std::size_t>(g.grid_count)] = k;
    ++g.grid_count;
  }
  if (more > 0) show_message(p, TEXT_GRID_LIST_FULL, {more}, 1);
}

std::string mefi_text(const Program& p) {
  const MefiSelection& m = p.MEFI_SELECTION;
  // Example: energy 5, focus 2, intensity 7 give "E005 F2 I07". On the HHT3 system, gantry 3
  // appends " G03", making 15 characters. The result is then padded or cut to exactly 16.
  std::string text = fio::format_record("(A,I3.3,A,I1,A,I2.2)", {std::string_view("E"), m.ENERGY, std::string_view(" F"),
                                                                  m.FOCUS, std::string_view(" I"), m.INTENSITY});
  if (p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM == std::string_view("HHT3"))
    text += fio::format_record("(A,I2.2)", {std::string_view(" G"), m.GANTRY});
  text.resize(16, ' ');
  return text;
}

// The control system switched to `focus` of the current energy and intensity (the gantry index
// from the gantry angle).
void select_mefi(Program& p, int focus) {
  InterfaceState& s = p.INTERFACE_STATE;
  const MefiSelection& m = p.MEFI_SELECTION;
  // Example: an angle of 94.6 rounds to 95, 95/10 is 9, so the index is 10. If the conversion
  // fails, the index falls back to 1.
  const double rounded = std::round(s.gantry_angle);  // halves away from zero
  const int g_index = trunc_to_int(rounded).value_or(0) / 10 + 1;
  double energy = 0.0, focus_value = 0.0, intensity = 0.0;
  // The energy, focus and intensity values returned into the three locals are not used afterwards.
  FSELECTMEFI(p, s.selected_vacc, m.ENERGY, focus, m.INTENSITY, g_index, energy, focus_value, intensity, s.gantry_angle);
  FEXECUTECHANGES(p, 2);
}

// Selects the optics-1 focus held in MEFI_SELECTION again and logs it. Callers decide themselves
// whether to clear FOKUS_OPTIK2 afterwards.
void back_to_optics_1_focus(Program& p) {
  const InterfaceState& s = p.INTERFACE_STATE;
  const MefiSelection& m = p.MEFI_SELECTION;
  select_mefi(p, m.FOCUS);
  console_line(p, fio::format_record("(A,I5,A,I3,I2,I3,A,I2.2)",
                                     {std::string_view(" F\xFCr Optik 1: VACC="), s.selected_vacc,
                                      std::string_view(", EFI="), m.ENERGY, m.FOCUS, m.INTENSITY,
                                      std::string_view(" G="), m.GANTRY}));
}

// Puts the dialog in its state before any grid is taken. The grid list is filled, the plane
// checkboxes mirror the remembered planes, all four rows are blank and disabled, and the optics
// buttons 2 to 5 are off. State -1 on the focus list means no entry is chosen, so list_text falls
// back to its text.
void prepare(Program& p, Dialog& d) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  DialogControl* list = d.control(1015);
  list->items.clear();
  for (int k = 0; k < g.grid_count; ++k) list->items.push_back(g.GITTER_LISTE[static_cast<std::size_t>(k)].trimmed());
  d.control(1012)->state = g.positions.x_active ? 1 : 0;
  d.control(1013)->state = g.positions.y_active ? 1 : 0;
  for (int k = 0; k < 4; ++k) {
    set_text(d, QUAD_NAME[k], " ");
    set_text(d, OPTICS1_VALUE[k], " ");
    set_text(d, STEERER_NAME[k], " ");
    for (int id : {OPTICS2_FIELD[k], KICK_FIELD[k]}) {
      set_text(d, id, " ");
      set_enabled(d, id, false);
    }
  }
  for (int id : {3, 2, 4, 5, 1043, 1031}) set_enabled(d, id, false);
  set_text(d, 1050, std::string(16, ' '));
  set_enabled(d, 1050, false);
  if (g.ERWEITERT) {
    d.control(1031)->items = {"--", "F1", "F2", "F3", "F4", "F5", "F6", "F7"};
    d.control(1031)->state = -1;
  }
  // Each callback captures p by reference; the dialog is local to GERADELEGUNG, so it never
  // outlives the program object.
  for (int id : KNOPFI_CONTROLS)
    if (d.control(id) != nullptr)
      d.callbacks.emplace_back(id, [&p](Dialog& dialog, int control, int event) { KNOPFI(p, dialog, control, event); });
}

// Leaving the dialog leaves the machine at optics 1 and at the focus of optics 1.
void close(Program& p) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  console_line(p, " ----- Knopf \"exit\" -----");
  // GESETZT is 2 after set_optics(2), meaning optics 2 is on the machine. It is switched back with
  // CORNELIA(-16) before leaving, and the flag is set to 1.
  if (g.GESETZT == 2) {
    CORNELIA(p, -16);
    g.GESETZT = 1;
  }
  if (g.FOKUS_OPTIK2 <= 0) return;
  back_to_optics_1_focus(p);
  g.FOKUS_OPTIK2 = 0;
}

// --- the callback ---

constexpr int TEXT_NO_GRID_CHOSEN = 2475;
constexpr int TEXT_NO_QUADRUPOLES = 2476;
constexpr int TEXT_FIELD_NOT_A_NUMBER = 2477;

GeradeDialogState& dialog_state(Program& p) { return p.OPERATOR_STATE.GERADE_DIALOG_STATE; }
TwoOpticsCorrection& optics(Program& p) { return p.CORRECTION_DATA.two_optics; }
// Column 1 of F1F2 holds the optics-1 values and column 2 the optics-2 values. Rows 1..NQP are
// quadrupoles, and rows NQP+1..NQP+4 are the four steerers, as used by show_steerers.
double& optics_value(Program& p, int row, int k) {
  return optics(p).F1F2[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)];
}
// At most four quadrupole rows fit in the dialog.
int shown_quadrupoles(Program& p) { return std::min(optics(p).NQP, 4); }
std::string label_of(const Program& p, int e) { return std::string(p.ELEMENT_TABLE.label(e).view()); }

// The text of a list: its chosen entry, else its text.
std::string list_text(const Dialog& d, int id, std::size_t width) {
  const DialogControl* c = d.control(id);
  std::string text;
  if (c != nullptr) {
    // The index is used only when state is from 0 to below the item count; -1 or a stale index
    // gives the control's text. Example: state 2 in the focus list gives "F2". The result is
    // always exactly `width` characters.
    const auto k = static_cast<std::size_t>(c->state);
    text = c->state >= 0 && k < c->items.size() ? c->items[k] : c->text;
  }
  text.resize(width, ' ');
  return text;
}
bool checked(const Dialog& d, int id) {
  const DialogControl* c = d.control(id);
  return c != nullptr && c->state != 0;
}
// An empty text also counts as blank.
bool blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

void trace(Program& p, std::string_view head, int control, int event, std::string_view tail) {
  console_line(p, fio::format_record("(A,2I12,A)", {head, control, event, tail}));
}

int selected_row(const Program& p) { return p.CENTERING_DATA.MBA_CURRENT; }
double& line_target(Program& p, int plane) {
  return p.CENTERING_DATA.MBA_TARGET[static_cast<std::size_t>(selected_row(p))][static_cast<std::size_t>(plane)];
}
std::array<double, 2> line_targets(Program& p) {
  // With no selected line both targets are 0. Only the lower bound is checked here;
  // refuse_without_line checks both.
  if (selected_row(p) < 1) return {0.0, 0.0};
  return {line_target(p, 1), line_target(p, 2)};
}
// The refusal of an action that needs the selected device line when there is none.
bool refuse_without_line(Program& p) {
  // Valid rows are 1..MBA_ROWS; GERADELEGUNG sets MBA_CURRENT to 0 at each start, so actions are
  // refused until a line is selected.
  if (selected_row(p) >= 1 && selected_row(p) <= MBA_ROWS) return false;
  show_message(p, TEXT_NO_GRID_CHOSEN, {}, 0);
  return true;
}

void take_the_grid(Program& p, const Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  g.GITTER_NAME = list_text(d, 1015, 8);
  g.GITTER_LABEL_NR = LABCON(p, g.GITTER_NAME.view(), 0);
  // CORNELIA is called only when the label number differs from the last chosen one. Taking the
  // same grid twice makes one call, and its result becomes the new GITTER_GEWAEHLT.
  if (g.GITTER_LABEL_NR != g.GITTER_GEWAEHLT) g.GITTER_GEWAEHLT = CORNELIA(p, g.GITTER_LABEL_NR);
}

// The steerer names of the selected line in rows 1..4: horizontal 1, horizontal 2, vertical 1, 2.
void steerer_names(Program& p, Dialog& d) {
  constexpr int SLOT[4] = {MBA_H_STEERER_1, MBA_H_STEERER_2, MBA_V_STEERER_1, MBA_V_STEERER_2};
  const auto& names = p.CENTERING_DATA.MBA_DEVICE[static_cast<std::size_t>(selected_row(p))];
  for (int k = 0; k < 4; ++k) set_text(d, STEERER_NAME[k], std::string(names[static_cast<std::size_t>(SLOT[k])].view()));
}

void show_steerers(Program& p, Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  // Steerer k lives in F1F2 row NQP+k+1, optics-2 column. The 3P scale shows it multiplied by
  // 1000; for example, 0.00125 with factor 1 shows as "  1.2500". set_steerers_button reverses
  // this with the factor and 0.001, which returns the same value when the factor is 1 or -1.
  const int n = optics(p).NQP;
  for (int k = 0; k < 4; ++k) {
    FieldText& f = g.STEERER_TEXT[static_cast<std::size_t>(k)];
    BOXWRITE(f, g.STEERER_FAKTOR[static_cast<std::size_t>(k)] * optics_value(p, n + k + 1, 2), "(3p,f8.4)");
    set_text(d, KICK_FIELD[k], f.text);
    set_enabled(d, KICK_FIELD[k], true);
  }
}

void quad_trace(Program& p, int k) {
  const GeradeDialogState& g = dialog_state(p);
  // Logs the stored optics-2 value unnegated, while the dialog shows it negated.
  const int row = g.QUAD_OFFSET + k;
  console_line(p, fio::format_record("(1X,A16,F8.4)", {label_of(p, optics(p).IQP[static_cast<std::size_t>(row)]),
                                                       optics_value(p, row, 2)}));
}

void show_optics_2(Program& p, Dialog& d, bool with_trace) {
  GeradeDialogState& g = dialog_state(p);
  // Rows QUAD_OFFSET+1 onward, that is, the last four quadrupoles. With NQP 6 the offset is 2 and
  // rows 3..6 are shown. Values are negated for display, and set_quadrupoles_button negates them
  // back.
  for (int k = 1; k <= shown_quadrupoles(p); ++k) {
    FieldText& f = g.QUAD_TEXT[static_cast<std::size_t>(k - 1)];
    BOXWRITE(f, -optics_value(p, g.QUAD_OFFSET + k, 2), "(F8.4)");
    set_text(d, OPTICS2_FIELD[k - 1], f.text);
    if (with_trace) quad_trace(p, k);
  }
}

void enable_optics_2_fields(Program& p, Dialog& d, bool on) {
  for (int k = 0; k < shown_quadrupoles(p); ++k) set_enabled(d, OPTICS2_FIELD[k], on);
}
void enable_kick_fields(Dialog& d, bool on) {
  for (int id : KICK_FIELD) set_enabled(d, id, on);
}

void set_optics(Program& p, Dialog& d, int which) {
  GeradeDialogState& g = dialog_state(p);
  // close reads GESETZT to decide whether optics 2 must be taken off the machine.
  g.GESETZT = which;
  set_text(d, 1092, which == 1 ? "Gesetzt: Optik 1" : "Gesetzt: Optik 2");
}

// The optics files of the grid: L-G-F1.mak, L-G-F2.mak and G-Optik.csv (L the first shown
// quadrupole's label, G the grid's), in the safe alphabet of file names, at most 24 characters.
void compose_file_names(Program& p) {
  // Example: first shown quadrupole "Q1" and grid "G7" give "Q1-G7-F1.mak", "Q1-G7-F2.mak" and
  // "G7-Optik.csv". Without quadrupoles, the head is only the grid, as in "G7-F1.mak".
  GeradeDialogState& g = dialog_state(p);
  TwoOpticsCorrection& t = optics(p);
  const std::string grid = safe_name_part(g.GITTER_NAME.trimmed());
  const std::string head =
      t.NQP > 0 ? safe_name_part(label_of(p, t.IQP[static_cast<std::size_t>(g.QUAD_OFFSET + 1)])) + "-" + grid : grid;
  auto name = [](std::string n) { return n.substr(0, 24); };  // no trailing blanks in a file name
  t.OPTIC_FILE[1] = name(head + "-F1.mak");
  t.OPTIC_FILE[2] = name(head + "-F2.mak");
  t.OPTIC_FILE[3] = name(grid + "-Optik.csv");
}

void ok_button(Program& p, Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  console_line(p, " ----- Knopf \"ok\" -----");
  // A second-optics focus left from an earlier pass is taken back before a new grid is taken.
  if (g.FOKUS_OPTIK2 > 0) {
    back_to_optics_1_focus(p);
    g.FOKUS_OPTIK2 = 0;
  }
  g.GITTER_NAME = list_text(d, 1015, 8);
  // With no grid chosen nothing else changes, though the focus has already been restored.
  if (blank(g.GITTER_NAME.view())) return;
  g.GITTER_LABEL_NR = LABCON(p, g.GITTER_NAME.view(), 0);
  console_line(p, fio::format_record("(2A,I5)", {std::string_view(" Gitter: "), g.GITTER_NAME.view(), g.GITTER_LABEL_NR}));
  take_the_grid(p, d);
  if (refuse_without_line(p)) return;
  // The swap choice is frozen here: 1014 is disabled, so GANS always sees the value read at this
  // OK.
  g.STEERER_TAUSCH = checked(d, 1014);
  set_enabled(d, 1014, false);
  GANS(p, selected_row(p), "GANT_ROT", "B3MS2V", "B3MS1H", g.STEERER_TAUSCH);
  // The offset makes the four shown rows the last four quadrupoles; it is 0 when there are four or
  // fewer.
  g.QUAD_OFFSET = std::max(0, optics(p).NQP - 4);
  const SettingsVariables& v = p.SETTINGS_VARIABLES;
  g.STEERER_FAKTOR = {v.steerer_polarity_h, v.steerer_polarity_h, v.steerer_polarity_v, v.steerer_polarity_v};
  PositionFields& f = g.positions;
  // Only the position fields 0 and 2 are reset; target fields 1 and 3 keep their texts until
  // optics 1 is evaluated.
  for (int k : {0, 2}) f.field[static_cast<std::size_t>(k)] = FieldText(8);
  set_enabled(d, 1012, true);
  set_enabled(d, 1013, true);
  set_text(d, 1001, f.field[0].text);
  set_text(d, 1005, f.field[2].text);
  set_text(d, 1018, std::string(8, ' '));
  set_text(d, 1019, std::string(8, ' '));
  for (int id : {1001, 1018, 1005, 1019}) set_enabled(d, id, false);
  // After OK only the steerer set and read buttons and "update" are live; undo, the quadrupole
  // buttons and the shift wait for an evaluation.
  for (int id : {1028, 1030, 1025}) set_enabled(d, id, true);
  for (int id : {1029, 1048, 1049, 1020}) set_enabled(d, id, false);
  steerer_names(p, d);
  for (int id : KICK_FIELD) {
    set_text(d, id, std::string(8, ' '));
    set_enabled(d, id, false);
  }
  for (int k = 0; k < 4; ++k) {
    set_text(d, QUAD_NAME[k], " ");
    set_text(d, OPTICS1_VALUE[k], " ");
    set_text(d, OPTICS2_FIELD[k], " ");
    set_enabled(d, OPTICS2_FIELD[k], false);
  }
  for (int k = 1; k <= shown_quadrupoles(p); ++k)
    set_text(d, QUAD_NAME[k - 1], label_of(p, optics(p).IQP[static_cast<std::size_t>(g.QUAD_OFFSET + k)]));
  compose_file_names(p);
  set_text(d, 1050, std::string(16, ' '));
  set_text(d, 1031, "  ");
  // In the extended dialog, button 3 stays off until a focus is chosen with "--" or optics 2 has
  // been read from another focus. In the plain dialog it is enabled at once.
  if (g.ERWEITERT) {
    set_enabled(d, 1031, true);
    set_enabled(d, 1043, true);
    set_text(d, 1050, std::string(g.MEFI_TEXT.view()));
    set_enabled(d, 1050, false);
  } else {
    set_enabled(d, 3, true);
    set_enabled(d, 1031, false);
    set_enabled(d, 1043, false);
  }
  UPDATE(p, 0);
}

// One plane of "Optik 1 auswerten", steps 3 and 4: field 0/2 position, 1/3 target.
void plane_for_optics_1(Program& p, Dialog& d, bool active, int first, int plane, int name_1, int name_2) {
  // Fields 0/1 belong to x and 2/3 to y; `control` gives the dialog id of each field.
  PositionFields& f = dialog_state(p).positions;
  FieldText& position = f.field[static_cast<std::size_t>(first)];
  FieldText& target = f.field[static_cast<std::size_t>(first + 1)];
  const int position_id = f.control[static_cast<std::size_t>(first)];
  const int target_id = f.control[static_cast<std::size_t>(first + 1)];
  set_enabled(d, target_id, false);
  if (active) {
    set_enabled(d, position_id, true);
    BOXWRITE(target, line_target(p, plane), "(f7.2)");
  } else {
    // An inactive plane takes its target as its position, so BOX_EINTRAG sees no offset for it;
    // the blanked copy marks it as unchanged.
    position.text = target.text;
    position.copy = std::string(position.text.size(), ' ');
    set_text(d, position_id, std::string(8, ' '));
    set_text(d, target_id, std::string(8, ' '));
    set_enabled(d, position_id, false);
    set_text(d, name_1, " ");
    set_text(d, name_2, " ");
  }
}

// Begins the step sequence. After this, only button 2 among the optics buttons is on. Then button
// 2 enables 4, 4 enables 5, and 5 enables 4 again, so the two tests alternate.
void optics_1_button(Program& p, Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  PositionFields& f = g.positions;
  console_line(p, " ----- Knopf \"Optik 1 auswerten\" -----");
  // The plane checkboxes are read here and then disabled, so the planes stay fixed for the rest of
  // the sequence.
  f.x_active = checked(d, 1012);
  f.y_active = checked(d, 1013);
  g.STEERER_AKTIV = {f.x_active, f.x_active, f.y_active, f.y_active};
  set_enabled(d, 1012, false);
  set_enabled(d, 1013, false);
  g.GITTER_NAME = list_text(d, 1015, 8);
  if (blank(g.GITTER_NAME.view())) return;
  take_the_grid(p, d);
  if (refuse_without_line(p)) return;
  plane_for_optics_1(p, d, f.x_active, 0, 1, 1021, 1022);
  plane_for_optics_1(p, d, f.y_active, 2, 2, 1023, 1024);
  LESEN_PRAEP(p, d, f, line_targets(p));
  // The order CORNELIA(-1), BOX_EINTRAG, CORNELIA(-8), the optics-2 display, CORNELIA(-14) is
  // kept; the quadrupole values shown after -8 are the ones read from F1F2 at that point.
  CORNELIA(p, -1);
  g.QUAD_OFFSET = std::max(0, optics(p).NQP - 4);
  BOX_EINTRAG(p, d, f);
  steerer_names(p, d);
  // With y inactive, its target text takes the y position text, so both read the same.
  if (!f.y_active) f.field[3].text = f.field[2].text;
  for (int id : {1001, 1018}) set_enabled(d, id, f.x_active);
  for (int id : {1005, 1019}) set_enabled(d, id, f.y_active);
  for (int k = 1; k <= 4; ++k) {
    if (k <= shown_quadrupoles(p)) {
      const int row = g.QUAD_OFFSET + k;
      set_text(d, QUAD_NAME[k - 1], label_of(p, optics(p).IQP[static_cast<std::size_t>(row)]));
      set_text(d, OPTICS1_VALUE[k - 1], fio::format_record("(f8.4)", {-optics_value(p, row, 1)}));
    } else {
      set_text(d, QUAD_NAME[k - 1], " ");
      set_text(d, OPTICS1_VALUE[k - 1], " ");
      set_text(d, OPTICS2_FIELD[k - 1], " ");
      set_enabled(d, OPTICS2_FIELD[k - 1], false);
    }
  }
  CORNELIA(p, -8);
  show_optics_2(p, d, false);
  enable_optics_2_fields(p, d, true);
  CORNELIA(p, -14);
  set_optics(p, d, 2);
  set_enabled(d, 3, false);
  set_enabled(d, 2, true);
  set_enabled(d, 4, false);
  for (int id : {1048, 1049}) set_enabled(d, id, true);
  for (int id : {1028, 1030, 1029, 1020}) set_enabled(d, id, false);
  // Kick fields of the active planes are disabled again; those of an inactive plane keep the state
  // ok_button gave them.
  for (int k = 0; k < 4; ++k)
    if (g.STEERER_AKTIV[static_cast<std::size_t>(k)]) set_enabled(d, KICK_FIELD[k], false);
  UPDATE(p, 0);
}

// A plane switched off takes its target text as position text.
void inactive_plane_follows_target(PositionFields& f, bool active, int first) {
  if (active) return;
  FieldText& position = f.field[static_cast<std::size_t>(first)];
  position.text = f.field[static_cast<std::size_t>(first + 1)].text;
  // The blanked copy is given the length of the new text.
  position.copy = std::string(position.text.size(), ' ');
}

void test_optics_1_button(Program& p, Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  PositionFields& f = g.positions;
  console_line(p, " ----- \"testen mit Optik1\" -----");
  if (refuse_without_line(p)) return;
  LESEN_PRAEP(p, d, f, line_targets(p));
  for (int first : {0, 2}) {
    const bool active = first == 0 ? f.x_active : f.y_active;
    if (active) {
      FieldText& target = f.field[static_cast<std::size_t>(first + 1)];
      // For an active plane, the target the user typed is read back into the line's target before
      // the test and then locked.
      target.text = control_text(d, f.control[static_cast<std::size_t>(first + 1)], target.text.size());
      BOXREAD(target, line_target(p, first == 0 ? 1 : 2), "(f7.2)");
      set_enabled(d, f.control[static_cast<std::size_t>(first + 1)], false);
    } else {
      inactive_plane_follows_target(f, false, first);
    }
  }
  CORNELIA(p, -3);
  BOX_EINTRAG(p, d, f);
  set_optics(p, d, 2);
  set_enabled(d, 4, false);
  set_enabled(d, 5, true);
  enable_optics_2_fields(p, d, true);
  enable_kick_fields(d, false);
  UPDATE(p, 0);
}

// "Optik 2 auswerten + korrigieren" (`test` false) and "testen mit Optik 2 + korrigieren": the
// grid read under optics 2, the correction, optics 1 set back.
void correct_under_optics_2(Program& p, Dialog& d, bool test) {
  GeradeDialogState& g = dialog_state(p);
  PositionFields& f = g.positions;
  console_line(p, test ? " ----- \"testen mit Optik 2 + korrigieren\" -----" : " ----- \"Optik 2 auswerten + korrigieren\" -----");
  if (refuse_without_line(p)) return;
  LESEN_PRAEP(p, d, f, line_targets(p));
  // The target fields of the active planes become editable again here, ready for the following
  // optics-1 test.
  if (f.x_active) set_enabled(d, 1018, true);
  if (test) inactive_plane_follows_target(f, f.x_active, 0);
  if (f.y_active) set_enabled(d, 1019, true);
  if (test) inactive_plane_follows_target(f, f.y_active, 2);
  // -2 for the evaluation, -4 for the test; both then show the new steerer values and mark optics
  // 1 as set.
  CORNELIA(p, test ? -4 : -2);
  BOX_EINTRAG(p, d, f);
  show_steerers(p, d);
  set_optics(p, d, 1);
  // The pressed button turns off and the optics-1 test turns on. Kick fields are opened only after
  // the evaluation, not after the test.
  set_enabled(d, test ? 5 : 2, false);
  set_enabled(d, 4, true);
  enable_optics_2_fields(p, d, false);
  if (!test) enable_kick_fields(d, true);
  UPDATE(p, 0);
}

// Works without a selected line and without the step sequence; the planes come straight from the
// checkboxes at the moment of the click.
void read_grid_button(Program& p, Dialog& d, int control, int event) {
  GeradeDialogState& g = dialog_state(p);
  PositionFields& f = g.positions;
  trace(p, " ----- Gitter lesen   (", control, event, ") -----");
  take_the_grid(p, d);
  f.x_active = checked(d, 1012);
  f.y_active = checked(d, 1013);
  g.STEERER_AKTIV = {f.x_active, f.x_active, f.y_active, f.y_active};
  CORNELIA(p, -5);
  for (int id : {1001, 1018}) set_enabled(d, id, f.x_active);
  for (int id : {1005, 1019}) set_enabled(d, id, f.y_active);
  BOX_EINTRAG(p, d, f);
  // After the read, the copies of both position fields are blanked.
  f.field[0].copy = std::string(f.field[0].text.size(), ' ');
  f.field[2].copy = std::string(f.field[2].text.size(), ' ');
  UPDATE(p, 0);
}

void shift_button(Program& p, Dialog& d, int control, int event) {
  GeradeDialogState& g = dialog_state(p);
  trace(p, " ----- verschieben   (", control, event, ") -----");
  if (refuse_without_line(p)) return;
  LESEN_PRAEP(p, d, g.positions, line_targets(p));
  CORNELIA(p, -6);
  BOX_EINTRAG(p, d, g.positions);
  show_steerers(p, d);
  UPDATE(p, 0);
}

// Reads the texts of the given fields with `format`; false (and a refusal) when one is no number.
bool read_fields(Program& p, Dialog& d, std::array<FieldText, 4>& texts, const int* ids, int n, std::array<double, 4>& values) {
  // First pass checks every field before anything is stored. The first text that fails is named in
  // the message, and no field or value changes.
  for (int k = 0; k < n; ++k) {
    const std::string text = control_text(d, ids[k], 8);
    double v = 0.0;
    if (RREAD(text, v) != 0) {
      show_message(p, TEXT_FIELD_NOT_A_NUMBER, {std::string_view(text)}, 0);
      return false;
    }
  }
  // Second pass: each text is read into its slot of `values`, and the control gets back the text
  // that BOXREAD leaves.
  for (int k = 0; k < n; ++k) {
    FieldText& f = texts[static_cast<std::size_t>(k)];
    f.text = control_text(d, ids[k], f.text.size());
    BOXREAD(f, values[static_cast<std::size_t>(k)], "(f8.4)");
    set_text(d, ids[k], f.text);
  }
  return true;
}

void set_steerers_button(Program& p, Dialog& d, int control, int event) {
  GeradeDialogState& g = dialog_state(p);
  trace(p, " ----- Steerer setzen   (", control, event, ") -----");
  std::array<double, 4> v{};
  // The four kick texts are in mrad as shown. Example: "1.2500" with factor -1 stores -0.00125 in
  // the steerer row, and then CORNELIA(-10) is called.
  if (!read_fields(p, d, g.STEERER_TEXT, KICK_FIELD, 4, v)) return;
  const int n = optics(p).NQP;
  for (int k = 0; k < 4; ++k)
    optics_value(p, n + k + 1, 2) = v[static_cast<std::size_t>(k)] * g.STEERER_FAKTOR[static_cast<std::size_t>(k)] * 0.001;
  CORNELIA(p, -10);
  UPDATE(p, 0);
}

void set_quadrupoles_button(Program& p, Dialog& d, int control, int event) {
  GeradeDialogState& g = dialog_state(p);
  trace(p, " ----- Quadrupole setzen   (", control, event, ") -----");
  if (optics(p).NQP < 1) {
    show_message(p, TEXT_NO_QUADRUPOLES, {}, 0);
    return;
  }
  std::array<double, 4> v{};
  // `v` is prefilled with the displayed, negated values before the fields are read.
  for (int k = 1; k <= shown_quadrupoles(p); ++k) v[static_cast<std::size_t>(k - 1)] = -optics_value(p, g.QUAD_OFFSET + k, 2);
  if (!read_fields(p, d, g.QUAD_TEXT, OPTICS2_FIELD, shown_quadrupoles(p), v)) return;
  for (int k = 1; k <= shown_quadrupoles(p); ++k) {
    // Negated back to the stored sign, and each row is logged.
    optics_value(p, g.QUAD_OFFSET + k, 2) = -v[static_cast<std::size_t>(k - 1)];
    quad_trace(p, k);
  }
  // Same order as for control 1049: CORNELIA(-14), then the trace, then CORNELIA(-9).
  CORNELIA(p, -14);
  trace(p, " Optik 2 in File schreiben   (", control, event, ")");
  CORNELIA(p, -9);
  UPDATE(p, 0);
}

void focus_list(Program& p, Dialog& d) {
  GeradeDialogState& g = dialog_state(p);
  console_line(p, " ----- Knopf \"Fi\" -----");
  g.FOKUS_TEXT = list_text(d, 1031, 2);
  // The digit is the second character of the chosen text: "F3" gives 3, while "--" or an unchosen
  // list gives 0.
  const char digit = g.FOKUS_TEXT.view()[1];
  g.FOKUS_OPTIK2 = digit >= '0' && digit <= '9' ? digit - '0' : 0;
  console_line(p, fio::format_record("(3A,I1,A)", {std::string_view(" gew\xE4hlt: \""), g.FOKUS_TEXT.view(),
                                                   std::string_view("\" fo2=\""), g.FOKUS_OPTIK2, std::string_view("\"")}));
  // The list and 1043 are locked after one choice; ok_button opens them again.
  set_enabled(d, 1043, false);
  set_enabled(d, 1031, false);
  // Without a second focus, optics 1 can be evaluated at once.
  if (g.FOKUS_OPTIK2 < 1) {
    set_enabled(d, 3, true);
  } else {
    double scratch = 0.0;
    // The chosen focus is selected on the currently selected virtual accelerator, which is fetched
    // anew first. Button 1050 is then enabled to read the quadrupoles there.
    CORDULA(p, 0, 11, scratch);
    InterfaceState& s = p.INTERFACE_STATE;
    s.selected_vacc = FGETSELECTEDVACC(p);
    select_mefi(p, g.FOKUS_OPTIK2);
    const MefiSelection& m = p.MEFI_SELECTION;
    console_line(p, fio::format_record("(A,I5,A,I3,I2,I3,A,I2.2)",
                                       {std::string_view(" F\xFCr Optik 2: VACC="), s.selected_vacc,
                                        std::string_view(", MEFI="), m.ENERGY, g.FOKUS_OPTIK2, m.INTENSITY,
                                        std::string_view(" G="), m.GANTRY}));
    set_enabled(d, 1050, true);
    set_text(d, 1050, "fertig!");
  }
  UPDATE(p, 0);
}

void focus_button(Program& p, Dialog& d, int control, int event) {
  GeradeDialogState& g = dialog_state(p);
  // With no second focus, the button only puts the MEFI text back on itself.
  if (g.FOKUS_OPTIK2 < 1) {
    trace(p, " ----- Optik 2 wie \xFC" "blich   (", control, event, ") -----");
    set_text(d, 1050, std::string(g.MEFI_TEXT.view()));
    UPDATE(p, 0);
    return;
  }
  trace(p, fio::format_record("(A,I1,A)", {std::string_view(" ----- Quadrupole aus F"), g.FOKUS_OPTIK2,
                                           std::string_view(" lesen   (")}),
        control, event, ") -----");
  // The quadrupoles are read under the chosen focus and shown with a trace, then CORNELIA(-109) is
  // called. After that the machine returns to the optics-1 focus and optics 1 may be evaluated.
  CORNELIA(p, -115);
  show_optics_2(p, d, true);
  trace(p, " ----- Optik 2 in File schreiben   (", control, event, ") -----");
  CORNELIA(p, -109);
  back_to_optics_1_focus(p);  // FOKUS_OPTIK2 stays until the next "OK"
  double scratch = 0.0;
  CORDULA(p, 0, 13, scratch);
  set_enabled(d, 3, true);
  set_text(d, 1050, std::string(g.MEFI_TEXT.view()));
  set_enabled(d, 1050, false);
  UPDATE(p, 0);
}

void update_button(Program& p) {
  GeradeDialogState& g = dialog_state(p);
  console_line(p, " ----- Knopf \"update\" -----");
  // The MEFI text is rebuilt after the call; the dialog shows the new text only when ok_button or
  // focus_button next writes it to control 1050.
  CORNELIA(p, -17);
  g.MEFI_TEXT = mefi_text(p);
  UPDATE(p, 0);
}

}  // namespace

void KNOPFI(Program& p, Dialog& dialog, int control, int event) {
  Dialog& d = dialog;
  // Cases that end in `break` share the final UPDATE. Handlers that return do their own UPDATE and
  // skip it when they refuse. Unknown controls do nothing.
  switch (control) {
    case 1091: ok_button(p, d); return;
    case 3: optics_1_button(p, d); return;
    case 2: correct_under_optics_2(p, d, false); return;
    case 4: test_optics_1_button(p, d); return;
    case 5: correct_under_optics_2(p, d, true); return;
    case 6: read_grid_button(p, d, control, event); return;
    case 1020: shift_button(p, d, control, event); return;
    case 1028: set_steerers_button(p, d, control, event); return;
    case 1030:
      trace(p, " ----- Steerer lesen   (", control, event, ") -----");
      CORNELIA(p, -11);
      show_steerers(p, d);
      break;
    case 1029:
      trace(p, " ----- Steerer undo   (", control, event, ") -----");
      CORNELIA(p, -12);
      show_steerers(p, d);
      break;
    case 1048: set_quadrupoles_button(p, d, control, event); return;
    case 1049:
      trace(p, " ----- Quadrupole lesen   (", control, event, ") -----");
      CORNELIA(p, -15);
      show_optics_2(p, d, true);
      trace(p, " ----- Optik 2 in File schreiben   (", control, event, ") -----");
      CORNELIA(p, -9);
      break;
    case 1031: focus_list(p, d); return;
    case 1050: focus_button(p, d, control, event); return;
    case 1025: update_button(p); return;
    // The swap checkbox and the grid list only log here; their values are read by the OK and
    // evaluation buttons.
    case 1014: console_line(p, " ----- Knopf \"Steererumschaltung\" -----"); break;
    case 1015: console_line(p, " ----- Knopf \"Gitter\" -----"); break;
    default: return;
  }
  UPDATE(p, 0);
}

void GERADELEGUNG(Program& p) {
  GeradeDialogState& g = p.OPERATOR_STATE.GERADE_DIALOG_STATE;
  console_line(p, " Start geradelegung");
  // No line is selected at the start, so actions that need one are refused until a grid is taken.
  p.CENTERING_DATA.MBA_CURRENT = 0;
  fill_grid_list(p);
  // Without any grid rows, no dialog is shown and no message is given.
  if (g.grid_count == 0) return;
  const bool second = p.SETTINGS_VARIABLES.xversion == 2;
  // xversion 2 clears any second-optics focus and prepares the MEFI text; the extended template
  // 136 is used only for it on HHT systems, and the plain template 101 otherwise.
  if (second) {
    g.FOKUS_OPTIK2 = 0;
    g.MEFI_TEXT = mefi_text(p);
  }
  const std::string_view system = p.SYSTEM_LIBRARY_DIRECTORY.CURRENT_SYSTEM.view();
  g.ERWEITERT = second && system.substr(0, 3) == "HHT";
  const int resource = g.ERWEITERT ? 136 : 101;
  std::optional<Dialog> made = dialog_template(resource);
  if (!made) {
    show_formatted(p, "(A,I5)", {std::string_view(" +++ Fehler beim Init der Dialogbox"), resource}, 1);
    return;
  }
  Dialog& dialog = *made;
  if (g.ERWEITERT) {
    // In the extended dialog, the swap checkbox starts ticked only on the HHT3 system; ok_button
    // still takes whatever it shows when OK is pressed.
    g.STEERER_TAUSCH = system == "HHT3";
    dialog.control(1014)->state = g.STEERER_TAUSCH ? 1 : 0;
  }
  prepare(p, dialog);
  // Shown again until "Ende"; a frame that can no longer show it ends it as "Ende".
  for (;;) {
    // Every id the frame returns is logged. Only "Ende" or a frame that can no longer answer ends
    // the loop; the other buttons act through KNOPFI while the dialog is up.
    const int id = p.frame.show_modal(dialog);
    console_line(p, fio::format_record("(A,I12)", {std::string_view(" i="), id}));
    if (id == END_BUTTON || !p.frame.dialogs_answerable()) break;
  }
  // close runs on every exit from the loop.
  close(p);
}

}  // namespace tarvo
