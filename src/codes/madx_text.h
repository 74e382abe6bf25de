// Small text operations of the MAD-X writers: a character substitution, upper case, a membership
// test, the particle designation of the twiss table, and the number forms of the written files.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvo {

// The text with every `from` replaced by `to`, cut or filled with blanks to `length`.
std::string CHARREPLACE(std::string_view text, char from, char to, std::size_t length);
// The text with a to z in upper case (other bytes as they are), cut or filled to `length`.
std::string TOUPPERCASE(std::string_view text, std::size_t length);
// True when one of list[0..n] equals value; n below 0 gives false.
bool INARRAY(int value, std::span<const int> list, int n);
// Mass and charge rounded: "mmm??qq" ("mmm??-qq" for a negative charge), cut or filled to `length`.
std::string GETELEMENTNAME(double mass, double charge, std::size_t length);

// A real in the exponent form of the sequence file: 16 characters, right-aligned, "0.", eight
// digits, E and a signed exponent. An exponent of three digits keeps its E (one character more).
std::string madx_number(double value);
// The order m of a multipole of subtype `subtype` (the subtype modulo 10, less one: 0 dipole kick,
// 1 quadrupole, ... 7 sixteen-pole); −1 when it is passive, a component of the magnet behind it,
// or the fringe-field lens.
int multipole_order(int subtype);
// The integrated strength KNL (KSL) in 1/m^m of a multipole of order m and strength p5 (parameter
// 5): the engine kicks by p5·z^m with z in mm, MAD-X by −KNL·z^m/m! with z in m.
double multipole_knl(double p5, int m);

// The rest energy in GeV, as MAD-X's MASS takes it, of a particle of `mass_number` atomic mass units.
double madx_mass_gev(double mass_number);
// The particle name MAD-X's BEAM and twiss header take for the program's ions: "ION", whose mass
// and charge the file gives beside it.
inline constexpr const char MADX_PARTICLE[] = "ION";

// A real in an 18-character column of the twiss table: fixed point with 8 decimals, or the
// exponent form when that does not fit.
std::string twiss_number(double value);

}  // namespace tarvo
