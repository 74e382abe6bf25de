// The delivered command table checked entry by entry against a table typed independently of the
// table's source: every keyword with its number and shortest abbreviation, every command's
// argument kinds, defaults and prompts in both languages; then the keyword match and the entry and
// removal of stored-procedure names.
#include "interp/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp/command_reader.h"
#include "interp/language.h"
#include "platform/text/latin1.h"
#include "support/test_program.h"

namespace tarvo {
namespace {

// One row of the command table as typed here, checked against the delivered records in both
// languages. `number` is the command's slot. `abbreviation` is how many leading letters must be
// typed. `kinds` holds one character per argument and is compared with `ARG_KINDS`. The prompts
// are written in UTF-8 and converted to Latin-1 before the comparison. `parse_defaults` must yield
// exactly as many entries from `defaults` as `kinds` has characters, or the test stops for that
// command.
struct ExpectedCommand {
  int number;
  const char* keyword;
  // Compared with `CMD_ABBREV` for the same slot, which holds the same value in the German and
  // English records.
  int abbreviation;
  // Read position by position against the argument slots that follow `ARG_START[number]`.
  const char* kinds;
  const char* defaults;  // as written: numbers, "text", blank, "text" (English "TEXT")
  // May contain umlauts; `utf8_to_latin1` turns it into the delivered single-byte form before it
  // is compared with `prompt`.
  const char* german;
  const char* english;
};

// Commands with arguments.
const ExpectedCommand kCommands[] = {
    {1, "KELE", 4, "RRR", "1, 1, 0",
     "Element-Nr, Parameter-Nr, Wert",
     "Element NO., PARAMETER NO., VALUE"},
    {2, "KSOL", 2, "RRR", "1, 4, 1",
     "Sollwert-Nr, Parameter-Nr, Wert",
     "fitting constraint no., parameter no., value"},
    {3, "KELL", 4, "RRRRRRR", "100, 0, 100, 0, 0, 0, 0",
     "Eingangsellipsoid: x**2,x*x`,y**2,y*y` (mm,rad), l**2, (dp/p)**2 (kein Promille), l*dp/p",
     "ellipsoid at entrance: x**2,x*x`,y**2,y*y` (mm,rad), l**2, (dp/p)**2 (not per mille), l*dp/p"},
    {4, "KTEI", 2, "RRRRRR", "0, 0, 0, 0, 0, 0",
     "Eingangskoordinaten",
     "single particle coordinates"},
    {7, "AELE", 4, "RRRR", "1, 1000, 0, 0",
     "Elementliste von Nr, bis Nr, Typ,Subtyp",
     "element list from no., thru no., type,subtype"},
    {8, "AENV", 3, "RRR", "1, 1000, 1",
     "Enveloppe von Nr, bis Nr, Mode",
     "envelope from no., thru no., mode"},
    {12, "TEIL", 3, "R", "1000",
     "System geht nur bis Nr",
     "system ends with el.no."},
    {14, "RECH", 3, "R", "0",
     "reset ja oder nein? (1/0)",
     "reset - yes or no? (1/0)"},
    {18, "KRAU", 3, "RR", "0, 0",
     "Teilchenstrom (el.Milliampere),Teilchen pro Bunch",
     "particle current (el.milliamp),particles per bunch"},
    {21, "FINI", 3, "RR", "0, 0",
     "Plot usw.",
     "plot ect."},
    {26, "PROT", 3, "RRR", "0, 0, 0",
     "Eingabeprotokoll, echo, replay  ein/aus (0/1)",
     "Input protocol, echo, replay  on/off (0/1)"},
    {27, "COPY", 3, "RRR", "1, 1, 1000",
     "Kopieren von Nr, bis Nr, hinter Nr",
     "copy from no., thru no., after el.no."},
    {30, "FSTD", 2, "RRR", "1, 0, 0",
     "Typ der Fitbed., Sollwert(e)",
     "type of fitting constr., value(s)"},
    {31, "VSTD", 1, "RR", "2, 2",
     "Zahl der Quadrupole, der Variablen",
     "no. of quadrupoles, of variables"},
    {32, "KAKZ", 3, "RRRRRR", "10, 0, 1, 10, 0, 1",
     "x**2,Neig.,x-emit, y**2,Neig.,y-emit",
     "x**2,slope,x-emit, y**2,slope,y-emit"},
    {33, "KEMI", 3, "RR", "10, 10",
     "x-Emittanz, y-Emittanz (mm*mrad)",
     "x-emittance, y-emittance (mm*mrad)"},
    {34, "KBET", 2, "R", "13.382",
     "Teilchen-beta (v/c,%) oder MeV/u",
     "particle-beta (v/c,%) or MeV/u"},
    {35, "QFIT", 2, "RRR", "1000, 10, 10",
     "Elem.-Nr, x, y dort",
     "elem.no., x, y there"},
    {40, "#PRO", 2, "C", "\"....\"",
     "Prozedurname (Apostr!)",
     "procedure name (quotes!)"},
    {42, "LISP", 3, "C", "\"ALLE\"",
     "Prozedurname (Apostr!)",
     "procedure name (quotes!)"},
    {47, "KPRO", 3, "CR", "\"....\", 1",
     "Prozedurname (Apostr!), Anweisungs-Nr",
     "procedure name (quotes!), command no."},
    {49, "SOLB", 4, "RRRRRR", "0, 0, 0, 0, 0, 0",
     "Sollbahn am Anfang",
     "reference particle coordinates"},
    {50, "KART", 3, "RR", "238.051, 25",
     "Teilchenmasse, -ladung",
     "mass, charge of particle"},
    {53, "SKIP", 2, "C", "\"TEST\"",
     "Name des optischen Systems (Apostr!)",
     "Name of optical system (quotes!)"},
    {57, "INPU", 3, "CRRRRRRRR", "\".\", 0, 2, 1, 100, 0, 20, 20, 0",
     "Element-Parameter",
     "element parameters"},
    {58, "/TRA", 1, "R", "1",
     "Matrix-Nr.",
     "matrix no."},
    {59, "TUNE", 2, "RR", "0.25, 0.25",
     "Q-horizontal, Q-vertikal",
     "Q-horizontal, Q-vertical"},
    {60, "LINK", 3, "CRR", "\"....\", 1, 1000",
     "Systemname (Apostr!), Kop. von, bis Nr",
     "system name (quotes!), cop.from, thru #"},
    {61, "LAZY", 3, "RRRR", "1000, 1000, 0, 0",
     "Ausschalten von Nr, bis Nr, Typ,Subtyp",
     "turn off from no., thru no.,type,subtype"},
    {62, "BUSY", 3, "RRRR", "1, 1000, 0, 0",
     "Einschalten von NR, bis NR, Typ,Subtyp",
     "turn on from no., thru no.,type,subtype"},
    {63, "PENV", 3, "RRR", "1, 1000, 1",
     "Enveloppe plotten von Nr, bis Nr, Mode",
     "plot of envelope from no., thru no."},
    {69, "PUTM", 4, "R", "150",
     "Wo sollen die Matrizen hin",
     "where are the matricens to be put"},
    {70, "PUTS", 4, "R", "1",
     "Wo soll das Ellipsoid hin",
     "where is the ellipsoid to be put"},
    {71, "PUTA", 4, "R", "1",
     "Wo soll die Akzeptanz hin",
     "where is the acceptance to be puT"},
    {72, "GETM", 4, "R", "150",
     "Woher kommen die Matrizen",
     "where do the matrices come from"},
    {73, "GETS", 4, "R", "1",
     "Woher kommt das Ellipsoid",
     "where does the ellipsoid come from"},
    {74, "GETA", 4, "R", "1",
     "Woher kommt die Akzeptanz",
     "where does the acceptance come from"},
    {75, "LESM", 4, "R", "1",
     "Nr der zu lesenden Modifikation",
     "no. of modification to be read"},
    {76, "SAVM", 4, "R", "1",
     "Quadrupoleinstellungen speichern unter Nr",
     "quadrupole settings store as modification NO."},
    {77, "DELE", 4, "RRRR", "0, 0, 0, 0",
     "Löschen von Element-Nr, bis Nr",
     "delete element no., thru no."},
    {78, "IELE", 2, "RRR", "1, 5, 0",
     "Element-Nr, Parameter-Nr, Inkrement",
     "element no., parameter no., increment"},
    {79, "ISOL", 2, "RR", "1, 0",
     "Sollwert-Nr, Sollwert-Inkrement",
     "fitting constraint no., increment"},
    {80, "KORE", 3, "RR", "0, 0",
     "Element-Nr, gekoppelt mit Nr",
     "element no., coupled with no."},
    // The loop value of CONT has a question of its own; the other description gives CONT none.
    {81, "CONT", 3, "R", "0",
     "Neuer Schleifenwert",
     "new loop value"},
    {82, "MOVE", 3, "RRR", "2, 2, 1",
     "Von Element-Nr, bis Nr, hinter Nr bringen",
     "from element no., thru no., after no."},
    {86, "NJOB", 2, "C", "\"....\"",
     "Neuer Name des optischen Systems (Apostr!)",
     "new name of current optical system (quotes!)"},
    {88, "KRND", 3, "RR", "0.35, 4",
     "Randfeld-Koeffizienten für Dipole",
     "dipole fringe field coefficients"},
    {89, "TSTD", 4, "RR", "0, 0",
     "Standardteilchen-Typ in x, y",
     "standard particle type in x, y"},
    {96, "IVAR", 2, "RR", "1, 0",
     "Variablen-Nr, Inkrement",
     "variable no., increment"},
    {97, "KZUF", 2, "R", "12345",
     "Startwert des Zufallszahlen-Generators",
     "starting value of random number generator"},
    {98, "PMOD", 2, "RRRRRR", "1, 12, 34, 13, 56, 1",
     "Enveloppen-Mode,Ebenen,Wolkenmode",
     "envelope mode, phase planes, cloud mode"},
    {99, "NPER", 2, "RR", "1, 1000",
     "Normalperiode von Nr, bis Nr",
     "normal period from no., thru no."},
    {100, "KOMP", 3, "RR", "1, 110",
     "Umläufe, Mode",
     "no. of revolutions"},
    {102, "AXEN", 2, "RRRRRRRRR", "100, 0.01, 100, 0.01, 100, 0.01, 100, 1000, 100",
     "Max.der 6 Koord.,Beta-Fkt..",
     "max of 6 coord,beta func..."},
    {103, "FIXI", 3, "RRR", "1000, 1, 100",
     "Punkte,Umläufe,Separatrix-P.",
     "points,revolutions,separatrix points"},
    {104, "OVER", 2, "RRR", "1, 1, 1000",
     "Kopieren von Nr, bis Nr, über Nr",
     "copy from no., thru no., over no."},
    {105, "MORD", 3, "RR", "100, 1",
     "Max. Ordnung v. Multipolen, Mode",
     "maximum order of multipoles"},
    {107, "ZYKL", 2, "RR", "0, 0",
     "System beginnt mit Elem-Nr, deltaz ab da",
     "system starts with elem no., offset (mm)"},
    {108, "TAUS", 2, "RR", "1, 1000",
     "Reihenfolge umkehren von Elem-Nr, bis Elem-Nr",
     "reverse sequence from elem no., thru elem no."},
    {109, "RKOF", 2, "RRR", "1, 1, 0",
     "m und n der Gleichung m*qh+n*qv=s",
     "m and n of equation m*Qh+n*Qv=S"},
    {111, "SCRA", 2, "C", "\"....\"",
     "Name des zu löschenden Systems (Apostr!)",
     "name of system to be scratched (quotes!)"},
    {112, "PSUR", 2, "RRRRRRR", "1000, 0, 0, 0, 0, 700, 100",
     "x,y,phi,x-max,y-max,r-Qua,r-Ror",
     "x,y,phi,x-max,y-max,r-qua,r-pip"},
    {113, "HCOP", 2, "XR", "blank, 11",
     "File-Name(in Apostr!),Mode(1,2 oder 3)",
     "File-Name(quotes),Mode(1,2, or 3)"},
    {114, "QURF", 2, "RRR", "1, 1000, 0",
     "Randfeldlinsen von Nr, bis Nr, ein(1)/ aus(0)",
     "fringe field lenses from, thru, on/off (1/0)"},
    {115, "INQU", 3, "R", "1",
     "Element-Nr. bzw. Label",
     "element no. or label"},
    {116, "+CURSOR", 1, "RRRRR", "0, 0, 0, 1, 0",
     "Dia-#,x,y,Taste,Mode",
     "dia-#,x,y,key,mode"},
    {117, "EXPORT", 4, "XCRRR", "\"&.jix\" (English \"&.JIX\"), \"TARVO\", 1, 0, 0",
     "File-Name,-Typ(Apostr!),Mode,von,bis",
     "File-Name,-Type(quotes),mode,from,to"},
    {118, "IMPORT", 2, "XCRR", "\"&.JIX\", \"TARVO\", 1, 1",
     "File-Name,-Typ(in Apostr!),Mode,Mode2",
     "File-Name,-Type(quotes),mode,mode2"},
    {119, "TEST", 3, "RRRRRRRR", "1, 0, 0, 0, 0, 0, 0, 0",
     "Funktions-Code,Daten",
     "Function code, data"},
    {120, "SPOS", 2, "RRR", "0, 0, 0",
     "El-#,Ist-Pos.,Soll-Pos.",
     "El-#,Ist-Pos.,Soll-Pos."},
    {121, "KPOS", 3, "RRR", "0, 0, 0",
     "Mode (1 oder 2), Steerer",
     "Mode (1 or 2), steerer"},
    {122, "XEIN", 2, "RRRRR", "0, 0, 0, 1, 2",
     "Mag.lesen von#,bis#,VrtAcc,Mode,Inj/Ext",
     "Read magnets from#,to#,VrtAcc,Mode,inj/ext"},
    {123, "XAUS", 2, "RRRRR", "0, 0, 0, 2, 2",
     "Mag.setzen von#,bis#,VrtAcc,Mode,Inj/Ext",
     "Write magnets from#,to#,VrtAcc,Mode,inj/ext"},
    {124, "OPEN", 2, "XR", "blank, 11",
     "File-Name(in Apostr!),-Typ",
     "File-Name(quotes), type"},
    {125, "CLOSE", 2, "R", "11",
     "File-Typ",
     "File type"},
    {127, "LOCUS", 3, "RRRR", "1, 0, 0, 0",
     "nach Nr,x,y,phi // nach Nr,name,16-Nr,Maske",
     "after no,x,y,phi // after no,name,16-no,Mask"},
    {128, "LABEL", 4, "RR", "1, 10000",
     "Labelausgabe von Nr, bis Nr",
     "Label output from No, to No"},
    {129, "LABMOD", 4, "RRRRR", "3, 3000, 0, 2000, 0",
     "Typfilter, l-,phi-Linie, h-,phi-Label",
     "Type filter, l-,phi-line, h-,phi-label"},
    {130, "SAVOPT", 4, "XRRR", "\"&_op.MAK\" (English \"&_OP.MAK\"), 1, 11111, 1",
     "Optikfile,von El-#,bis El-#,mode",
     "optic file,from no.,thru no.,mode"},
    {131, "POSI", 3, "RRRR", "1, 1, 0, 1",
     "Positionieren von El-#, bis El-#, rel.Pos.,Mode",
     "Position of el-#, to el-#, rel.pos.,mode"},
    {132, "PUMA", 3, "R", "1",
     "Anzahl der Umläufe, >0 mit, <0 ohne Komprimieren vorher",
     "No. of turns, >0 with, <0 without compress in advance"},
    {133, "WOLKE", 1, "RRRR", "10000, 123400, 2, -1",
     "n Teilchen,Ebenen,Verteilungsart,Mode",
     "n particles,planes,distribution,mode"},
    {134, "BIN", 2, "RR", "200, 1000",
     "Anzahl der Bins, Counts pro Bin",
     "No of bins, counts per bin"},
    {135, "MISAL", 2, "RRRR", "0.0002, 0.2, 0.0002, 0.2",
     "dB/B-x,dx-Quad, dB/B-y,dy-Quad",
     "dB/B-x,dx-Quad, dB/B-y,dy-Quad"},
    {136, "RIVAD", 2, "X", "\"RIVAD\"",
     "Name der Rivad-Datei",
     "Name of Rivad file"},
    {137, "TSTART", 4, "R", "0",
     "Startzeit [ms]",
     "Start time [ms]"},
    {138, "BUNCH", 3, "RRRR", "60, 0.005, 4, 1",
     "phi[Grad],dp/p,Harmonische,Bucket(0/1)",
     "phi[degr],dp/p,rf harmonic,bucket(0/1)"},
    {139, "RESOK", 3, "RRRRRR", "4, 3, 0.6, 3, 5, 12",
     "Qh,Qv,dQ,bis Ord.(n=1),bis Ord.(n=S),S",
     "Qh,Qv,dQ,to ord.(n=1),to ord.(n=S),S"},
    {140, "QDIA", 2, "RRR", "-0.01, 0.01, 0.0005",
     "von dp/p,bis dp/p,Schrittweite",
     "from dp/p, to dp/p, step size"},
    {141, "PLAYER", 4, "RRRR", "0, 1, 15, 12",
     "ab Umlauf,Uml/Transf,Anzahl Transf,Mode",
     "from turn,turns/transf,no.of transf,mode"},
    {142, "NSTART", 2, "R", "0",
     "Start nach Umlauf",
     "Start after turn no."},
    {143, "TFMODE", 2, "R", "1",
     "Zeitfunktionen einfrieren (0) oder auftauen (1)",
     "Time functions freeze (0) or defrost (1)"},
    {145, "QPGRAD", 2, "RRR", "0, 8, 80",
     "Mode,y-Achse[T/m],x-Lücke[mm]",
     "mode,y axis[T/m],x gap[mm]"},
    {146, "AUTOFIT", 3, "RR", "-1, 0",
     "Autofit-Mode - 0=aus, 1=rech, 2=sync, 3=tune",
     "autofit mode - 0=off, 1=rech, 2=sync, 3=tune"},
    {148, "DEFBUMP", 4, "RRRRRRR", "0, 1, 0, 0, 0, 0, 0",
     "Nr.,Mode,Pos.,Steerer",
     "No.,Mode,Pos.,Steerer"},
    {149, "BUMP", 3, "RRR", "1, 0, 0",
     "Nr.,Wert 1,Wert 2",
     "No.,value 1,value 2"},
    {150, "DEFINE", 4, "XX", "blank, blank",
     "Symbol,Wert(Apostr!)",
     "Symbol,value(quotes!)"},
    {151, "ASYM", 3, "RR", "1, 10000",
     "Ausgabe Symbolliste von Nr, bis Nr",
     "List symbols from no., to no."},
    {152, "DSYM", 2, "RR", "1, 0",
     "Symbole löschen von Nr., bis Nr.",
     "Delete symbols from no., to no."},
    {153, "REFP", 3, "RRCX", "0, 0, blank, \"x\"",
     "Mode, bei Element, Punktname, Kommentar(Apostr)",
     "mode, at elem, point name, comment(quotes)"},
    {154, "ALIGN", 2, "RRRR", "1, 1, 0, 0",
     "Ebene(1,2), Mode(1,2,3), Steerer1, Steerer2",
     "plane(1,2), mode(1,2,3), steerer1, steerer2"},
    {157, "LANG", 3, "C", "\"D\"",
     "Dialogsprache (`D`=deutsch, `E`=englisch)",
     "dialog language (`D`=german, `E`=english)"},
    {158, "CBIN", 2, "RR", "200, 0",
     "Anzahl der Bins pro Achse, Counts pro Bin",
     "No. of bins per axis, counts per bin"},
    {159, "XLABEL", 2, "RRX", "1, 1, blank",
     "El-Nr.,mode(1...3),Text",
     "El-No.,mode(1...3),text"},
    {160, "UTIL", 2, "RR", "1, 0",
     "Utility aufrufen vom  typ, mode",
     "Invoke utility of type, mode"},
    {161, "MAKRO", 3, "XRX", "blank, 0, blank",
     "Name,mode(0;1...5),File",
     "Name,mode(0;1...5),File"},
    {162, "MENUE", 2, "XX", "blank, blank",
     "Menüname, Menüeintrag",
     "Menu name, menu item"},
    {164, "MKOMP", 2, "R", "3",
     "Ordnung der Zielmatrix (1...3) oder 0 (expandieren)",
     "Order of target matrix (1...3) or 0 (expand)"},
};

// A keyword whose slot takes no arguments: its argument count must be zero and its prompt span
// empty in both records.
struct ExpectedKeyword {
  int number;
  const char* keyword;
  int abbreviation;
};

// Keywords without arguments.
const ExpectedKeyword kKeywordsWithoutArguments[] = {
    {5, "AKOP", 2}, {6, "ASOL", 3}, {9, "ITER", 2}, {10, "FIT1", 4}, {11, "CURS", 2}, {13, "GANZ", 2},
    {15, "TEXT", 3}, {16, "ELLI", 2}, {17, "EINZ", 2}, {19, "DIM4", 4}, {20, "FIT2", 4}, {22, "AELL", 4},
    {23, "AVAR", 2}, {24, "PREL", 3}, {25, "PNUL", 2}, {28, "AUSG", 3}, {29, "RSET", 2}, {36, "ZEIT", 2},
    {37, "GROB", 2}, {38, "FEIN", 2}, {39, "DIM6", 4}, {41, "#END", 2}, {43, "SAVE", 4}, {44, "SAVP", 4},
    {45, "LESP", 4}, {46, "PLAK", 4}, {48, "SOLI", 4}, {51, "MATR", 4}, {52, "MATF", 4}, {54, "SAVS", 4},
    {55, "LESS", 4}, {56, "UNSV", 2}, {64, "LOES", 3}, {65, "PELL", 3}, {66, "FAKZ", 2}, {67, "FDWN", 2},
    {68, "MODE", 3}, {83, "ATYP", 2}, {84, "BTYP", 2}, {85, "KILL", 2}, {87, "AUFL", 3},
    {90, "PAKZ", 3}, {91, "PAGE", 3}, {92, "DELP", 4}, {93, "SYNC", 2}, {94, "BLOW", 2}, {95, "ZRUK", 2},
    {101, "EXPA", 4}, {106, "AFIX", 2}, {110, "DIR", 3}, {126, "DRAHT", 2}, {144, "POVRAY", 3},
    {147, "REVERT", 3}, {155, "REPORT", 3}, {156, "QOXEXP", 2}, {163, "EXIT", 3},
    {180, "STOP", 2},
};

// One written default: a number, or a text (German form, English form).
struct WrittenDefault {
  // True for "blank" and for quoted texts; `number` is then unused.
  bool is_text = false;
  // Filled by `strtof`, so it holds the single-precision value widened to double, as the delivered
  // table does.
  double number = 0.0;
  // Both hold the same text unless an "(English ...)" form follows. For "blank" both stay empty,
  // which `padded` turns into sixteen blanks.
  std::string german, english;
};

// Splits a written default list into entries, skipping any run of spaces and commas between them.
// Each entry is "blank", a quoted text with an optional English form, or a number. Example:
// `"&.jix" (English "&.JIX"), "TARVO", 1, 0, 0` gives five entries: the text &.jix/&.JIX, the text
// TARVO in both languages, then the numbers 1, 0 and 0.
std::vector<WrittenDefault> parse_defaults(const std::string& written) {
  std::vector<WrittenDefault> out;
  std::size_t i = 0;
  while (i < written.size()) {
    while (i < written.size() && (written[i] == ' ' || written[i] == ',')) ++i;
    if (i >= written.size()) break;
    WrittenDefault d;
    // The word blank stands for an all-blank text default, for example the first argument of HCOP.
    if (written.compare(i, 5, "blank") == 0) {
      d.is_text = true;
      i += 5;
    } else if (written[i] == '"') {
      // Texts contain no quote character, so the next quote closes the text.
      const std::size_t close = written.find('"', i + 1);
      d.is_text = true;
      d.german = d.english = written.substr(i + 1, close - i - 1);
      i = close + 1;
      // The marker is 11 characters long: space, "(English", space and the opening quote.
      if (written.compare(i, 11, " (English \"") == 0) {
        const std::size_t start = i + 11;
        const std::size_t end = written.find('"', start);
        d.english = written.substr(start, end - start);
        // Skips the closing quote and the ")" that follows it.
        i = end + 2;
      }
    } else {
      char* end = nullptr;
      // Delivered numbers are single-precision constants widened to double.
      d.number = static_cast<double>(std::strtof(written.c_str() + i, &end));
      // `strtof` stops at the comma or space after the number, and `i` continues from there.
      i = static_cast<std::size_t>(end - written.c_str());
    }
    out.push_back(d);
  }
  return out;
}

// Brings a text to a fixed width by padding with blanks or cutting the end. Example: "KELE" at
// width 8 becomes "KELE    ", as keywords are stored.
std::string padded(const std::string& text, std::size_t width) {
  std::string s = text;
  s.resize(width, ' ');
  return s;
}

// Each test gets fresh records from `delivered_command_records()`. `records` is declared first, so
// it is filled before the two references bind to elements 0 and 1. `at()` throws if fewer than two
// records exist, which fails the test rather than reading past the end.
class DeliveredTable : public ::testing::Test {
protected:
  std::vector<CommandRecord> records = delivered_command_records();
  const CommandRecord& german = records.at(0);
  const CommandRecord& english = records.at(1);
};

// Checks the record order, the slot count and the end marks of the start arrays, which close the
// span of the last slot.
TEST_F(DeliveredTable, RecordsAreGermanThenEnglishWithTheirSizes) {
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(german.letter, 'D');
  EXPECT_EQ(english.letter, 'E');
  for (const CommandRecord* r : {&german, &english}) {
    EXPECT_EQ(r->slot_count, 200);
    // One past the last used argument position. The kind stored there is blank, and entry 202
    // holds zero.
    EXPECT_EQ(r->ARG_START[201], 309);
    EXPECT_EQ(r->ARG_START[202], 0);
    EXPECT_EQ(r->PROMPT_START[202], 0);
    EXPECT_EQ(r->CMD_ABBREV[201], 0);
    EXPECT_EQ(r->CMD_ABBREV[202], 0);
    EXPECT_EQ(r->ARG_KINDS[309], ' ');
  }
  // The prompt area is larger for English, and `CMD_PROMPTS` is exactly as long as the capacity.
  EXPECT_EQ(german.prompt_capacity, 3520);
  EXPECT_EQ(english.prompt_capacity, 3600);
  EXPECT_EQ(german.CMD_PROMPTS.size(), 3520u);
  EXPECT_EQ(english.CMD_PROMPTS.size(), 3600u);
  // Prompt characters used: German 3501, English 3568; the rest is blank.
  EXPECT_EQ(german.PROMPT_START[201], 3502);
  EXPECT_EQ(english.PROMPT_START[201], 3569);
  EXPECT_EQ(german.CMD_PROMPTS.find_last_not_of(' '), 3500u);
  EXPECT_EQ(english.CMD_PROMPTS.find_last_not_of(' '), 3567u);
}

// Walks every command with arguments through both records. `SCOPED_TRACE` puts the number and
// keyword into each failure message.
TEST_F(DeliveredTable, EveryCommandWithArgumentsMatchesItsEntry) {
  for (const ExpectedCommand& e : kCommands) {
    SCOPED_TRACE(std::to_string(e.number) + " " + e.keyword);
    const std::vector<WrittenDefault> defaults = parse_defaults(e.defaults);
    // Keeps `kinds` and `defaults` aligned, so `e.kinds[a]` below stays inside the string.
    ASSERT_EQ(defaults.size(), std::string(e.kinds).size());
    for (const CommandRecord* r : {&german, &english}) {
      const bool is_german = r == &german;
      // Keywords are stored blank-padded to eight characters and are the same in both languages.
      EXPECT_EQ(r->CMD_KEYWORDS[e.number].view(), padded(e.keyword, 8));
      EXPECT_EQ(r->CMD_ABBREV[e.number], e.abbreviation);
      ASSERT_EQ(r->argument_count(e.number), static_cast<int>(defaults.size()));
      const std::string prompt = utf8_to_latin1(is_german ? e.german : e.english);
      // `prompt` returns the text without a colon; `prompt_with_colon` adds exactly one.
      EXPECT_EQ(r->prompt(e.number), prompt);
      EXPECT_EQ(r->prompt_with_colon(e.number), prompt + ":");
      for (std::size_t a = 0; a < defaults.size(); ++a) {
        // A command's arguments take consecutive slots starting at `ARG_START[number]`.
        const int slot = r->ARG_START[e.number] + static_cast<int>(a);
        EXPECT_EQ(r->ARG_KINDS[slot], e.kinds[a]);
        if (defaults[a].is_text) {
          // Text defaults are sixteen characters wide. Only EXPORT and SAVOPT give different texts
          // per language.
          EXPECT_EQ(r->ARG_DEFAULTS[slot].text(), padded(is_german ? defaults[a].german : defaults[a].english, 16));
        } else {
          EXPECT_EQ(r->ARG_DEFAULTS[slot].number(), defaults[a].number);
          // For a number default, the second half of the sixteen text characters must stay blank.
          EXPECT_EQ(r->ARG_DEFAULTS[slot].text().substr(8), std::string(8, ' '));
        }
      }
    }
  }
}

// Checks the commands without arguments, then the placeholder and free slots, and then that the
// lists cover slots 1 to 180.
TEST_F(DeliveredTable, KeywordsWithoutArgumentsPlaceholdersAndFreeSlots) {
  for (const ExpectedKeyword& e : kKeywordsWithoutArguments) {
    SCOPED_TRACE(e.keyword);
    for (const CommandRecord* r : {&german, &english}) {
      EXPECT_EQ(r->CMD_KEYWORDS[e.number].view(), padded(e.keyword, 8));
      EXPECT_EQ(r->CMD_ABBREV[e.number], e.abbreviation);
      EXPECT_EQ(r->argument_count(e.number), 0);
      // Equal start positions of this slot and the next one mean an empty prompt.
      EXPECT_EQ(r->PROMPT_START[e.number + 1], r->PROMPT_START[e.number]);
    }
  }
  for (const CommandRecord* r : {&german, &english}) {
    // Placeholders read " #165" and so on, with a leading blank and an abbreviation of 5. Typing
    // "#165" therefore matches none of them (see the case giving code 0 and command 201).
    for (int k = 165; k <= 179; ++k) {
      EXPECT_EQ(r->CMD_KEYWORDS[k].view(), padded(" #" + std::to_string(k), 8));
      EXPECT_EQ(r->CMD_ABBREV[k], 5);
      EXPECT_EQ(r->argument_count(k), 0);
    }
    // Free slots for stored-procedure names; `GETANW_ADDKEY` fills them from 181 upwards.
    for (int k = 181; k <= 200; ++k) {
      EXPECT_TRUE(r->CMD_KEYWORDS[k].is_blank());
      EXPECT_EQ(r->CMD_ABBREV[k], 0);
      EXPECT_EQ(r->argument_count(k), 0);
    }
  }
  // Every slot 1..180 is one of the two lists, the placeholders or STOP.
  EXPECT_EQ(std::size(kCommands) + std::size(kKeywordsWithoutArguments) + 15, 180u);
}

// Recomputes every German abbreviation: count the leading characters a keyword shares with each
// other keyword, take the largest count and add one. Example: KELE and KELL share "KEL", three
// characters, so KELE needs 4, as the table lists.
TEST_F(DeliveredTable, AbbreviationsAreOneMoreThanTheLongestSharedPrefix) {
  for (int k = 1; k <= 180; ++k) {
    const std::string_view kw = german.CMD_KEYWORDS[k].view();
    int longest = 0;
    for (int j = 1; j <= 180; ++j) {
      // Without this skip a keyword would share all eight characters with itself.
      if (j == k) continue;
      int n = 0;
      while (n < 8 && kw[n] == german.CMD_KEYWORDS[j].view()[n]) ++n;
      longest = std::max(longest, n);
    }
    // HCOP is delivered with 2 although no other keyword begins with H.
    if (k == 113) {
      // The computed rule alone would give 1 for HCOP.
      EXPECT_EQ(longest + 1, 1);
      EXPECT_EQ(german.CMD_ABBREV[k], 2);
      continue;
    }
    EXPECT_EQ(german.CMD_ABBREV[k], longest + 1) << kw;
  }
}

// A fraction becomes exact in double only after a float round trip, so these literals are the
// widened float values and not the decimal ones.
TEST_F(DeliveredTable, FractionsAreSinglePrecisionConstantsWidened) {
  const auto first_default = [&](int command) { return german.ARG_DEFAULTS[german.ARG_START[command]].number(); };
  // 0.35 in single precision, widened to double.
  EXPECT_EQ(first_default(88), 0.3499999940395355);   // KRND
  EXPECT_EQ(first_default(34), 13.381999969482422);   // KBET
  EXPECT_EQ(first_default(50), 238.05099487304688);   // KART
  // 0.25 is a power of two and converts without loss, so no widening error appears.
  EXPECT_EQ(german.ARG_DEFAULTS[german.ARG_START[59]].number(), 0.25);  // TUNE: exact
}

// --- the table in use ---

class TableInUse : public ::testing::Test {
protected:
  // The program under test; `p` refers to it for the whole test.
  testing::TestProgram t;
  Program& p = t.p();
  // Each test starts from the German record, because stored names and prompts depend on the
  // current language.
  void SetUp() override { select_language(p, 'D'); }
  // Runs `KOMDEC` on the word with its length and returns the match code. The matched slot is read
  // from `READER_STATE.current_command`. The cases below show the codes: 3 for a unique match, 2
  // for an ambiguous abbreviation, 1 for a guess, and 0 for no match with slot 201.
  int match(const std::string& word, int& command) {
    int n = static_cast<int>(word.size());
    const int code = KOMDEC(p, word, n);
    command = p.READER_STATE.current_command;
    return code;
  }
};

// The delivered prompt of 157 contains backquotes; the current record shows them as apostrophes.
// The English record also supplies its own EXPORT default.
TEST_F(TableInUse, PromptsShowApostrophesOnceCurrent) {
  EXPECT_EQ(current_command_record(p).prompt(157), "Dialogsprache ('D'=deutsch, 'E'=englisch)");
  select_language(p, 'E');
  EXPECT_EQ(current_command_record(p).prompt(157), "dialog language ('D'=german, 'E'=english)");
  EXPECT_EQ(current_command_record(p).ARG_DEFAULTS[current_command_record(p).ARG_START[117]].text(),
            padded("&.JIX", 16));
}

// Checks which code and slot typed words produce, including abbreviations, guesses and
// blank-padded words.
TEST_F(TableInUse, KeywordMatchFollowsSlotOrderAndAbbreviations) {
  struct Case {
    const char* word;
    int code;
    int command;
  };
  // Examples. "K" is shorter than every K abbreviation and yields the lowest K slot, 1, with code
  // 2. "V" is enough for VSTD, whose abbreviation is 1. "S" yields SAVE (43), the lowest S slot.
  // "H" gives code 2 because HCOP needs two letters. Words longer than a keyword, such as "STOPP",
  // are guesses with code 1. Trailing blanks are ignored, and the empty word matches nothing.
  const Case cases[] = {
      {"KELE", 3, 1},  {"KELL", 3, 3},   {"KE", 2, 1},      {"K", 2, 1},      {"KELEX", 1, 1},
      {"V", 3, 31},    {"W", 3, 133},    {"+", 3, 116},     {"/", 3, 58},     {"ST", 3, 180},
      {"STOPP", 1, 180}, {"S", 2, 43},   {"EXP", 2, 101},   {"EXPO", 3, 117}, {"EXPORTS", 1, 117},
      {"LA", 2, 61},   {"#165", 0, 201}, {"#PRO", 3, 40},   {"KELE    ", 3, 1}, {"", 0, 201},
      {"KSXX", 1, 2},  {"AUTOFIT", 3, 146}, {"H", 2, 113},
  };
  for (const Case& c : cases) {
    int command = 0;
    EXPECT_EQ(match(c.word, command), c.code) << c.word;
    EXPECT_EQ(command, c.command) << c.word;
  }
}

// Procedure names take the free slots. Entering or removing one recomputes the abbreviations of
// the names it shares a prefix with.
TEST_F(TableInUse, ProcedureNamesEnterAndLeaveWithTheirAbbreviations) {
  CommandRecord& r = current_command_record(p);
  // The name is folded to upper case and placed in the first free slot, 181. It needs 2 letters
  // because other keywords also begin with "A".
  EXPECT_EQ(GETANW_ADDKEY(p, "abcd"), 181);
  EXPECT_EQ(r.CMD_KEYWORDS[181].view(), "ABCD    ");
  EXPECT_EQ(r.CMD_ABBREV[181], 2);
  // AKOP shares only its first letter with the new name, so its abbreviation stays at 2.
  EXPECT_EQ(r.CMD_ABBREV[5], 2);  // AKOP shares only "A"
  EXPECT_EQ(GETANW_ADDKEY(p, "ABCE"), 182);
  EXPECT_EQ(r.CMD_ABBREV[182], 4);
  // ABCD and ABCE share "ABC", so both now need all four letters.
  EXPECT_EQ(r.CMD_ABBREV[181], 4);
  int command = 0;
  // Three letters now fit both names, which gives code 2.
  EXPECT_EQ(match("ABC", command), 2);
  GETANW_DELKEY(p, "abce");
  EXPECT_TRUE(r.CMD_KEYWORDS[182].is_blank());
  // With ABCE gone, ABCD again needs only two letters, and "AB" matches it uniquely.
  EXPECT_EQ(r.CMD_ABBREV[181], 2);
  EXPECT_EQ(match("AB", command), 3);
  EXPECT_EQ(command, 181);
  // A word that is already a keyword is refused with -1 and takes no slot.
  EXPECT_EQ(GETANW_ADDKEY(p, "KELE"), -1);
  GETANW_DELKEY(p, "NOSUCH");  // nothing happens

  // An eight-character name is taken from any longer word that begins with it.
  EXPECT_EQ(GETANW_ADDKEY(p, "LONGNAME"), 182);
  EXPECT_EQ(match("LONGNAMEXYZ", command), 3);
  EXPECT_EQ(command, 182);

  // Slots 181 and 182 are taken, so P100 to P117 fill the remaining 18 slots, 183 to 200.
  for (int i = 0; i < 18; ++i) {
    std::string name = std::to_string(100 + i);
    name.insert(name.begin(), 'P');
    EXPECT_GT(GETANW_ADDKEY(p, name), 0);
  }
  // Zero means no free slot is left.
  EXPECT_EQ(GETANW_ADDKEY(p, "FULL"), 0);

  // The names belong to the language that was current.
  select_language(p, 'E');
  // ABCD was entered while German was current, so the English record does not know it.
  EXPECT_EQ(match("ABCD", command), 0);
  select_language(p, 'D');
  EXPECT_EQ(match("ABCD", command), 3);
}

}  // namespace
}  // namespace tarvo
