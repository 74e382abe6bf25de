// The engine's own error and warning lines for inputs that the message table has no text for
// (a run refused for want of a particle, a singular element, a ray that misses a dipole's exit
// face ...): the program's own texts 1100 on, in the order of EngineText (interp/data/
// own_messages.txt), in both dialog languages.
#pragma once

#include <string_view>

namespace tarvo {

class Program;

enum class EngineText {
  NoParticle,           // no reference particle defined: the run is refused
  NoSeparateParticle,   // separate-particle mode without a defined beam particle
  MomentumDeviation,    // dp/p of the start trajectory at or below −1
  ZeroRadius,           // a dipole or electric deflector with a bend and radius 0
  PoleFaceSingular,     // a pole face with field radius 0, or a face angle of 90 degrees
  ExitFaceMissed,       // warning: an exact dipole ray misses the exit face; linear treatment
  EnergyBelowZero,      // a stripper or degrader takes more energy than the particle has
  FringeLensLength,     // a fringe-field lens (multipole order 9) of length 0
  BuncherFrequency,     // a buncher with harmonic frequency and no line length
  StretchLimit,         // warning: an eleventh misaligned stretch is ignored
  NotFinite,            // a value of the run is not a finite number: the run stops
  ZeroWidthPlane,       // EKEL: a plane with emittance but entered width 0 is left unchanged
  // --- transport, clouds, beam store and fit ---
  ExternalMatrixNumber, // tracking: an external matrix element names no stored matrix
  QuantityFailed,       // a fit quantity cannot be computed (refused run, missing service): the fit stops
  ClosedOrbitFailed,    // no closed orbit found for a fit quantity: the fit stops
  ZeroTarget,           // the inverse-beta substitution meets a beta or target of 0: the fit stops
  QuadrupoleLength,     // a quadrupole strength is a fit variable and its length is 0: the fit stops
  ZeroStep,             // a higher-order coefficient whose step in a coordinate is 0 (number: coordinate)
  BackTraceSingular,    // ZRUK: the transfer matrix cannot be inverted; start trajectory unchanged
  BackTraceDiverges,    // ZRUK: no convergence in 11 passes; start trajectory unchanged
  QuickFitMode,         // QFIT: a mode outside 1..5 (number: the mode)
  QuickFitNoVariable,   // QFIT: no steerer and no dipole of the plane before the end element
  EllipseFitDegenerate, // ELFIT: the points give no ellipse
  RepeatsHeldBack,      // a particle loop: the line above stands for N more particles (number: N)
};

// Prints the line of text k; label and number (element index − 1) where the text names an
// element, the number alone where it names a coordinate or a mode.
void engine_message(Program& p, EngineText k, std::string_view label = {}, int number = 0);

// A loop that runs the engine once per particle: while it lives, each engine text is printed for
// the first particle that meets it only; `finish` at the loop's end prints one line per text that
// says for how many more particles it held. An inner loop inside another one adds its counts to
// the outer one's.
class ParticleLoopLines {
public:
  explicit ParticleLoopLines(Program& p);
  ~ParticleLoopLines();
  void finish();
  ParticleLoopLines(const ParticleLoopLines&) = delete;
  ParticleLoopLines& operator=(const ParticleLoopLines&) = delete;

private:
  Program& p_;
  bool outer_;  // this loop started the gathering and ends it
};

}  // namespace tarvo
