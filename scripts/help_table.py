# The help texts of the commands, written for this program: per command number its subject
# chapter, its purpose in German and English and the meaning of each argument in both languages
# (unit and range where they matter; the default comes from the command table).
# (number, chapter, purpose_de, purpose_en, args_de, args_en)

C = []

def c(n, chapter, de, en, args_de=(), args_en=()):
    C.append((n, chapter, de, en, list(args_de), list(args_en)))

# What the help says in place of "default x" for the arguments of a command whose left-out
# arguments do not take the table's default: per argument (German, English), None keeps the default.
LEFT_OUT = {
    57: ([("wie die Zeile davor", "as the line before")]
         + [("wie das Element davor", "as the element before")] * 7
         + [("keins", "none")]),
}

# Commands whose input help is followed by the list of the element types with what their
# parameters mean, read from the element table (src/model/element_types.cpp).
ELEMENT_TYPE_LIST = {57}

# Chapter numbers and titles.
CHAPTERS = [
    ("Strahl und Teilchen", "Beam and particles"),
    ("Elemente und optisches System", "Elements and the optical system"),
    ("Rechenart", "Calculation mode"),
    ("Fit", "Fitting"),
    ("Listen und Ausgaben", "Listings and output"),
    ("Bilder", "Pictures"),
    ("Ringe und Phasenraum", "Rings and phase space"),
    ("Bibliothek und Dateien", "Library and files"),
    ("Prozeduren, Symbole, Makros", "Procedures, symbols, macros"),
    ("Anlage und Messungen", "Machine and measurements"),
    ("Programm", "Program"),
]

c(1, 2, "Ändert einen Parameter eines Elements. Ohne weitere Eingaben wird die Änderung als ein Schritt abgeschlossen, der sich rückgängig machen lässt. Siehe auch ==>INPU (die Elementtypen und was ihre Parameter 4 bis 8 bedeuten) und ==>IELE",
  "Changes one parameter of an element. Without further input the change is closed as one step that can be undone. See also ==>INPU (the element types and what their parameters 4 to 8 mean) and ==>IELE",
  ["Element-Nr. (1 bis 20000) oder Label",
   "Parameter-Nr.: 0 Label (Text), 1 Kopplungscode, 2 Typ, 3 Subtyp, 4 Länge (mm) oder Winkel (Grad), 5 Stärke oder Radius (mm), 6 und 7 je nach Typ (meist Aperturen, mm), 8 Feld (Quadrupol T/m, Dipol T), 9 Feldintegral aller Teile mit dem Label des Elements, 10 Gerätename (Text); 11 bis 19 wie 1 bis 9, aber die Geometrie bleibt (14 und 15 ändern die Driften neben Quadrupol oder Dipol); ab 20 zählt die letzte Ziffer wie bei 10 bis 19 (20 das Label); negativ: Parameter 4 bis 8 werden mit dem Wert multipliziert",
   "neuer Wert, in der Einheit des Parameters (für 0 und 10 ein Text in Apostrophen)"],
  ["element no. (1 to 20000) or label",
   "parameter no.: 0 label (text), 1 coupling code, 2 type, 3 subtype, 4 length (mm) or angle (degrees), 5 strength or radius (mm), 6 and 7 by type (mostly apertures, mm), 8 field (quadrupole T/m, dipole T), 9 field integral of all parts with the element's label, 10 device name (text); 11 to 19 as 1 to 9 keeping the geometry (14 and 15 change the drifts beside a quadrupole or dipole); from 20 on the last digit counts as in 10 to 19 (20 the label); negative: multiplies parameter 4 to 8 by the value",
   "new value, in the unit of the parameter (for 0 and 10 a text in quotes)"])
c(2, 4, "Gibt eine Fitbedingung ein: Sollwert-Nr., welcher Teil der Bedingung und sein Wert. Siehe auch ==>FSTD",
  "Enters a fitting constraint: constraint no., which item of it and its value. See also ==>FSTD",
  ["Nr. der Fitbedingung", "Parameter-Nr. (1 bis 4; über 10: Wert vom Monitor)", "Wert"],
  ["constraint no.", "parameter no. (1 to 4; above 10: value from the monitor)", "value"])
c(3, 1, "Gibt das Strahlellipsoid am Anfang des Systems ein: die zweiten Momente des Strahls, x und y in mm, x' und y' in rad, dp/p als reine Zahl (0.001 ist 1 Promille). x'**2 und y'**2 folgen aus den Emittanzen. Siehe auch ==>KEMI und ==>KAKZ",
  "Enters the beam ellipsoid at the start of the system: the second moments of the beam, x and y in mm, x' and y' in rad, dp/p as a plain number (0.001 is 1 per mille). x'**2 and y'**2 follow from the emittances. See also ==>KEMI and ==>KAKZ",
  ["x**2 (mm**2)", "x*x' (mm*rad)", "y**2 (mm**2)", "y*y' (mm*rad)", "l**2 (mm**2)", "(dp/p)**2 als reine Zahl: 1e-6 ist (1 Promille)**2", "l*dp/p (mm)"],
  ["x**2 (mm**2)", "x*x' (mm*rad)", "y**2 (mm**2)", "y*y' (mm*rad)", "l**2 (mm**2)", "(dp/p)**2 as a plain number: 1e-6 is (1 per mille)**2", "l*dp/p (mm)"])
c(4, 1, "Gibt die Koordinaten eines Einzelteilchens am Anfang ein.",
  "Enters the coordinates of a single particle at the start.",
  ["x (mm)", "x' (rad)", "y (mm)", "y' (rad)", "l (mm)", "dp/p als reine Zahl (0.001 ist 1 Promille)"],
  ["x (mm)", "x' (rad)", "y (mm)", "y' (rad)", "l (mm)", "dp/p as a plain number (0.001 is 1 per mille)"])
c(5, 5, "Druckt den Kopf der Liste.", "Prints the header of the listing.")
c(6, 4, "Listet die Fitbedingungen.", "Lists the fitting constraints.")
c(7, 5, "Listet die Elemente eines Bereichs, wahlweise nur einen Typ. Eine Zeile am Ende zählt die Multipole, die erst eine höhere Multipolordnung wirken lässt, die ==>MORD setzt.",
  "Lists the elements of a range, optionally of one type only. A line at the end counts the multipoles that act only with a higher multipole order, which ==>MORD sets.",
  ["von Element-Nr.", "bis Element-Nr.", "Typ (0: alle)", "Subtyp (0: alle)"],
  ["from element no.", "thru element no.", "type (0: all)", "subtype (0: all)"])
c(8, 5, "Listet die Enveloppe über einen Bereich von Elementen. Siehe auch ==>PENV",
  "Lists the envelope over a range of elements. See also ==>PENV",
  ["von Element-Nr.", "bis Element-Nr.", "Mode der Liste"],
  ["from element no.", "thru element no.", "mode of the listing"])
