// Parsing of font option texts and the choice of an installed font for them.
#include "platform/frame/qt/font_choice.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cctype>

#include "platform/frame/qt/qt_text.h"
#include "platform/text/fixed_text.h"

namespace tarvo {

namespace {

// Reads the digits at `i`, after blanks (sizes are written right-aligned), into `value`;
// false when there are none.
bool read_number(std::string_view text, std::size_t& i, int& value) {
  while (i < text.size() && text[i] == ' ') ++i;
  // Digits stop being read once value reaches 10000, so at most five digits are taken. In
  // "h123456" the value becomes 12345, and the '6' that is left is then read as a letter, which
  // the parser refuses.
  const std::size_t start = i;
  value = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 10000) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  // The method succeeds only if at least one digit was read. Blanks alone, or "h" at the end of
  // the text, give false.
  return i > start;
}

bool looks_fixed_pitch(const std::string& family) {
  // The match is a substring test on the upper-cased name. "Lucida Console" contains CONSOLE, and
  // "Courier New" contains COURIER, so both count as fixed pitch.
  const std::string upper = folded_upper(family);
  for (const char* word : {"CONSOLE", "COURIER", "MONO", "FIXED", "TERMINAL", "TYPEWRITER"})
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

// Letters are read without regard to case, and blanks and NULs are skipped. A later letter
// overrides an earlier one, so "fp" ends proportional. Example: "t'Lucida Console'h12b" gives
// family "Lucida Console" and height 12, and the 'b' changes nothing.
std::optional<FontRequest> parse_font_description(std::string_view text) {
  FontRequest request;
  std::size_t i = 0;
  while (i < text.size()) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i++])));
    switch (letter) {
      case ' ':
      case '\0':
        break;
      case 't': {
        // The typeface name needs an opening ' or " and ends at the next matching quote. Without a
        // closing quote the whole description is refused.
        if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return std::nullopt;
        const char quote = text[i++];
        const std::size_t end = text.find(quote, i);
        if (end == std::string_view::npos) return std::nullopt;
        request.family = std::string(text.substr(i, end - i));
        i = end + 1;
        break;
      }
      case 'h':
        if (!read_number(text, i, request.height)) return std::nullopt;
        break;
      case 'w':
        if (!read_number(text, i, request.width)) return std::nullopt;
        break;
      case 'n': {
        int ignored = 0;
        if (!read_number(text, i, ignored)) return std::nullopt;
        break;
      }
      case 'e': request.bold = true; break;
      case 'i': request.italic = true; break;
      case 'u': request.underline = true; break;
      case 'f': request.fixed = true; break;
      case 'p': request.fixed = false; break;
      case 'b':
      case 'v':
      case 'r':
        break;
      default:
        return std::nullopt;
    }
  }
  return request;
}

QFont make_font(const FontRequest& request) {
  const std::string family = request.family.empty() ? std::string(DEFAULT_FAMILY) : request.family;
  // The family counts as fixed pitch when the request says so or when its name looks like a
  // fixed-pitch family. This choice decides both the fallback families and the style hint.
  const bool fixed = request.fixed || looks_fixed_pitch(family);
  // Qt tries these families in order, the requested one first, then the fallbacks of the same
  // kind.
  QStringList families{to_qstring(family)};
  if (fixed)
    families << "DejaVu Sans Mono" << "Liberation Mono" << "Monospace";
  else
    families << "DejaVu Sans" << "Liberation Sans" << "Sans Serif";
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(fixed ? QFont::TypeWriter : QFont::SansSerif);
  font.setFixedPitch(fixed);
  // A height of 0 takes DEFAULT_FONT_HEIGHT (12 pixels), and the max keeps the pixel size at least
  // 1.
  font.setPixelSize(std::max(request.height > 0 ? request.height : DEFAULT_FONT_HEIGHT, 1));
  font.setBold(request.bold);
  font.setItalic(request.italic);
  font.setUnderline(request.underline);
  return font;
}

QSize cell_size(const QFont& font) {
  const QFontMetrics metrics(font);
  // Both sides are at least 1 pixel. set_config, get_size and set_size divide by these cell sides.
  return {std::max(metrics.horizontalAdvance(QLatin1Char('0')), 1), std::max(metrics.lineSpacing(), 1)};
}

}  // namespace tarvo
