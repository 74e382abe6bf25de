// The lookups of the element table.
#include "model/element_queries.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interp/output_path.h"
#include "model/element_walk.h"
#include "program/program.h"

namespace tarvo {

namespace {

bool is_dipole_and_face(const ElementTable& t, int i) {
  if (i < 2 || i > t.count) return false;
  const int type = t.type(i);
  return (type == 5 || type == 6) && t.type(i - 1) == type + 2;
}

}  // namespace

int ring_first_element(const ElementTable& t) {
  if (t.count >= 2 && t.type(2) == 31 && t.link(2) > 2 && t.link(2) < t.count) return t.link(2) + 1;
  return 2;
}

bool face_across_seam(const ElementTable& t, int i) {
  if (i < 1 || i > t.count) return false;
  const int type = t.type(i);
  if (type != 7 && type != 8) return false;
  const int first = ring_first_element(t), last = t.count;
  if (first >= last) return false;
  // The pass links a face only when no dipole of its plane stands next to it in the line; at
  // either end no other face is given a subtype beyond its own index.
  if (i == first) return (t.subtype(i) == last || t.subtype(i) == last - 1) && t.type(last) == type - 2;
  if (i == last) return t.subtype(i) == last && t.type(first) == type - 2;
  return false;
}

int seam_entrance_face(const ElementTable& t, int i) {
  if (i != ring_first_element(t) || i < 1 || i > t.count) return 0;
  const int last = t.count;
  return last != i && t.type(last) == t.type(i) + 2 && face_across_seam(t, last) ? last : 0;
}

int LABCON(const Program& p, std::string_view label, int from) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const FixedText<16> wanted(label);
  // The earlier build's labels have 8 characters: it compares those.
  const std::size_t width = p.earlier_build() ? 8 : 16;
  for (int k = std::max(from, 1); k <= t.count; ++k)
    if (t.label(k).view().substr(0, width) == wanted.view().substr(0, width)) return k - 1;
  return 0;
}

double ELNG(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (t.count < 1) return 0.0;
  const int k = std::clamp(i, 1, t.count);
  const double p4 = t.param(k, 4);
  const double p5 = t.param(k, 5);
  switch (t.type(k)) {
    case 2: case 3: case 4: case 17: case 18: case 23: case 24:
      return p4;
    case 5: case 6: case 25: case 26:
      return p4 * p5 * DEGREE;
    case 12: case 32:
      return p5 == 0.0 ? p4 : std::fabs(p4 * p5) * DEGREE;
    default:
      return 0.0;
  }
}

void ELLANG(Program& p, int from, int to, double& len, double& ang) {
  len = 0.0;
  ang = 0.0;
  const ElementTable& t = p.ELEMENT_TABLE;
  NEXTEL_START(p, from, to, 1, 1);
  for (int k = NEXTEL(p); k != 0; k = NEXTEL(p)) {
    len += ELNG(p, k);
    const int type = t.type(k);
    if (type == 5 || type == 6 || type == 25 || type == 26 || ((type == 12 || type == 32) && t.param(k, 5) != 0.0))
      ang += t.param(k, 4);
  }
}

void ELNUM(Program& p, double s, int& i, double& l, double& ds) {
  double sum = 0.0;
  NEXTEL_START(p, 2, p.ELEMENT_TABLE.count, 1, 1);
  for (int k = NEXTEL(p); k != 0; k = NEXTEL(p)) {
    l = ELNG(p, k);
    sum += l;
    if (sum > s) {
      i = k;
      ds = s - (sum - l);
      return;
    }
  }
  i = 0;
  ds = 0.0;
}

namespace {

// The pair kind of an element and its side in a pair (0: not pairable): horizontal and vertical
// slit (17, 18), horizontal and vertical monitor (29, 30), type-16 marks of subtypes 4 and 5.
struct PairSide {
  int kind = 0;  // 1 slits, 2 monitors, 3 marks
  int side = 0;  // 1 or 2
};

PairSide pair_side(const ElementTable& t, int j) {
  const int type = std::abs(t.type(j));
  switch (type) {
    case 17: case 18: return {1, type - 16};
    case 29: case 30: return {2, type - 28};
    case 16: {
      const int sub = std::abs(t.subtype(j));
      if (sub == 4 || sub == 5) return {3, sub - 3};
      return {};
    }
    default: return {};
  }
}

// The widest partner window any caller asks for: partners lie at most this far apart.
constexpr int PAIR_REACH = 3;
// A run of pairable elements longer than this is paired from this far back only (a line of such
// elements packed closer than PAIR_REACH over hundreds of elements means nothing).
constexpr int PAIR_LOOKBACK = 200;

}  // namespace

