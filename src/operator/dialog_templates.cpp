// The dialog templates of the operator tools and the modal loop that shows one until an end
// button.
#include "operator/dialog_templates.h"

#include <algorithm>
#include <string>
#include <vector>

#include "program/program.h"

namespace tarvo {

namespace {

// One control of a template as the table lists it; an id of −1 marks a control without number,
// which dialog_template later renumbers. Positions and sizes are in dialog units.
struct ControlRow {
  int id;
  ControlKind kind;
  const char* text;
  int x, y, width, height;
};

// One template, found by its resource number; dialog_template copies its title, size and controls
// into a Dialog, and dialog_font returns its font.
struct TemplateRow {
  int resource;
  const char* title;
  DialogFont font;
  int width, height;
  std::vector<ControlRow> controls;
};

using K = ControlKind;

// The straightening dialog with optics variation, plain form.
const std::vector<ControlRow> STRAIGHTENING_CONTROLS = {
    {3, K::PushButton, "Optik 1 auswerten", 7, 6, 135, 23},
    {1026, K::GroupBox, "Quadrupole  Optik 1  Optik 2", 7, 33, 134, 80},
    {1036, K::Static, "mmmmmmmm", 15, 46, 32, 8},
    {1037, K::Static, "mmmmmmmm", 15, 58, 32, 8},
    {1039, K::Static, "mmmmmmmm", 15, 70, 32, 8},
    {1038, K::Static, "mmmmmmmm", 15, 82, 32, 8},
    {1040, K::Static, " -0.123", 54, 46, 36, 8},
    {1041, K::Static, " -0.123", 54, 58, 36, 8},
    {1052, K::Static, " -0.123", 54, 70, 36, 8},
    {1053, K::Static, " -0.123", 54, 81, 36, 8},
    {1044, K::Edit, "", 91, 44, 40, 12},
    {1045, K::Edit, "", 91, 56, 40, 12},
    {1046, K::Edit, "", 91, 68, 40, 12},
    {1047, K::Edit, "", 91, 80, 40, 12},
    {1049, K::PushButton, "lesen", 79, 96, 28, 12},
    {1048, K::PushButton, "setzen", 110, 96, 28, 12},
    {1092, K::Static, "Gesetzt: Optik 1", 10, 99, 65, 8},
    {2, K::PushButton, "Optik 2 auswerten + korrigieren", 7, 121, 136, 28},
    {4, K::PushButton, "testen mit Optik1", 7, 155, 136, 27},
    {5, K::PushButton, "testen mit Optik 2 + korrigieren", 7, 187, 136, 27},
    {-1, K::Static, "Gitteranwahl:", 153, 11, 50, 12},
    {1015, K::ComboBox, "", 207, 7, 58, 81},
    {1091, K::PushButton, "OK", 269, 7, 22, 14},
    {6, K::PushButton, "Gitter auslesen", 151, 35, 65, 14},
    {1020, K::PushButton, "Strahl verschieben", 216, 35, 75, 14},
    {1012, K::CheckBox, "x-Position", 152, 60, 51, 10},
    {1013, K::CheckBox, "y-Position", 152, 75, 50, 10},
    {1001, K::Edit, "", 205, 57, 33, 14},
    {1005, K::Edit, "", 205, 72, 33, 14},
    {1016, K::Static, "Soll:", 240, 60, 14, 8},
    {1017, K::Static, "Soll:", 240, 75, 14, 8},
    {1018, K::Edit, "", 257, 57, 34, 14},
    {1019, K::Edit, "", 257, 72, 34, 14},
    {1027, K::GroupBox, "Steerer", 157, 95, 127, 74},
    {1021, K::Static, "mmmmmmmm", 192, 104, 32, 8},
    {1022, K::Static, "mmmmmmmm", 192, 116, 32, 8},
    {1023, K::Static, "mmmmmmmm", 192, 128, 32, 8},
    {1024, K::Static, "mmmmmmmm", 192, 140, 32, 8},
    {1032, K::Edit, "", 226, 102, 40, 12},
    {1033, K::Edit, "", 226, 114, 40, 12},
    {1034, K::Edit, "", 226, 126, 40, 12},
    {1035, K::Edit, "", 226, 138, 40, 12},
    {1029, K::PushButton, "undo", 161, 153, 25, 12},
    {1028, K::PushButton, "setzen", 215, 153, 28, 12},
    {1030, K::PushButton, "lesen", 246, 153, 30, 12},
    {1025, K::PushButton, "update", 162, 194, 35, 19},
    {1011, K::DefaultPushButton, "Ende", 242, 194, 32, 19},
};

// The extended form: four controls more, and the moves of the others (id, x or −1 to keep, y,
// width or −1, height or −1).
struct Move {
  // Only x, width and height may be −1 to keep the old value; y has no such case and is always
  // overwritten.
  int id, x, y, width, height;
};
// These four are added after the moves have been applied, so no move can reach them, and they come
// last in the control order.
const std::vector<ControlRow> EXTENDED_EXTRA = {
    {1014, K::CheckBox, "B3MS2V/B3MS1H-Umschaltung", 170, 84, 113, 10},
    {1043, K::Static, "Optik 2 aus", 156, 187, 45, 8},
    {1031, K::ComboBox, "", 201, 183, 22, 81},
    {1050, K::PushButton, "E001 F1 I10 G25", 228, 183, 63, 19},
};
// Each move names an existing id of the plain form. For example {1025, 155, 205, 69, 19} takes the
// update button from (162, 194, 35 × 19) to (155, 205, 69 × 19), and {1012, −1, 49, −1, −1} only
// lowers the x-Position box from y 60 to 49.
const std::vector<Move> EXTENDED_MOVES = {
    {1001, -1, 45, -1, -1}, {1018, -1, 45, -1, -1}, {1005, -1, 60, -1, -1}, {1019, -1, 60, -1, -1},
    {1012, -1, 49, -1, -1}, {1016, -1, 49, -1, -1}, {1013, -1, 63, -1, -1}, {1017, -1, 63, -1, -1},
    {6, -1, 27, -1, -1},    {1020, -1, 27, -1, -1}, {2, -1, 136, -1, -1},   {4, -1, 168, -1, -1},
    {5, -1, 197, -1, -1},   {1026, -1, 33, -1, 95}, {1027, -1, 95, -1, 84}, {1029, 163, 159, -1, -1},
    {1028, 213, 159, -1, -1}, {1030, -1, 159, -1, -1}, {1025, 155, 205, 69, 19}, {1011, 228, 205, 63, 19},
};

// Builds template 136 from the plain list: a copy of it, with each move applied to the row of its
// id, and then the extra controls appended. A move whose id is not in the list changes nothing.
std::vector<ControlRow> extended_controls() {
  std::vector<ControlRow> rows = STRAIGHTENING_CONTROLS;
  for (const Move& m : EXTENDED_MOVES)
    for (ControlRow& r : rows) {
      // There is no break after a match, so every row carrying the id is moved.
      if (r.id != m.id) continue;
      if (m.x >= 0) r.x = m.x;
      // The y of a matched row is replaced unconditionally, even when every other field of the
      // move is −1.
      r.y = m.y;
      if (m.width >= 0) r.width = m.width;
      if (m.height >= 0) r.height = m.height;
    }
  // Appending after the moves keeps the plain form's controls in their original order at the
  // front.
  rows.insert(rows.end(), EXTENDED_EXTRA.begin(), EXTENDED_EXTRA.end());
  return rows;
}

// The two-grid dialog (106); the grid-choice dialog (138) is derived from it.
std::vector<ControlRow> two_grid_controls() {
  // The steerer block on the left has four name labels at y 37, 75, 162 and 200. Each label has an
  // edit pair beside it, the second edit 15 units below the first.
  std::vector<ControlRow> r = {
      {1074, K::Static, "xxxxxxxx:", 8, 37, 37, 8},   {1075, K::Static, "xxxxxxxx:", 8, 75, 37, 8},
      {1076, K::Static, "xxxxxxxx:", 8, 162, 37, 8},  {1077, K::Static, "xxxxxxxx:", 8, 200, 37, 8},
      {1081, K::Edit, "", 45, 35, 28, 12},             {1079, K::Edit, "", 45, 73, 28, 12},
      {1085, K::Edit, "", 45, 160, 28, 12},            {1083, K::Edit, "", 45, 198, 28, 12},
      {1080, K::Edit, "", 45, 50, 28, 12},             {1078, K::Edit, "", 45, 88, 28, 12},
      {1084, K::Edit, "", 45, 175, 28, 12},            {1082, K::Edit, "", 45, 213, 28, 12},
  };
  // The "ref:" labels sit two units below the second edit of each pair: the edit at 50 gets its
  // label at 52.
  for (int y : {52, 90, 177, 215}) r.push_back({-1, K::Static, "ref:", 28, y, 17, 8});
  // One "mrad" unit label follows each of the eight edits, all in the column at x 74.
  for (int y : {38, 52, 75, 90, 162, 177, 200, 215}) r.push_back({-1, K::Static, "mrad", 74, y, 17, 8});
  // Grid 2 above, grid 1 the same 123 units lower.
  for (int dy : {0, 123}) {
    // The name label is 1057 at (195, 23) for grid 2. For grid 1 it is 1058 at x 194 and y 23 +
    // 123 − 1 = 145, one unit higher than the plain offset would give.
    r.push_back({dy == 0 ? 1057 : 1058, K::Static, "xxxxxxxx", dy == 0 ? 195 : 194, 23 + dy - (dy == 0 ? 0 : 1), 32, 9});
    r.push_back({-1, K::Static, "x", 194, 44 + dy, 8, 8});
    r.push_back({-1, K::Static, "y", 228, 44 + dy, 8, 8});
    r.push_back({-1, K::Static, "Istposition:", 131, 60 + dy, 50, 9});
    r.push_back({-1, K::Static, "Sollposition:", 130, 76 + dy, 51, 9});
    r.push_back({-1, K::Static, "Radius (FWHM):", 124, 92 + dy, 57, 10});
    // The h ids are the x-column edits and the v ids the y-column edits of the measured, target
    // and radius rows. Grid 2 gets 1060/1061, 1064/1065 and 1066/1067; grid 1 gets 1068/1069,
    // 1070/1071 and 1072/1073.
    const int h[3] = {dy == 0 ? 1060 : 1068, dy == 0 ? 1064 : 1070, dy == 0 ? 1066 : 1072};
    const int v[3] = {dy == 0 ? 1061 : 1069, dy == 0 ? 1065 : 1071, dy == 0 ? 1067 : 1073};
    for (int k = 0; k < 3; ++k) {
      // The rows are 16 units apart: k = 0, 1, 2 gives y 57, 73 and 89 for grid 2, and 180, 196
      // and 212 for grid 1.
      r.push_back({h[k], K::Edit, "", 184, 57 + 16 * k + dy, 28, 14});
      r.push_back({v[k], K::Edit, "", 218, 57 + 16 * k + dy, 28, 14});
    }
    // The "mm" labels use their own y values 60, 75 and 92 (plus dy), not the 16-unit step of the
    // edits.
    for (int k = 0; k < 3; ++k) r.push_back({-1, K::Static, "mm", 247, (k == 0 ? 60 : k == 1 ? 75 : 92) + dy, 9, 8});
  }
  // The right-hand button column, x 288 to 441, shared by both grids. Three of these buttons are
  // of the default kind.
  const std::vector<ControlRow> buttons = {
      {1044, K::DefaultPushButton, "Steerer lesen", 289, 7, 152, 43},
      {1046, K::PushButton, "xxxxxxxx lesen", 290, 55, 72, 25},
      {1047, K::PushButton, "Korr. berechnen", 365, 55, 76, 25},
      {1050, K::PushButton, "xxxxxxxx lesen", 290, 83, 72, 25},
      {1048, K::PushButton, "Korrekturen setzen", 365, 83, 76, 25},
      {1045, K::DefaultPushButton, "Korrekturen berechnen und setzen", 288, 113, 153, 42},
      {1051, K::PushButton, "<------", 290, 158, 72, 25},
      {1052, K::PushButton, "------>", 369, 158, 72, 25},
      {1053, K::PushButton, "undo x-Ebene", 290, 184, 72, 25},
      {1054, K::PushButton, "undo y-Ebene", 290, 210, 72, 25},
      {1055, K::PushButton, "Plot", 369, 184, 72, 25},
      {1056, K::PushButton, "<diagnose>", 369, 210, 72, 25},
      {1043, K::DefaultPushButton, "Ende", 288, 235, 153, 40},
  };
  // The buttons go in after all labels and edits, so they come last in list order and in the
  // negative numbering of the unnumbered controls.
  r.insert(r.end(), buttons.begin(), buttons.end());
  return r;
}

// Template 138 is built from a fresh two-grid list. The arrow buttons 1051 and 1052 are dropped,
// and the upper right-hand buttons are moved down to make room for the grid-choice row at y 20.
// The two plot buttons get per-plane texts.
std::vector<ControlRow> grid_choice_controls() {
  std::vector<ControlRow> r;
  // Each row is taken by value, so the changes below touch only this copy.
  for (ControlRow c : two_grid_controls()) {
    if (c.id == 1051 || c.id == 1052) continue;
    switch (c.id) {
      // The steerer-reading button goes from y 7 with height 43 to y 48 with height 33, below the
      // new choice row.
      case 1044: c.y = 48, c.height = 33; break;
      case 1046: case 1047: c.y = 86; break;
      case 1050: case 1048: c.y = 114; break;
      case 1045: c.y = 142; break;
      case 1055: c.text = "Plot +x/-x"; break;
      case 1056: c.text = "Plot +y/-y"; break;
      default: break;
    }
    r.push_back(c);
  }
  // The choice combo and its OK button reuse ids 1015 and 1091 from the straightening dialog. The
  // grid labels are unnumbered.
  const std::vector<ControlRow> extra = {
      {-1, K::Static, "Anwahl 1.Gitter:", 290, 22, 69, 10},
      {1015, K::ComboBox, "", 363, 20, 51, 81},
      {1091, K::PushButton, "OK", 422, 20, 20, 12},
      {-1, K::Static, "2.Gitter:", 119, 22, 69, 10},
      {-1, K::Static, "1.Gitter:", 144, 145, 44, 10},
  };
  // The extra controls go after the buttons, so the labels of both grids keep the same negative
  // ids as in template 106.
  r.insert(r.end(), extra.begin(), extra.end());
  return r;
}

// The two-grid centring dialog of a beam-centering slot (108): the controls its module uses and
// the fixed labels of the steerer and grid blocks.
std::vector<ControlRow> centring_controls() {
  // The same steerer layout as the two-grid dialog, but with ids 1183 to 1194 and the last edit at
  // y 216 instead of 213.
  std::vector<ControlRow> r = {
      {1183, K::Static, "xxxxxxxx:", 8, 37, 37, 8},  {1184, K::Edit, "", 45, 35, 28, 12},
      {1185, K::Edit, "", 45, 50, 28, 12},           {1186, K::Static, "xxxxxxxx:", 8, 75, 37, 8},
      {1187, K::Edit, "", 45, 73, 28, 12},           {1188, K::Edit, "", 45, 88, 28, 12},
      {1189, K::Static, "xxxxxxxx:", 8, 162, 37, 8}, {1190, K::Edit, "", 45, 160, 28, 12},
      {1191, K::Edit, "", 45, 175, 28, 12},          {1192, K::Static, "xxxxxxxx:", 8, 200, 37, 8},
      {1193, K::Edit, "", 45, 198, 28, 12},          {1194, K::Edit, "", 45, 216, 28, 12},
  };
  // The last "ref:" follows the moved edit at 218, two units below it.
  for (int y : {52, 90, 177, 218}) r.push_back({-1, K::Static, "ref:", 28, y, 17, 8});
  // Each "mrad" label sits one unit below its edit, for example 38 for the edit at 35 and 219 for
  // the edit at 216.
  for (int y : {38, 53, 76, 91, 163, 178, 201, 219}) r.push_back({-1, K::Static, "mrad", 74, y, 17, 8});
  // The upper grid (grid 2) and the lower one (grid 1).
  struct Block {
    // name is the id of the block's title button; name_y is its y; dy shifts the fixed "x" and "y"
    // column labels.
    int name, name_y, dy;
    int edits[6];  // x measured, y measured, x target, y target, x radius, y radius
    int rows[3];   // y of the three rows
    int measured_label;
  };
  // The upper block (grid 2) has dy 0 and an unnumbered measured label. The lower block (grid 1)
  // has dy 123, rows at 180, 196 and 214 instead of a fixed step, and the measured label 62003.
  const Block blocks[2] = {{1181, 7, 0, {1195, 1196, 1197, 1198, 1199, 1200}, {57, 73, 89}, -1},
                           {1201, 129, 123, {1202, 1203, 1204, 1205, 1206, 1207}, {180, 196, 214}, 62003}};
  for (const Block& b : blocks) {
    // Unlike the two-grid dialog, the grid's name is a push button of 92 × 25, not a static label.
    r.push_back({b.name, K::PushButton, "xxxxxxxx", 163, b.name_y, 92, 25});
    r.push_back({-1, K::Static, "x", 194, 44 + b.dy, 8, 8});
    r.push_back({-1, K::Static, "y", 228, 44 + b.dy, 8, 8});
    // The row labels sit 3 units below their row, so the measured label of the upper block is at
    // 57 + 3 = 60.
    r.push_back({b.measured_label, K::Static, "measured position:", 110, b.rows[0] + 3, 71, 9});
    r.push_back({-1, K::Static, "Sollposition:", 130, b.rows[1] + 3, 51, 9});
    r.push_back({-1, K::Static, "Radius (FWHM):", 124, b.rows[2] + 3, 57, 10});
    // The edits interleave by row: x then y, ids edits[0] and edits[1] for the measured row,
    // edits[2] and edits[3] for the target row, and so on.
    for (int k = 0; k < 3; ++k) {
      r.push_back({b.edits[2 * k], K::Edit, "", 184, b.rows[k], 28, 14});
      r.push_back({b.edits[2 * k + 1], K::Edit, "", 218, b.rows[k], 28, 14});
      r.push_back({-1, K::Static, "mm", 247, b.rows[k] + 3, 9, 8});
    }
  }
  // The button column starts at x 273. This dialog has no arrow buttons, and one plot button of 72
  // × 50.
  const std::vector<ControlRow> buttons = {
      {1182, K::DefaultPushButton, "Steerer lesen", 273, 7, 150, 25},
      {1210, K::PushButton, "xxxxxxxx lesen", 273, 42, 72, 25},
      {1209, K::PushButton, "Korr. berechnen", 347, 42, 76, 25},
      {1208, K::PushButton, "xxxxxxxx lesen", 273, 73, 72, 25},
      {1211, K::PushButton, "Korrekturen setzen", 347, 73, 76, 25},
      {1212, K::DefaultPushButton, "Korrekturen berechnen und setzen", 273, 106, 150, 25},
      {1214, K::PushButton, "undo x-Ebene", 273, 137, 72, 25},
      {1218, K::PushButton, "undo y-Ebene", 273, 165, 72, 25},
      {1215, K::PushButton, "Update Plot", 351, 140, 72, 50},
      {1217, K::DefaultPushButton, "Ende", 273, 196, 150, 32},
  };
  // As in the other dialogs, the buttons are appended last.
  r.insert(r.end(), buttons.begin(), buttons.end());
  return r;
}

// The optics-variation centering dialog of one device row.
std::vector<ControlRow> optics_variation_controls() {
  // The fixed controls come first; the numbered quadrupole and steerer rows are generated below
  // and follow in list order.
  std::vector<ControlRow> r = {
      {1137, K::PushButton, "Optik 1 auswerten", 7, 6, 135, 23},
      {1156, K::PushButton, "Optik 2 auswerten + korrigieren", 7, 137, 136, 28},
      {1181, K::Static, "mmmmmmmm", 152, 7, 140, 21},
      {1159, K::PushButton, "Gitter auslesen", 151, 35, 65, 14},
      {1160, K::PushButton, "Strahl verschieben", 217, 35, 75, 14},
      {1161, K::CheckBox, "", 152, 61, 8, 8},
      {1219, K::Static, "x-Position", 160, 61, 41, 8},
      {1162, K::Edit, "", 205, 58, 33, 14},
      {1163, K::Static, "Soll:", 240, 61, 17, 8},
      {1164, K::Edit, "", 258, 58, 34, 14},
      {1165, K::CheckBox, "", 152, 73, 8, 10},
      {1220, K::Static, "y-Position", 160, 74, 41, 8},
      {1166, K::Edit, "", 205, 71, 33, 14},
      {1017, K::Static, "Soll:", 240, 74, 16, 8},
      {1167, K::Edit, "", 258, 71, 34, 14},
      {1140, K::GroupBox, "Quadrupole  Optik 1  Optik 2", 7, 40, 134, 94},
      {1154, K::PushButton, "lesen", 79, 114, 28, 12},
      {1155, K::PushButton, "setzen", 110, 114, 28, 12},
      {1153, K::Static, "Gesetzt: Optik 1", 10, 117, 65, 8},
      {1168, K::GroupBox, "Steerer", 157, 95, 127, 74},
      {1177, K::PushButton, "undo", 161, 153, 25, 12},
      {1179, K::PushButton, "lesen", 193, 153, 30, 12},
      {1178, K::PushButton, "setzen", 231, 153, 28, 12},
      {1182, K::PushButton, "update", 152, 176, 72, 19},
      {1180, K::DefaultPushButton, "Ende", 233, 176, 59, 19},
  };
  // Four quadrupole rows (name, optics 1, optics 2) and four steerer rows (name, value).
  for (int k = 0; k < 4; ++k) {
    // Each quadrupole row uses three consecutive ids at a 13-unit pitch: k = 0 gives 1141, 1142
    // and 1143 at y 58; k = 3 gives 1150, 1151 and 1152 at y 97.
    r.push_back({1141 + 3 * k, K::Static, "mmmmmmmm", 12, 58 + 13 * k, 32, 8});
    r.push_back({1142 + 3 * k, K::Static, " -0.123", 51, 57 + 13 * k, 36, 8});
    r.push_back({1143 + 3 * k, K::Edit, "", 88, 53 + 13 * k, 40, 12});
  }
  for (int k = 0; k < 4; ++k) {
    // Each steerer row uses a name and edit pair at a 12-unit pitch: k = 0 gives 1169 and 1170 at
    // y 104; k = 3 gives 1175 and 1176 at y 140.
    r.push_back({1169 + 2 * k, K::Static, "mmmmmmmm", 192, 104 + 12 * k, 32, 8});
    r.push_back({1170 + 2 * k, K::Edit, "", 226, 103 + 12 * k, 40, 12});
  }
  return r;
}

// The table is a function-local static, built on the first call. That call also runs the builders
// that derive the extended, choice, centring and optics-variation lists.
const std::vector<TemplateRow>& templates() {
  static const std::vector<TemplateRow> rows = {
      {101, "Geradelegen mit Optikvariation", {"Lucida Console", 8}, 299, 220, STRAIGHTENING_CONTROLS},
      {136, "Geradelegen mit Optikvariation", {"Lucida Console", 8}, 299, 231, extended_controls()},
      {106, "Strahl geradelegen mit zwei Gittern", {"Lucida Console", 10}, 448, 282, two_grid_controls()},
      {138, "Strahl geradelegen mit zwei Gittern", {"Lucida Console", 10}, 448, 282, grid_choice_controls()},
      {108, "Alignment with one or two position measurement devives", {"Lucida Console", 12}, 430, 236,
       centring_controls()},
      {110, "Beam alignment with Optic variation", {"Lucida Console", 12}, 300, 203, optics_variation_controls()},
      // The gantry quadrupoles' set mode: one radio group per quadrupole.
      {137,
       "G3QD4 - Setzmode",
       {"MS Sans Serif", 10},
       301,
       107,
       {
           {1249, K::DefaultPushButton, "OK", 220, 25, 50, 14},
           {1243, K::RadioButton, "kL_G3QD41", 21, 25, 57, 10},
           {1245, K::RadioButton, "Scale_dKL_G3QD41", 21, 55, 83, 10},
           {1246, K::RadioButton, "dKL_G3QD41", 21, 40, 61, 10},
           {1253, K::RadioButton, "kL_EFG_G3QD41", 21, 69, 83, 10},
           // Listed between the two radio groups: a run of radio buttons is one group to the frames.
           {1250, K::PushButton, "Abbruch", 220, 48, 50, 14},
           {1244, K::RadioButton, "kL_G3QD42", 117, 25, 57, 10},
           {1247, K::RadioButton, "Scale_dKL_G3QD42", 117, 55, 83, 10},
           {1248, K::RadioButton, "dKL_G3QD42", 117, 40, 61, 10},
           {1254, K::RadioButton, "kL_EFG_G3QD42", 117, 69, 83, 10},
       }},
  };
  // Lookups scan this list in order, so the first row with a matching resource number is the one
  // used.
  return rows;
}

}  // namespace

// A linear search over the table; each call builds a new Dialog, so changes a caller makes do not
// reach the table.
std::optional<Dialog> dialog_template(int resource) {
  for (const TemplateRow& row : templates()) {
    if (row.resource != resource) continue;
    Dialog d;
    d.resource = resource;
    d.title = row.title;
    d.width = row.width;
    d.height = row.height;
    // Controls without number get −1, −2, ... so that the frames hold each of them apart.
    int unnumbered = 0;
    for (const ControlRow& c : row.controls) {
      DialogControl control;
      // The pre-decrement makes the first unnumbered id −1 rather than 0.
      control.id = c.id < 0 ? --unnumbered : c.id;
      control.kind = c.kind;
      control.text = c.text;
      control.x = c.x;
      control.y = c.y;
      control.width = c.width;
      control.height = c.height;
      d.controls.push_back(std::move(control));
    }
    // The two-grid dialog's diagnosis button starts disabled.
    if (resource == 106) d.control(1056)->enabled = false;
    return d;
  }
  // Both an unknown resource and a caller that passes 0 end here.
  return std::nullopt;
}

// The same first-match scan as dialog_template; a resource not in the table falls back to the
// default font.
DialogFont dialog_font(int resource) {
  for (const TemplateRow& row : templates())
    if (row.resource == resource) return row.font;
  return {"MS Sans Serif", 10};
}

// Loops on the frame's modal show. An end id returns at once; any other result is tried again, but
// only while the frame still reports that dialogs can be answered.
int show_until(Program& p, Dialog& dialog, std::initializer_list<int> end_ids, int fallback) {
  for (;;) {
    const int id = p.frame.show_modal(dialog);
    // The id is compared against every end id; the order of end_ids does not matter.
    if (std::find(end_ids.begin(), end_ids.end(), id) != end_ids.end()) return id;
    // Without this check a frame that can no longer take input would return the same non-end id
    // forever, and the loop would never stop.
    if (!p.frame.dialogs_answerable()) return fallback;
  }
}

}  // namespace tarvo
