// WOZ_NJU: the jump table of the test tools and the tools that stand alone in this file: the start
// ellipse from sizes (5), the scan macro "fummel.mak" (11) and the diagnostic listings (17).
#include "batch/test_tools.h"

#include "batch/bend_test_lines.h"
#include "batch/coefficient_tools.h"
#include "batch/field_error_tools.h"
#include "batch/multiturn_record.h"
#include "batch/panel_view.h"
#include "batch/particle_tools.h"
#include "batch/plot_frame_tools.h"
#include "batch/point_export.h"
#include "batch/profile_tools.h"
#include "batch/quadrupole_tools.h"
#include "batch/rf_bucket.h"
#include "batch/width_fit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include "codes/three_point_geometry.h"
#include "common/numbers.h"
#include "operator/online_correction.h"
#include "diagnostics/orbit_bumps.h"
#include "diagnostics/orbit_correction.h"
#include "diagnostics/two_optics_correction.h"
#include "interp/file_slots.h"
#include "interp/language.h"
#include "interp/output_path.h"
#include "interp/path_names.h"
#include "interp/small_utilities.h"
#include "listing/element_list.h"
#include "optics/listing_header.h"
#include "model/attribute_sets.h"
#include "model/constants.h"
#include "model/preparation_pass.h"
#include "model/sextupole_patterns.h"
#include "operator/two_grid_dialogs.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "operator/optics_variation_dialog.h"
#include "operator/straightening_dialog.h"
#include "model/undo_journal.h"
#include "platform/fio/iostat.h"
#include "platform/text/latin1.h"
#include "plotlib/colour_patterns.h"
#include "plots/magnet_bars.h"
#include "program/program.h"
#include "store/library_compress.h"
#include "store/library_listings.h"
#include "shell/fixed_point_analysis.h"
#include "shell/manuals.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

// Common makes WOZ_NJU run common_end after the tool; Direct skips it.
enum class ToolEnd { Direct, Common };

// Highest tool number of each build; WOZ_NJU ignores any number above the one of the running
// build.
constexpr int LAST_TOOL = 25;
constexpr int LAST_TOOL_EARLIER = 22;
constexpr int TEXT_DEVICE_LAYER_MISSING = 2606;
constexpr int TEXT_OUT_OF_RANGE = 1003;
// Bound on both line counts of the scan macro.
constexpr int MAX_SCAN_LINES = 99999;

// --- tool 3: orbit-correction checks ---

ToolEnd orbit_correction_checks(Program& p, const ToolArgs& x) {
  // Argument 2 is a user element number: cases 1 and 2 pass a + 1, case 4 only when a is positive
  // (else a as it is), and case 5 passes a itself.
  const int a = x.integer_or(2, 0);
  switch (x.integer_or(1, 0)) {
    case 1: COMES(p, a + 1, x.integer_or(3, 0), x.value(4).value_or(0.0)); break;
    case 2: {
      double err = 0.0;
      const int result = COCOS(p, a + 1, x.value(3).value_or(0.0), err);
      show_formatted(p, "(A,I5,A,I6,F10.6,A,F12.6)",
                     {std::string_view(" COCOS ="), result, std::string_view("("), a + 1, x.value(3).value_or(0.0),
                      std::string_view(") FEHLER:"), err},
                     0);
      // A negative result names an element, listed by AELE as -result.
      if (result < 0) AELE(p, -result, -result, 0, 0, false);
      break;
    }
    case 3: COCO_TEST(p, p.UNIT_TABLE[UNIT_PROTOCOL]); break;
    case 4: {
      double value = x.value(4).value_or(0.0);
      CORDULA(p, a > 0 ? a + 1 : a, x.integer_or(3, 0), value);
      break;
    }
    case 5: tool_line(p, "(A,I5)", {std::string_view(" cornelia ="), CORNELIA(p, a)}); break;
    default: break;
  }
  return ToolEnd::Common;
}

