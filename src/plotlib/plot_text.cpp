// Plot text and numbers on both devices, and the text helpers of the plot library.
#include "plotlib/plot_text.h"

#include <algorithm>
#include <cmath>

#include "platform/fio/internal_file.h"
#include "plotlib/eps_drawing.h"
#include "plotlib/plot_device.h"
#include "plotlib/screen_driver.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The test is inclusive, so a point on the clip window's edge counts as inside.
bool in_clip(const PlotDeviceBlock& d, float xd, float yd) {
  return d.CLIP_XMIN <= xd && xd <= d.CLIP_XMAX && d.CLIP_YMIN <= yd && yd <= d.CLIP_YMAX;
}

}  // namespace

void SYMBLX(Program& p, float x, float y, float height, std::string_view text, float angle, int n) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  SymblxState& s = p.SYMBLX_STATE;
  // Sine and cosine are cached per angle, converted from degrees with π/180. A new angle zeroes
  // last_height so that the offset below is recomputed.
  if (angle != s.last_angle) {
    s.sine = std::sin(angle * 0.017453292f);
    s.cosine = std::cos(angle * 0.017453292f);
    s.last_height = 0.0f;
    s.last_angle = angle;
  }
  // A negative height is in world units and is turned into cm via the x scale; e.g. −2 with
  // SCALE_X 56.693 at 28.3465 units per cm gives about 4 cm.
  const float h = height > 0.0f ? height : -(d.SCALE_X * height) / d.UNITS_PER_CM_X;
  // The text height measured by PLOTS_TEXT_EXTENT, turned by the angle, gives the anchor shift
  // (dx, dy) used on the screen; the shift is cached per height.
  if (h != s.last_height) {
    float w = 0.0f, hh = 0.0f;
    PLOTS_TEXT_EXTENT(p, h, text, 0, w, hh);
    s.dx = s.sine * hh;
    s.dy = s.cosine * hh;
    s.last_height = h;
  }
  const float xd = d.SCALE_X * x + d.ORIGIN_X + d.OFFSET_X;
  const float yd = d.SCALE_Y * y + d.ORIGIN_Y + d.OFFSET_Y;
  // Text whose anchor falls outside the clip window is dropped whole, on both devices.
  if (!in_clip(d, xd, yd)) return;
  if (d.SCREEN_ON) {
    // n > 0 draws n characters starting at the anchor. n < 0 draws −n characters ending there. n =
    // 0 draws up to the first NUL (all of the text, m = −1, if there is none), centred by backing
    // off half the width.
    if (n > 0) {
      PLOTS_TEXT(p, xd - s.dx, yd - s.dy, h, text, angle, n);
    } else {
      int m = -n;
      float scale = 1.0f;
      if (n == 0) {
        const std::size_t nul = text.find('\0');
        m = nul == std::string_view::npos ? -1 : static_cast<int>(nul);
        scale = 0.5f;
      }
      float w = 0.0f, hh = 0.0f;
      PLOTS_TEXT_EXTENT(p, h, text, m, w, hh);
      PLOTS_TEXT(p, xd - s.dx - s.cosine * w * scale, yd - s.dy + s.sine * w * scale, h, text, angle, m);
    }
  }
  // PostScript gets the unshifted anchor and the original n.
  if (d.PS_ON) EPS_SYMBOL(p, xd, yd, h, text, angle, n);
}

void NUMBRX(Program& p, float x, float y, float height, float value, float angle, int decimals) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  const float xd = d.SCALE_X * x + d.ORIGIN_X + d.OFFSET_X;
  const float yd = d.SCALE_Y * y + d.ORIGIN_Y + d.OFFSET_Y;
  if (!in_clip(d, xd, yd)) return;
  // The number is drawn with the full string length on both devices and with no anchor shift.
  const std::string text = NUMKONV(value, decimals);
  const int m = static_cast<int>(text.size());
  if (d.SCREEN_ON) PLOTS_TEXT(p, xd, yd, height, text, angle, m);
  if (d.PS_ON) EPS_SYMBOL(p, xd, yd, height, text, angle, m);
}

