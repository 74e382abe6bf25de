// The focus fits: the focus detector and the quadrupole pair looked up by label, the standard
// constraint of the squared beam sizes, the end element set by TEIL, and the least-squares fit.
#include "operator/focus_fit.h"

#include <cmath>
#include <string>

#include "interp/output_path.h"
#include "interp/small_utilities.h"
#include "model/element_queries.h"
#include "model/parameter_command.h"
#include "online/device_library.h"
#include "online/interface_state.h"
#include "operator/expert_console.h"
#include "operator/operator_texts.h"
#include "ring/fit_iteration.h"
#include "optics/fit_listings.h"
#include "optics/fit_sets.h"
#include "ring/fit_table.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "shell/window_services.h"

namespace tarvo {

namespace {

constexpr int TEXT_FIT_UNDONE = 85;  // " --- Fit wurde zurückgenommen"

// Element number of the first element labelled `label` from element 2 on; 0 when none.
int element_of(const Program& p, std::string_view label) {
  const int n = LABCON(p, label, 1) + 1;
  return n > 1 ? n : 0;
}

struct Pair {
  int first = 0, second = 0;
  const char* first_label = "";
  const char* second_label = "";
};

Pair pair_of(const Program& p, const char* a, const char* b) { return {element_of(p, a), element_of(p, b), a, b}; }

void print_foci(Program& p, double t) {
  const double size = 2.0 * std::sqrt(t);
  show_formatted(p, "(1X,A,F5.2,F5.2)", {std::string_view("Foki... (x,y): "), size, size}, 2);
}

// Steps after the target is known: the pair as the only fit variables, the end element at the
// detector, the constraint rows and the fit. A pair with one label missing fits nothing.
void fit_pair(Program& p, const Pair& pair, std::string_view teil, double t) {
  if (pair.first == 0 || pair.second == 0) {
    show_message(p, TEXT_FOCUS_PAIR_INCOMPLETE, {std::string_view(pair.first == 0 ? pair.first_label : pair.second_label)}, 1);
    return;
  }
  int element = 0;
  VSTD(p, 10000, 0, 3, 0, 0, element);
  KELE(p, pair.first, 1, 1.0);
  KELE(p, pair.second, 1, 1.0);
  if (run_command_text(p, teil) < 0) return;
  FSTD(p, 2, t, t);
  // The fit's changes become a journal set of their own, so that a failed fit gives back exactly
  // them and leaves the pair's variable codes.
  UNDO_CLOSE(p);
  const int journal = p.UNDO_JOURNAL.JZ;
  int passes = 0, status = 0;
  RECH(p, passes, status);
  RECH_MESS(p, passes, status);
  if (status == 0) {
    UPDATE(p, 0);
    return;
  }
  if (p.UNDO_JOURNAL.JZ == journal) return;  // the fit changed nothing
  FITN_UNDO(p);
  show_message(p, TEXT_FIT_UNDONE, {}, 0);
}

bool found(const Pair& pair) { return pair.first != 0 || pair.second != 0; }

constexpr double FIXED_TARGETS[] = {9.0, 15.6025, 24.5025, 56.25, 100.0};

}  // namespace

void M_FOKUS_FIT(Program& p) {
  if (element_of(p, "T2DF1") == 0) return;
  ConsoleState& c = p.OPERATOR_STATE.console;
  MefiSelection& m = p.MEFI_SELECTION;
  double energy = 0.0, focus = 0.0, intensity = 0.0, gantry = 0.0;
  FGETMEFIVALUE(p, energy, focus, intensity, gantry, m.ENERGY, m.FOCUS, m.INTENSITY, m.GANTRY);
  const int status = p.INTERFACE_STATE.words[W_MEFI].status;
  if (status != 0) {
    show_message(p, TEXT_FOCUS_NOT_READ, {status}, 1);
    return;
  }
  c.focus = focus;
  const double t = focus * focus;
  print_foci(p, t);
  Pair pair = pair_of(p, "B1QD21", "B1QD22");
  if (!found(pair)) pair = pair_of(p, "B2QD21", "B2QD22");
  if (!found(pair)) return;
  fit_pair(p, pair, "TEIL, 'T2DF1'  ", t);
}

void M_FOKUS_FIT_N(Program& p, int n) {
  if (n < 2 || n > 6) return;
  const bool t1 = element_of(p, "T1DG3G") != 0, t2 = element_of(p, "T2DG3G") != 0;
  if (t1 == t2) return;
  const double t = FIXED_TARGETS[n - 2];
  print_foci(p, t);
  const Pair pair = t1 ? pair_of(p, "B1QD21", "B1QD22") : pair_of(p, "B2QD21", "B2QD22");
  if (!found(pair)) return;
  fit_pair(p, pair, t1 ? "TEIL, 'T1DG3G'  " : "TEIL, 'T2DG3G'  ", t);
}

}  // namespace tarvo
