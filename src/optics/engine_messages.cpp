// Texts of the engine's own error and warning lines, German and English (Latin-1 bytes).
#include "optics/engine_messages.h"

#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

// What a text's format takes: nothing, a label and a number, or a number alone.
enum class Items { None, Element, Number };

struct TextPair {
  const char* german;
  const char* english;
  // The two texts of a pair take the same items in the same order, so either language can be
  // formatted with the same arguments.
  Items items;
};

// Each EngineText gets its pair. A value outside the listed cases leaves the switch and gets the
// empty format at the end.
TextPair text_of(EngineText k) {
  switch (k) {
    // Error texts begin with a blank before '+++', while the two warnings, ExitFaceMissed and
    // StretchLimit, begin with '+++' directly.
    case EngineText::NoParticle:
      return {"(' +++ Fehler: kein Teilchen definiert (Ladung oder Geschwindigkeit 0) - keine Rechnung')",
              "(' +++ error: no particle defined (charge or velocity 0) - no calculation')", Items::None};
    case EngineText::NoSeparateParticle:
      return {"(' +++ Fehler: kein Strahlteilchen definiert (Ladung oder Geschwindigkeit 0) - keine Rechnung')",
              "(' +++ error: no beam particle defined (charge or velocity 0) - no calculation')", Items::None};
    case EngineText::MomentumDeviation:
      return {"(' +++ Fehler: dp/p der Startbahn ist -1 oder kleiner - keine Rechnung')",
              "(' +++ error: dp/p of the start trajectory is -1 or less - no calculation')", Items::None};
    case EngineText::ZeroRadius:
      // Element texts take the label through A first and then the element number through I5.
      return {"(' +++ Fehler: Radius 0 bei ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: radius 0 at ',A,' (',I5,') - calculation stopped')", Items::Element};
    case EngineText::PoleFaceSingular:
      return {"(' +++ Fehler: Kante ',A,' (',I5,') mit Radius 0 oder Winkel 90 Grad - Rechnung abgebrochen')",
              "(' +++ error: pole face ',A,' (',I5,') with radius 0 or angle 90 degrees - calculation stopped')", Items::Element};
    case EngineText::ExitFaceMissed:
      return {"('+++ Warnung: Bahn trifft die Austrittskante von ',A,' (',I5,') nicht - lineare Rechnung')",
              "('+++ warning: the ray misses the exit face of ',A,' (',I5,') - linear calculation')", Items::Element};
    case EngineText::EnergyBelowZero:
      return {"(' +++ Fehler: Energie unter 0 hinter ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: energy below 0 behind ',A,' (',I5,') - calculation stopped')", Items::Element};
    case EngineText::FringeLensLength:
      return {"(' +++ Fehler: Randfeldlinse ',A,' (',I5,') mit L\xe4nge 0 - Rechnung abgebrochen')",
              "(' +++ error: fringe field lens ',A,' (',I5,') with length 0 - calculation stopped')", Items::Element};
    case EngineText::BuncherFrequency:
      return {"(' +++ Fehler: Buncher ',A,' (',I5,') mit Harmonischer ohne Systeml\xe4nge - Rechnung abgebrochen')",
              "(' +++ error: buncher ',A,' (',I5,') with harmonic and no line length - calculation stopped')", Items::Element};
    case EngineText::StretchLimit:
      // The literal is split right after the hex escape so that the following letter is not read
      // as one more hex digit of that escape. The same split appears in the QuantityFailed and
      // BackTraceDiverges texts.
      return {"('+++ Warnung: mehr als 10 Fehlerstrecken offen - ',A,' (',I5,') wird \xfc""bergangen')",
              "('+++ warning: more than 10 misaligned stretches open - ',A,' (',I5,') is passed over')", Items::Element};
    case EngineText::NotFinite:
      return {"(' +++ Fehler: keine endliche Zahl bei ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: value not finite at ',A,' (',I5,') - calculation stopped')", Items::Element};
    case EngineText::ZeroWidthPlane:
      return {"(' +++ Fehler: Emittanz ohne Strahlbreite in einer Ebene - Ebene unver\xe4ndert')",
              "(' +++ error: emittance without beam width in a plane - plane unchanged')", Items::None};
    case EngineText::ExternalMatrixNumber:
      return {"(' +++ Fehler: Matrix-Nummer von ',A,' (',I5,') nicht im Speicher - Tracking abgebrochen')",
              "(' +++ error: matrix number of ',A,' (',I5,') not in the store - tracking stopped')", Items::Element};
    case EngineText::QuantityFailed:
      return {"(' +++ Fehler: Fit-Gr\xf6\xdf""e nicht berechenbar - Fit abgebrochen')",
              "(' +++ error: fit quantity cannot be computed - fit stopped')", Items::None};
    case EngineText::ClosedOrbitFailed:
      return {"(' +++ Fehler: keine geschlossene Bahn gefunden - Fit abgebrochen')",
              "(' +++ error: no closed orbit found - fit stopped')", Items::None};
    case EngineText::ZeroTarget:
      return {"(' +++ Fehler: Beta oder Sollwert 0 bei einer Beta-Bedingung - Fit abgebrochen')",
              "(' +++ error: beta or target 0 in a beta constraint - fit stopped')", Items::None};
    case EngineText::QuadrupoleLength:
      return {"(' +++ Fehler: Quadrupol ',A,' (',I5,') mit L\xe4nge 0 als Fit-Variable - Fit abgebrochen')",
              "(' +++ error: quadrupole ',A,' (',I5,') of length 0 as fit variable - fit stopped')", Items::Element};
    case EngineText::ZeroHalfWidth:
      // Number texts take the integer alone and no label.
      return {"(' +++ Fehler: Strahlbreite 0 in Koordinate',I2,' - kein Koeffizient')",
              "(' +++ error: beam half-width 0 in coordinate',I2,' - no coefficient')", Items::Number};
    case EngineText::BackTraceSingular:
      return {"(' +++ Fehler: Transfermatrix singul\xe4r - Startbahn unver\xe4ndert')",
              "(' +++ error: transfer matrix singular - start trajectory unchanged')", Items::None};
    case EngineText::BackTraceDiverges:
      return {"(' +++ Fehler: R\xfc""ckrechnung konvergiert nicht - Startbahn unver\xe4ndert')",
              "(' +++ error: back-tracing does not converge - start trajectory unchanged')", Items::None};
    case EngineText::QuickFitMode:
      return {"(' +++ Fehler: Schnellfit-Modus',I6,' gibt es nicht')",
              "(' +++ error: quick fit mode',I6,' does not exist')", Items::Number};
    case EngineText::QuickFitNoVariable:
      return {"(' +++ Fehler: weder Steerer noch Dipol vor dem Endelement - kein Fit')",
              "(' +++ error: neither steerer nor dipole before the end element - no fit')", Items::None};
    // ELFIT sends this kind, with no label or number, when its sums or its coefficients give no
    // ellipse.
    case EngineText::EllipseFitDegenerate:
      return {"(' +++ Fehler: die Punkte ergeben keine Ellipse')",
              "(' +++ error: the points give no ellipse')", Items::None};
  }
  // The fallback prints an empty literal in either language and takes no items.
  return {"('')", "('')", Items::None};
}

}  // namespace

// label and number reach the format only when the text asks for them. ELFIT passes the kind alone,
// which suits texts that take nothing.
void engine_message(Program& p, EngineText k, std::string_view label, int number) {
  const TextPair t = text_of(k);
  // Only the letter 'E' selects English. Any other letter gives the German text.
  const std::string_view format = p.MESSAGE_TABLE.letter == 'E' ? t.english : t.german;
  switch (t.items) {
    case Items::Element: show_formatted(p, format, {label, number}, 0); break;
    case Items::Number: show_formatted(p, format, {number}, 0); break;
    case Items::None: show_formatted(p, format, {}, 0); break;
  }
}

}  // namespace tarvo