c(9, 4, "Zeigt den Verlauf des letzten Fits noch einmal.", "Shows the course of the last fit again.")
c(10, 4, "Wählt den ersten Satz von Fitbedingungen.", "Selects the first set of fitting constraints.")
c(11, 6, "Öffnet das interaktive Enveloppen-Fenster mit Schiebern. Ein Klick über oder unter einen Quadrupol ändert seine Stärke; das dritte und vierte Icon der Leiste nehmen den letzten Änderungsschritt zurück und stellen ihn wieder her. Siehe auch ==>PENV und ==>RSET",
  "Opens the interactive envelope window with sliders. A click above or below a quadrupole changes its strength; the third and fourth icon of the bar undo the last change step and redo it. See also ==>PENV and ==>RSET")
c(12, 2, "Das System endet bei der angegebenen Element-Nr.; ==>GANZ nimmt das wieder zurück.",
  "The system ends at the given element no.; ==>GANZ takes this back.",
  ["letzte Element-Nr."], ["last element no."])
c(13, 2, "Das ganze System wird wieder gerechnet. Siehe auch ==>TEIL", "The whole system is calculated again. See also ==>TEIL")
c(14, 4, "Führt den Fit aus und zeigt das Ergebnis; erreicht er seine Sollwerte nicht, folgt die Frage, ob zurückgesetzt werden soll. Siehe auch ==>KSOL",
  "Runs the fit and shows the result; when it does not reach its targets, it asks whether to reset. See also ==>KSOL",
  ["zurücksetzen: 1 (oder ja) nimmt den Fit zurück, 0 (oder nein) behält ihn; jede andere Antwort wird neu erfragt"],
  ["reset: 1 (or yes) takes the fit back, 0 (or no) keeps it; any other answer is asked again"])
c(15, 5, "Liest eine Textzeile als Titel der Rechnung.", "Reads one line of text as the title of the run.")
c(16, 3, "Rechnung mit Ellipsen (Strahlmatrix).", "Calculation with ellipses (beam matrix).")
c(17, 3, "Rechnung mit einem Einzelteilchen.", "Calculation with a single particle.")
c(18, 1, "Gibt Strahlstrom und Teilchen pro Bunch für die Raumladung ein.",
  "Enters beam current and particles per bunch for space charge.",
  ["Teilchenstrom (elektrische mA)", "Teilchen pro Bunch"], ["particle current (electric mA)", "particles per bunch"])
c(19, 3, "Rechnung in vier Dimensionen (ohne Impulsbreite).", "Calculation in four dimensions (no momentum spread).")
c(20, 4, "Wählt den zweiten Satz von Fitbedingungen.", "Selects the second set of fitting constraints.")
c(21, 5, "Beendet den Auftrag für den Stapellauf; eine Kommentarzeile folgt als Titel. Die Aufträge werden am Ende des Programms gerechnet und gelistet, siehe ==>STOP",
  "Ends the job for the batch run; a comment line follows as its title. The jobs are calculated and listed when the program ends, see ==>STOP",
  ["Ausgabe-Code: Plot-Ziffer + 10 x Auswertung + 1000 x Auswahl", "ohne Bedeutung"],
  ["output code: plot digit + 10 x evaluation + 1000 x selector", "not used"])
c(22, 5, "Listet die Strahlmatrix (Ellipsoid) am Ende.", "Lists the beam matrix (ellipsoid) at the end.")
c(23, 4, "Listet die Fitvariablen.", "Lists the fitting variables.")
c(24, 1, "Schaltet das Separat-Teilchen ein. Siehe auch ==>PNUL", "Switches the separate particle on. See also ==>PNUL")
c(25, 1, "Schaltet das Separat-Teilchen aus. Siehe auch ==>PREL", "Switches the separate particle off. See also ==>PREL")
c(26, 5, "Schaltet Eingabeprotokoll, Echo und Wiederholung ein oder aus.",
  "Switches the input protocol, the echo and the replay on or off.",
  ["Eingabeprotokoll (1 ein, 0 aus)", "Echo (1 ein, 0 aus)", "Wiederholung (1 ein, 0 aus)"],
  ["input protocol (1 on, 0 off)", "echo (1 on, 0 off)", "replay (1 on, 0 off)"])
c(27, 2, "Kopiert einen Bereich hinter ein anderes Element. Siehe auch ==>MOVE",
  "Copies a range of elements behind another element. See also ==>MOVE",
  ["von Element-Nr.", "bis Element-Nr.", "hinter Element-Nr."], ["from element no.", "thru element no.", "after element no."])
c(28, 5, "Listet die Ergebnisse der Rechnung am Ende des Systems.", "Lists the results of the calculation at the end of the system.")
c(29, 4, "Nimmt den letzten Änderungsschritt zurück: einen Fit, ein KELE oder eine andere Änderung; nur solange Fitvariablen definiert sind. Wiederherstellen im Enveloppen-Fenster, siehe ==>CURS",
  "Takes the last change step back: a fit, a KELE or another change; only while fitting variables are defined. Redo in the envelope window, see ==>CURS")
c(30, 4, "Gibt eine Fitbedingung als erste Zeile der Fittabelle ein; die Zeilen darunter rücken nach unten, und eine Zeile, die über Zeile 6 hinausgeschoben wird, geht verloren (das Programm nennt sie). "
  "Typen: 1 sigma12 und sigma34 (Strahlmatrix), 2 sigma11 und sigma33, 3 sigma11 und sigma21, 4 sigma31 und sigma41, "
  "5 R16 und R26 (Transfermatrix), 6 R36 und R46, 7 R11+R22 und R33+R44, 8 obere Strahlkante in x und y, "
  "9 untere Strahlkante in x und y, 10 R11+R22 und R33+R44 aus den Tunes; "
  "ij (i, j 1 bis 6) sigma-ij, -ij Rij, i7 und -i7 obere und untere Strahlkante in der Koordinate i, "
  "100 bis 110 Ergebnisgrößen. "
  "Sollwerte sind in mm und mrad, MATR listet dagegen mm und rad: sigma-ij in mm und mrad (sigma12 mm*mrad, sigma22 mrad**2), "
  "Rij mit Winkeln in mrad (R12 mm/mrad, R21 mrad/mm, R16 mm und R26 mrad je Einheit dp/p), Strahlkanten in mm oder mrad. "
  "R12 = 973 mm/rad in MATR ist hier der Sollwert 0.973. Siehe auch ==>KSOL und ==>ASOL",
  "Enters a fitting constraint as the first row of the fit table; the rows below move down, and a row pushed beyond row 6 is lost (the program names it). "
  "Types: 1 sigma12 and sigma34 (beam matrix), 2 sigma11 and sigma33, 3 sigma11 and sigma21, 4 sigma31 and sigma41, "
  "5 R16 and R26 (transfer matrix), 6 R36 and R46, 7 R11+R22 and R33+R44, 8 upper beam edge in x and y, "
  "9 lower beam edge in x and y, 10 R11+R22 and R33+R44 from the tunes; "
  "ij (i, j 1 to 6) sigma-ij, -ij Rij, i7 and -i7 upper and lower beam edge in coordinate i, "
  "100 to 110 result quantities. "
  "Targets are in mm and mrad, whereas MATR lists mm and rad: sigma-ij in mm and mrad (sigma12 mm*mrad, sigma22 mrad**2), "
  "Rij with angles in mrad (R12 mm/mrad, R21 mrad/mm, R16 mm and R26 mrad per unit dp/p), beam edges in mm or mrad. "
  "R12 = 973 mm/rad in MATR is a target of 0.973 here. See also ==>KSOL and ==>ASOL",
  ["Typ der Fitbedingung (siehe oben)",
   "Sollwert (Typ 1 bis 9: der ersten Zeile; 10: Tune horizontal; 100 bis 110: Index der Größe)",
   "Gewicht (Typ 1 bis 9: Sollwert der zweiten Zeile; 10: Tune vertikal; 100 bis 110: Sollwert)"],
  ["type of the constraint (see above)",
   "target (types 1 to 9: of the first row; 10: horizontal tune; 100 to 110: index of the quantity)",
   "weight (types 1 to 9: target of the second row; 10: vertical tune; 100 to 110: target)"])