// --- tool 5: start ellipse from two half widths and one divergence ---

ToolEnd start_ellipse_from_sizes(Program& p, const ToolArgs& x) {
  const std::optional<double> a = x.value(1), b = x.value(2), c = x.value(3);
  // All three values are required; every outcome ends Direct, without the common end.
  if (!a || !b || !c) return ToolEnd::Direct;
  BeamState& s = p.BEAM_STATE;
  const double ex = s.horizontal_emittance, ey = s.vertical_emittance;
  // Strictly greater keeps the argument w²c² − e² of the square root positive.
  if (std::abs(*a) * *c <= ex || std::abs(*b) * *c <= ey) return ToolEnd::Direct;
  const auto correlation = [&](double w, double e) {
    // Example: w = 2, c = 3, e = 4 gives 0.001·√20 ≈ 0.00447 with the sign of w; S(1,7) becomes 4.
    const double r = 0.001 * std::sqrt(w * w * *c * *c - e * e);
    return w < 0.0 ? -r : r;
  };
  s.S(1, 7) = *a * *a;
  s.S(2, 7) = correlation(*a, ex);
  s.S(3, 7) = *b * *b;
  s.S(4, 7) = correlation(*b, ey);
  EKEL(p);
  EKEL_START(p);
  return ToolEnd::Direct;
}

// --- tool 6: three-point geometry check ---

// Element numbers outside the table (the points and the elements behind them) are refused.
ToolEnd three_points(Program& p, const ToolArgs& x) {
  std::array<int, 3> e{};
  for (int k = 0; k < 3; ++k) {
    const std::optional<int> n = x.integer(k + 1);
    // A user number n maps to index n + 1, and point() also reads the element after it: n =
    // MAX_ELEMENTS − 2 reads indices up to MAX_ELEMENTS.
    if (!n || *n < 0 || *n + 2 > MAX_ELEMENTS) {
      show_message(p, TEXT_OUT_OF_RANGE, {}, 0);
      return ToolEnd::Direct;
    }
    e[static_cast<std::size_t>(k)] = *n + 1;
  }
  const ElementTable& t = p.ELEMENT_TABLE;
  double del1 = 0.0, del2 = 0.0;
  const int r1 = VOLL_DANEBEN(p, e[0], e[1], e[2], del1);
  // A point is parameters 4 and 5 of element i and parameter 4 of element i + 1.
  const auto point = [&](int i) { return std::array<double, 3>{t.param(i, 4), t.param(i, 5), t.param(i + 1, 4)}; };
  const auto a = point(e[0]), b = point(e[1]), c = point(e[2]);
  const int r2 = VOLL_DANEBEN_XYZ(a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2], del2);
  const std::string_view label = t.label(e[2]).view();
  // Both results print with one digit (I1).
  tool_line(p, "(1X,2A,I1,A,F16.4)", {label, std::string_view(" voll_daneben="), r1, std::string_view(" - del="), del1});
  tool_line(p, "(1X,2A,I1,A,F16.4)", {label, std::string_view(" ganz_daneben="), r2, std::string_view(" - del="), del2});
  return ToolEnd::Direct;
}

// --- tool 9: stripper energy matched to a dipole ---

