// The records of the batch run that `Program` holds: the driver's saved state, the case
// identifier and its numbering, the values of the TRANSPORT notation, and the store of the
// phase-space pages with the acceptance polygon sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "optics/transfer_matrices.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

inline constexpr int PAGE_CASES = 10;          // cases one picture of the phase-space pages holds
inline constexpr int ACCEPTANCE_SETS = 10;     // acceptance polygon sets one picture holds
inline constexpr int POLYGON_POSITIONS = 2048; // points of one set (both planes with their closing copies)

// One case recorded for the phase-space pages.
struct PageCase {
  std::int32_t mode = 0;       // calculation mode: 0 ellipse, 1 single particle, 2 cloud or acceptance (dashed)
  std::int32_t dimension = 0;  // 4 or 6
  std::array<double, 3> acceptance_x{};  // s11, s12, s22 of the horizontal acceptance ellipse
  std::array<double, 3> acceptance_y{};  // the same of the vertical one
  std::array<std::int32_t, 6> flag_words{};  // beam-mode flags; bit 0 of words 5, 6: the plane's emittance flag
  std::array<double, 6> entrance_centre{};   // x, x', y, y', z, dp/p at the entrance
  std::array<double, 6> exit_centre{};       // the same at the exit
  Matrix6 entrance;  // beam matrix at the entrance (mm, rad)
  Matrix6 exit;      // beam matrix at the exit
};

// One acceptance set: horizontal polygon in points 1..nh, vertical in nh+1..nh+nv, each closed by a
// copy of its first corner. Per point: entrance position, exit position, entrance angle, exit angle.
struct AcceptanceSet {
  std::int32_t nh = 0;
  std::int32_t nv = 0;
  std::vector<std::array<double, 4>> points = std::vector<std::array<double, 4>>(POLYGON_POSITIONS + 1);
};

struct PhasePageStore {
  std::int32_t case_count = 0;         // cases recorded since the last pages (at most PAGE_CASES)
  std::int32_t largest_dimension = 0;  // largest dimension of the cases recorded by JORPLO
  std::array<PageCase, PAGE_CASES + 1> cases;  // 1..PAGE_CASES
  std::int32_t set_count = 0;          // acceptance sets written since the last pages
  std::array<AcceptanceSet, ACCEPTANCE_SETS + 1> sets;  // 1..ACCEPTANCE_SETS
  FixedText<180> title_text;           // system title (1..80), case title (81..152), CASE_ID (153..180)
  std::array<double, 4> scales{};      // PHASE_PAGE_SCALES: half-ranges of x|y, x'|y', z, dp/p
};

// What BIGBOS keeps for the whole run.
struct CaseNumbering {
  std::int32_t file_state = 0;   // 0 not yet tried, 1 counter file existed, 2 created, −1 unavailable
  std::int32_t counter = 0;      // last number given
  std::int32_t letter_code = 64; // code of the last letter of the time-based layout
  std::string time;              // hh:mm:ss of the first call
  std::string date;              // dd.mm.yyyy of the first call
};

// The acceptance and error-budget routines of the ring evaluation; empty means the real ones
// (AUGIAS, JUFEL). Tests put fixed polygons or figures here.
struct BatchServices {
  // The acceptance polygons of the two planes into ACCEPTANCE_DATA; status 0 when computed.
  void (*acceptance)(Program& p, int& status) = nullptr;
  // The orbit error budget for the tolerances dB/B, dx, dB/B, dy and the tunes Qh, Qv.
  void (*error_budget)(Program& p, double dBBh, double dx, double dBBv, double dy, double Qh, double Qv,
                       std::array<double, 12>& result) = nullptr;
};

inline constexpr int SETTING_QUADRUPOLES = 100;   // quadrupoles the two settings of tool 22 hold
inline constexpr int RECORDED_QUADRUPOLES = 1000; // quadrupole lengths tool 24 records