c(31, 4, "Macht die letzten Quadrupole zu Fitvariablen: vom Ende des Systems rückwärts gezählt; jede weitere Zeile nimmt die nächsten Quadrupole stromauf, eine leere Zeile oder * beendet. VSTD ohne Zahlen löscht die Fitvariablen aller Quadrupole.",
  "Makes the last quadrupoles fitting variables: counted backwards from the end of the system; each further line takes the next quadrupoles upstream, an empty line or * ends. VSTD without numbers clears the fitting variables of all quadrupoles.",
  ["Zahl der Quadrupole, vom Ende rückwärts", "Zahl der Variablen, auf die sie verteilt werden"],
  ["number of quadrupoles, counted back from the end", "number of variables they are shared out to"])
c(32, 1, "Gibt die Akzeptanz als Ellipsen ein.", "Enters the acceptance as ellipses.",
  ["x**2 (mm**2)", "Neigung x", "Emittanz x (mm*mrad)", "y**2 (mm**2)", "Neigung y", "Emittanz y (mm*mrad)"],
  ["x**2 (mm**2)", "slope x", "emittance x (mm*mrad)", "y**2 (mm**2)", "slope y", "emittance y (mm*mrad)"])
c(33, 1, "Gibt die Emittanzen ein; negative Werte sind normierte Emittanzen.",
  "Enters the emittances; negative values are normalised emittances.",
  ["Emittanz x (mm*mrad)", "Emittanz y (mm*mrad)"], ["emittance x (mm*mrad)", "emittance y (mm*mrad)"])
c(34, 1, "Gibt die Geschwindigkeit oder die Energie der Teilchen ein. Das Vorzeichen entscheidet: eine positive Zahl unter 100 ist die Geschwindigkeit in % der Lichtgeschwindigkeit, eine negative die Energie (KBET,-40 ist 40 MeV/u); 0 und 100 wählen die Strahlrichtung vorwärts und rückwärts.",
  "Enters the velocity or the energy of the particles. The sign decides: a positive number below 100 is the velocity in % of the speed of light, a negative one the energy (KBET,-40 is 40 MeV/u); 0 and 100 select the beam direction forward and backward.",
  ["beta in % der Lichtgeschwindigkeit (0 bis 100), oder minus die Energie in MeV/u"], ["beta in % of the speed of light (0 to 100), or minus the energy in MeV/u"])
c(35, 4, "Fittet Quadrupole auf halbe Strahlbreiten an einem Element.", "Fits quadrupoles to half beam widths at one element.",
  ["Element-Nr.", "halbe Breite x dort (mm)", "halbe Höhe y dort (mm)"], ["element no.", "half width x there (mm)", "half height y there (mm)"])
c(36, 5, "Zeigt die verbrauchte Rechenzeit.", "Shows the computing time used.")
c(37, 4, "Grobe Fitgenauigkeit (0.1).", "Coarse fitting accuracy (0.1).")
c(38, 4, "Feine Fitgenauigkeit (0.001).", "Fine fitting accuracy (0.001).")
c(39, 3, "Rechnung in sechs Dimensionen.", "Calculation in six dimensions.")
c(40, 9, "Beginnt die Aufzeichnung einer Prozedur; ==>#END beendet sie.", "Starts recording a procedure; ==>#END ends it.",
  ["Name der Prozedur (in Apostrophen)"], ["name of the procedure (in quotes)"])
c(41, 9, "Beendet die Aufzeichnung einer Prozedur. Siehe auch ==>#PRO", "Ends the recording of a procedure. See also ==>#PRO")
c(42, 9, "Listet eine Prozedur oder alle ('ALLE').", "Lists one procedure or all ('ALLE').",
  ["Name der Prozedur (in Apostrophen)"], ["name of the procedure (in quotes)"])
c(43, 8, "Speichert das optische System in der Bibliothek. Siehe auch ==>SKIP", "Stores the optical system in the library. See also ==>SKIP")
c(44, 9, "Speichert die Prozeduren in der Bibliothek.", "Stores the procedures in the library.")
c(45, 9, "Lädt die Prozeduren aus der Bibliothek.", "Loads the procedures from the library.")
c(46, 1, "Setzt die Ebenen für das Ende aus den Akzeptanzen.", "Sets the planes for the end from the acceptances.")
c(47, 9, "Ändert die Werte einer Anweisung einer Prozedur.", "Changes the values of one command of a procedure.",
  ["Name der Prozedur (in Apostrophen)", "Nr. der Anweisung"], ["name of the procedure (in quotes)", "command no."])
c(48, 4, "Setzt die Fit-Sollwerte aus der jetzigen Optik.", "Sets the fit targets from the present optics.")
c(49, 1, "Gibt die Sollbahn am Anfang ein.", "Enters the reference trajectory at the start.",
  ["x (mm)", "x' (rad)", "y (mm)", "y' (rad)", "l (mm)", "dp/p als reine Zahl (0.001 ist 1 Promille)"],
  ["x (mm)", "x' (rad)", "y (mm)", "y' (rad)", "l (mm)", "dp/p as a plain number (0.001 is 1 per mille)"])
c(50, 1, "Gibt die Teilchenart ein.", "Enters the kind of particle.",
  ["Masse (u)", "Ladung (e)"], ["mass (u)", "charge (e)"])
c(51, 5, "Listet die Transfermatrix.", "Lists the transfer matrix.")
c(52, 5, "Listet die Ableitungen der Transfermatrix.", "Lists the derivatives of the transfer matrix.")
c(53, 8, "Lädt ein optisches System aus der Bibliothek. Siehe auch ==>SAVE", "Loads an optical system from the library. See also ==>SAVE",
  ["Name des Systems (in Apostrophen)"], ["name of the system (in quotes)"])