// Returns Common when the line was recalculated. Both changes are recorded for undo.
ToolEnd stripper_for_dipole(Program& p, const ToolArgs& x) {
  const std::optional<int> i = x.integer(1);
  // e is the table index of the given number and before the element ahead of it; e must be type 5
  // or 6, before type 7 or 8, and a type-33 element must lie at or ahead of e.
  if (!i || *i < 1 || *i + 1 > MAX_ELEMENTS) return ToolEnd::Direct;
  ElementTable& t = p.ELEMENT_TABLE;
  const int e = *i + 1;
  const int before = *i;
  if (t.type(e) != 5 && t.type(e) != 6) return ToolEnd::Direct;
  if (t.type(before) != 7 && t.type(before) != 8) return ToolEnd::Direct;
  int k = e;
  while (k >= 1 && t.type(k) != 33) --k;
  // A zero parameter 5 of e would make the ratio divide by zero.
  if (k < 1 || t.param(e, 5) == 0.0) return ToolEnd::Direct;
  // w = 100·|β| must stay below 100; the negated test also refuses NaN.
  const double w = 100.0 * std::abs(p.BEAM_STATE.changed_reference_record[PR_BETA]);
  if (!(w < 100.0)) return ToolEnd::Direct;
  const double ratio = t.param(before, 5) / t.param(e, 5);
  // Example: w = 60 gives √(3600/6400) = 0.75; with a ratio of 1 the stripper gets (√1.5625 −
  // 1)·931.494043 ≈ 232.87.
  const double bg = std::sqrt(w * w / (10000.0 - w * w));
  const double bg_new = ratio * bg;
  const int slot = ElementTable::slot_of_parameter(5);
  // Both parameters are recorded for undo before either is changed.
  UNDO_MERK(p, UNDO_PARAMETER, slot, k);
  UNDO_MERK(p, UNDO_PARAMETER, slot, before);
  t.param(k, 5) = (std::sqrt(1.0 + bg_new * bg_new) - 1.0) * 931.494043;
  // before takes e's parameter 5, so a repeated call finds a ratio of 1.
  t.param(before, 5) = t.param(e, 5);
  // A stripper at index 1 leaves nothing to recalculate and ends Direct.
  if (k == 1) return ToolEnd::Direct;
  CalcControl& c = p.CALC_CONTROL;
  const int kept = c.END_ELEMENT;
  // The end element is moved to the stripper for this one MATRIX call and put back; the stale
  // flags force later recalculation.
  c.END_ELEMENT = k;
  MATRIX(p);
  c.END_ELEMENT = kept;
  c.RESULTS_STALE = c.MATRICES_STALE = c.CLOUD_STALE = true;
  return ToolEnd::Common;
}

// --- tool 9 of the earlier build: system-library tools ---

// The number that guards the compress of the library file against a slip of the fingers; it is a
// documented constant (README), not a secret.
constexpr int LIBRARY_COMPRESS_GUARD = 4711;

void library_tools(Program& p, const ToolArgs& x) {
  // Sub-cases 1 and 2 list and the guard number compresses; any other value does nothing.
  const int m = x.integer_or(1, 0);
  if (m == 1) {
    RAMINFO(p, 0);
  } else if (m == 2) {
    UnitNumbers& u = p.UNIT_TABLE;
    // The command-window entry points at the protocol unit until the listing is done, then gets
    // its kept value back.
    const int kept = u[UNIT_COMMAND_WINDOW];
    u.entry[UNIT_COMMAND_WINDOW] = u[UNIT_PROTOCOL];
    const std::string rule = " " + std::string(82, '=');
    p.units.write(u[UNIT_COMMAND_WINDOW], "(/,/,/,A)", {std::string_view(rule)});
    AKOP(p);
    // AELE runs over elements 1 to 111111 once for each of the types 3, 5 and 23.
    for (const int type : {3, 5, 23}) AELE(p, 1, 111111, type, 0, false);
    p.units.write(u[UNIT_COMMAND_WINDOW], "(A,/,/,/)", {std::string_view(rule)});
    u.entry[UNIT_COMMAND_WINDOW] = kept;
  } else if (m == LIBRARY_COMPRESS_GUARD) {
    // The second argument defaults to 6 and is clamped to 6..7.
    const int j = std::clamp(x.integer_or(2, 6), 6, 7);
    std::string name;
    int unit = 0;
    INIT_GETNAME(p, SLOT_LIBRARY, name, unit);
    show_message(p, 162, {std::string_view(used_part(name))}, 0);
    int status = 0;
    RAMCOM(p, j, status);
    // The closing message depends only on whether RAMCOM reported status 0.
    show_message(p, status == 0 ? 163 : 164, {}, 0);
  }
}

