// The PostScript file: names, device words, header, prolog and trailer.
#include "plotlib/eps_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "common/numbers.h"
#include "interp/output_units.h"
#include "interp/staged_files.h"
#include "platform/fio/internal_file.h"
#include "plotlib/eps_shared_points.h"
#include "plotlib/plot_device.h"
#include "plotlib/plot_text.h"
#include "program/program.h"

namespace tarvo {

namespace {

// Writes the PostScript file through three calls in order. EPS_GRAPHX opens the staged file,
// writes the header line, stores the sheet flags decoded from the device word and resets the
// repeat state (EPS_FILE_STATE 1). EPS_BEGIN_PAGE writes the header comments, bounding box, layout
// lines and prolog, and sets the attributes the file starts with (state 2). EPS_CLOSE_PAGE ends
// the page and finishes the file (state 0). Every line goes through eps_path_line, which writes
// nothing in the learning pass (pass 1), so both passes run the same code. eps_line also marks an
// open path as not plain.
constexpr float SHEET_SHORT[7] = {84.1f, 59.5f, 42.0f, 29.7f, 21.0f, 14.9f, 10.5f};
// Indexed by the sheet digit 0..6 like SHEET_SHORT; each long side is the short side of the next
// larger sheet, e.g. sheet 4 is 21.0 by 29.7 cm.
constexpr float SHEET_LONG[7] = {118.9f, 84.1f, 59.5f, 42.0f, 29.7f, 21.0f, 14.9f};
constexpr const char* CREATOR_TAG = "TV";

// Short names the drawing lines use. Fills use eofill (even-odd rule), and "p" draws a zero-length
// line, which round caps (1 setlinecap) show as a dot.
constexpr const char* PROLOG[] = {
    "/m {moveto} def",
    "/l {lineto} def",
    "/r {rotate} def",
    "/tr {translate} def",
    "/s {stroke} def",
    "/f {eofill} def",
    "/gs {gsave} def",
    "/gr {grestore} def",
    "/cp {closepath stroke} def",
    "/np {newpath} def",
    "/c {setrgbcolor} def",
    "/cp {currentpoint} def",
    "% Punkte unsichtbar: {moveto 0 1 rlineto} verwenden",
    "/p {moveto 0 0 rlineto} def",
    "[] 0 setdash 0 setgray 10 setmiterlimit",
    "0.1 setlinewidth 1 setlinecap 0 setlinejoin",
    "/slw {0.1 mul setlinewidth} def",
};

// Name and RGB of the colours 0..15: write_prolog defines each name and then /cK as the Kth name,
// so "c2" paints "1 0 0" and "c1" black.
constexpr const char* COLOURS[16][2] = {
    {"weiss", "1 1 1"},     {"schwarz", "0 0 0"},   {"rot", "1 0 0"},         {"gruen", "0 1 0"},
    {"blau", "0 0 1"},      {"cyan", "0 1 1"},      {"magenta", "1 0 1"},     {"gelb", "1 1 0"},
    {"ocker", "1 0.33 0"},  {"lind", "0.33 1 0"},   {"blaugruen", "0 1 0.33"}, {"petrol", "0 0.33 1"},
    {"lila", "0.33 0 1"},   {"pink", "1 0 0.33"},   {"hellgrau", "0.95 dup dup"}, {"grau", "0.85 dup dup"},
};

// Written after the fonts, since "sf" and "tf" use the re-encoded fonts. The closing "c1 np" makes
// black current, which is why EPS_BEGIN_PAGE sets EPS_LAST_COLOUR to 1.
constexpr const char* TEXT_PROCEDURES[] = {
    "/rv {neg exch neg exch} def",
    "/rb {dup stringwidth rv rmoveto} def",
    "/ct {-.5 mul exch -.5 mul exch} def",
    "/ce {dup stringwidth ct rmoveto} def",
    "/sf {exch findfont exch scalefont setfont} def",
    "/sy {4 copy 3 1 roll tr r 0 0 m show neg r rv tr} def",
    "/syr {4 copy 3 1 roll tr r 0 0 m rb show neg r rv tr} def",
    "/syc {4 copy 3 1 roll tr r 0 0 m ce show neg r rv tr} def",
    "/lf {0 -12 rmoveto} def",
    "/tf {/Helvetica 12 sf} def",
    "/tx {cp 3 -1 roll show m lf} def",
    "/txr {rb show lf} def",
    "/txc {ce show lf} def",
    "/ln {-12 mul 0 exch rmoveto} def",
    "c1 np",
};

// Rows are families 1..3, columns styles 1..4; eps_font_name clamps both, so family 5 style 0
// gives "/Times-Roman".
constexpr std::string_view FONT_NAMES[3][4] = {
    {"/Courier", "/Courier-Bold", "/Courier-Oblique", "/Courier-BoldOblique"},
    {"/Helvetica", "/Helvetica-Bold", "/Helvetica-Oblique", "/Helvetica-BoldOblique"},
    {"/Times-Roman", "/Times-Bold", "/Times-Italic", "/Times-BoldItalic"},
};

// Page layout read from a device or format word; sheet 4 and landscape unless the word says
// otherwise.
struct Sheet {
  int sheet = 4;
  bool letter = false, portrait = false, rotated = false, mini = false, half = false;
};

// The third and fourth characters of a device or format word. Sheet digits 7..9, which the sheet
// table does not hold, choose A4 as any other non-digit does.
Sheet decode(std::string_view word) {
  // Positions past the end read as blanks, so a two-character word gives sheet 0, landscape, no
  // rotation.
  const auto ch = [&](std::size_t k) { return k < word.size() ? word[k] : ' '; };
  Sheet s;
  const char third = ch(2);
  // E.g. "xx3P" gives sheet 3 in portrait, 29.7 by 42.0 cm; "xxL" keeps sheet 4 and sets the
  // letter scaling.
  if (third >= '0' && third <= '6') s.sheet = third - '0';
  if (third == ' ') s.sheet = 0;
  s.letter = third == 'L';
  const char fourth = ch(3);
  s.portrait = fourth == 'P' || fourth == 'H';
  s.rotated = fourth == 'H' || fourth == 'Q';
  s.mini = fourth == 'M' || fourth == 'N';
  s.half = fourth == 'W';
  return s;
}

// Only the sheet and portrait flags count: landscape sheet 4 is 29.7 wide and 21.0 high.
void sheet_size(const Sheet& s, float& width, float& height) {
  const float shorter = SHEET_SHORT[s.sheet];
  const float longer = SHEET_LONG[s.sheet];
  width = s.portrait ? shorter : longer;
  height = s.portrait ? longer : shorter;
}

std::string right(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Rounds to whole points, 0 when round_to_int gives no value, right-aligned in 7 columns.
std::string box_integer(float v) { return right(std::to_string(round_to_int(v).value_or(0)), 7); }

void write_prolog(Program& p) {
  for (const char* line : PROLOG) eps_line(p, line);
  for (const auto& colour : COLOURS) eps_line(p, std::string("/") + colour[0] + " {" + colour[1] + " c} def");
  for (int k = 0; k < 16; ++k) eps_line(p, "/c" + std::to_string(k) + " {" + COLOURS[k][0] + "} def");
  for (const auto& family : FONT_NAMES) {
    for (std::string_view name : family) {
      eps_line(p, std::string(name) + " findfont");
      eps_line(p, "dup length dict begin");
      eps_line(p, "{1 index /FID ne {def} {pop pop} ifelse} forall");
      eps_line(p, "/Encoding ISOLatin1Encoding def");
      eps_line(p, "currentdict");
      eps_line(p, "end");
      eps_line(p, std::string(name) + " exch definefont pop");
    }
  }
  for (const char* line : TEXT_PROCEDURES) eps_line(p, line);
}

}  // namespace

// True when the record was written (status 0). The learning pass reports success so that its
// callers carry on.
bool eps_path_line(Program& p, std::string_view line) {
  if (p.PLOT_EPS.repeats.pass == 1) return true;  // the learning pass writes nothing
  return p.units.write_record(p.EPS_FILE_NAMES.EPS_UNIT, line) == 0;
}

bool eps_line(Program& p, std::string_view line) {
  // Anything written while a path is open may change what its painting paints.
  if (p.PLOT_EPS.EPS_PATH_OPEN) p.PLOT_EPS.repeats.plain = false;
  // Closes any open shared-points array first, so its "] def" comes before this unrelated line.
  eps_finish_array(p);
  return eps_path_line(p, line);
}

// Fixed with two decimals, trailing zeros and a bare point dropped: 12.50 gives "12.5", 3.00 gives
// "3". More than 12 characters, e.g. 1e9 ("1000000000.00"), returns false and appends nothing.
bool append_point_number(std::string& out, float value) {
  if (!std::isfinite(value)) return false;
  // F12.2 rounds the exact value to two decimals as this does; wider than the field is asterisks.
  char digits[64];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, 2);
  if (error != std::errc{} || end - digits > 12) return false;
  const char* last = end;
  while (last[-1] == '0') --last;  // stops at the point at the latest
  if (last[-1] == '.') --last;
  out.append(digits, static_cast<std::size_t>(last - digits));
  return true;
}

std::string point_number(float value) {
  return quetsch(fio::format_record("(F12.2)", {value}));
}

std::string_view eps_font_name(int family, int style) {
  return FONT_NAMES[std::clamp(family, 1, 3) - 1][std::clamp(style, 1, 4) - 1];
}

// Reports the sheet size in cm for a format word and changes no state.
void EPS_SET_PAPER(std::string_view format, float& width, float& height) { sheet_size(decode(format), width, height); }

void EPS_SET_BOX(Program& p, float xfrom, float xto, float yfrom, float yto) {
  // Used once by the next EPS_BEGIN_PAGE, which then resets them to the whole box.
  p.PLOT_EPS.EPS_BOX_FRACTIONS = {xfrom, xto, yfrom, yto};
}

void EPS_STATUS(Program& p, int& istat) {
  // 4 while a file or a page is open, otherwise 0.
  const int s = p.PLOT_EPS.EPS_FILE_STATE;
  istat = (s == 1 || s == 2) ? 4 : 0;
}

void EPS_GRAPHX(Program& p, std::string_view device) {
  PlotEpsState& e = p.PLOT_EPS;
  EpsFileNames& names = p.EPS_FILE_NAMES;
  // An open page is closed first; a file open without a page (state 1) makes this return without
  // opening another.
  if (e.EPS_FILE_STATE == 2) EPS_CLOSE_PAGE(p);
  if (e.EPS_FILE_STATE != 0) return;
  if (names.EPS_FILE_NAME.is_blank()) EPS_SET_FILE_NAME(p, " ");
  // The learning pass of a hardcopy opens no file. The file is written under its temporary name
  // and takes its place when it is closed whole.
  if (e.repeats.pass != 1) e.EPS_WRITE_FAILED = false;
  // In pass 1 the status is 0 without any file, so the set-up below runs as in the writing pass.
  const int status = e.repeats.pass == 1 ? 0 : open_staged_file(p, names.EPS_UNIT, names.EPS_FILE_NAME.trimmed(), e.file);
  e.EPS_OPEN_STATUS = status;
  if (status != 0) {
    const std::string name = names.EPS_FILE_NAME.trimmed();
    const std::string line = fio::format_record(
        "(A,I6,A,A,A)", {std::string_view(" +++ EPS_OPEN-Fehler="), status, std::string_view(" \""),
                         std::string_view(name), std::string_view("\"")});
    p.frame.write_text(COMMAND_WINDOW_UNIT, line, true);
    return;
  }
  // If the header cannot be written, the staged file is finished at once and the state stays 0.
  if (!eps_line(p, "%!PS-Adobe-2.0")) {
    e.EPS_WRITE_FAILED = !finish_staged_file(p, e.file);
    return;
  }
  const Sheet s = decode(device);
  e.EPS_SHEET = s.sheet;
  e.EPS_LETTER = s.letter;
  e.EPS_PORTRAIT = s.portrait;
  e.EPS_ROTATED = s.rotated;
  e.EPS_MINI = s.mini;
  e.EPS_HALF = s.half;
  e.EPS_FILE_STATE = 1;
  EpsRepeats& r = e.repeats;
  r.path_index = -1;
  r.piece_index = -1;
  r.path.clear();
  r.pieces.clear();
  r.held.clear();
  r.plain = true;
  r.left_over = false;
  r.whole = false;
  r.wrote = false;
  // The learned runs stay for the writing pass; what this file wrote of them starts afresh.
  forget_fill_points(r);
  for (EpsRepeats::Run& run : r.runs) run.points.clear();
  r.path_runs = nullptr;
  r.open_array = 0;
  r.array_procedures = false;
  PlotDeviceState& d = p.PLOT_DEVICE;
  // Device units are points, with y upward.
  d.UNITS_PER_CM_X = EPS_POINTS_PER_CM;
  d.UNITS_PER_CM_Y = d.UNITS_PER_CM_X;
  d.Y_DIRECTION = 1;
  e.EPS_TEXT_FONT_SET = true;
  e.EPS_SYMBOL_FAMILY = 2;
  e.EPS_SYMBOL_STYLE = 1;
  e.EPS_SYMBOL_SIZE = 0.0f;
}

void EPS_BEGIN_PAGE(Program& p, float& xsize, float& ysize) {
  PlotEpsState& e = p.PLOT_EPS;
  if (e.EPS_FILE_STATE != 1) return;
  Sheet s;
  s.sheet = e.EPS_SHEET;
  s.portrait = e.EPS_PORTRAIT;
  sheet_size(s, xsize, ysize);
  e.EPS_PAGE_NUMBER = 1;
  eps_line(p, std::string("%%Creator: ") + CREATOR_TAG);
  eps_line(p, "%%Title: EPS-Hardcopy");
  const float W = std::fabs(EPS_POINTS_PER_CM * xsize);
  const float H = std::fabs(EPS_POINTS_PER_CM * ysize);
  e.EPS_PAGE_WIDTH_PT = W;
  e.EPS_PAGE_HEIGHT_PT = H;
  p.PLOT_DEVICE.DEVICE_WIDTH = round_to_int(W).value_or(0);
  p.PLOT_DEVICE.DEVICE_HEIGHT = round_to_int(H).value_or(0);

  // Moves the origin right by the page height and turns the drawing a quarter turn. It is kept in
  // EPS_ROTATION_LINE, which EPS_TEXT_PAGE writes again after each new page.
  const std::string rotation = fio::format_record("(F7.1)", {H}) + " 0 translate 90 rotate   ";
  const char* minibild = "% 50 50 translate 0.3 dup scale % <-- verkleinern zum Minibild";
  std::vector<std::string> layout;
  e.EPS_ROTATION_LINE = "";
  if (e.EPS_ROTATED) {
    e.EPS_BOX = {0.0f, 0.0f, H, W};
    layout = {rotation, minibild};
    e.EPS_ROTATION_LINE = rotation;
  } else if (e.EPS_MINI) {
    // The box of the picture scaled by 0.3 and offset by 50 points after the rotation.
    e.EPS_BOX = {0.7f * H - 50.0f, 50.0f, H - 50.0f, 0.3f * W + 50.0f};
    layout = {rotation, " 50 50 translate 0.3 dup scale"};
    e.EPS_ROTATION_LINE = rotation;
  } else if (e.EPS_HALF) {
    e.EPS_BOX = {0.0f, 0.0f, W / 2.0f, H / 2.0f};
    layout = {"1 2 div  dup scale % <- Verkleinern auf A6"};
  } else {
    e.EPS_BOX = {0.0f, 0.0f, W, H};
    layout = {minibild};
  }
  // BBREL: the box cut to the fractions of the next header.
  std::array<float, 4>& b = e.EPS_BOX;
  const std::array<float, 4>& f = e.EPS_BOX_FRACTIONS;
  const float dx = b[2] - b[0];
  const float dy = b[3] - b[1];
  // b[2] is computed before b[0] is overwritten because it needs the old b[0]. E.g. b[0] = 0, dx =
  // 800 and fractions 0.25..0.75 give 200..600.
  b[2] = b[0] + dx * f[1];
  b[0] = b[0] + dx * f[0];
  b[3] = b[1] + dy * f[3];
  b[1] = b[1] + dy * f[2];
  eps_line(p, "%%BoundingBox:" + box_integer(b[0]) + box_integer(b[1]) + box_integer(b[2]) + box_integer(b[3]));
  eps_line(p, "%%EndComments");
  eps_line(p, "gsave");
  eps_line(p, "%%Page: 1 1");
  for (const std::string& line : layout) eps_line(p, line);
  // Resetting the fractions keeps later headers at the full box.
  e.EPS_BOX_FRACTIONS = {0.0f, 1.0f, 0.0f, 1.0f};
  eps_line(p, e.EPS_LETTER ? "0.94 dup scale" : "% 0.94 dup scale % <-- verkleinern auf US-LETTER");
  write_prolog(p);
  // They match what the prolog set up: line colour 1, dash 0 (solid), width 1 (slw 1 gives 0.1,
  // the prolog's width). paint then writes setdash or slw only when an attribute differs from
  // these.
  static constexpr int defaults[EPS_ATTRIBUTE_COUNT + 1] = {EPS_ATTRIBUTE_COUNT, 14, 0, 0, 1, 0, 1};
  std::copy(std::begin(defaults), std::end(defaults), e.EPS_FILE_ATTRIBUTES.begin());
  e.EPS_LAST_COLOUR = 1;
  e.EPS_PATH_OPEN = false;
  e.EPS_FILE_STATE = 2;
}

void EPS_CLOSE_PAGE(Program& p) {
  PlotEpsState& e = p.PLOT_EPS;
  if (e.EPS_FILE_STATE == 2) {
    // In pass 2, a path whose points were all held back has written nothing, so there is nothing
    // to stroke.
    const bool path_written = e.EPS_PATH_OPEN && (e.repeats.pass != 2 || e.repeats.wrote);
    eps_line(p, path_written ? "s closepath showpage grestore" : "showpage grestore");
    e.EPS_PATH_OPEN = false;
  }
  // A file opened without a page is closed too, so the next opening finds its unit free. A file
  // written whole takes its place; one that is not is said with its name and leaves no file.
  if (e.EPS_FILE_STATE != 0 && !finish_staged_file(p, e.file)) e.EPS_WRITE_FAILED = true;
  e.EPS_FILE_STATE = 0;
}

}  // namespace tarvo