c(54, 1, "Merkt sich den ganzen Startstrahl.", "Keeps the whole start beam.")
c(55, 1, "Holt den gemerkten Startstrahl zurück. Siehe auch ==>SAVS", "Brings back the kept start beam. See also ==>SAVS")
c(56, 8, "Ohne Wirkung; verweist auf ==>SCRA", "No effect; points to ==>SCRA")
c(57, 2, "Hängt Elemente an das Ende des Systems an, eine Zeile je Element: das Label, dann die Zahlen in der Folge der Spalten von ==>AELE (Kopplungscode, Typ, Subtyp, Parameter 4 bis 7, Feld). Weggelassene Zahlen wiederholen die des Elements davor; eine Zeile, die mit einer Zahl beginnt, hat kein Label. Eine leere Zeile beendet die Eingabe. Ein Element, dessen Typ kein Elementtyp ist, wird nicht übernommen, und eine Zeile sagt es; ebenso ein Multipol, den erst eine höhere Multipolordnung wirken lässt, die ==>MORD setzt. Die Elementtypen und ihre Parameter folgen den Eingaben.",
  "Appends elements to the end of the system, one line per element: the label, then the numbers in the order of the columns of ==>AELE (coupling code, type, subtype, parameters 4 to 7, field). Numbers left out repeat those of the element before; a line that begins with a number has no label. An empty line ends the input. An element whose type is no element type is not taken, and a line says so; a line also names a multipole that acts only with a higher multipole order, which ==>MORD sets. The element types and their parameters follow the inputs.",
  ["Label (in Apostrophen)", "Kopplungscode (0 keiner)", "Typ (siehe die Elementtypen)", "Subtyp", "Parameter 4: Länge (mm) oder Winkel (Grad)", "Parameter 5: Stärke oder Radius (mm)", "Parameter 6 (meist Apertur x, mm)", "Parameter 7 (meist Apertur y, mm)", "Feld (Quadrupol T/m, Dipol T), setzt daraus Parameter 5: ein Dipol biegt dann auf dem Kreis des Referenzteilchens in diesem Feld (Radius = Steifigkeit / Feld, auch wo ein Radius eingegeben ist; ein Feld 0 oder ohne Teilchen: die Zeile wird nicht übernommen); gilt nur für diese Zeile"],
  ["label (in quotes)", "coupling code (0 none)", "type (see the element types)", "subtype", "parameter 4: length (mm) or angle (degrees)", "parameter 5: strength or radius (mm)", "parameter 6 (mostly aperture x, mm)", "parameter 7 (mostly aperture y, mm)", "field (quadrupole T/m, dipole T), sets parameter 5 from it: a dipole then bends on the reference particle's circle in that field (radius = rigidity / field, also where a radius is typed; a field of 0, or no particle: the line is not taken); for this line only"])
c(58, 5, "Schreibt den Matrix-Auftrag.", "Writes the matrix job.", ["Nr. der Matrix"], ["matrix no."])
c(59, 7, "Fittet die Arbeitspunkte eines Rings; danach listet es die Ringgrößen wie ==>SYNC und der angepasste Strahl des Rings wird zum Startstrahl.", "Fits the tunes of a ring; then it lists the ring summary as ==>SYNC does, and the ring's matched beam becomes the start beam.",
  ["Q horizontal", "Q vertikal"], ["Q horizontal", "Q vertical"])
c(60, 2, "Hängt Elemente eines Systems aus der Bibliothek an.", "Appends elements of a system from the library.",
  ["Name des Systems (in Apostrophen)", "kopieren von Element-Nr.", "bis Element-Nr."], ["name of the system (in quotes)", "copy from element no.", "thru element no."])
c(61, 2, "Schaltet einen Bereich von Elementen aus. Siehe auch ==>BUSY", "Switches a range of elements off. See also ==>BUSY",
  ["von Element-Nr.", "bis Element-Nr.", "Typ (0: alle)", "Subtyp (0: alle)"], ["from element no.", "thru element no.", "type (0: all)", "subtype (0: all)"])
c(62, 2, "Schaltet einen Bereich von Elementen ein. Siehe auch ==>LAZY", "Switches a range of elements on. See also ==>LAZY",
  ["von Element-Nr.", "bis Element-Nr.", "Typ (0: alle)", "Subtyp (0: alle)"], ["from element no.", "thru element no.", "type (0: all)", "subtype (0: all)"])
c(63, 6, "Zeichnet die Enveloppe über einen Bereich. Siehe auch ==>AENV", "Plots the envelope over a range. See also ==>AENV",
  ["von Element-Nr.", "bis Element-Nr.", "Mode des Bildes"], ["from element no.", "thru element no.", "mode of the picture"])
c(64, 6, "Löscht das Bild.", "Clears the picture.")
c(65, 6, "Zeichnet die Phasenraum-Ellipsen. Siehe auch ==>PMOD", "Plots the phase-space ellipses. See also ==>PMOD")
c(66, 4, "Setzt Fitbedingungen: Strahl auf die Akzeptanz oder auf einen Zielpunkt.", "Sets fitting constraints: beam to the acceptance or to a target point.")
c(67, 4, "Verschiebt die Fitbedingungen um eine Zeile.", "Moves the fitting constraints by one row.")
c(68, 5, "Zeigt die Art des Systems und der Rechnung.", "Shows the modes of the system and of the calculation.")
c(69, 8, "Legt die Matrizen in der Bibliothek ab.", "Puts the matrices into the library.", ["Platz-Nr."], ["place no."])
c(70, 8, "Legt das Ellipsoid in der Bibliothek ab.", "Puts the ellipsoid into the library.", ["Platz-Nr."], ["place no."])
c(71, 8, "Legt die Akzeptanz in der Bibliothek ab.", "Puts the acceptance into the library.", ["Platz-Nr."], ["place no."])
c(72, 8, "Holt die Matrizen aus der Bibliothek.", "Gets the matrices from the library.", ["Platz-Nr."], ["place no."])
c(73, 8, "Holt das Ellipsoid aus der Bibliothek.", "Gets the ellipsoid from the library.", ["Platz-Nr."], ["place no."])
c(74, 8, "Holt die Akzeptanz aus der Bibliothek.", "Gets the acceptance from the library.", ["Platz-Nr."], ["place no."])
c(75, 8, "Liest eine Modifikation (Quadrupoleinstellung).", "Reads a modification (quadrupole settings).", ["Nr. der Modifikation"], ["modification no."])
c(76, 8, "Speichert die Quadrupoleinstellung als Modifikation.", "Stores the quadrupole settings as a modification.", ["Nr. der Modifikation"], ["modification no."])
c(77, 2, "Löscht einen Bereich von Elementen.", "Deletes a range of elements.",
  ["von Element-Nr.", "bis Element-Nr.", "Typ (0: alle)", "Subtyp (0: alle)"], ["from element no.", "thru element no.", "type (0: all)", "subtype (0: all)"])
c(78, 2, "Erhöht einen Parameter eines Elements. Siehe auch ==>KELE", "Increments one parameter of an element. See also ==>KELE",
  ["Element-Nr.", "Parameter-Nr.", "Zuwachs"], ["element no.", "parameter no.", "increment"])
c(79, 4, "Erhöht den Sollwert einer Fitbedingung.", "Increments the target of a fitting constraint.",
  ["Nr. der Fitbedingung", "Zuwachs"], ["constraint no.", "increment"])
c(80, 2, "Koppelt ein Element an ein anderes.", "Couples one element to another.",
  ["Element-Nr.", "gekoppelt mit Element-Nr."], ["element no.", "coupled with element no."])
c(81, 9, "Wiederholt die laufende Prozedur mit einem neuen Wert.", "Replays the running procedure with a new value.",
  ["neuer Schleifenwert"], ["new loop value"])
c(82, 2, "Verschiebt einen Bereich hinter ein anderes Element. Siehe auch ==>COPY",
  "Moves a range of elements behind another element. See also ==>COPY",
  ["von Element-Nr.", "bis Element-Nr.", "hinter Element-Nr."], ["from element no.", "thru element no.", "after element no."])