std::string NUMKONV(float value, int decimals) {
  // decimals is clamped to −1..9. With −1 the number is formatted with no decimals and the last
  // character is dropped, e.g. 12.7 gives "13." and then "13".
  const int d = std::clamp(decimals, -1, 9);
  const std::string format = "(F16." + std::to_string(std::max(d, 0)) + ")";
  const std::string field = fio::format_record(format, {value});
  const std::size_t i = field.find_first_not_of(' ');
  // A field of all blanks gives an empty string.
  if (i == std::string::npos) return {};
  std::string text = field.substr(i);
  if (decimals < 0 && !text.empty()) text.pop_back();
  return text;
}

float GET_HSYM(Program& p, float height) {
  const PlotDeviceState& d = p.PLOT_DEVICE;
  // A negative height is already the symbol height in world units; a positive height in cm is
  // converted via the x units per cm and SCALE_X.
  if (height < 0.0f) return -height;
  return height * d.UNITS_PER_CM_X / d.SCALE_X;
}

// The output always covers exactly `length` input bytes, with shorter input padded by blanks.
// Control characters and DEL become three-digit octal escapes, e.g. tab (9) becomes \011.
std::string TEXT_BEREINIGUNG(std::string_view in, std::size_t length) {
  std::string out;
  out.reserve(length + 8);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = i < in.size() ? static_cast<unsigned char>(in[i]) : ' ';
    if (c == '\\') {
      out += '/';
    } else if (c == '(' || c == ')') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c == 127) {
      out += '\\';
      out += static_cast<char>('0' + ((c >> 6) & 7));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Trailing blanks and zeros are cut, the start is placed after the last blank at least two places
// before the end, and a final '.' is dropped; e.g. "  12.50" gives "12.5" and "  10.00" gives
// "10". All blanks gives 1..1.
void EPS_QUETSCH(std::string_view text, int& first, int& last) {
  const auto at = [&](int k) { return text[static_cast<std::size_t>(k - 1)]; };
  last = static_cast<int>(text.size());
  first = 0;
  while (last >= 1 && (at(last) == ' ' || at(last) == '0')) --last;
  if (last < 1) {
    first = 1;
    last = 1;
    return;
  }
  for (int k = last - 2; k >= 1; --k) {
    if (at(k) == ' ') {
      first = k;
      break;
    }
  }
  first += 1;
  last = std::max(last, first);
  if (at(last) == '.' && last > first) last -= 1;
}

// Empty text returns at once, before EPS_QUETSCH indexes it; otherwise the 1-based bounds become
// the substring.
std::string quetsch(std::string_view text) {
  if (text.empty()) return {};
  int first = 0, last = 0;
  EPS_QUETSCH(text, first, last);
  return std::string(text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1)));
}

// Orders each axis's corners into low and high; equal coordinates give the same value to both.
void TAUSCH(ZoomRectangle& r) {
  r.xlo = r.x1 <= r.x2 ? r.x1 : r.x2;
  r.xhi = r.x1 < r.x2 ? r.x2 : r.x1;
  r.ylo = r.y1 <= r.y2 ? r.y1 : r.y2;
  r.yhi = r.y1 < r.y2 ? r.y2 : r.y1;
}

// The width is the table sum in thousandths, times the height, times 1.2; e.g. a sum of 1000 at
// height 0.5 gives 0.6.
float estimated_text_width(std::string_view text, float height) {
  // Helvetica's widths in thousandths of the font size, characters 32 to 126.
  static constexpr short WIDTHS[95] = {
      278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
      556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
      1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ to O
      667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
      333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
      556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~
  int sum = 0;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    sum += u >= 32 && u <= 126 ? WIDTHS[u - 32] : 556;  // Latin-1 letters: an average letter
  }
  return 1.2f * height * static_cast<float>(sum) / 1000.0f;
}

}  // namespace tarvo
