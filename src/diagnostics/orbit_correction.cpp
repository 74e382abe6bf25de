// COMES, COCOS, COCOPT and COCO_TEST over CORRECTION_DATA (see orbit_correction.h). Positions in
// mm, kicks in the units of the corrector's parameter 5 (rad for a steering kick).
#include "diagnostics/orbit_correction.h"

#include <algorithm>
#include <vector>

#include "model/constants.h"
#include "model/element_walk.h"
#include "optics/matrix_engine.h"
#include "program/program.h"
#include "ring/ring_services.h"

namespace tarvo {

namespace {

constexpr int ZERO_TEST_STEP = 1801;

// The positions at the monitors: the closed orbit in ring mode, a run along the line otherwise.
void measure(Program& p, bool ring) {
  if (ring) {
    int status = 0;
    CLORB(p, status);
    MATRIX(p);
    return;
  }
  MATRIX(p);
}

bool corrector_of(const Program& p, int i, int type) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (i <= 1 || i > p.CALC_CONTROL.END_ELEMENT || i > t.count) return false;
  return t.subtype(i) == 1 && (type == 0 ? (t.type(i) == 21 || t.type(i) == 22) : t.type(i) == type);
}

// A new set-up: the pickups of the corrector's plane and their calculated positions. Returns 0 or
// the refusal.
int set_up(Program& p, int i, int m) {
  CorrectionData& k = p.CORRECTION_DATA;
  const ElementTable& t = p.ELEMENT_TABLE;
  // COMOD takes the new mode even when the set-up is refused, so a repeated COMES with the same m
  // skips the set-up and stops at the PICKDA test (code 2).
  k.COMOD = m;
  k.KORDA = 0;
  k.PICKDA = 0;
  if (!corrector_of(p, i, 0)) return 1;
  k.KEB = t.type(i);
  // Pickups are the elements whose type lies eight above the corrector's: a corrector of type 21
  // takes pickups of type 29.
  k.PEB = k.KEB + 8;
  NEXTEL_START(p, 1, p.CALC_CONTROL.END_ELEMENT, 1, 1);
  for (int e = NEXTEL(p); e != 0; e = NEXTEL(p))
    if (t.type(e) == k.PEB && k.PICKDA < PICKMAX) k.PICK[static_cast<std::size_t>(++k.PICKDA)] = e;
  if (k.PICKDA == 0) return 2;
  if (m == 2) {
    // Mode 2 keeps the start ray in ORBSAV before the closed-orbit search; COMES puts it back
    // after each trial step.
    k.ORBSAV = p.BEAM_STATE.start_trajectory;
    measure(p, true);
  } else if (p.CALC_CONTROL.MATRICES_STALE) {
    MATRIX(p);
  }
  for (int j = 1; j <= k.PICKDA; ++j) {
    // Column 0 of koma holds each pickup's reference reading (parameter 4); the responses in
    // columns 1..KORDA are taken as differences from it.
    k.koma(j, 0) = t.param(k.PICK[static_cast<std::size_t>(j)], 4);
    k.DXI[static_cast<std::size_t>(j)] = 0.0;
  }
  return 0;
}

}  // namespace

int COMES(Program& p, int i, int m, double d) {
  CorrectionData& k = p.CORRECTION_DATA;
  ElementTable& t = p.ELEMENT_TABLE;
  // A change of mode starts a new set-up, which drops every corrector registered so far.
  if (m != k.COMOD) {
    const int refused = set_up(p, i, m);
    if (refused != 0) return refused;
  }
  if (k.PICKDA == 0) return 2;
  if (k.KORDA == KORMAX) return 3;
  if (!corrector_of(p, i, k.KEB)) return 1;
  // A zero test step would divide the responses by zero, so it is refused with its own code.
  if (d == 0.0) return ZERO_TEST_STEP;
  // Corrector n's response is found by raising its kick by d, measuring again and dividing each
  // pickup's change by d. For example, d = 0.001 moving a pickup from 2.0 to 2.5 gives 500.
  const int n = ++k.KORDA;
  k.KNR[static_cast<std::size_t>(n)] = i;
  k.DELST[static_cast<std::size_t>(n)] = d;
  k.OPAX[static_cast<std::size_t>(n)] = false;
  t.param(i, 5) += d;
  measure(p, m == 2);
  for (int j = 1; j <= k.PICKDA; ++j)
    k.koma(j, n) = (t.param(k.PICK[static_cast<std::size_t>(j)], 4) - k.koma(j, 0)) / d;
  if (m == 2) p.BEAM_STATE.start_trajectory = k.ORBSAV;
  // The kick returns to its value, and all results are marked stale because the last run saw the
  // trial kick.
  t.param(i, 5) -= d;
  p.CALC_CONTROL.RESULTS_STALE = p.CALC_CONTROL.MATRICES_STALE = p.CALC_CONTROL.CLOUD_STALE = true;
  return 0;
}

bool COCOPT(Program& p, int n) {
  CorrectionData& k = p.CORRECTION_DATA;
  const ElementTable& t = p.ELEMENT_TABLE;
  double xk = 0.0, kk = 0.0;
  for (int j = 1; j <= k.PICKDA; ++j) {
    const int e = k.PICK[static_cast<std::size_t>(j)];
    double& xi = k.XI[static_cast<std::size_t>(j)];
    // The offset to correct is parameter 5 less parameter 7, less DXI, which holds the shifts
    // predicted from the kicks COCOS has already applied.
    xi = t.param(e, 5) - t.param(e, 7) - k.DXI[static_cast<std::size_t>(j)];
    xk += xi * k.koma(j, n);
    kk += k.koma(j, n) * k.koma(j, n);
  }
  double& opa = k.OPA[static_cast<std::size_t>(n)];
  double& rest = k.REST[static_cast<std::size_t>(n)];
  // OPAX is set even when the corrector reaches no pickup, so that case is not computed again
  // until COCOS clears the flags.
  k.OPAX[static_cast<std::size_t>(n)] = true;
  if (kk == 0.0) {
    opa = 0.0;
    rest = NO_VALUE;
    return false;
  }
  // This is a least-squares factor for one corrector with REST the remaining squared offset. For
  // example, responses (1, 2) and offsets (2, 4) give opa = 10/5 = 2 and rest 0.
  opa = xk / kk;
  rest = 0.0;
  for (int j = 1; j <= k.PICKDA; ++j) {
    const double r = k.XI[static_cast<std::size_t>(j)] - opa * k.koma(j, n);
    rest += r * r;
  }
  return true;
}

