// The attribute step of the preparation pass: named sets from the attribute elements, the set of
// each element by its device name, and the application of the sets: effective lengths of
// quadrupoles and dipoles, the edge slits around dipoles and the aperture defaults.
#include <cmath>
#include <cstdlib>

#include "model/attribute_sets.h"
#include "model/preparation_pass_steps.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The set count restarts at 0 on each pass. Each labelled type-38 element opens a new set from a
// copy of AllgDef, named by its label. Every type-38 element, labelled or not, feeds its subtype
// group and params 4..8 into the newest set; those before the first label are skipped.
void build_sets(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  AttributeSets& a = p.ATTRIBUTE_SETS;
  a.count = 0;
  for (int i = 2; i <= t.count; ++i) {
    if (t.type(i) != 38) continue;
    if (!t.label(i).is_blank()) {
      // Once LAST_ATTRIBUTE_SET sets exist, the next label ends the scan, so unlabelled entries
      // that follow it are not read either.
      if (a.count == LAST_ATTRIBUTE_SET) return;  // further attribute elements are not read
      a.count += 1;
      GET_ATTR(p, a.count);
      a.current() = a.AllgDef;
      a.current().name = t.label(i);
    }
    if (a.count > 0)
      ATTR_INP(p, t.subtype(i), t.param(i, 4), t.param(i, 5), t.param(i, 6), t.param(i, 7), t.param(i, 8));
  }
}

// A device name without a matching set leaves the element's existing handle as it was.
void assign_sets(Program& p) {
  ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 2; i <= t.count; ++i) {
    if (t.ELEMENT_NOMEN[i].is_blank()) continue;
    const int n = ATTR_NR(p, t.ELEMENT_NOMEN[i]);
    if (n > 0) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i] = n;
  }
}

// Fills only non-positive params 6 and 7, from the current set; the caller must first make the
// element's own set current.
void aperture_defaults(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  const AttributeSet& set = p.ATTRIBUTE_SETS.current();
  if (t.param(i, 6) <= 0.0) t.param(i, 6) = static_cast<double>(set[A_xil0]);
  if (t.param(i, 7) <= 0.0) t.param(i, 7) = static_cast<double>(set[A_yio0]);
}

void quadrupole(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  // A type-3 element directly behind type 21 with subtype 9 gets neither the length change nor the
  // aperture defaults.
  if (t.type_or_none(i - 1) == 21 && t.subtype(i - 1) == 9) return;  // behind a fringe-field lens
  GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i]);
  const double leff = static_cast<double>(p.ATTRIBUTE_SETS.current()[A_leff]);
  const double length = t.param(i, 4);
  // The element is cut to leff and param 5 scaled by sqrt(length/leff); half the difference goes
  // to each nearest type-2 neighbour. For example, length 0.5 and leff 0.4 give factor ≈1.118 and
  // +0.05 to each neighbour; a leff above the length shortens the neighbours instead.
  if (leff > 0.0 && leff != length) {
    int before = i - 1;
    while (before >= 1 && t.type(before) != 2) --before;
    int after = i + 1;
    while (after <= t.count && t.type(after) != 2) ++after;
    const double factor = std::sqrt(length / leff);
    // The change needs a type-2 neighbour on each side (the one before at index 2 or above) and a
    // finite factor; a negative length ratio gives NaN and skips it.
    if (before >= 2 && after <= t.count && std::isfinite(factor)) {
      t.param(i, 5) *= factor;
      const double d = (length - leff) / 2.0;
      t.param(before, 4) += d;
      t.param(after, 4) += d;
      t.param(i, 4) = leff;
    }
  }
  aperture_defaults(p, i);
}

// Gives the elements first..last (except switched-on multipoles) the dipole's own set.
void share_handle(Program& p, int first, int last, int handle) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // Only the positive codes 21 and 22 are exempt, so passive multipoles do take the handle.
  for (int j = first; j <= last; ++j)
    if (t.type(j) != 21 && t.type(j) != 22) p.ELEMENT_AUX.ATTRIBUTE_HANDLE[j] = handle;
}

// Entrance slit e (exit slit when `exit`) of a dipole shaped along the sagitta of the bend.
void sagitta_slit(ElementTable& t, int slit, int drift, double lv, double h, double sag, double p6, double radius,
                  bool exit) {
  // The slit becomes lv long, taking the difference from the neighbouring drift so the total
  // length stays the same.
  const double delta = lv - t.param(slit, 4);
  t.param(slit, 5) = exit ? -std::fabs(h) : std::fabs(h);
  t.param(slit, 4) += delta;
  t.param(drift, 4) -= delta;
  const double shift = exit ? 0.0 : lv * h;
  // For a positive radius the slit limits param 7 and param 6 is set just past −param 7; otherwise
  // the roles are mirrored. Only the entrance slit is shifted by lv·h.
  if (radius > 0.0) {
    t.param(slit, 7) = p6 - sag - shift;
    t.param(slit, 6) = -t.param(slit, 7) - 1.0;
  } else {
    t.param(slit, 6) = p6 + sag + shift;
    t.param(slit, 7) = -t.param(slit, 6) - 1.0;
  }
}