// --- tool 11: the scan macro "fummel.mak" ---

ToolEnd scan_macro(Program& p, const ToolArgs& x) {
  // c is both the count of the leading lines and the offset of their second value.
  const int N = x.integer_or(1, 0), a = x.integer_or(2, 0), b = x.integer_or(3, 0), c = x.integer_or(4, 0),
            d = x.integer_or(5, 0);
  constexpr int UNIT = 73;
  // A scan of more lines than a macro can sensibly hold is refused rather than written for hours.
  if (N > MAX_SCAN_LINES || c > MAX_SCAN_LINES) {
    show_message(p, TEXT_OUT_OF_RANGE, {}, 0);
    return ToolEnd::Common;
  }
  fio::OpenOptions o;
  o.file = (std::filesystem::path(p.program_folder) / "fummel.mak").string();
  o.status = fio::FileStatus::Replace;
  p.OUTPUT_PATH.IO_STATUS = p.units.open(UNIT, o);
  // An open failure stays in IO_STATUS and still ends with the common end, like every path here.
  if (p.OUTPUT_PATH.IO_STATUS != fio::IOSTAT_OK) return ToolEnd::Common;
  // The counts are bounded by the loops' own ranges; a value pair is computed in 64 bits so that
  // no product overflows (a value that does not fit the field prints as asterisks).
  const auto line = [&](std::string_view head, long long k) {
    // Example: a = 10, b = 2, c = 3, d = 5, N = 2 gives depp lines (4,-12), (6,-7), (8,-2) for k =
    // -3..-1 and hepp lines (10,3), (12,8), (14,13) for k = 0..2.
    const long long first = static_cast<long long>(b) * k + a;
    const long long second = static_cast<long long>(d) * k + c;
    const auto field = [](long long v) -> std::int32_t {
      return static_cast<std::int32_t>(std::clamp<long long>(v, -99999, 99999));
    };
    p.OUTPUT_PATH.IO_STATUS = p.units.write(UNIT, "(A,I3,',',I3)", {head, field(first), field(second)});
  };
  // A c of 0 or below writes no depp lines, an N below 0 no hepp lines.
  for (long long k = -static_cast<long long>(c); k <= -1; ++k) line("depp,'Uml',3,", k);
  for (long long k = 0; k <= N; ++k) line("hepp,'Uml',3,", k);
  p.units.close(UNIT);
  return ToolEnd::Common;
}

// --- tool 13: straightening dialogs, menu rebuild and label lists ---

void label_list(Program& p, int a, int b, bool extended_too) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // User number k reads text entry k + 1; the range is clipped to 1..count − 1, so a > b lists
  // nothing.
  for (int k = std::max(1, a); k <= std::min(t.count - 1, b); ++k) {
    const ElementText& e = t.ELEMENT_TEXT[static_cast<std::size_t>(k + 1)];
    // Blank labels are skipped; with extended_too, blank extended texts too.
    if (e.label.is_blank() || (extended_too && e.xl.is_blank())) continue;
    tool_line(p, "(1X,I5,1X,A,1X,A)", {k, e.label.view().substr(0, 8), e.xl.view().substr(0, 20)});
  }
}

// The earlier build frames the sub-case with a start and an end line, has no menu rebuild and
// refreshes no window.
void operator_switchboard(Program& p, const ToolArgs& x) {
  const int a = x.integer_or(2, 0);
  const int b = x.integer_or(3, 0);
  const bool earlier = p.earlier_build();
  if (earlier) tool_line(p, "(A)", {std::string_view(" Start geradelegung")});
  switch (x.integer_or(1, 0)) {
    case 1: GERADELEGUNG(p); break;
    case 2: ZWEIGELT(p); break;
    case 3: GERADEQPVAR(p, a); break;
    case 4: TWEIGELT(p, a); break;
    case 5: {
      // Case 5 does nothing in the earlier build, and each hook runs only when it is set.
      if (earlier) break;
      const LanguageHooks& h = p.LANGUAGE_HOOKS;
      if (h.STANDARD_MENUES) h.STANDARD_MENUES(p);
      if (h.MAKRO_LIB_UPDATE) h.MAKRO_LIB_UPDATE(p);
      break;
    }
    case 10: label_list(p, a, b, false); break;
    case 11: label_list(p, a, b, true); break;
    default: break;
  }
  if (earlier) {
    tool_line(p, "(A)", {std::string_view(" Ende geradelegung")});
    return;
  }
  // The later build refreshes after every sub-case, unknown ones included.
  UPDATE(p, 0);
}

