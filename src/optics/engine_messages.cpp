// Texts of the engine's own error and warning lines, German and English (Latin-1 bytes).
#include "optics/engine_messages.h"

#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct TextPair {
  const char* german;
  const char* english;
  bool names_element;
};

TextPair text_of(EngineText k) {
  switch (k) {
    case EngineText::NoParticle:
      return {"(' +++ Fehler: kein Teilchen definiert (Ladung oder Geschwindigkeit 0) - keine Rechnung')",
              "(' +++ error: no particle defined (charge or velocity 0) - no calculation')", false};
    case EngineText::NoSeparateParticle:
      return {"(' +++ Fehler: kein Strahlteilchen definiert (Ladung oder Geschwindigkeit 0) - keine Rechnung')",
              "(' +++ error: no beam particle defined (charge or velocity 0) - no calculation')", false};
    case EngineText::MomentumDeviation:
      return {"(' +++ Fehler: dp/p der Startbahn ist -1 oder kleiner - keine Rechnung')",
              "(' +++ error: dp/p of the start trajectory is -1 or less - no calculation')", false};
    case EngineText::ZeroRadius:
      return {"(' +++ Fehler: Radius 0 bei ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: radius 0 at ',A,' (',I5,') - calculation stopped')", true};
    case EngineText::PoleFaceSingular:
      return {"(' +++ Fehler: Kante ',A,' (',I5,') mit Radius 0 oder Winkel 90 Grad - Rechnung abgebrochen')",
              "(' +++ error: pole face ',A,' (',I5,') with radius 0 or angle 90 degrees - calculation stopped')", true};
    case EngineText::ExitFaceMissed:
      return {"('+++ Warnung: Bahn trifft die Austrittskante von ',A,' (',I5,') nicht - lineare Rechnung')",
              "('+++ warning: the ray misses the exit face of ',A,' (',I5,') - linear calculation')", true};
    case EngineText::EnergyBelowZero:
      return {"(' +++ Fehler: Energie unter 0 hinter ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: energy below 0 behind ',A,' (',I5,') - calculation stopped')", true};
    case EngineText::FringeLensLength:
      return {"(' +++ Fehler: Randfeldlinse ',A,' (',I5,') mit L\xe4nge 0 - Rechnung abgebrochen')",
              "(' +++ error: fringe field lens ',A,' (',I5,') with length 0 - calculation stopped')", true};
    case EngineText::BuncherFrequency:
      return {"(' +++ Fehler: Buncher ',A,' (',I5,') mit Harmonischer ohne Systeml\xe4nge - Rechnung abgebrochen')",
              "(' +++ error: buncher ',A,' (',I5,') with harmonic and no line length - calculation stopped')", true};
    case EngineText::StretchLimit:
      return {"('+++ Warnung: mehr als 10 Fehlerstrecken offen - ',A,' (',I5,') wird \xfc""bergangen')",
              "('+++ warning: more than 10 misaligned stretches open - ',A,' (',I5,') is passed over')", true};
    case EngineText::NotFinite:
      return {"(' +++ Fehler: keine endliche Zahl bei ',A,' (',I5,') - Rechnung abgebrochen')",
              "(' +++ error: value not finite at ',A,' (',I5,') - calculation stopped')", true};
    case EngineText::ZeroWidthPlane:
      return {"(' +++ Fehler: Emittanz ohne Strahlbreite in einer Ebene - Ebene unver\xe4ndert')",
              "(' +++ error: emittance without beam width in a plane - plane unchanged')", false};
  }
  return {"('')", "('')", false};
}

}  // namespace

void engine_message(Program& p, EngineText k, std::string_view label, int number) {
  const TextPair t = text_of(k);
  const std::string_view format = p.MESSAGE_TABLE.letter == 'E' ? t.english : t.german;
  if (t.names_element)
    show_formatted(p, format, {label, number}, 0);
  else
    show_formatted(p, format, {}, 0);
}

}  // namespace tarvo