void fold_slit(ElementTable& t, int slit, int drift) {
  // The slit's length moves into the drift and both of its limits become NO_VALUE.
  t.param(drift, 4) += t.param(slit, 4);
  t.param(slit, 4) = 0.0;
  t.param(slit, 6) = NO_VALUE;
  t.param(slit, 7) = NO_VALUE;
}

void dipole(Program& p, int i) {
  ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(i);
  // Face, multipole and slit codes are taken relative to the dipole type (5 or 6).
  const int face = type + 2;
  const int multipole = type + 16;
  const int slit = type + 12;
  const int handle = p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i];
  GET_ATTR(p, handle);
  const AttributeSet& set = p.ATTRIBUTE_SETS.current();

  // Walks outward past one face, any run of multipoles of either sign, up to two elements of type
  // 19 or 20, and one slit; jl is the first element beyond them.
  int jl = i - 1;
  if (jl > 1 && t.type(jl) == face) --jl;
  while (jl > 1 && std::abs(t.type(jl)) == multipole) --jl;
  for (int twice = 0; twice < 2; ++twice)
    if (jl > 1 && (std::abs(t.type(jl)) == 19 || std::abs(t.type(jl)) == 20)) --jl;
  if (jl > 1 && t.type(jl) == slit) --jl;
  // Handles are shared on the left before the type-2 check, so sharing happens even when the
  // function returns there.
  if (handle != -3) share_handle(p, jl + 1, i - 1, handle);
  if (jl < 1 || t.type(jl) != 2) return;

  int jr = i + 1;
  if (jr < MAX_ELEMENTS && t.type(jr) == face) ++jr;
  while (jr < MAX_ELEMENTS && std::abs(t.type(jr)) == multipole) ++jr;
  for (int twice = 0; twice < 2; ++twice)
    if (jr < MAX_ELEMENTS && (std::abs(t.type(jr)) == 19 || std::abs(t.type(jr)) == 20)) ++jr;
  if (jr < MAX_ELEMENTS && t.type(jr) == slit) ++jr;
  if (handle != -3) share_handle(p, i + 1, jr - 1, handle);
  if (jr > t.count || t.type(jr) != 2) return;

  const double leff = static_cast<double>(set[A_leff]);
  const double phi = t.param(i, 4) * p.BEAM_STATE.degree_factor;
  // The bend gets radius leff/phi, and both flanking type-2 elements grow by d = tan(phi/2)·(rho −
  // rho_new). For example, phi 0.5, rho 2 and leff 0.9 give rho_new 1.8 and d ≈ 0.051. The
  // entrance face keeps its ratio to the radius; the exit face takes rho_new itself.
  if (leff > 0.0 && phi != 0.0 && t.param(i, 5) != 0.0) {
    const double rho = t.param(i, 5);
    const bool entrance_face = t.type(i - 1) == face;
    const double ratio = entrance_face ? t.param(i - 1, 5) / rho : 0.0;
    const double rho_new = leff / phi;
    const double d = std::tan(phi / 2.0) * (rho - rho_new);
    if (std::isfinite(rho_new) && std::isfinite(d)) {
      t.param(jl, 4) += d;
      if (entrance_face) t.param(i - 1, 5) = ratio * rho_new;
      t.param(i, 5) = rho_new;
      if (i + 1 <= t.count && t.type(i + 1) == face) t.param(i + 1, 5) = rho_new;
      t.param(jr, 4) += d;
    }
  }

  const int e = jl + 1;
  const int x = jr - 1;
  // Shaping or folding needs a slit on both sides.
  if (t.type(e) != slit || t.type(x) != slit) return;
  // With sagi 2 the slits follow the sagitta, where h is half the bend angle and sag = (1 − cos
  // h)·radius/2; any other value folds both slits into their drifts.
  if (set[A_sagi] == 2.0f) {
    const double h = t.param(i, 4) * p.BEAM_STATE.degree_factor / 2.0;
    const double radius = t.param(i, 5);
    const double sag = (1.0 - std::cos(h)) * radius / 2.0;
    const double p6 = t.param(i, 6);
    sagitta_slit(t, e, jl, static_cast<double>(set[A_lv]), h, sag, p6, radius, false);
    sagitta_slit(t, x, jr, static_cast<double>(set[A_lh]), h, sag, p6, radius, true);
  } else {
    fold_slit(t, e, jl);
    fold_slit(t, x, jr);
  }
}

}  // namespace

// Sets are built and assigned before any element is handled. Elements are then processed in table
// order, so later ones see the neighbour lengths changed by earlier ones. The switch matches exact
// codes, so passive (negative) elements are skipped.
void apply_attribute_sets(Program& p) {
  build_sets(p);
  assign_sets(p);
  ElementTable& t = p.ELEMENT_TABLE;
  for (int i = 2; i <= t.count; ++i) {
    switch (t.type(i)) {
      case 3:
        quadrupole(p, i);
        break;
      // Types 21..24 receive only the aperture defaults, from their own set.
      case 21: case 22: case 23: case 24:
        GET_ATTR(p, p.ELEMENT_AUX.ATTRIBUTE_HANDLE[i]);
        aperture_defaults(p, i);
        break;
      case 5: case 6:
        dipole(p, i);
        break;
      default:
        break;
    }
  }
}

}  // namespace tarvo