c(83, 5, "Ordnet den Strahl am Ende des Systems ein: nach der Driftstrecke, die das System beschließt (Länge L). Nach \"Typ:\" F oder D, wenn davor ein Quadrupol steht, sonst *, dann je Ebene 1, wenn sigma12 größer als 2*sigma11/L - sigma12 ist, sonst 0, und darunter je Ebene die zwei verglichenen Werte (x, dann y). Siehe auch ==>BTYP",
  "Classifies the beam at the end of the system: by the drift section that ends the system (length L). After \"typ:\" F or D where a quadrupole stands before it, else *, then per plane 1 where sigma12 is greater than 2*sigma11/L - sigma12, else 0, and below per plane the two values compared (x, then y). See also ==>BTYP")
c(84, 5, "Ordnet den Strahl am Ende nach seiner Größe ein. Anders als bei ==>ATYP wird je Ebene die Strahlgröße sigma11 mit L**2*sigma22 verglichen (1, wenn L**2*sigma22 größer ist, d. h. die Divergenz über die Driftstrecke die Größe übertrifft), und die zwei Werte werden gezeigt.",
  "Classifies the beam at the end by its size: as ==>ATYP does, but comparing per plane the beam size sigma11 with L**2*sigma22 (1 where L**2*sigma22 is greater, i.e. the divergence over the drift section outgrows the size), and showing the two values.")
c(85, 2, "Entfernt ausgeschaltete Elemente und das Ende hinter dem System.", "Removes the switched-off elements and the tail behind the system.")
c(86, 8, "Gibt dem optischen System einen neuen Namen (4 Zeichen; ein längerer wird gekürzt, und eine Zeile sagt es). Danach wird eine Textzeile als neuer Titel des Systems erfragt: die nächste eingegebene Zeile ist dieser Titel, auch wenn sie wie eine Anweisung aussieht. Gespeichert wird erst, wenn ==>SAVE speichert.",
  "Gives the optical system a new name (4 characters; a longer one is cut, and a line says so). Then a text line is asked for as the new title of the system: the next line typed is that title, even when it looks like a command. Nothing is stored before ==>SAVE stores it.",
  ["neuer Name (in Apostrophen, 4 Zeichen)"], ["new name (in quotes, 4 characters)"])
c(87, 1, "Zeigt die Impulsauflösung des Systems.", "Shows the momentum resolution of the system.")
c(88, 1, "Gibt die Randfeld-Koeffizienten der Dipole ein.", "Enters the fringe-field coefficients of the dipoles.",
  ["Koeffizient K1", "Koeffizient K2"], ["coefficient K1", "coefficient K2"])
c(89, 1, "Wählt die Standardteilchen je Ebene.", "Selects the standard particles per plane.",
  ["Typ in x", "Typ in y"], ["type in x", "type in y"])
c(90, 6, "Zeichnet die Akzeptanz.", "Plots the acceptance.")
c(91, 6, "Zeichnet das Bild aus seiner Liste neu.", "Redraws the picture from its display list.")
c(92, 6, "Nimmt den letzten Zeichenschritt zurück.", "Takes the last drawing step back.")
c(93, 7, "Rechnet die Ringgrößen der periodischen Lösung: Arbeitspunkte, Phasenvorschübe, Momentum Compaction und Übergangs-Gamma, Chromatizitäten, Closed Orbit und Eigenwerte. Die Chromatizität xi ist relativ, (dQ/Q)/(dp/p); dQ/(dp/p) ist Q mal xi. Ist der Ring in beiden Ebenen stabil, ersetzt sein angepasster Strahl den Startstrahl, und eine Zeile sagt es; ==>SAVS vorher hebt den alten Strahl auf, ==>LESS holt ihn zurück.",
  "Calculates the ring summary of the periodic solution: tunes, phase advances, momentum compaction and transition gamma, chromaticities, closed orbit and eigenvalues. The chromaticity xi is relative, (dQ/Q)/(dp/p); dQ/(dp/p) is Q times xi. For a ring stable in both planes its matched beam replaces the start beam, and a line says so; ==>SAVS before keeps the old beam, ==>LESS brings it back.")
c(94, 1, "Bläst die Emittanzen auf die Akzeptanz des Systems auf.", "Blows the emittances up to the acceptance of the system.")
c(95, 1, "Rechnet die periodische Sollbahn.", "Calculates the periodic reference trajectory.")
c(96, 4, "Erhöht eine Fitvariable.", "Increments a fitting variable.", ["Nr. der Variablen", "Zuwachs"], ["variable no.", "increment"])
c(97, 3, "Setzt den Startwert des Zufallsgenerators.", "Sets the seed of the random number generator.", ["Startwert"], ["seed"])
c(98, 6, "Wählt die Darstellung der Phasenraum-Bilder. Siehe auch ==>PELL", "Selects the look of the phase-space pictures. See also ==>PELL",
  ["Enveloppen-Mode", "Ebenen des ersten Bildes", "Ebenen des zweiten Bildes", "Ebenen des dritten Bildes", "Ebenen des vierten Bildes", "Wolken-Mode"],
  ["envelope mode", "planes of the first picture", "planes of the second picture", "planes of the third picture", "planes of the fourth picture", "cloud mode"])
c(99, 2, "Legt die Normalperiode des Systems fest.", "Sets the normal period of the system.",
  ["von Element-Nr.", "bis Element-Nr."], ["from element no.", "thru element no."])
c(100, 2, "Komprimiert das System für viele Umläufe. Siehe auch ==>EXPA", "Compresses the system for many turns. See also ==>EXPA",
  ["Umläufe", "Mode (Ebenen)"], ["turns", "mode (planes)"])
c(101, 2, "Nimmt die Kompression zurück. Siehe auch ==>KOMP", "Takes the compression back. See also ==>KOMP")
c(102, 6, "Setzt die Achsen der Bilder.", "Sets the axes of the pictures.",
  ["Maximum x (mm)", "Maximum x' (rad)", "Maximum y (mm)", "Maximum y' (rad)", "Maximum l (mm)", "Maximum dp/p", "Maximum Beta-Funktion (m)", "Maximum Dispersion (mm)", "Maximum Phase (Grad)"],
  ["maximum x (mm)", "maximum x' (rad)", "maximum y (mm)", "maximum y' (rad)", "maximum l (mm)", "maximum dp/p", "maximum beta function (m)", "maximum dispersion (mm)", "maximum phase (degrees)"])
c(103, 7, "Sucht die Fixpunkte und zeichnet die Separatrix. Siehe auch ==>AFIX", "Finds the fixed points and plots the separatrix. See also ==>AFIX",
  ["Punkte", "Umläufe", "Punkte der Separatrix"], ["points", "turns", "points of the separatrix"])
c(104, 2, "Kopiert einen Bereich über andere Elemente.", "Copies a range over other elements.",
  ["von Element-Nr.", "bis Element-Nr.", "über Element-Nr."], ["from element no.", "thru element no.", "over element no."])
