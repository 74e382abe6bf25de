// The PostScript writer: whole files for the device words against golden files, the bounding
// boxes and layouts of the sheets, file names, states, and the drawing and text lines; every
// file is rendered by Ghostscript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <fstream>

#include "ghostscript.h"
#include "interp/output_units.h"
#include "plot_fixture.h"
#include "platform/fio/internal_file.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/eps_file.h"
#include "plotlib/plot_attributes.h"
#include "plotlib/pen_plot.h"
#include "plotlib/plot_text.h"

namespace tarvo {
namespace {

using testing::PlotProgram;
using testing::ghostscript;

// Reads the whole golden file of that name from the folder TARVO_PLOTLIB_DATA.
std::string golden(const std::string& name) { return testing::slurp(std::string(TARVO_PLOTLIB_DATA) + "/" + name); }

// Returns the first line that begins with start (rfind at position 0 tests only the prefix), or an
// empty string when no line does.
std::string line_starting(const std::string& file, const std::string& start) {
  std::istringstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(start, 0) == 0) return line;
  return {};
}

// An empty page on the device word `word`.
std::string empty_page(PlotProgram& t, const std::string& word, const std::string& name = "page.eps") {
  EPS_SET_FILE_NAME(t.p, t.t.dir.file(name));
  EPS_GRAPHX(t.p, word);
  float w = 0, h = 0;
  EPS_BEGIN_PAGE(t.p, w, h);
  EPS_CLOSE_PAGE(t.p);
  return t.t.dir.read(name);
}

TEST(EpsFile, WholeFilesOfTheDeviceWordsMatchTheGoldenFilesAndRender) {
  for (const char* word : {"PS4P", "PS4Q", "PS4M", "PS4W", "PSLL"}) {
    PlotProgram t;
    const std::string file = empty_page(t, word);
    const std::string name = std::string(word) + ".eps";
    // When TARVO_PLOTLIB_GOLDEN_OUT names a folder, each file is also written there under the
    // word's name before the comparison.
    if (const char* out = std::getenv("TARVO_PLOTLIB_GOLDEN_OUT")) std::ofstream(std::string(out) + "/" + name) << file;
    EXPECT_EQ(file, golden(name)) << word;
    const auto r = ghostscript(t.t.dir.file("page.eps"), "png16m", t.t.dir.file("page.png"));
    EXPECT_EQ(r.status, 0) << word;
    EXPECT_EQ(r.errors, "") << word;
  }
}

TEST(EpsFile, SheetsBoxesAndLayoutLines) {
  struct Case {
    const char* word;
    float width, height;
    const char* box;
    const char* rotation;  // first characters of the rotation line, or "" for none
  };
  // Sizes are in cm and boxes in points at 72 per 2.54 cm: 21 cm gives 595.3 and 29.7 cm gives
  // 841.9, written rounded as 595 and 842. The rotated words keep the box of the upright sheet and
  // translate by its width before turning by 90.
  const Case cases[] = {
      {"PS4P", 21.0f, 29.7f, "%%BoundingBox:      0      0    595    842", ""},
      {"PS4L", 29.7f, 21.0f, "%%BoundingBox:      0      0    842    595", ""},
      {"PS4Q", 29.7f, 21.0f, "%%BoundingBox:      0      0    595    842", "  595.3 0 translate 90 rotate   "},
      {"PS4H", 21.0f, 29.7f, "%%BoundingBox:      0      0    842    595", "  841.9 0 translate 90 rotate   "},
      {"PS4N", 29.7f, 21.0f, "%%BoundingBox:    367     50    545    303", "  595.3 0 translate 90 rotate   "},
      {"PS4W", 29.7f, 21.0f, "%%BoundingBox:      0      0    421    298", ""},
      {"PSLQ", 29.7f, 21.0f, "%%BoundingBox:      0      0    595    842", "  595.3"},
      {"PS0L", 118.9f, 84.1f, "%%BoundingBox:      0      0   3370   2384", ""},
      {"PS6P", 10.5f, 14.9f, "%%BoundingBox:      0      0    298    422", ""},
      {"PS  ", 118.9f, 84.1f, "%%BoundingBox:      0      0   3370   2384", ""},
      {"PS9P", 21.0f, 29.7f, "%%BoundingBox:      0      0    595    842", ""},  // 7..9: A4
  };
  for (const Case& c : cases) {
    PlotProgram t;
    EPS_SET_FILE_NAME(t.p, t.t.dir.file("page.eps"));
    EPS_GRAPHX(t.p, c.word);
    float w = 0, h = 0;
    EPS_BEGIN_PAGE(t.p, w, h);
    EXPECT_FLOAT_EQ(w, c.width) << c.word;
    EXPECT_FLOAT_EQ(h, c.height) << c.word;
    // Only the characters listed in the case are compared, and the line must be blank exactly when
    // none are listed.
    EXPECT_EQ(t.p.PLOT_EPS.EPS_ROTATION_LINE.view().substr(0, std::string_view(c.rotation).size()), c.rotation) << c.word;
    EXPECT_EQ(t.p.PLOT_EPS.EPS_ROTATION_LINE.is_blank(), std::string_view(c.rotation).empty()) << c.word;
    EPS_CLOSE_PAGE(t.p);
    EXPECT_EQ(line_starting(t.t.dir.read("page.eps"), "%%BoundingBox:"), c.box) << c.word;
    float pw = 0, ph = 0;
    EPS_SET_PAPER(c.word, pw, ph);
    EXPECT_EQ(pw, w) << c.word;
  }
  PlotProgram t;
  // The box is given as fractions of the sheet: x from half to all of 595.3 gives 298..595, and y
  // from 0 to half of 841.9 gives 0..421. The following page is the full sheet again, so the box
  // holds for one page only.
  EPS_SET_BOX(t.p, 0.5f, 1.0f, 0.0f, 0.5f);
  EXPECT_EQ(line_starting(empty_page(t, "PS4P"), "%%BoundingBox:"), "%%BoundingBox:    298      0    595    421");
  EXPECT_EQ(line_starting(empty_page(t, "PS4P"), "%%BoundingBox:"), "%%BoundingBox:      0      0    595    842");
}

TEST(EpsFile, AutomaticNamesAndStates) {
  PlotProgram t;
  for (const char* expected : {"f000.eps", "f001.eps", "f002.eps"}) {
    // A name that begins with a blank takes the automatic name f plus a three-digit counter, even
    // with text after the blanks. Each call advances the counter, and past 999 the number grows to
    // four digits.
    EPS_SET_FILE_NAME(t.p, "   x");
    EXPECT_EQ(std::string(used_part(EPS_GET_FILE_NAME(t.p))), expected);
  }
  t.p.EPS_FILE_NAMES.EPS_FILE_COUNTER = 1000;
  EPS_SET_FILE_NAME(t.p, " ");
  EXPECT_EQ(std::string(used_part(EPS_GET_FILE_NAME(t.p))), "f1000.eps");

  EPS_SET_FILE_NAME(t.p, t.t.dir.file("a.eps"));
  EPS_GRAPHX(t.p, "PS4P");
  EPS_GRAPHX(t.p, "PS4L");  // ignored: the first word stays
  EXPECT_TRUE(t.p.PLOT_EPS.EPS_PORTRAIT);
  int status = 0;
  EPS_STATUS(t.p, status);
  EXPECT_EQ(status, 4);
  EPS_CLOSE_PAGE(t.p);  // no page begun: the unit is closed all the same
  EXPECT_FALSE(EPS_ISOPEN(t.p, EPS_GET_UNIT(t.p)));
  EXPECT_EQ(t.t.dir.read("a.eps"), "%!PS-Adobe-2.0\n");

  // A file in a folder that does not exist leaves status 0 and prints the open error together with
  // the path.
  EPS_SET_FILE_NAME(t.p, t.t.dir.file("missing/b.eps"));
  EPS_GRAPHX(t.p, "PS4P");
  EPS_STATUS(t.p, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(t.t.output().find(" +++ EPS_OPEN-Fehler="), std::string::npos);
  EXPECT_NE(t.t.output().find("missing/b.eps"), std::string::npos);
}

TEST(EpsDrawing, PathsFillsAttributesAndText) {
  PlotProgram t;
  t.open_postscript();
  Program& p = t.p;
  EPS_FILL(p, 1);  // no path: nothing
  EPS_PLOT(p, 2.0e9f, 1.0f, 2);  // does not fit: dropped
  EPS_PLOT(p, 1, 1, 3);
  EPS_PLOT(p, 5, 1, 2);
  // A move, a line and fill 2 write "c14 f". A second fill in the same colour writes only "f".
  EPS_FILL(p, 2);
  EPS_PLOT(p, 1, 1, 2);
  EPS_FILL(p, 2);
  EPS_PLOT(p, 1, 1, 3);
  // Fill 3 on a path made of one move fills inside gs/gr and then strokes the outline in colour 1.
  EPS_FILL(p, 3);
  const int attributes[] = {20, -1, 0, 0, -1, 2, 10};
  EPS_SET_ATTRIBUTES(p, attributes);
  // The first stroke after the attributes is preceded by the dash and width lines; the second
  // stroke repeats neither.
  EPS_PLOT(p, 1, 1, 3);
  EPS_FILL(p, 1);
  EPS_PLOT(p, 1, 1, 3);
  EPS_FILL(p, 1);
  // The height 0.3 cm gives the font line at 0.3 × 28.35 = 8.5 points. A count of 3 takes the
  // first 3 characters with sy, a count of -5 takes 5 with syr, and 0 writes an empty string with
  // syc.
  EPS_SYMBOL(p, 10, 20, 0.3f, "ABCDEFG", 0, 3);
  EPS_SYMBOL(p, 10, 20, 0.3f, "ABCDEFG", 90, -5);
  EPS_SYMBOL(p, 10, 20, 0.3f, "ABC", 0, 0);
  // Colours beyond the 16 of the prolog are the screen's colours of their numbers, as RGB.
  p.PLOT_SCREEN.SCREEN_PALETTE[20] = rgb(255, 128, 0);
  // Colour 20, set to 255, 128, 0, is written as the fractions 1, 0.502 and 0 followed by c.
  const int colour20[] = {4, -1, -1, -1, 20};
  EPS_SET_ATTRIBUTES(p, colour20);
  // Parentheses in the text are escaped with a backslash, and the backslash itself is written as a
  // slash.
  EPS_SYMBOL(p, 10, 20, 0.3f, "f(x) a\\b", 0, 8);
  EPS_COMMENT(p, "% line\r\nend");
  // The offsets 1 and -0.5 cm become 28.35 and -14.17 points, and the size 0.5 cm gives a
  // 14.17-point font.
  EPS_TEXT_AT(p, 1.0f, -0.5f, 3, 9, 0.5f, "AT", 2);
  EPS_TEXT_LINE(p, "L", 1);
  // The size 0.35 cm gives a 9.92-point font, and the factor 1.2 gives a line step of 11.91
  // points; the tab of 2 cm becomes 56.69 points.
  EPS_TEXT_FONT(p, 1, 1, 0.35f, 1.2f);
  EPS_TEXT_TAB(p, 2.0f);
  // The page step 1500 is written as 999 lines; the step 0 ends the page and starts page 2.
  EPS_TEXT_PAGE(p, 1500);
  EPS_TEXT_PAGE(p, 0);
  const std::vector<std::string> expected = {
      "1 1 m", "5 1 l", "c14 f", "1 1 m", "1 1 l", "f", "1 1 m", "gs c14 f gr", "c1 s",
      "1 1 m", "[18 3] 0 setdash", "10 slw", "s", "1 1 m", "s",
      "/Helvetica 8.5 sf", "(ABC) 10 20 0 sy", "(ABCDE) 10 20 90 syr", "() 10 20 0 syc",
      "1 0.502 0 c", "(f\\(x\\) a/b) 10 20 0 sy", "% line  end",
      "cp 28.35 -14.17 rmoveto /Times-BoldItalic 14.17 sf", "(AT) show m", "tf", "(L) tx",
      "/tf {/Courier 9.92 sf} def", "/lf {0 -11.91 rmoveto} def", "/ln {-11.91 mul 0 exch rmoveto} def",
      "56.69 0 rmoveto", "999 ln", " showpage", "%%Page: 2 2"};
  EXPECT_EQ(PlotProgram::drawing_lines(t.close_postscript()), expected);
}

TEST(EpsDrawing, TextRendersLatin1AndInjectedPostScriptLiterally) {
  PlotProgram t;
  t.open_postscript("text.eps");
  Program& p = t.p;
  PLDIAG_SET_FRAME(p, 1, 2.0f, 15.0f, 5.0f, 10.0f);
  PLDIAG_SET_WINDOW(p, 1, 0.0f, 10.0f, 0.0f, 5.0f);
  PLDIAG(p, 1);
  PLOTX(p, 0, 0, 3);
  PLOTX(p, 10, 0, 2);
  PLOTX(p, 10, 5, 2);
  PLOTX(p, 0, 5, 2);
  PLOTX(p, 0, 0, 2);
  FILLAREAX(p, 3);
  // The first text holds a byte above 127 that txtwrite must give back in its two-byte UTF-8 form.
  // The second text must come back exactly as written, so its own parentheses must not end the
  // string.
  SYMBLX(p, 5, 2, 0.5f, " Wegl\xe4nge [mm]  ", 0.0f, 17);
  SYMBLX(p, 5, 4, 0.5f, "x) erasepage (y", 0.0f, 15);
  t.close_postscript("text.eps");
  const auto png = ghostscript(t.t.dir.file("text.eps"), "png16m", t.t.dir.file("text.png"));
  EXPECT_EQ(png.status, 0);
  EXPECT_EQ(png.errors, "");
  const auto txt = ghostscript(t.t.dir.file("text.eps"), "txtwrite", t.t.dir.file("text.txt"));
  const std::string text = testing::slurp(t.t.dir.file("text.txt"));
  EXPECT_NE(text.find("Wegl\xc3\xa4nge"), std::string::npos) << text;
  EXPECT_NE(text.find("x) erasepage (y"), std::string::npos) << text;
  const auto ppm = ghostscript(t.t.dir.file("text.eps"), "ppmraw", t.t.dir.file("text.ppm"));
  ASSERT_EQ(ppm.status, 0);
  EXPECT_GT(ppm.dark_pixels(), 1000);  // the outline and the texts
}

// A coordinate is written as the F12.2 field of the run-time format, shortened; a value the field
// cannot hold (asterisks) or that is no number is not written at all.
TEST(EpsDrawing, CoordinatesAreTheShortenedF122Fields) {
  const auto reference = [](float v) {
    const std::string field = fio::format_record("(F12.2)", {v});
    // A field with asterisks is too wide for F12.2 and counts as no number, shown as "-"; any
    // other field is shortened by quetsch.
    return field.find('*') != std::string::npos ? std::string("-") : quetsch(field);
  };
  const auto written = [](float v) {
    std::string out;
    return append_point_number(out, v) ? out : std::string("-");
  };
  // Besides signed zeros and halves at the rounding edge, the table holds values at the width
  // limit. "999999872.00" has 12 characters and fits, while 1e9 and -1e8 need 13 and give
  // asterisks.
  const float table[] = {0.0f,      -0.0f,     0.004f,     -0.004f,   0.005f,   0.125f,      0.375f,   1.0f,
                         10.0f,     100.5f,    -100.5f,    14.4f,     -0.5f,    36.85f,      319.18f,  999.995f,
                         1e8f,      -1e7f,     -99999992.0f, 999999872.0f, 1e9f, -1e8f,      3.33e33f, 1e-30f};
  for (const float v : table) EXPECT_EQ(written(v), reference(v)) << v;
  EXPECT_EQ(written(14.4f), "14.4");
  EXPECT_EQ(written(10.0f), "10");
  // A negative value that rounds to zero keeps its sign, as "-0".
  EXPECT_EQ(written(-0.004f), "-0");
  std::uint32_t state = 12345u;
  for (int k = 0; k < 200000; ++k) {
    // This is a linear congruential step. The top 5 bits give 0..31 and, minus 6, the exponent
    // -6..25; the next state gives a mantissa in -0.5..0.5. ASSERT stops at the first mismatch.
    state = state * 1664525u + 1013904223u;
    const int exponent = static_cast<int>(state >> 27) - 6;  // magnitudes 1e-6 .. 1e25
    state = state * 1664525u + 1013904223u;
    const float v = static_cast<float>((static_cast<double>(state) / 4294967296.0 - 0.5) * std::pow(10.0, exponent));
    ASSERT_EQ(written(v), reference(v)) << v;
  }
  for (const float v : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
    EXPECT_EQ(written(v), "-");
}

// A point that is no number is left out: the page still renders.
TEST(EpsDrawing, APointThatIsNoNumberIsLeftOut) {
  PlotProgram t;
  t.open_postscript("nan.eps");
  Program& p = t.p;
  EPS_PLOT(p, 1, 1, 3);
  // The NaN point and the infinite one write nothing, so the path keeps only the move to 1 1 and
  // the line to 5 1, and is stroked.
  EPS_PLOT(p, std::nanf(""), 5, 2);
  EPS_PLOT(p, 5, std::numeric_limits<float>::infinity(), 2);
  EPS_PLOT(p, 5, 1, 2);
  EPS_FILL(p, 1);
  const std::vector<std::string> expected = {"1 1 m", "5 1 l", "s"};
  EXPECT_EQ(PlotProgram::drawing_lines(t.close_postscript("nan.eps")), expected);
  const auto r = ghostscript(t.t.dir.file("nan.eps"), "png16m", t.t.dir.file("nan.png"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
}

}  // namespace
}  // namespace tarvo