// --- tools 15 and 20: sinusoidal sextupole excitation and the septum position ---

// `shifted`: tool 20's phase −(x2 + 90)°; otherwise tool 15's x2°. In the earlier build neither
// tool has the septum-only form or the septum setting: the harmonic is set also for A = 0.
void sextupole_harmonic(Program& p, const ToolArgs& x, bool shifted) {
  const double A = x.value(1).value_or(0.0);
  const double x2 = x.value(2).value_or(0.0);
  const bool earlier = p.earlier_build();
  // In the later build a zero amplitude only passes x2 to ISOFIX_SETPAR and sets no harmonic.
  if (A == 0.0 && !earlier) {
    ISOFIX_SETPAR(p, x2);
    return;
  }
  const double deg = p.BEAM_STATE.degree_factor;
  // Example: x2 = 30 gives −120° for tool 20 and 30° for tool 15, converted by degree_factor.
  const double phi = shifted ? -(x2 + 90.0) * deg : x2 * deg;
  const int k = x.integer_or(6, 0);
  // Argument 6 is split by integer division: k = 1203 gives 12 and 3, k = −1203 gives −12 and −3.
  SEXPHAM(p, A, phi, x.value(3).value_or(0.0), x.value(4).value_or(0.0) * deg, x.integer_or(5, 0), k / 100, k - 100 * (k / 100));
  // Argument 7 defaults to 0 when absent.
  if (!earlier) ISOFIX_SETPAR(p, x.value(7).value_or(0.0));
}

// --- tool 17: diagnostic listings ---

constexpr std::string_view HELP_LINES[] = {
    " test,17,1,0/1: undo/redo-Diagnose aus/ein",
    " test,17,2,j:   undo(j) testen",
    " test,17,3,0/1: Funktionsgenerator test aus/ein",
    " test,17,4,j:   Ausgabe der Attributliste j",
    " test,17,5,j:   Liste aller Farbdefinitionen (1:Bildschirm, 2:PostScript s/w, 3:PS bunt)",
    " test,17,6:     Liste aller Pfad- und Filenamen",
    " test,17,7,j:   devicemode wird gesetzt (j=1:direkt, 2:Eingabe, 3:interne Werte), j=0: aktueller Wert",
};

constexpr std::string_view COLOUR_HEADERS[] = {
    " Farbdefinitionen für die Bildschirmausgabe  :     fcol fsty fpat lcol lsty lwid",
    " Farbdefinitionen für PostScript-Ausgabe s/w :     fcol fsty fpat lcol lsty lwid",
    " Farbdefinitionen für PostScript-Ausgabe bunt:     fcol fsty fpat lcol lsty lwid",
};

constexpr std::string_view CLASS_LABELS[] = {
    "  0: Standard für normales Zeichnen; Achsen usw...",
    "  1: F-Quadrupole.................................",
    "  2: D-Quadrupole.................................",
    "  3: Dipole.......................................",
    "  4: Solenoide, Schlitze..........................",
    "  5: Profilgitter.................................",
    "  6: Enveloppen vor \"TEIL\" gefüllt................",
    "  7: Enveloppen vor \"TEIL\" ungefüllt..............",
    "  8: Enveloppen  hinter \"TEIL\" gefüllt............",
    "  9: Enveloppen  hinter \"TEIL\" ungefüllt..........",
    " 10: Einzelteilchen  vor \"TEIL\" (Füllung egal)....",
    " 11: Einzelteilchen  bei PELL (Dickpunkt).........",
    " 12: Punktwolken und dergl (VAZIZA & Co)..........",
    " 13: hellgraue Mauern mit dezentem Rand...........",
};