c(105, 2, "Setzt die höchste Ordnung der Multipole und das Dipolmodell: Mode 1 wählt die exakten Dipole (jeder Dipol folgt dem Strahl exakt, auch außerhalb der Sollbahn), Mode 0 die linearen (jeder Dipol hat die Matrix des Referenzteilchens); MORD,4,1 für Ringe mit starken Dipolen.",
  "Sets the highest order of the multipoles and the dipole model: mode 1 selects the exact dipoles (every dipole follows the ray exactly, also off the reference), mode 0 the linear ones (every dipole keeps the matrix of the reference particle); MORD,4,1 for rings with strong bends.",
  ["höchste Ordnung", "Dipolmodell: 1 exakt, 0 linear, sonst bleibt es"], ["highest order", "dipole model: 1 exact, 0 linear, any other keeps it"])
c(106, 7, "Listet die Fixpunkte.", "Lists the fixed points.")
c(107, 2, "Läßt das System bei einem anderen Element beginnen.", "Lets the system start at another element.",
  ["Element-Nr. des Anfangs", "Versatz (mm)"], ["element no. of the start", "offset (mm)"])
c(108, 2, "Kehrt die Reihenfolge eines Bereichs um.", "Reverses the order of a range.",
  ["von Element-Nr.", "bis Element-Nr."], ["from element no.", "thru element no."])
c(109, 7, "Rechnet die Koeffizienten einer Resonanz m*Qh+n*Qv=S.", "Calculates the coefficients of a resonance m*Qh+n*Qv=S.",
  ["m", "n", "S"], ["m", "n", "S"])
c(110, 8, "Listet das Inhaltsverzeichnis der Bibliothek.", "Lists the directory of the library.")
c(111, 8, "Löscht ein System aus der Bibliothek.", "Deletes a system from the library.",
  ["Name des Systems (in Apostrophen)"], ["name of the system (in quotes)"])
c(112, 6, "Zeichnet den Lageplan des Systems: die Strahlführung beginnt im Punkt (x, y) mit dem Azimut phi; x-max ist die Breite des Rahmens und y-max seine halbe Höhe. Alle Längen in mm.",
  "Plots the floor plan of the system: the line starts at the point (x, y) with the azimuth phi; x-max is the width of the frame and y-max its half height. All lengths in mm.",
  ["x des Anfangs (mm)", "y des Anfangs (mm)", "Azimut phi des Anfangs (Grad)", "x-max, Breite des Rahmens (mm; negativ: Seitenansicht, 0: an die Strahlführung angepasst)", "y-max, halbe Höhe des Rahmens (mm)", "Radius der Quadrupole (mm; negativ: nur Marken)", "Radius des Rohrs (mm)"],
  ["x of the start (mm)", "y of the start (mm)", "azimuth phi of the start (degrees)", "x-max, width of the frame (mm; negative: side view, 0: fitted to the line)", "y-max, half height of the frame (mm)", "radius of the quadrupoles (mm; negative: marks only)", "radius of the pipe (mm)"])
c(113, 6, "Schreibt das Bild als PostScript-Datei. Ein Name, der mit / endet, setzt den Ordner der Hardcopies.", "Writes the picture as a PostScript file. A name that ends with / sets the folder of the hardcopies.",
  ["Dateiname (in Apostrophen; leer: Dateiauswahl)", "Art: letzte Ziffer 1 bis 6 wählt Blatt und Anordnung, über 10 farbig; ist die letzte Ziffer höchstens 5, wird eine Kommentarzeile erfragt, bei negativer Art nicht"],
  ["file name (in quotes; blank: file dialog)", "kind: the last digit 1 to 6 chooses sheet and layout, above 10 in colour; with a last digit of at most 5 a comment line is asked for, not for a negative kind"])
c(114, 2, "Schaltet Randfeld-Linsen der Quadrupole ein oder aus.", "Switches the fringe-field lenses of the quadrupoles on or off.",
  ["von Element-Nr.", "bis Element-Nr.", "ein (1) oder aus (0)"], ["from element no.", "thru element no.", "on (1) or off (0)"])
c(115, 10, "Schreibt die Gerätewerte eines Elements als Karte.", "Writes the device values of an element as a card.",
  ["Element-Nr. oder Label"], ["element no. or label"])
c(116, 6, "Wiederholt einen aufgezeichneten Mausklick.", "Repeats a recorded mouse click.",
  ["Diagramm-Nr.", "x", "y", "Taste", "Mode"], ["diagram no.", "x", "y", "key", "mode"])
c(117, 8, "Schreibt das System in eine Datei; ihre Art nennt der erste Buchstabe des Dateityps: "
  "M die Austauschdatei des Programms (der Vorgabetyp 'TARVO' ist M), T TRANSPORT-Deck, P PARMELA-Deck, "
  "I IGES-Geometrie, Q Magnettabelle, H XHTML-Tabelle (Mode 1) oder XML-Datei (Mode 2), "
  "X MAD-X-Twisstabelle (Mode 1) oder -Sequenz (Mode 2, 3), G GICOSY-Deck. "
  "Ein relativer Dateiname wird mit dem Exportordner ergänzt, den nur ein allein eingegebener Ordner ('dir/') setzt; "
  "die Zeile Export-File zeigt den ganzen Pfad. Siehe auch ==>IMPORT",
  "Writes the system into a file; the first letter of the file type names its kind: "
  "M the program's own exchange file (the default type 'TARVO' is M), T TRANSPORT deck, P PARMELA deck, "
  "I IGES geometry, Q magnet table, H XHTML table (mode 1) or XML file (mode 2), "
  "X MAD-X twiss table (mode 1) or sequence (modes 2, 3), G GICOSY deck. "
  "A relative file name is completed with the export folder, which only a folder typed alone ('dir/') sets; "
  "the line Export file shows the whole path. See also ==>IMPORT",
  ["Dateiname", "Dateityp (in Apostrophen), sein erster Buchstabe zählt",
   "Mode; für M: 1 die Tabelle, 2 Blöcke aufgelöst, 3 Driftstrecken zusammengefasst, 4 und 8 ein Bereich, "
   "5 nur der Strahl, 7 die Teilchenwolke, 9 wie 2 mit den Namen von Element 1, 10 die importierte Datei aktualisiert",
   "von Element-Nr.", "bis Element-Nr."],
  ["file name", "file type (in quotes), its first letter counts",
   "mode; for M: 1 the table, 2 blocks expanded, 3 drifts merged, 4 and 8 a range, 5 the beam only, "
   "7 the particle cloud, 9 as 2 with the names of element 1, 10 the imported file updated",
   "from element no.", "thru element no."])
c(118, 8, "Liest ein System oder Werte aus einer Datei; ihre Art nennt der erste Buchstabe des Dateityps: "
  "M die Austauschdatei des Programms (der Vorgabetyp 'TARVO' ist M), T TRANSPORT-Listing, R RFQ-Punkte, "
  "V Vermessungspunkte, A CAD-Positionen, S Gerätedatei der Strahlausrichtung (.mba), G GICOSY-Listing, "
  "P und I nur den Dateinamen. "
  "Eine Zahl an der Stelle des Typs ist der Mode von M. Siehe auch ==>EXPORT",
  "Reads a system or values from a file; the first letter of the file type names its kind: "
  "M the program's own exchange file (the default type 'TARVO' is M), T TRANSPORT listing, R RFQ points, "
  "V survey points, A CAD positions, S beam-alignment device file (.mba), G GICOSY listing, "
  "P and I only the file name. "
  "A number in the type's place is the mode of M. See also ==>EXPORT",
  ["Dateiname", "Dateityp (in Apostrophen), sein erster Buchstabe zählt",
   "Mode; für M: 1 ersetzt Strahlführung, Strahl und Fitbedingungen, 2 auch die gespeicherten Einstellungen, "
   "3 hängt die Elemente an, 7 liest eine Teilchenwolke", "zweiter Mode"],
  ["file name", "file type (in quotes), its first letter counts",
   "mode; for M: 1 replaces the line, beam and fit table, 2 also the stored settings, 3 appends the elements, "
   "7 reads a particle cloud", "second mode"])