// Tool 4: the polygon results of its last sub-function 3, which sub-function 4 installs.
struct PolygonResult {
  bool present = false;  // sub-function 3 has computed an ellipse in this run
  double r1 = 0.0, r2 = 0.0;                // centre of the polygon (mean position, mean angle)
  double s11 = 0.0, s12 = 0.0, s22 = 0.0;   // second moments of its ellipse
  double eps = 0.0;                         // emittance of that ellipse in mm·mrad
};

// WIDTH_FIT_STATE: tool 10's quadrupole fit to measured widths, kept for the whole run.
struct WidthFitState {
  std::int32_t first_monitor = 0;    // table positions of the profile monitors (sub-case 4)
  std::int32_t second_monitor = 0;   // its parameter 6 (x) and that of the element after it (y) are the widths
  bool setup_pending = false;        // set by sub-cases 2 and 4, cleared by the next evaluation
  std::int32_t current_solution = 0; // candidate the fit works with (1 after every set-up)
  std::int32_t chosen_solution = 0;  // best candidate of the last comparison, or the one of sub-case 6
  bool named = false;                // sub-case 1 named the quadrupoles
  std::array<FixedText<8>, 2> labels;         // the two quadrupole labels of sub-case 1
  std::array<std::int32_t, 2> lookups{1, 1};  // label search results (at least 1); quadrupole = lookup + 1
  std::array<double, 2> measured{};  // x and y width of the current evaluation (mm)
  std::array<double, 2> previous{};  // widths of the last accepted measurement
  std::array<double, 2> saved_strengths{};  // parameter 5 of the two fit variables before the last fit
  std::array<std::array<double, 2>, 5> expected{};  // predicted x, y width of candidates 1..4
  std::array<char, 2> signs{' ', ' '};  // "+" or "-" for σ12, σ34 after the last fit
  std::int32_t energy_applied = 0;      // energy index the beam energy was last set for
};

// What the test tools keep for the whole run.
struct TestToolState {
  PolygonResult polygon;
  std::array<double, SETTING_QUADRUPOLES + 1> setting_a{};  // tool 22: field per unit rigidity, setting A (1..100)
  std::array<double, SETTING_QUADRUPOLES + 1> setting_b{};  // the same, setting B
  std::array<std::int32_t, SETTING_QUADRUPOLES + 1> quadrupoles{};  // their table positions; 0 ends the list
  std::array<double, RECORDED_QUADRUPOLES + 1> recorded_lengths{};  // tool 24: lengths in mm (1..1000)
  std::array<double, 2> kicker_weights{};  // the earlier build's tool 12: A and B of its last TRAFEEKO
  WidthFitState width_fit;                 // tool 10
  Matrix6 decoupling_work;                 // EMIL's work matrix W
  Matrix6 decoupling_transform;            // DECOUPLING_TRANSFORM: EMIL's accumulated transformation T
  // Tool 7: PANEL_LABELS and PANEL_VALUES of the orbit-correction panel's keys 1..42 (32 characters).
  std::array<std::string, 43> panel_labels;
  std::array<std::string, 43> panel_values;
};

struct BatchState {
  FixedText<48> saved_version;   // the program title before the run
  FixedText<28> CASE_ID;         // identifier of the current case; its last four characters are the run-kind word
  bool CASES_RECORDED_FLAG = false;  // a case was recorded for the pages (a picture exists)
  bool PAGE_PENDING_FLAG = false;    // recorded cases wait for their pages
  std::int32_t plot_digit = 0;       // N mod 10 of the current case
  std::int32_t evaluation_code = 0;  // (N div 10) mod 100
  std::int32_t selector_digit = 0;   // (N div 1000) mod 10
  std::int32_t status_word = 0;      // last input status; CLORB and COSM overwrite it
  CaseNumbering numbering;
  std::array<float, 16> transport_values{};  // TRAUM: S12, R12, x', x, S34, R34, y', y of entrance, then exit
  PhasePageStore pages;
  std::int32_t postscript_pages = 0;  // pages written into "Fini.ps" in this run
  bool pages_failed = false;          // a page did not go whole into the file of "Fini.ps"
  BatchServices services;
  std::vector<std::int32_t> skipped_groups;  // numbers of the job groups skipped as damaged
  TestToolState tools;
};

}  // namespace tarvo
