// The two quadrupole families of the tune fit and a fast model of the ring for its steps: the
// engine's transverse transfer matrices between the family quadrupoles, with each quadrupole's
// change of strength applied through the textbook thin or thick quadrupole matrices.
#pragma once

#include <array>
#include <vector>

#include "optics/transfer_matrices.h"

namespace tarvo {

class Program;

using TunePair = std::array<double, 2>;  // horizontal, vertical

// The full tunes of an evaluation (the whole periods counted, the fraction from the one-period
// matrix); `stable` only when both planes have a phase advance.
struct TuneEvaluation {
  bool stable = false;
  TunePair Q{};
};

// One element that a family variable moves: its parameter slot holds base + factor·t, t being the
// family's step (the sum of the steps the fit's correction routine would apply).
struct FamilyMember {
  int element = 0;
  int slot = 0;
  double base = 0.0;
  double factor = 0.0;  // the element's fit scale, negated for a negatively coupled element
};

// The variable elements of fit rows 1 and 2 with the elements coupled to them.
struct TuneFamilies {
  std::array<std::vector<FamilyMember>, 2> members;
  std::vector<double> original;  // every member's value when the fit began, in member order

  explicit TuneFamilies(Program& p);
  // Writes base + factor·t into every member and marks a recalculation.
  void set(Program& p, const TunePair& t) const;
  // Writes the values of the fit's start back.
  void restore(Program& p) const;
  // Multiplies every member's base by `scale` and writes the bases (t = 0).
  void scale_bases(Program& p, double scale);
  // The value of family j's variable element at t, and its factor.
  double value(int j, const TunePair& t) const;
  double factor(int j) const { return members[static_cast<std::size_t>(j)].front().factor; }
};

// The full tunes of the line as the engine gives them now: one run, the whole periods it counted
// and the fraction from its one-period matrix (as the periodic solution takes them).
TuneEvaluation engine_tunes(Program& p);

// A model of the ring around the present strengths of the two families.
class TuneModel {
public:
  // Runs the engine once (recording the matrices after every element) and builds the model around
  // the families at step `t`; `at_base` receives the engine's tunes there. False when the line is
  // not one the model can stand for (compressed, several passes, block references, family members
  // that are not switched-on quadrupoles varied in their strength, matrices that couple the
  // transverse planes with z or dp/p); `at_base` is then not set.
  bool build(Program& p, const TuneFamilies& f, const TunePair& t, TuneEvaluation& at_base);
  // The model's tunes at step t; the whole periods are those that put each tune nearest to
  // `reference`.
  TuneEvaluation evaluate(const TunePair& t, const TunePair& reference) const;

private:
  using Matrix4 = std::array<double, 16>;  // row-major 4×4
  // The tunes of the one-period matrix R, their whole periods nearest to `reference`.
  TuneEvaluation tunes_of(const Matrix6& R, const TunePair& reference) const;
  struct Lens {
    int family = 0;
    int group = 0;       // lenses of one group share length, strength and factor
    Matrix4 engine{};    // the engine's matrix of the lens at the model's base
  };
  struct Group {
    int family = 0;
    double length = 0.0, base = 0.0, factor = 0.0;
  };
  std::vector<Matrix4> segments_;  // before the first lens, between lenses, after the last one
  std::vector<Lens> lenses_;
  std::vector<Group> groups_;
  TunePair base_t_{};
  double periods_ = 1.0;
  double chromatic_ = 1.0;  // the engine's strength factor for the momentum of the run
  bool scaled_ = false;     // the engine scales the strengths with the momentum
  bool uncoupled_ = false;  // no matrix couples the planes: each plane multiplies its 2×2 blocks
};

}  // namespace tarvo