c(119, 11, "Ruft eines der Testwerkzeuge auf.", "Calls one of the test tools.",
  ["Funktions-Code"] + ["Datenwert %d" % i for i in range(1, 8)], ["function code"] + ["data value %d" % i for i in range(1, 8)])
c(120, 10, "Gibt eine gemessene Position an einem Monitor ein.", "Enters a measured position at a monitor.",
  ["Element-Nr.", "Ist-Position (mm)", "Soll-Position (mm)"], ["element no.", "actual position (mm)", "target position (mm)"])
c(121, 10, "Fittet Steerer an die gemessenen Positionen. Messungen, die den Startstrahl nicht bestimmen "
  "(zwei am selben Monitor), bleiben abgelehnt, bis ==>SPOS eine neue Messung eingibt.",
  "Fits steerers to the measured positions. Readings that do not determine the start ray "
  "(two at one monitor) stay refused until ==>SPOS enters a new reading.",
  ["Mode: 1 korrigiert den Startstrahl, 2 fittet auch Steerer",
   "erster Steerer (Element-Nr.; 0: die letzten zwei vor den Monitoren)", "zweiter Steerer (Element-Nr.)"],
  ["mode: 1 corrects the start ray, 2 also fits steerers",
   "first steerer (element no.; 0: the last two upstream of the monitors)", "second steerer (element no.)"])
c(122, 10, "Liest Magnetwerte von der Anlage ein. Siehe auch ==>XAUS", "Reads magnet values from the machine. See also ==>XAUS",
  ["von Element-Nr.", "bis Element-Nr.", "virtueller Beschleuniger",
   "Mode: 1 alle Elemente des Bereichs, 2 nur die Fitvariablen, 6 nur die ausgewählten Elemente",
   "Injektion oder Extraktion"],
  ["from element no.", "thru element no.", "virtual accelerator",
   "mode: 1 every element of the range, 2 only the fit variables, 6 only the selected elements",
   "injection or extraction"])
c(123, 10, "Schreibt Magnetwerte an die Anlage. Danach steht, wie viele Werte gesendet wurden. Siehe auch ==>XEIN",
  "Writes magnet values to the machine. A line then says how many values were sent. See also ==>XEIN",
  ["von Element-Nr.", "bis Element-Nr.", "virtueller Beschleuniger",
   "Mode: 1 alle Magnete des Bereichs, 2 nur die Fitvariablen (==>VSTD), 6 nur die ausgewählten Elemente",
   "Injektion oder Extraktion"],
  ["from element no.", "thru element no.", "virtual accelerator",
   "mode: 1 every magnet of the range, 2 only the fit variables (==>VSTD), 6 only the selected elements",
   "injection or extraction"])
c(124, 8, "Öffnet eine Datei für Ausgaben. Siehe auch ==>CLOSE", "Opens a file for output. See also ==>CLOSE",
  ["Dateiname (in Apostrophen)", "Dateiart"], ["file name (in quotes)", "kind of file"])
c(125, 8, "Schließt eine Datei. Siehe auch ==>OPEN", "Closes a file. See also ==>OPEN", ["Dateiart"], ["kind of file"])
c(126, 2, "Ersetzt das System durch seine Drahtform aus dem Lageplan.", "Replaces the system by its wire form from the floor plan.")
c(127, 2, "Setzt den Anfang des Lageplans.", "Sets the start of the floor plan.",
  ["nach Element-Nr.", "x (m) oder Name", "y (m)", "Winkel (Grad) oder Maske"], ["after element no.", "x (m) or name", "y (m)", "angle (degrees) or mask"])
c(128, 2, "Ohne Wirkung; für alte Eingaben. Siehe ==>XLABEL", "No effect; kept for old input. See ==>XLABEL",
  ["von Nr.", "bis Nr."], ["from no.", "thru no."])
c(129, 6, "Wählt, welche Labels im Bild stehen.", "Selects which labels stand in the picture.",
  ["Typfilter", "Länge der Linie", "Winkel der Linie", "Höhe des Labels", "Winkel des Labels"],
  ["type filter", "length of the line", "angle of the line", "height of the label", "angle of the label"])
c(130, 8, "Schreibt die Optik eines Bereichs in eine Makrodatei.", "Writes the optics of a range into a macro file.",
  ["Dateiname", "von Element-Nr.", "bis Element-Nr.", "Mode"], ["file name", "from element no.", "thru element no.", "mode"])
c(131, 2, "Verschiebt ein Element zwischen den Driftstrecken.", "Shifts an element between the drifts.",
  ["Element-Nr.", "bezogen auf Element-Nr.", "relative Position (m)", "Mode"], ["element no.", "relative to element no.", "relative position (m)", "mode"])
c(132, 3, "Rechnung mit Teilchenwolken. Siehe auch ==>WOLKE", "Calculation with particle clouds. See also ==>WOLKE",
  ["Umläufe; >0 mit, <0 ohne Komprimieren vorher"], ["turns; >0 with, <0 without compressing first"])
c(133, 3, "Erzeugt eine Teilchenwolke.", "Generates a particle cloud.",
  ["Zahl der Teilchen", "Ebenen", "Verteilung", "Mode"], ["number of particles", "planes", "distribution", "mode"])
c(134, 3, "Wählt die Bins der Histogramme.", "Selects the bins of the histograms.",
  ["Zahl der Bins (bis 256)", "Counts pro Bin"], ["number of bins (up to 256)", "counts per bin"])
c(135, 7, "Rechnet die Fehler durch Feld- und Lagefehler.", "Calculates the errors from field and position errors.",
  ["dB/B in x", "Versatz der Quadrupole in x (mm)", "dB/B in y", "Versatz der Quadrupole in y (mm)"],
  ["dB/B in x", "offset of the quadrupoles in x (mm)", "dB/B in y", "offset of the quadrupoles in y (mm)"])
c(136, 8, "Wählt die Bibliotheksdatei.", "Selects the library file.", ["Name der Bibliotheksdatei"], ["name of the library file"])
c(137, 10, "Setzt die Startzeit der Zeitfunktionen.", "Sets the start time of the time functions.", ["Startzeit (ms)"], ["start time (ms)"])
c(138, 1, "Gibt die longitudinale Ellipse und den Bucket ein.", "Enters the longitudinal ellipse and the bucket.",
  ["Phase (Grad)", "dp/p", "HF-Harmonische", "Bucket (0 oder 1)"], ["phase (degrees)", "dp/p", "rf harmonic", "bucket (0 or 1)"])