// The built-in pattern `pattern` is made current, read and the pattern in force put back.
void list_colours(Program& p, int k) {
  // k selects pattern k + 2; the earlier pattern is put back only when it lay in 1..6, else
  // pattern k + 2 stays current.
  if (k < 1 || k > 3) return;
  const int before = p.PLOT_SETTINGS.colour_pattern;
  COLPAT(p, k + 2);
  // The rows are taken before the earlier pattern is put back.
  const auto rows = p.PLOT_SETTINGS.active_attributes;
  if (before >= 1 && before <= 6) COLPAT(p, before);
  tool_line(p, "(A)", {std::string_view()});
  tool_line(p, "(A)", {utf8_to_latin1(COLOUR_HEADERS[k - 1])});
  tool_line(p, "(A)", {std::string_view()});
  // Rows 0..13 match the fourteen class labels; columns 1..6 match fcol to lwid in the header.
  for (int c = 0; c <= 13; ++c) {
    const auto& r = rows[static_cast<std::size_t>(c)];
    tool_line(p, "(A,6I5)", {utf8_to_latin1(CLASS_LABELS[c]), r[1], r[2], r[3], r[4], r[5], r[6]});
  }
}

// The folder and file names of the twelve file kinds. A kind the program keeps no name of (0) shows
// its label with two quotes.
struct PathKind {
  std::string_view folder_label;
  int folder;
  std::string_view file_label;
  int file;
};
constexpr PathKind PATH_KINDS[] = {
    {" PF_MEX: ", PATH_EXPORT_FOLDER, " fi_MEX: ", PATH_EXPORT_NAME},
    {" PF_MIM: ", PATH_IMPORT_FOLDER, " fi_MIM: ", PATH_IMPORT_NAME},
    {" PF_MAK: ", PATH_MACRO_FOLDER, " fi_MAK: ", PATH_LAST_MACRO},
    {" PF_EPS: ", PATH_POSTSCRIPT_FOLDER, " fi_EPS: ", PATH_POSTSCRIPT_FILE},
    {" PF_ORK: ", 0, " fi_ORK: ", PATH_LIBRARY_FILE},
    {" PF_SVO: ", PATH_SAVOPT_FOLDER, " fi_SVO: ", PATH_LAST_OPTICS_FILE},
    {" PF_IGS: ", 0, " fi_IGS: ", PATH_IGES_NAME},
    {" PF_hlp: ", PATH_HELP_FOLDER, " fi_hlp: ", 0},
    {" PF_rfq: ", 0, " fi_rfq: ", 0},
    {" PF_jst: ", 0, " fi_jst: ", 0},
    {" pf_tra: ", 0, " fi_tra: ", PATH_TRANSPORT_FILE},
    {" pf_mba: ", 0, " fi_mba: ", PATH_MBA_FILE},
};

// The later build shows the names with slashes through the shared path; the earlier build writes
// each line directly, backslashes kept.
void list_paths(Program& p) {
  const auto name = [&](int slot) {
    return slot == 0 ? std::string_view() : used_part(p.PATH_NAMES.slot[static_cast<std::size_t>(slot)].view());
  };
  int line = 0;
  for (const PathKind& k : PATH_KINDS) {
    for (const auto& [label, slot] : {std::pair{k.folder_label, k.folder}, std::pair{k.file_label, k.file}}) {
      const std::string text = std::string(label) + '"' + std::string(name(slot)) + '"';
      if (p.earlier_build()) {
        tool_line(p, "(A)", {std::string_view(text)});
      } else {
        p.LINE_BUFFER.set_line(++line, text);
      }
    }
  }
  if (p.earlier_build()) return;
  BSL2SL(p, line);
  ZEISIG(p, line, 1);
}

