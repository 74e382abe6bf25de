// POV_GEN: writes the beam line as a POV-Ray scene. The walk advances the element-position record
// over every element and writes one object line per drawn element: the pipe as cylinders,
// quadrupoles as boxes, bends through the scene's dipole macro, solenoids as cylinders.
#include "plots/scene_export.h"

#include <cmath>
#include <string>

#include "interp/output_path.h"
#include "interp/staged_files.h"
#include "model/element_walk.h"
#include "platform/fio/internal_file.h"
#include "platform/fio/iostat.h"
#include "model/floor_plan.h"
#include "program/program.h"

namespace tarvo {

namespace {

// One unit serves both files in turn: the light file is closed before the scene file is opened on
// the same unit.
constexpr int SCENE_UNIT = 33;
constexpr const char* SCENE_FILE = "POV-Ray.pov";
// HEADER_LINES includes this file by the same name, so the two must stay equal.
constexpr const char* LIGHT_FILE = "POV-Ray_lica.inc";

constexpr const char* LIGHT_LINES[] = {
    "light_source {< 10000,20000,-10000> rgb <1.0, 1.0, 0.95>*1.5 shadowless}",
    "camera {location <  20000.,    10000.,   20000.> direction 2.4*z look_at <-10000,-10000,-50000>}",
    "plane { <0, 1, 0>, -1000 pigment { White }}",
};

// The quadrupole boxes span −0.5..0.5 in x and −1..1 across, so quadrupole() scales them by length
// and half sizes. The Dipol argument order here must match the one bend() writes.
constexpr const char* HEADER_LINES[] = {
    "#include \"colors.inc\"",
    "#include \"functions.inc\"",
    "global_settings {max_trace_level 5}",
    "#declare QFcol=Red;",
    "#declare QDcol=Blue;",
    "#declare Dipcol=Cyan;",
    "#declare Solcol=Magenta;",
    "#declare Rohrcol=Gray60;",
    "#declare FQuad=box {< -0.5,-1,-1>,< 0.5, 1, 1>",
    "        texture {",
    "        pigment { QFcol }",
    "        finish { specular 1 roughness 0.001 }}}",
    "#declare DQuad=box {< -0.5,-1,-1>,< 0.5, 1, 1>",
    "        texture {",
    "        pigment { QDcol }",
    "        finish { specular 1 roughness 0.001 }}}",
    "#macro Dipol (r,phi, e1,e2, bl,br,ho,hu, p1,p2, col)",
    "   #local ring=difference{cylinder {< 0, -hu,   0>,< 0, ho,   0> r+br  texture {pigment {col} finish {specular 1 "
    "roughness 0.001 }}}",
    "                          cylinder {< 0, -hu-1, 0>,< 0, ho+1, 0> r-bl  texture {pigment {col} finish {specular 1 "
    "roughness 0.001 }}}",
    "                          plane {<0,0,-1> 0}}",
    "   #local ring=difference{object{ring rotate<0,-phi/2,0>}",
    "                          object{plane {<1,0,0> 0} rotate<0,-e2,0> translate<0,0,-r> texture {pigment {col} "
    "finish {specular 1 roughness 0.001 }}}}",
    "   #local ring=difference{object{ring rotate<0,+phi,0>}",
    "                          object{plane {<-1,0,0> 0} rotate<0,e1,0> translate<0,0,-r> texture {pigment {col} "
    "finish {specular 1 roughness 0.001 }}}}",
    "   object{ring translate<0,0,r> scale<1,1,p1> rotate<p2,0,0> }",
    "#end",
    " ",
    "// Licht und Camera sowie Garnituren (Fu\xdf"
    "boden, Mauern, usw.):",
    "#include \"POV-Ray_lica.inc\"",
    " ",
};

// The sizes of one export.
struct Sizes {
  // These sizes persist over the whole export, across passes too. An element of type 37 changes
  // them for every element that follows it.
  float v1 = 500, v2 = 500, h1 = 500, h2 = 500;
  float hu = 750, ho = 750, bl = 750, br = 750;
  float edge_in = 0, edge_out = 0;
};

class SceneWriter {
public:
  explicit SceneWriter(Program& p) : p_(p) {}

