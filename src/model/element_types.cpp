// The element type table: per type its identifier, its long name, its German name and what the
// element parameters 4 to 8 (and the subtype, where it matters) mean, in both dialog languages.
#include "model/element_types.h"

#include <cstdlib>

namespace tarvo {

namespace {

// One row per type code in code order: row k − 1 describes type k, so THIN_LENS is type 1 and the
// last row, "#40", is type 40. Each row gives the identifier, the long name, the German name, then
// the parameter texts in English and in German. Parameter texts point at other rows by number ("as
// type 17", "as type 12"), so inserting or reordering a row changes the meaning of every later
// type code and breaks those references.
constexpr ElementType types[ELEMENT_TYPE_COUNT] = {
    {"THIN_LENS", "Thin Lens", "Dünne Linse",
     "5 strength S (1/mm): x' += S*x and y' += S*y, so a negative S focuses (S = -1/f); 6, 7 apertures x, y (mm)",
     "5 Stärke S (1/mm): x' += S*x und y' += S*y, ein negatives S fokussiert also (S = -1/f); 6, 7 Aperturen x, y (mm)"},
    {"DRIFT", "Drift Space", "Driftstrecke",
     "4 length (mm)",
     "4 Länge (mm)"},
    {"QUADRUPOLE", "Quadrupole", "Quadrupol",
     "4 length (mm); 5 strength as the signed root of k (1/mm; negative focuses in x); 6, 7 apertures x, y (mm)",
     "4 Länge (mm); 5 Stärke als Wurzel aus k mit Vorzeichen (1/mm; negativ fokussiert in x); "
     "6, 7 Aperturen x, y (mm)"},
    {"SKEW_QUADRUPOLE", "Skew Quadrupole", "Gedrehter Quadrupol",
     "as type 3, but not turned: computed as an upright quadrupole that focuses vertically, whatever the sign of 5 "
     "(length 0: as type 3); a skew quadrupole is type 22, subtype 2",
     "wie Typ 3, aber nicht gedreht: gerechnet als aufrechter Quadrupol, der vertikal fokussiert, gleich welches "
     "Vorzeichen 5 hat (Länge 0: wie Typ 3); ein gedrehter Quadrupol ist Typ 22, Subtyp 2"},
    {"SBEND", "Horizontal Dipole", "Horizontaler Dipol",
     "4 bend angle (degrees); 5 bending radius (mm; positive bends to the right); 6, 7 apertures (mm)",
     "4 Ablenkwinkel (Grad); 5 Radius (mm; positiv lenkt nach rechts ab); 6, 7 Aperturen (mm)"},
    {"SBEND", "Vertical Dipole", "Vertikaler Dipol",
     "as type 5 in the vertical plane (a positive radius bends down)",
     "wie Typ 5 in der vertikalen Ebene (positiver Radius lenkt nach unten ab)"},
    {"POLE_FACE_ROTATION", "Horizontal Pole Face Rotation", "Horizontale Polkantendrehung",
     "4 edge angle (degrees); 5 radius (mm), that of the dipole beside it",
     "4 Kantenwinkel (Grad); 5 Radius (mm), der des Dipols daneben"},
    {"POLE_FACE_ROTATION", "Vertical Pole Face Rotation", "Vertikale Polkantendrehung",
     "as type 7 for vertical dipoles",
     "wie Typ 7 für vertikale Dipole"},
    {"MATRIX_X", "Horizontal Matrix", "Horizontale Matrix",
     "4 to 7 the horizontal 2x2 matrix (4 and 7 on the diagonal, 5 and 6 off it)",
     "4 bis 7 die horizontale 2x2-Matrix (4 und 7 auf der Diagonale, 5 und 6 daneben)"},
    {"MATRIX_Y", "Vertical Matrix", "Vertikale Matrix",
     "as type 9 for the vertical plane",
     "wie Typ 9 für die vertikale Ebene"},
    {"ROTATION", "Longitudinal Rotation", "Drehung um die Strahlachse",
     "5 angle of the rotation about the beam axis (degrees); 6, 7 apertures (mm)",
     "5 Drehwinkel um die Strahlachse (Grad); 6, 7 Aperturen (mm)"},
    {"MATRIX", "External Matrix", "Externe Matrix",
     "subtype: number of the stored matrix; 4 length (mm) when 5 is 0, else 4 angle (degrees) and 5 radius (mm); "
     "6, 7 apertures (mm)",
     "Subtyp: Nr. der gespeicherten Matrix; "
     "4 Länge (mm), wenn 5 gleich 0 ist, sonst 4 Winkel (Grad) und 5 Radius (mm); 6, 7 Aperturen (mm)"},
    {"BLOCK_DEFINITION", "Block Definition", "Blockdefinition",
     "a subtype other than 0 opens a block, subtype 0 closes it",
     "ein Subtyp ungleich 0 öffnet einen Block, Subtyp 0 schließt ihn"},
    {"REFERENCE", "Reference", "Referenz",
     "subtype: the name of a block in quotes calls that block; a number n refers to element n",
     "Subtyp: der Name eines Blocks in Apostrophen ruft diesen Block auf; eine Zahl n verweist auf Element n"},
    {"RFCAVITY", "Buncher", "Buncher",
     "5 strength (1/mm); 7 frequency (MHz; 0 or below: RF periods over the line); 6 aperture (mm); "
     "4 driving function generator",
     "5 Stärke (1/mm); 7 Frequenz (MHz; 0 oder kleiner: HF-Perioden über die Strahlführung); 6 Apertur (mm); "
     "4 treibender Funktionsgenerator"},
    {"#16", "Miscellaneous", "Steuerelement",
     "the subtype chooses a control function: 1, -1 dipole field index and aperture on, off; "
     "2, 3 multiplet length rule; 4, 5 position marks; "
     "6 stripper energy loss (5 foil thickness, 6 foil mass number, 7 foil atomic number); 9 marker",
     "der Subtyp wählt eine Steuerfunktion: 1, -1 Feldindex und Apertur der Dipole ein, aus; "
     "2, 3 Längenregel der Multipletts; 4, 5 Positionsmarken; "
     "6 Energieverlust im Stripper (5 Foliendicke, 6 Massenzahl, 7 Ordnungszahl der Folie); 9 Marke"},
    {"SLIT_H", "Horizontal Slit", "Horizontaler Schlitz",
     "4 length (mm); 5 opening slope (the exit edges move by 5 times 4); 6 left jaw, 7 right jaw (mm)",
     "4 Länge (mm); 5 Öffnungssteigung (die Ausgangskanten rücken um 5 mal 4); 6 linke, 7 rechte Backe (mm)"},
    {"SLIT_V", "Vertical Slit", "Vertikaler Schlitz",
     "as type 17 with 6 upper jaw, 7 lower jaw",
     "wie Typ 17 mit 6 oberer, 7 unterer Backe"},
    {"MISALIGNMENT_H", "Horizontal Misalignment", "Horizontaler Justierfehler",
     "4 displacement dx (mm); 5 angle (rad); 6, 7 ranges of a random displacement and angle; "
     "subtype n: taken back after the n following elements",
     "4 Versatz dx (mm); 5 Winkel (rad); 6, 7 Bereiche eines zufälligen Versatzes und Winkels; "
     "Subtyp n: nach den n folgenden Elementen zurückgenommen"},
    {"MISALIGNMENT_V", "Vertical Misalignment", "Vertikaler Justierfehler",
     "as type 19 in the vertical plane (4 displacement dy)",
     "wie Typ 19 in der vertikalen Ebene (4 Versatz dy)"},
    {"MULTIPOLE", "Multipole", "Multipol",
     "subtype 1 steerer, 2 quadrupole, 3 sextupole, 4 octupole, 5 decapole, 6 dodecapole, "
     "9 quadrupole fringe-field lens; "
     "5 integrated strength k of order n = subtype - 1 (1/mm**n; a steerer's kick in rad): KnL = -n! * k, "
     "in 1/m**n 1000**n times that; 6, 7 apertures (mm); 4 driving function generator",
     "Subtyp 1 Steerer, 2 Quadrupol, 3 Sextupol, 4 Oktupol, 5 Dekapol, 6 Dodekapol, "
     "9 Randfeldlinse eines Quadrupols; "
     "5 integrierte Stärke k der Ordnung n = Subtyp - 1 (1/mm**n; bei einem Steerer der Kick in rad): KnL = -n! * k, "
     "in 1/m**n das 1000**n-fache; 6, 7 Aperturen (mm); 4 treibender Funktionsgenerator"},
    {"SKEW_MULTIPOLE", "Skew Multipole", "Gedrehter Multipol",
     "as type 21 for the skew orders (subtype 1 vertical steerer, 2 skew quadrupole, ...)",
     "wie Typ 21 für die gedrehten Ordnungen (Subtyp 1 vertikaler Steerer, 2 gedrehter Quadrupol, ...)"},
    {"SOLENOID", "Solenoid", "Solenoid",
     "4 length (mm); 5 strength K = B/(2 B rho) (1/mm); 6, 7 apertures (mm)",
     "4 Länge (mm); 5 Stärke K = B/(2 B rho) (1/mm); 6, 7 Aperturen (mm)"},
    {"#24", "unspecified #24", "Wienfilter",
     "Wien filter: 4 length (mm); 5 strength K (1/mm); 6, 7 apertures (mm)",
     "Wienfilter: 4 Länge (mm); 5 Stärke K (1/mm); 6, 7 Aperturen (mm)"},
    {"E_DEFLECTING_FIELD", "Hor. Electric Deflecting Field", "Horizontaler elektrischer Ablenker",
     "4 deflection angle (degrees); 5 radius (mm); 6, 7 apertures (mm)",
     "4 Ablenkwinkel (Grad); 5 Radius (mm); 6, 7 Aperturen (mm)"},
    {"E_DEFLECTING_FIELD", "Vert. Electric Deflecting Field", "Vertikaler elektrischer Ablenker",
     "as type 25 in the vertical plane",
     "wie Typ 25 in der vertikalen Ebene"},
    {"POLE_FACE_ROTATION", "H.Pole Face Rotation", "Horizontale Kante eines Ablenkers",
     "the face of an electric deflector, without optical effect",
     "Kante eines elektrischen Ablenkers, ohne optische Wirkung"},
    {"POLE_FACE_ROTATION", "V.Pole Face Rotation", "Vertikale Kante eines Ablenkers",
     "as type 27 in the vertical plane",
     "wie Typ 27 in der vertikalen Ebene"},
    {"HMONITOR", "Horizontal Monitor", "Horizontaler Monitor",
     "4 calculated beam position (mm, written by the calculation); 6 measured width (mm); "
     "7 measured position (mm); 8 polarity (+1 or -1)",
     "4 gerechnete Strahllage (mm, von der Rechnung geschrieben); 6 gemessene Breite (mm); 7 gemessene Lage (mm); "
     "8 Polarität (+1 oder -1)"},
    {"VMONITOR", "Vertical Monitor", "Vertikaler Monitor",
     "as type 29 in the vertical plane",
     "wie Typ 29 in der vertikalen Ebene"},
    {"TOOL_BOX_BLOCK", "Tool Box", "Werkzeugkasten",
     "a subtype other than 0 opens a tool box, subtype 0 closes it",
     "ein Subtyp ungleich 0 öffnet einen Werkzeugkasten, Subtyp 0 schließt ihn"},
    {"TRANSPORT_MATRIX", "Transport Matrix", "Transportmatrix",
     "as type 12, for a matrix of the TRANSPORT program",
     "wie Typ 12, für eine Matrix des Programms TRANSPORT"},
    {"STRIPPER", "Stripper", "Stripper",
     "5 new energy (MeV/u) when above 0, else the change of energy; 6 new mass (u); 7 new charge state (0 keeps it)",
     "5 neue Energie (MeV/u), wenn über 0, sonst die Energieänderung; 6 neue Masse (u); "
     "7 neuer Ladungszustand (0 behält ihn)"},
    {"STRAGGLING", "Straggling", "Straggling",
     "6 angular spread (rad, added to the angular half-width; shown in mrad); "
     "7 momentum spread (a fraction: 0.001 is one per mille)",
     "6 Winkelstreuung (rad, zur halben Winkelbreite addiert; angezeigt in mrad); "
     "7 Impulsstreuung (ein Bruchteil: 0.001 ist ein Promille)"},
    {"DEGRADER_X", "Horizontal Degrader", "Horizontaler Degrader",
     "4 new energy (MeV/u) when above 0, else the change of energy; 5 momentum gradient dp/dx (1/mm); "
     "6 angular spread (rad, shown in mrad); 7 momentum spread (a fraction: 0.001 is one per mille, shown in %); "
     "the slopes stay",
     "4 neue Energie (MeV/u), wenn über 0, sonst die Energieänderung; 5 Impulsgradient dp/dx (1/mm); "
     "6 Winkelstreuung (rad, angezeigt in mrad); 7 Impulsstreuung (ein Bruchteil: 0.001 ist ein Promille, "
     "angezeigt in %); die Steigungen bleiben"},
    {"DEGRADER_Y", "Vertical Degrader", "Vertikaler Degrader",
     "as type 35 in the vertical plane",
     "wie Typ 35 in der vertikalen Ebene"},
    {"GRAPHICS", "Graphics", "Grafik",
     "subtype 11 or 12: 4 to 8 the widths drawn in the floor plan",
     "Subtyp 11 oder 12: 4 bis 8 die im Lageplan gezeichneten Breiten"},
    {"ATTRIBUTE", "Attribute", "Attribut",
     "subtype: attribute input group 1 to 10; 4 to 8 its values",
     "Subtyp: Attributgruppe 1 bis 10; 4 bis 8 ihre Werte"},
    {"FUNCTION_GENERATOR", "Function", "Funktionsgenerator",
     "a function-generator definition or support point",
     "Definition oder Stützpunkt eines Funktionsgenerators"},
    {"#40", "unspecified #40", "ohne Bedeutung",
     "not used",
     "nicht benutzt"},
};

}  // namespace

// A negative code, which the element table uses for a switched-off element, gets the row of its
// absolute value: −3 and 3 both give the quadrupole row. Code 0 and any code beyond
// ±ELEMENT_TYPE_COUNT get a value-initialised ElementType instead of a row. The row is returned by
// value.
ElementType element_type(int type) {
  // The range test runs before std::abs, so only values within ±ELEMENT_TYPE_COUNT reach it and
  // abs cannot overflow. The test for 0 keeps types[−1] from being read. Example: type −5 passes,
  // t = 5, and types[4] is the horizontal dipole.
  if (type < -ELEMENT_TYPE_COUNT || type > ELEMENT_TYPE_COUNT || type == 0) return {};
  const int t = std::abs(type);
  return types[t - 1];
}

// Only an upper-case 'D' selects the German text. Every other letter, lower-case 'd' included,
// gives the English one. For a code that element_type rejects, the fields of its empty row are
// returned.
std::string_view type_parameters(int type, char letter) {
  const ElementType row = element_type(type);
  return letter == 'D' ? row.parameters_de : row.parameters_en;
}

// Identifiers do not tell types apart. Types 5 and 6 both give SBEND, types 7, 8, 27 and 28 give
// POLE_FACE_ROTATION, and types 25 and 26 give E_DEFLECTING_FIELD. Code that must tell such types
// apart has to compare the type codes or the long names.
FixedText<32> type_identifier(int type) { return FixedText<32>(element_type(type).identifier); }
// The long name separates the types that share an identifier, for example "Horizontal Dipole" and
// "Vertical Dipole" for types 5 and 6. The longest long names in the table, such as "Hor. Electric
// Deflecting Field" at 30 characters, stay within the 32 characters of the result.
FixedText<32> type_long_name(int type) { return FixedText<32>(element_type(type).long_name); }

}  // namespace tarvo