int ELPART(const Program& p, int i, int lo, int hi) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (i < 1 || i > t.count) return i;
  const PairSide own = pair_side(t, i);
  if (own.kind == 0) return i;
  if (own.kind == 3 && t.subtype(i) < 0) return i;  // a switched-off mark has no partner
  auto same_kind = [&](int j) { return pair_side(t, j).kind == own.kind; };
  // The pairs form in line order: each element not yet paired takes the nearest unpaired element of
  // the other side behind it (within PAIR_REACH), so that every element has its own partner and
  // none is shared. The chain of the kind that reaches i starts where a gap wider than PAIR_REACH is.
  int start = i;
  for (bool moved = true; moved && i - start < PAIR_LOOKBACK;) {
    moved = false;
    for (int j = std::max(start - PAIR_REACH, 1); j < start; ++j)
      if (same_kind(j)) {
        start = j;
        moved = true;
        break;
      }
  }
  const int stop = std::min(i + PAIR_REACH, t.count);
  std::vector<int> partner(static_cast<std::size_t>(stop - start + 1), 0);
  auto partner_of = [&](int j) -> int& { return partner[static_cast<std::size_t>(j - start)]; };
  for (int a = start; a <= i; ++a) {
    if (!same_kind(a) || partner_of(a) != 0) continue;
    const int side = pair_side(t, a).side;
    for (int b = a + 1; b <= std::min(a + PAIR_REACH, stop); ++b) {
      if (partner_of(b) != 0 || !same_kind(b) || pair_side(t, b).side == side) continue;
      partner_of(a) = b;
      partner_of(b) = a;
      break;
    }
  }
  const int j = partner_of(i);
  if (j == 0 || j < i + lo || j > i + hi) return i;
  return j;
}

int D_KWIN(const Program& p, int i, double& dphi) {
  const ElementTable& t = p.ELEMENT_TABLE;
  if (!is_dipole_and_face(t, i)) return 0;
  const double R = t.param(i, 5);
  const double r = t.param(i - 1, 5);
  if (r == 0.0) return 0;
  const double value = (R / r - 1.0) * t.param(i, 4) * DEGREE;
  if (!std::isfinite(value)) return 0;
  dphi = value;
  return i;
}

int D_KRAD(Program& p, int i, double dphi) {
  ElementTable& t = p.ELEMENT_TABLE;
  if (!is_dipole_and_face(t, i)) return 0;
  const double angle = t.param(i, 4) * DEGREE;
  if (angle == 0.0) return 0;
  const double r = t.param(i, 5) / (dphi / angle + 1.0);
  if (!std::isfinite(r)) return 0;
  t.param(i - 1, 5) = r;
  return i;
}

int LAB_TWIN(const Program& p, int i) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const int k = std::abs(i);
  if (k <= 1 || k > MAX_ELEMENTS) return 0;
  switch (t.type(k)) {
    case 3: case 5: case 6: case 21: case 22: case 23: case 25: case 27: break;
    default: return 0;
  }
  const FixedText<16>& label = t.label(k);
  if (label.is_blank() || label == "~") return 0;
  if (i > 0) {
    for (int j = k + 1; j <= t.count; ++j)
      if (t.label(j).view() == label.view()) return j;
  } else {
    for (int j = k - 1; j >= 2; --j)
      if (t.label(j).view() == label.view()) return j;
  }
  return 0;
}

int LABEL_EXT(Program& p, int element, int label_type, std::string_view text, int text_length, int source) {
  if (element < 2 || element > MAX_ELEMENTS) return 129;
  ElementText& e = p.ELEMENT_TABLE.ELEMENT_TEXT[element];
  if (label_type == 0) {
    auto quoted = [](std::string_view prefix, std::string_view body) {
      std::string line(prefix);
      line += '"';
      line += body;
      line += '"';
      return line;
    };
    const std::string label_line = quoted(" Label: ", e.label.view());
    show_formatted(p, "(A)", {std::string_view(label_line)}, 0);
    const int xl_length = std::clamp(e.xl_length, 0, 32);
    const std::string xl_line = quoted("  ..xl: ", e.xl.view().substr(0, static_cast<std::size_t>(xl_length)));
    show_formatted(p, "(A)", {std::string_view(xl_line)}, 1);
    const int xxl_length = std::clamp(e.xxl_length, 0, 32);
    const std::string xxl_line = quoted(" ..xxl: ", e.xxl.view().substr(0, static_cast<std::size_t>(xxl_length)));
    show_formatted(p, "(A)", {std::string_view(xxl_line)}, 1);
    return 0;
  }
  if (label_type < 0 || label_type > 3) return 336;
  std::string w;
  int n = 0;
  switch (source) {
    case 0: {
      const int take = std::clamp(text_length, 0, std::min(255, static_cast<int>(text.size())));
      w = std::string(text.substr(0, static_cast<std::size_t>(take)));
      n = text_length;
      break;
    }
    case 1: w = e.label.str(); n = 16; break;
    case 2: w = e.xl.str(); n = e.xl_length; break;
    case 3: w = e.xxl.str(); n = e.xxl_length; break;
    default: return 336;
  }
  // The stored length of an extended label never exceeds its 32 characters.
  n = std::clamp(n, 0, 32);
  if (label_type == 1) {
    e.label = w;
  } else if (label_type == 2) {
    e.xl = w;
    e.xl_length = n;
  } else {
    e.xxl = w;
    e.xxl_length = n;
  }
  return 0;
}

double SIGNUM(double x) {
  if (x == 0.0) return 1.0;
  return x / std::fabs(x);
}

double ZUKLEIN(double x) {
  if (x > 0.0 && x < 1e-38) return 1e-38;
  if (x < 0.0 && x > -1e-38) return -1e-38;
  return x;
}

}  // namespace tarvo