int COCOS(Program& p, int sel, double g, double& r) {
  CorrectionData& k = p.CORRECTION_DATA;
  ElementTable& t = p.ELEMENT_TABLE;
  // A negative sel undoes the last kick and returns −NV, which is 0 when nothing was kicked.
  if (sel < 0) {
    if (k.NV > 0) {
      t.param(k.NV, 5) = k.KOV;
      // The prediction forgets the undone kick too; a second undo changes nothing more.
      for (int j = 1; j <= k.PICKDA; ++j) k.DXI[static_cast<std::size_t>(j)] -= k.NV_KICK * k.koma(j, k.KOPT);
      k.NV_KICK = 0.0;
      mark_for_recalculation(p.CALC_CONTROL);
    }
    return -k.NV;
  }
  double best = NO_VALUE;
  if (sel == 0) {
    if (k.KORDA == 0) return 1;
    int chosen = 0;
    for (int n = 1; n <= k.KORDA; ++n) {
      if (!k.OPAX[static_cast<std::size_t>(n)]) COCOPT(p, n);
      // With sel 0 the corrector with the smallest remaining sum is chosen.
      if (k.REST[static_cast<std::size_t>(n)] < best) {
        best = k.REST[static_cast<std::size_t>(n)];
        chosen = n;
      }
    }
    if (chosen == 0) return 1;  // no corrector acts on any pickup
    k.KOPT = chosen;
  } else {
    int chosen = 0;
    // A positive sel names the corrector by element number, and the first registration of that
    // element is used.
    for (int n = 1; n <= k.KORDA && chosen == 0; ++n)
      if (k.KNR[static_cast<std::size_t>(n)] == sel) chosen = n;
    if (chosen == 0) return 1;
    if (!k.OPAX[static_cast<std::size_t>(chosen)] && !COCOPT(p, chosen)) return 1;
    if (k.REST[static_cast<std::size_t>(chosen)] == NO_VALUE) return 1;
    k.KOPT = chosen;
    best = k.REST[static_cast<std::size_t>(chosen)];
  }
  const int e = k.KNR[static_cast<std::size_t>(k.KOPT)];
  // COMOD 0 makes the next COMES with a nonzero mode set up anew.
  k.COMOD = 0;
  k.NV = e;
  k.KOV = t.param(e, 5);
  // g scales the fitted kick. For example, g = 0.5 applies half of OPA.
  const double kick = k.OPA[static_cast<std::size_t>(k.KOPT)] * g;
  k.NV_KICK = kick;
  t.param(e, 5) += kick;
  for (int j = 1; j <= k.PICKDA; ++j) k.DXI[static_cast<std::size_t>(j)] += kick * k.koma(j, k.KOPT);
  mark_for_recalculation(p.CALC_CONTROL);
  // The predicted shifts in DXI have changed, so every corrector's fit must be redone before the
  // next choice.
  for (int n = 1; n <= k.KORDA; ++n) k.OPAX[static_cast<std::size_t>(n)] = false;
  r = best;
  return -e;
}

void COCO_TEST(Program& p, int u) {
  const CorrectionData& k = p.CORRECTION_DATA;
  // At least 12 columns and rows are written, matching the twelve fields of each format line.
  const int KA = std::max(k.KORDA, 12), PA = std::max(k.PICKDA, 12);
  fio::UnitTable& io = p.units;
  io.write(u, "('0KORMAX,PICKMAX, KORDA,PICKDA, KEB,PEB, COMOD =',7I6)",
           {KORMAX, PICKMAX, k.KORDA, k.PICKDA, k.KEB, k.PEB, k.COMOD});
  io.write(u, "(' NV,KOV =',I6,F12.8)", {k.NV, k.KOV});
  auto row = [&](std::string_view format, auto value_of) {
    std::vector<fio::OutItem> items;
    for (int n = 1; n <= KA; ++n) items.emplace_back(value_of(n));
    io.write(u, format, items);
  };
  const auto at = [](int n) { return static_cast<std::size_t>(n); };
  row("('    KNR:',12I10)", [&](int n) { return k.KNR[at(n)]; });
  row("('  DELST:',12F10.5)", [&](int n) { return k.DELST[at(n)]; });
  row("('   OPAX:',12L10)", [&](int n) { return k.OPAX[at(n)]; });
  row("('    OPA:',12F10.5)", [&](int n) { return k.OPA[at(n)]; });
  row("('   REST:',12F10.5)", [&](int n) { return k.REST[at(n)]; });
  io.write(u, "('   KOMA:')", {});
  for (int j = 1; j <= PA; ++j) row("(12F10.2)", [&](int n) { return k.koma(j, n); });
  io.write(u, "('       PICK     PISTE        XI       DXI')", {});
  for (int j = 1; j <= PA; ++j) io.write(u, "(1X,I10,3F10.5)", {k.PICK[at(j)], k.koma(j, 0), k.XI[at(j)], k.DXI[at(j)]});
}

}  // namespace tarvo