  // E16.8; −0.0 is written unsigned.
  std::string E(double v) { return field("(E16.8)", static_cast<float>(v) + 0.0f, 16); }
  // The value rounded to a whole number with a decimal point in 9 columns; −0 unsigned.
  std::string F(double v) { return field("(F9.0)", std::nearbyint(static_cast<float>(v)) + 0.0f, 9); }

private:
  // The value is formatted through the unit's format cache into a 16-character buffer and cut to
  // the field width.
  std::string field(std::string_view format, float v, std::size_t width) {
    FixedText<16> text;
    fio::write_internal(fio::internal_file(text), format, {v}, nullptr, &p_.units.format_cache());
    return std::string(text.view().substr(0, width));
  }
  Program& p_;
};

// degree_factor is radians per degree, so dividing converts radians to degrees.
float deg(const Program& p, double radians) { return static_cast<float>(radians / p.BEAM_STATE.degree_factor); }

// The roll is applied first, then the elevation (negated, about z), then the azimuth plus 90°
// about y.
std::string rotation(Program& p, SceneWriter& w) {
  const ElementPosition& e = p.ELEMENT_POSITION;
  return "rotate<" + w.F(-deg(p, e.entry_roll)) + ",0,0> rotate<0,0," + w.F(-deg(p, e.entry_elevation)) +
         "> rotate<0," + w.F(deg(p, e.entry_azimuth) + 90.0f) + ",0> ";
}

std::string cylinder(Program& p, SceneWriter& w, double radius, std::string_view colour_piece) {
  const ElementPosition& e = p.ELEMENT_POSITION;
  // As in every position written, x is negated while y and z are kept.
  return "object{ cylinder {<" + w.E(-e.entry[0]) + "," + w.E(e.entry[1]) + "," + w.E(e.entry[2]) + ">,<" +
         w.E(-e.exit[0]) + "," + w.E(e.exit[1]) + "," + w.E(e.exit[2]) + ">," + w.E(radius) + std::string(colour_piece);
}

std::string quadrupole(Program& p, SceneWriter& w, int j, const Sizes& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const ElementPosition& e = p.ELEMENT_POSITION;
  // A positive parameter 5 selects the DQuad box, while zero or negative selects FQuad.
  const std::string shape = t.param(j, 5) > 0 ? "DQuad   " : "FQuad   ";
  // Example: v1 = 500 and v2 = 700 give a vertical scale of 600 and a shift of 100, so the box
  // spans −500..700.
  return "object {" + shape + " scale <" + w.F(t.param(j, 4)) + "," + w.F((s.v1 + s.v2) / 2) + "," +
         w.F((s.h1 + s.h2) / 2) + "> translate <0," + w.F((s.v2 - s.v1) / 2) + "," + w.F((s.h2 - s.h1) / 2) + "> " +
         rotation(p, w) + "translate <" + w.F(-e.centre[0]) + "," + w.F(e.centre[1]) + "," + w.F(e.centre[2]) + ">}";
}

std::string bend(Program& p, SceneWriter& w, int j, int type, const Sizes& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const ElementPosition& e = p.ELEMENT_POSITION;
  const double p4 = static_cast<float>(t.param(j, 4)), p5 = static_cast<float>(t.param(j, 5));
  const bool positive = p5 > 0;
  // sg takes the sign of p5, so the first Dipol argument is |p5|. The sign is also passed on as p1
  // = ±1, which scales the ring in z.
  const double sg = positive ? 1.0 : -1.0;
  // Types 5 and 25 give p2 = 0. Types 6 and 26 give 90, which turns the ring about x into the
  // other plane.
  const std::string plane = (type == 5 || type == 25) ? "  0 " : " 90 ";
  return "object {Dipol(" + w.E(sg * p5) + "," + w.E(sg * p4) + "," + w.E(sg * s.edge_in) + "," + w.E(sg * s.edge_out) +
         "," + w.E(s.bl) + "," + w.E(s.br) + "," + w.E(s.ho) + "," + w.E(s.hu) + (positive ? ", 1," : ", -1,") + plane +
         ", Dipcol) " + rotation(p, w) + "translate <" + w.E(-e.entry[0]) + "," + w.E(e.entry[1]) + "," +
         w.E(e.entry[2]) + ">}";
}

void graphics_sizes(const ElementTable& t, int j, Sizes& s) {
  const int sub = t.subtype(j);
  const auto f = [&t, j](int k) { return static_cast<float>(t.param(j, k)); };
  if (sub == 11) {
    s.h1 = f(4);
    s.h2 = f(5);
    // A zero parameter 6 takes parameters 7 and 8 as they are; otherwise parameters 4 and 5 are
    // scaled by it. Example: 300, 400 and a factor of 2 give bl = 600 and br = 800.
    s.bl = f(6) == 0 ? f(7) : f(4) * f(6);
    s.br = f(6) == 0 ? f(8) : f(5) * f(6);
  } else if (sub == 12) {
    s.v1 = f(4);
    s.v2 = f(5);
    s.hu = f(6) == 0 ? f(7) : f(4) * f(6);
    s.ho = f(6) == 0 ? f(8) : f(5) * f(6);
  }
}

// The object line of element j, empty when it draws nothing; updates the edge angles.
std::string object_line(Program& p, SceneWriter& w, int j, int next, Sizes& s) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int type = t.type(j);
  const float p4 = static_cast<float>(t.param(j, 4));
  switch (type) {
    case 2: case 12: case 17: case 18: case 32:
      // The pipe-like types are drawn only with a nonzero parameter 4, as grey cylinders of radius
      // 100.
      return p4 != 0 ? cylinder(p, w, 100.0f, "} pigment {Rohrcol}}") : std::string();
    case 3: case 4:
      return p4 != 0 ? quadrupole(p, w, j, s) : std::string();
    case 5: case 6: case 25: case 26: {
      if (p4 == 0) return {};
      // An edge element of type +2 directly after the bend supplies its exit angle.
      s.edge_out = next > 0 && t.type(next) == type + 2 ? static_cast<float>(t.param(next, 4)) : 0.0f;
      std::string line = bend(p, w, j, type, s);
      // The entry angle is reset after use, so it applies only to this bend.
      s.edge_in = 0;
      return line;
    }
    case 7: case 8: case 27: case 28:
      // An edge element (7, 8, 27, 28) directly before a bend of type −2 stores its angle for that
      // bend. It draws nothing itself.
      s.edge_in = next > 0 && t.type(next) == type - 2 ? p4 : 0.0f;
      return {};
    case 23: case 24:
      // The solenoid radius is the mean of h1 and h2, which is 500 until a type-37 element sets
      // them.
      return p4 != 0 ? cylinder(p, w, (s.h1 + s.h2) / 2, "} pigment {Solcol}}") : std::string();
    case 37:
      graphics_sizes(t, j, s);
      return {};
    default: return {};
  }
}

void report_failure(Program& p, std::string_view name, int status) {
  show_message(p, 1402, {name, static_cast<std::int32_t>(status)});
}

}  // namespace