void device_mode(Program& p, int k) {
  // k = 0 only shows the current mode; values outside 0..3 do nothing.
  if (k < 0 || k > 3) return;
  // Device access needs the control-system layer; without it the mode stays.
  if (k == 1 && !p.INTERFACE_STATE.loaded()) {
    show_message(p, TEXT_DEVICE_LAYER_MISSING, {}, 0);
    return;
  }
  // Modes 2 and 3 are set without the check.
  if (k > 0) p.SETTINGS_VARIABLES.devicemode = k;
  tool_line(p, "(A,I1)", {std::string_view(" devicemode = "), p.SETTINGS_VARIABLES.devicemode});
}

void sign_factors(Program& p, const ToolArgs& x) {
  SettingsVariables& s = p.SETTINGS_VARIABLES;
  // The four polarity factors are shown before and after; each of arguments 2 to 5 replaces its
  // factor only when given.
  const auto show = [&](std::string_view head) {
    show_formatted(p, "(A,F5.2,A,F5.2,A,F5.2,A,F5.2)",
                   {head, s.monitor_polarity_h, std::string_view(" pg_yvz="), s.monitor_polarity_v,
                    std::string_view(" st_xvz="), s.steerer_polarity_h, std::string_view(" st_yvz="),
                    s.steerer_polarity_v},
                   1);
  };
  show("  vorher: pg_xvz=");
  const auto take = [&](int k, double& target) {
    if (const std::optional<double> v = x.value(k)) target = *v;
  };
  take(2, s.monitor_polarity_h);
  take(3, s.monitor_polarity_v);
  take(4, s.steerer_polarity_h);
  take(5, s.steerer_polarity_v);
  show(" nachher: pg_xvz=");
  VARUS(p);
}

ToolEnd diagnostic_listings(Program& p, const ToolArgs& x) {
  // A missing sub-case does nothing; every path ends Direct, so the common end is not run.
  const std::optional<int> j = x.integer(1);
  const int k = x.integer_or(2, 0);
  if (!j) return ToolEnd::Direct;
  switch (*j) {
    case 0:
      for (const std::string_view line : HELP_LINES) tool_line(p, "(A)", {line});
      break;
    case 1: UNDO_DIAG(p, k); break;
    case 2: tool_line(p, "(A,I5)", {std::string_view(" undo="), UNDO_BACK(p, k)}); break;
    // Any nonzero k turns the trace on.
    case 3: p.RUN_FLAGS.FGEN_TRACE = k != 0; break;
    case 4: PRINT_ATTR(p, k); break;
    case 5: list_colours(p, k); break;
    case 6: list_paths(p); break;
    case 7: device_mode(p, k); break;
    case 8:
      // Sub-case 8 exists only in the later build.
      if (!p.earlier_build()) sign_factors(p, x);
      break;
    default: break;
  }
  return ToolEnd::Direct;
}


void common_end(Program& p) {
  VARUS(p);
  // The trace line appears only in the later build and only at a trace level above 0.
  if (!p.earlier_build() && p.RUN_FLAGS.trace_level > 0) tool_line(p, "(A)", {std::string_view(" ~~~ 9 ~~~")});
}

}  // namespace

void tool_line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  // Every tool line goes to the command-window unit.
  p.units.write(COMMAND_WINDOW_UNIT, format, items);
}

// k counts from 1; NO_VALUE, a failed conversion or a value beyond ±TOOL_INTEGER_LIMIT gives
// nullopt.
std::optional<int> ToolArgs::integer(int k) const {
  const double v = x[static_cast<std::size_t>(k - 1)];
  if (v == NO_VALUE) return std::nullopt;
  const std::optional<int> n = trunc_to_int(v);
  if (!n || *n > TOOL_INTEGER_LIMIT || *n < -TOOL_INTEGER_LIMIT) return std::nullopt;
  return n;
}