c(139, 7, "Zeichnet das Resonanzdiagramm.", "Plots the resonance chart.",
  ["Qh", "Qv", "Bereich dQ", "bis Ordnung (n=1)", "bis Ordnung (n=S)", "S"], ["Qh", "Qv", "range dQ", "up to order (n=1)", "up to order (n=S)", "S"])
c(140, 7, "Rechnet die Arbeitspunkte über dp/p.", "Calculates the tunes over dp/p.",
  ["von dp/p", "bis dp/p", "Schrittweite"], ["from dp/p", "to dp/p", "step size"])
c(141, 7, "Spielt den Phasenraum über Umläufe ab.", "Plays the phase space over turns.",
  ["ab Umlauf", "Umläufe pro Bild", "Zahl der Bilder", "Mode"], ["from turn", "turns per picture", "number of pictures", "mode"])
c(142, 10, "Zeitfunktionen beginnen nach einem Umlauf.", "Time functions start after a turn.", ["Umlauf-Nr."], ["turn no."])
c(143, 10, "Friert die Zeitfunktionen ein oder taut sie auf.", "Freezes or thaws the time functions.",
  ["0 einfrieren, 1 auftauen"], ["0 freeze, 1 thaw"])
c(144, 6, "Schreibt eine Szene für ein Raytracing-Programm.", "Writes a scene for a ray-tracing program.")
c(145, 6, "Zeichnet die Gradienten der Quadrupole als Balken.", "Plots the gradients of the quadrupoles as bars.",
  ["Mode", "y-Achse (T/m)", "x-Lücke (mm)"], ["mode", "y axis (T/m)", "x gap (mm)"])
c(146, 4, "Schaltet den automatischen Fit nach jeder Änderung.", "Switches the automatic fit after every change.",
  ["Mode: 0 aus, 1 rech, 2 sync, 3 tune", "automatisches Rückgängigmachen"], ["mode: 0 off, 1 rech, 2 sync, 3 tune", "automatic undo"])
c(147, 2, "Kehrt das System um.", "Reverses the system.")
c(148, 10, "Definiert eine Beule: an der Position (Element-Nr.) nach dem Mode 1 bis 6, mit bis zu vier Steerern (Element-Nr., 0 für keinen). Die Eingabeaufforderung nennt den Mode vor der Position; gelesen wird die Position als zweite Zahl.",
  "Defines a bump: at the position (element no.) by the mode 1 to 6, with up to four steerers (element nos., 0 for none). The prompt names the mode before the position; the position is read as the second number.",
  ["Nr. der Beule: 1 bis 16, 0 listet, -n löscht (Kicks weg)", "Position (Element-Nr.)", "Mode: 1 bis 6", "Steerer 1 (Element-Nr.)", "Steerer 2", "Steerer 3", "Steerer 4"],
  ["bump no.: 1 to 16, 0 lists, -n deletes (kicks off)", "position (element no.)", "mode: 1 to 6", "steerer 1 (element no.)", "steerer 2", "steerer 3", "steerer 4"])
c(149, 10, "Setzt Beulen. Fittet Beule n allein im Ring, legt dann jede eingeschaltete Beule auf ihre Steerer und listet die Beulen. 0 fittet nichts und legt die Beulen wieder auf; -n schaltet Beule n aus (ihre Kicks kommen von den Steerern) oder wieder ein. Siehe auch ==>DEFBUMP",
  "Sets bumps. Fits bump n alone in the ring, then puts every bump that is on onto its steerers and lists the bumps. 0 fits nothing and puts the bumps on again; -n switches bump n off (its kicks come off its steerers) or on again. See also ==>DEFBUMP",
  ["Nr. der Beule: 1 bis 16 fittet, 0 keine, -n aus/ein", "Ort x am Punkt (mm)", "Winkel x' am Punkt (rad)"],
  ["bump no.: 1 to 16 fits, 0 none, -n off/on", "position x at the point (mm)", "angle x' at the point (rad)"])
c(150, 9, "Definiert ein Symbol. Siehe auch ==>ASYM", "Defines a symbol. See also ==>ASYM",
  ["Symbol", "Wert (in Apostrophen)"], ["symbol", "value (in quotes)"])
c(151, 9, "Listet die Symbole.", "Lists the symbols.", ["von Nr.", "bis Nr."], ["from no.", "to no."])
c(152, 9, "Löscht Symbole.", "Deletes symbols.", ["von Nr.", "bis Nr."], ["from no.", "to no."])
c(153, 8, "Schreibt die Tabelle der Referenzpunkte.", "Writes the table of reference points.",
  ["Mode", "bei Element-Nr.", "Punktname", "Kommentar (in Apostrophen)"], ["mode", "at element no.", "point name", "comment (in quotes)"])
c(154, 10, "Richtet den Strahl mit zwei Steerern je Ebene aus.", "Aligns the beam with two steerers per plane.",
  ["Ebene (1, 2)", "Mode (1, 2, 3)", "Steerer 1", "Steerer 2"], ["plane (1, 2)", "mode (1, 2, 3)", "steerer 1", "steerer 2"])
c(155, 8, "Schreibt einen Bericht mit Bildern.", "Writes a report with pictures.")
c(156, 10, "Öffnet die Expertenkonsole.", "Opens the expert console.")
c(157, 11, "Wählt die Dialogsprache.", "Selects the dialog language.", ["'D' deutsch, 'E' englisch"], ["'D' German, 'E' English"])
c(158, 3, "Wählt die Bins der Dichtebilder der Wolken.", "Selects the bins of the density pictures of clouds.",
  ["Bins pro Achse", "Counts pro Bin"], ["bins per axis", "counts per bin"])
c(159, 2, "Zeigt oder setzt die erweiterten Labels eines Elements.", "Shows or sets the extended labels of an element.",
  ["Element-Nr.", "Labeltyp (0 zeigen, 1 bis 3 setzen)", "Text; die Zahl 1, 2 oder 3 kopiert den Label dieses Typs, eine Zahl zwischen -1 und 1 (0, 0.5) wird wie eingegeben gespeichert"],
  ["element no.", "label type (0 show, 1 to 3 set)", "text; the number 1, 2 or 3 copies the label of that type, a number between -1 and 1 (0, 0.5) is stored as typed"])
c(160, 8, "Schreibt ein Hilfsmakro.", "Writes a utility macro.", ["Typ", "Mode"], ["type", "mode"])
c(161, 9, "Baut die Makromenüs auf. Siehe auch ==>MENUE", "Builds the macro menus. See also ==>MENUE",
  ["Name", "Mode (0 bis 5)", "Datei oder Nummer"], ["name", "mode (0 to 5)", "file or number"])
c(162, 9, "Führt einen Eintrag eines Makromenüs aus. Siehe auch ==>MAKRO", "Runs an entry of a macro menu. See also ==>MAKRO",
  ["Menüname oder -nummer", "Menüeintrag oder -nummer"], ["menu name or number", "menu item or number"])
c(163, 11, "Beendet das Programm geordnet. Siehe auch ==>STOP", "Ends the program in order. See also ==>STOP")
c(164, 2, "Ersetzt das System durch eine Matrix höherer Ordnung.", "Replaces the system by a higher-order matrix.",
  ["Ordnung (1 bis 3), 0 expandieren"], ["order (1 to 3), 0 expand"])
c(180, 11, "Beendet das Programm geordnet.", "Ends the program in order.")