void POV_GEN(Program& p, double, double, double, double, double, double) {
  Sizes s;
  SceneWriter w(p);
  // The scene (and a new light file) is written under temporary names and takes the place of the
  // old one only when it was written whole: a stop or a full disk leaves the old scene.
  StagedFiles files(p, StagedUse::Own);
  // The light file is written only when it does not exist yet, so a light file already there is
  // kept.
  const bool new_light = !p.units.inquire_file(LIGHT_FILE).exists;
  int status = fio::IOSTAT_OK;
  if (new_light) {
    status = files.open(SCENE_UNIT, LIGHT_FILE);
    if (status != fio::IOSTAT_OK) {
      files.discard();
      report_failure(p, LIGHT_FILE, status);
      return;
    }
    // Each write runs only while every earlier one succeeded, so the first failure stops further
    // output.
    for (const char* line : LIGHT_LINES)
      if (status == fio::IOSTAT_OK) status = p.units.write_record(SCENE_UNIT, line);
    files.close(SCENE_UNIT);
  }
  // The scene is opened only after a successful light file. The header lines are skipped if the
  // open failed.
  if (status == fio::IOSTAT_OK) status = files.open(SCENE_UNIT, SCENE_FILE);
  for (const char* line : HEADER_LINES)
    if (status == fio::IOSTAT_OK) status = p.units.write_record(SCENE_UNIT, line);
  const ElementTable& t = p.ELEMENT_TABLE;
  // The element walk is repeated once per superperiod, and at least once.
  const int passes = std::max<int>(1, p.CALC_CONTROL.SUPERPERIODS);
  // ELPIS is called with 0 once, before all passes, and with each element inside the walk.
  ELPIS(p, 0);
  for (int pass = 0; pass < passes && status == fio::IOSTAT_OK; ++pass) {
    NEXTEL_START(p, 1, t.count, 1, 1);
    int i = NEXTEL(p);
    for (;;) {
      const int j = i;
      // i is read one element ahead, so object_line can check the following element for an edge
      // angle. A j of 0 or less ends the pass.
      i = NEXTEL(p);
      if (j <= 0) break;
      // The position record is advanced to element j before its object line reads it.
      ELPIS(p, j);
      const std::string line = object_line(p, w, j, i, s);
      // After a failed write, the walk goes on but writes nothing more. The outer loop then stops
      // at the next pass.
      if (!line.empty() && status == fio::IOSTAT_OK) status = p.units.write_record(SCENE_UNIT, line);
    }
  }
  // A scene that could not be written is reported (the commit names the file), not announced as
  // written.
  if (!files.commit()) return;
  // The message depends on whether a new light file was written; the second message follows in
  // either case.
  show_message(p, new_light ? 316 : 317, {});
  show_message(p, 315, {});
}

}  // namespace tarvo