// k counts from 1; NO_VALUE and non-finite values give nullopt, so callers never receive NaN or
// infinity.
std::optional<double> ToolArgs::value(int k) const {
  const double v = x[static_cast<std::size_t>(k - 1)];
  if (v == NO_VALUE || !std::isfinite(v)) return std::nullopt;
  return v;
}

void WOZ_NJU(Program& p, int n, const ToolArgs& x) {
  // Numbers outside 1..LAST_TOOL of the running build do nothing; in the earlier build, tools 23
  // to 25 are refused here.
  if (n < 1 || n > (p.earlier_build() ? LAST_TOOL_EARLIER : LAST_TOOL)) return;
  ToolEnd end = ToolEnd::Direct;
  switch (n) {
    case 1: tool_line(p, "(1X,I2,A)", {ELVIS(p), std::string_view(" Files erzeugt.")}); break;
    case 2:
      // The manuals, the help file rebuilt first; the result is kept by nobody.
      DAVURADE(p, 1);
      end = ToolEnd::Common;
      break;
    case 3: end = orbit_correction_checks(p, x); break;
    case 4:
      profile_steps(p, x);
      end = ToolEnd::Common;
      break;
    case 5: end = start_ellipse_from_sizes(p, x); break;
    case 6: end = three_points(p, x); break;
    case 8:
      rf_bucket(p, x);
      end = ToolEnd::Common;
      break;
    case 9:
      // Tool 9 differs by build: the stripper match ends Common only when the line was
      // recalculated, the library tools always.
      if (!p.earlier_build()) {
        end = stripper_for_dipole(p, x);
      } else {
        library_tools(p, x);
        end = ToolEnd::Common;
      }
      break;
    case 10:
      width_fit(p, x);
      end = ToolEnd::Common;
      break;
    case 11: end = scan_macro(p, x); break;
    case 12:
      if (p.earlier_build()) {
        kicker_weights(p, x);
        end = ToolEnd::Common;
      } else if (multipole_field_errors(p, x)) {
        end = ToolEnd::Common;
      }
      break;
    case 13: operator_switchboard(p, x); break;
    case 14: split_bend_lines(p); break;
    case 15: sextupole_harmonic(p, x, false); break;
    case 16: multiturn_record(p, x); break;
    case 20: sextupole_harmonic(p, x, true); break;
    case 21: {
      const std::optional<int> e = x.integer(1);
      // User number −1 reaches element index 0; the last one accepted is MAX_ELEMENTS − 1, index
      // MAX_ELEMENTS.
      if (e && *e >= -1 && *e < MAX_ELEMENTS) BUMP(p, *e + 1, x.value(2).value_or(0.0), x.value(3).value_or(0.0));
      break;
    }
    case 22:
      quadrupole_settings(p, x);
      end = ToolEnd::Common;
      break;
    case 23: {
      // Columns are at least 1 and the second argument is clamped to 1..columns: arguments 3 and 5
      // give 3 and 3.
      const int columns = std::max(1, x.integer_or(1, 1));
      QUAGRA(p, 0.0, 100.0, 0.0f, 1, columns, std::min(std::max(1, x.integer_or(2, 1)), columns));
      break;
    }
    case 24:
      // Tool 24 does nothing in the earlier build.
      if (!p.earlier_build()) length_macros(p, x);
      break;
    case 25: design_and_transition(p); break;
    case 17: end = diagnostic_listings(p, x); break;
    case 18: cloud_and_coefficients(p, x); break;
    case 19: phase_frame_settings(p, x); break;
    case 7:
      panel_text_view(p, x);
      end = ToolEnd::Common;
      break;
    default: break;
  }
  // Tools that return Direct, and cases that set no end, skip VARUS and the trace line.
  if (end == ToolEnd::Common) common_end(p);
}

}  // namespace tarvo
