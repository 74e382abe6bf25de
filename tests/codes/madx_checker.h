// A reader of the MAD-X input subset that the sequence file uses, written from MAD-X's documented
// syntax and element maps, independent of the writer: it refuses unknown attributes, undefined,
// invalid or over-long names, lines over 20000 characters and reals without an exponent letter,
// and line members whose name begins with LINE (MAD-X takes those for lines of its own and stops
// with "line contains unknown element"), and builds the first-order matrix of the line BEAMLINE
// in MAD-X's canonical coordinates (x, px, y, py, t, pt): x and y in m, t = −c·Δt in m (positive
// ahead of the reference), pt = ΔE/(p0·c), with β and γ of the BEAM statement. A MATRIX element's
// RM entries act on these. It also follows the reference particle's ray from the axis: a bend whose
// field K0 differs from its geometric curvature ANGLE/L steers it off the reference.
#pragma once

#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "optics/optics_line.h"

namespace tarvo::testing {

class MadxChecker {
 public:
  struct Element {
    std::string kind;                       // DRIFT, QUADRUPOLE, SBEND, ... or LINE
    std::map<std::string, double> value;    // attributes
    std::vector<double> knl, ksl;
    std::vector<std::string> line;          // LINE members
  };

  double mass = 0, charge = 0, gamma = 0;  // the BEAM statement
  std::string title;
  std::map<std::string, Element> elements;

  // Parses the file; throws std::runtime_error naming the fault.
  explicit MadxChecker(const std::string& text) {
    std::istringstream in(text);
    std::string all;
    for (std::string line; std::getline(in, line);) {
      if (line.size() > 20000) fail("line over 20000 characters");
      all += strip_comment(line) + "\n";
    }
    std::string statement;
    bool quoted = false;
    for (char c : all) {
      if (c == '"') quoted = !quoted;
      if (c == ';' && !quoted) {
        parse_statement(trim(statement));
        statement.clear();
      } else if (c != '\n') {
        statement += c;
      }
    }
    if (!trim(statement).empty()) fail("statement without ';': " + statement);
  }

  // The first-order matrix of line `name`, entrance to exit.
  Matrix6 matrix(const std::string& name = "BEAMLINE") const {
    Matrix6 M = Matrix6::identity();
    apply(upper(name), M, 0);
    return M;
  }

  // The ray (x, px, y, py) at the end of line `name` of the particle that starts on the axis: the
  // zero-order terms of the maps.
  std::array<double, 4> ray(const std::string& name = "BEAMLINE") const {
    std::vector<std::string> seq;
    expand(upper(name), seq, 0);
    std::array<double, 6> X{};
    for (const std::string& n : seq) {
      const Map m = element_affine(elements.at(n));
      std::array<double, 6> Y = m.k;
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) Y[static_cast<std::size_t>(i - 1)] += m.R(i, j) * X[static_cast<std::size_t>(j - 1)];
      X = Y;
    }
    return {X[0], X[1], X[2], X[3]};
  }

  // β of the BEAM statement.
  double beta() const { return std::sqrt(1.0 - 1.0 / (gamma * gamma)); }

  std::size_t expanded_length(const std::string& name = "BEAMLINE") const {
    std::vector<std::string> out;
    expand(upper(name), out, 0);
    return out.size();
  }

 private:
  std::map<std::string, double> variables_;

  [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

  static std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
  }
  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static std::string strip_comment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') quoted = !quoted;
      if (!quoted && (line[i] == '!' || line.compare(i, 2, "//") == 0)) return line.substr(0, i);
    }
    return line;
  }
  static std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    int braces = 0;
    std::string item;
    for (char c : s) {
      if (c == '{' || c == '(') ++braces;
      if (c == '}' || c == ')') --braces;
      if (c == sep && braces == 0) {
        out.push_back(trim(item));
        item.clear();
      } else {
        item += c;
      }
    }
    out.push_back(trim(item));
    return out;
  }
  static std::string checked_name(const std::string& raw) {
    const std::string n = trim(raw);
    if (n.empty() || n.size() > 47 || !std::isalpha(static_cast<unsigned char>(n[0]))) fail("bad name '" + n + "'");
    for (char c : n)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) fail("bad name '" + n + "'");
    return upper(n);
  }

  double number_or_variable(const std::string& raw) const {
    const std::string t = trim(raw);
    if (t.empty()) fail("empty value");
    // A variable with a minus sign in front: MAD-X's expression of the negated value.
    if (t.size() > 1 && t[0] == '-' && std::isalpha(static_cast<unsigned char>(t[1]))) return -number_or_variable(t.substr(1));
    if (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '+' || t[0] == '.') {
      if (t.find('.') != std::string::npos && t.find_first_of("eE") == std::string::npos)
        fail("real without exponent letter: " + t);
      std::size_t used = 0;
      const double v = std::stod(t, &used);
      if (used != t.size()) fail("not one number: " + t);
      return v;
    }
    const auto it = variables_.find(checked_name(t));
    if (it == variables_.end()) fail("undefined variable " + t);
    return it->second;
  }

  static const std::set<std::string>& attributes_of(const std::string& kind) {
    static const std::map<std::string, std::set<std::string>> table = [] {
      std::map<std::string, std::set<std::string>> t;
      t["DRIFT"] = {"L"};
      t["QUADRUPOLE"] = {"L", "K1", "TILT"};
      t["SBEND"] = {"L", "ANGLE", "K0", "K1", "E1", "E2", "HGAP", "FINT", "FINTX", "TILT"};
      t["DIPEDGE"] = {"E1", "H", "HGAP", "FINT", "TILT"};
      t["RCOLLIMATOR"] = {"L", "XSIZE", "YSIZE"};
      t["MULTIPOLE"] = {"KNL", "KSL"};
      t["HMONITOR"] = t["VMONITOR"] = {"L"};
      t["SOLENOID"] = {"L", "KS"};
      t["SROTATION"] = {"ANGLE"};
      std::set<std::string> m{"L"};
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) m.insert("RM" + std::to_string(i) + std::to_string(j));
      t["MATRIX"] = m;
      return t;
    }();
    const auto it = table.find(kind);
    if (it == table.end()) fail("unknown element kind " + kind);
    return it->second;
  }

  std::vector<double> list_values(const std::string& braced) const {
    const std::string t = trim(braced);
    if (t.size() < 2 || t.front() != '{' || t.back() != '}') fail("bad list " + t);
    std::vector<double> out;
    for (const std::string& item : split(t.substr(1, t.size() - 2), ',')) out.push_back(number_or_variable(item));
    return out;
  }

  void parse_statement(const std::string& s) {
    if (s.empty()) return;
    const std::string head = upper(s.substr(0, s.find(',')));
    if (head == "TITLE") {
      const std::string rest = trim(s.substr(s.find(',') + 1));
      if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') fail("bad TITLE");
      title = rest.substr(1, rest.size() - 2);
      if (title.find('"') != std::string::npos) fail("quote inside TITLE");
      return;
    }
    if (head == "BEAM") {
      for (const std::string& item : split(s.substr(s.find(',') + 1), ',')) {
        const auto eq = item.find('=');
        const std::string key = upper(trim(item.substr(0, eq)));
        const std::string value = trim(item.substr(eq + 1));
        if (key == "PARTICLE") {
          if (upper(value) != "ION") fail("particle " + value);
        } else if (key == "MASS") {
          mass = number_or_variable(value);
        } else if (key == "CHARGE") {
          charge = number_or_variable(value);
        } else if (key == "GAMMA") {
          gamma = number_or_variable(value);
        } else {
          fail("unknown BEAM attribute " + key);
        }
      }
      return;
    }
    const auto colon = s.find(':');
    if (colon == std::string::npos) fail("statement without label: " + s);
    const std::string label = checked_name(s.substr(0, colon));
    if (colon + 1 < s.size() && s[colon + 1] == '=') {
      variables_[label] = number_or_variable(s.substr(colon + 2));
      return;
    }
    const std::string body = trim(s.substr(colon + 1));
    Element e;
    if (upper(body.substr(0, 5)) == "LINE=") {
      const std::string list = trim(body.substr(5));
      if (list.size() < 2 || list.front() != '(' || list.back() != ')') fail("bad LINE " + body);
      e.kind = "LINE";
      for (const std::string& member : split(list.substr(1, list.size() - 2), ',')) {
        if (member.empty()) continue;
        const std::string name = checked_name(member);
        if (name.rfind("LINE", 0) == 0) fail("line contains unknown element " + name);
        e.line.push_back(name);
      }
    } else {
      const std::vector<std::string> parts = split(body, ',');
      const std::string parent = checked_name(parts[0]);
      const auto base = elements.find(parent);
      if (base != elements.end()) {
        if (base->second.kind == "LINE") fail("element derived from a line: " + parent);
        e = base->second;
      } else {
        e.kind = parent;
      }
      const std::set<std::string>& allowed = attributes_of(e.kind);
      for (std::size_t k = 1; k < parts.size(); ++k) {
        std::string item = parts[k];
        const bool deferred = item.find(":=") != std::string::npos;
        const auto eq = item.find(deferred ? ":=" : "=");
        if (eq == std::string::npos) fail("attribute without value: " + item);
        const std::string key = upper(trim(item.substr(0, eq)));
        const std::string value = item.substr(eq + (deferred ? 2 : 1));
        if (allowed.count(key) == 0) fail("attribute " + key + " not known to " + e.kind);
        if (key == "KNL") e.knl = list_values(value);
        else if (key == "KSL") e.ksl = list_values(value);
        else e.value[key] = number_or_variable(value);
      }
    }
    elements[label] = e;
  }

  void expand(const std::string& name, std::vector<std::string>& out, int depth) const {
    if (depth > 50) fail("lines nested too deep at " + name);
    const auto it = elements.find(name);
    if (it == elements.end()) fail("undefined name " + name);
    if (it->second.kind != "LINE") {
      out.push_back(name);
      return;
    }
    for (const std::string& m : it->second.line) expand(m, out, depth + 1);
  }

  static double get(const Element& e, const std::string& key) {
    const auto it = e.value.find(key);
    return it == e.value.end() ? 0.0 : it->second;
  }

  static Matrix6 rotation(double psi) {
    Matrix6 R = Matrix6::identity();
    const double c = std::cos(psi), s = std::sin(psi);
    R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = c;
    R(1, 3) = R(2, 4) = s;
    R(3, 1) = R(4, 2) = -s;
    return R;
  }

  static Matrix6 edge(double e, double h, double hgap, double fint) {
    Matrix6 R = Matrix6::identity();
    const double psi = 2.0 * h * hgap * fint * (1.0 + std::sin(e) * std::sin(e)) / std::cos(e);
    R(2, 1) = h * std::tan(e);
    R(4, 3) = -h * std::tan(e - psi);
    return R;
  }

  // An element's map: the first-order matrix R and the zero-order terms k, X_out = R·X_in + k.
  struct Map {
    Matrix6 R = Matrix6::identity();
    std::array<double, 6> k{};
  };

  // The map of `inner` followed by `outer`.
  static Map compose(const Map& outer, const Map& inner) {
    Map out;
    out.R = product(outer.R, inner.R);
    out.k = outer.k;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j)
        out.k[static_cast<std::size_t>(i - 1)] += outer.R(i, j) * inner.k[static_cast<std::size_t>(j - 1)];
    return out;
  }

  // The maps in (x, px, y, py, t, pt): every length of field-free flight L gives t = L/(β²γ²)·pt;
  // a bend of curvature h lengthens the path by h·x, so that t falls by h·x/β, and its momentum
  // term is δ = pt/β. A bend's field K0 (ANGLE/L when not given) acts on the geometry of ANGLE:
  // the body focuses with kx = h² + K1 as without K0, and the field beyond the geometric curvature,
  // dh = K0 − h, bends the ray by x'' = −dh (x = −dh·(1 − C)/kx, px = −dh·S). The edges focus with
  // the field's curvature: K0·tan E.
  Map element_affine(const Element& e) const {
    Map m;
    Matrix6& R = m.R;
    const double L = get(e, "L");
    const double b = beta(), flight = L / (b * b * gamma * gamma);
    const std::string& k = e.kind;
    if (k == "DRIFT" || k == "RCOLLIMATOR" || k == "HMONITOR" || k == "VMONITOR") {
      R(1, 2) = R(3, 4) = L;
      R(5, 6) = flight;
    } else if (k == "QUADRUPOLE") {
      textbook_block(R, 1, get(e, "K1"), L);
      textbook_block(R, 3, -get(e, "K1"), L);
      R(5, 6) = flight;
    } else if (k == "SBEND") {
      const double h = get(e, "ANGLE") / L, K1 = get(e, "K1");
      const double K0 = e.value.count("K0") != 0 ? get(e, "K0") : h;
      const double kx = h * h + K1;
      textbook_block(R, 1, kx, L);
      textbook_block(R, 3, -K1, L);
      const double S = R(1, 2);  // sin(√kx·L)/√kx
      // ∫C ds = S and ∫S ds = (1 − C)/kx; ∫(1 − C)/kx ds = (L − S)/kx (their limits for kx = 0).
      const double int_S = kx != 0 ? (1.0 - R(1, 1)) / kx : L * L / 2;
      const double int_1mC = kx != 0 ? (L - S) / kx : L * L * L / 6;
      R(1, 6) = h * int_S / b;
      R(2, 6) = h * S / b;
      R(5, 1) = -h * S / b;
      R(5, 2) = -h * int_S / b;
      R(5, 6) = flight - h * h * int_1mC / (b * b);
      const double dh = K0 - h;
      m.k[0] = -dh * int_S;
      m.k[1] = -dh * S;
      Map entrance, exit;
      entrance.R = edge(get(e, "E1"), K0, get(e, "HGAP"), get(e, "FINT"));
      exit.R = edge(get(e, "E2"), K0, get(e, "HGAP"), get(e, "FINTX"));
      m = compose(exit, compose(m, entrance));
    } else if (k == "DIPEDGE") {
      R = edge(get(e, "E1"), get(e, "H"), get(e, "HGAP"), get(e, "FINT"));
    } else if (k == "MULTIPOLE") {
      const double knl1 = e.knl.size() > 1 ? e.knl[1] : 0.0;
      const double ksl1 = e.ksl.size() > 1 ? e.ksl[1] : 0.0;
      R(2, 1) = -knl1;
      R(4, 3) = knl1;
      R(2, 3) = ksl1;
      R(4, 1) = ksl1;
    } else if (k == "SOLENOID") {
      R(5, 6) = flight;
      const double K = get(e, "KS") / 2, C = std::cos(K * L), S = std::sin(K * L);
      R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = C * C;
      R(1, 2) = R(3, 4) = S * C / K;
      R(1, 3) = R(2, 4) = S * C;
      R(3, 1) = R(4, 2) = -S * C;
      R(1, 4) = S * S / K;
      R(3, 2) = -S * S / K;
      R(2, 1) = R(4, 3) = -K * S * C;
      R(2, 3) = -K * S * S;
      R(4, 1) = K * S * S;
    } else if (k == "MATRIX") {
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) R(i, j) = get(e, "RM" + std::to_string(i) + std::to_string(j));
    } else if (k == "SROTATION") {
      R = rotation(get(e, "ANGLE"));
    } else {
      fail("no map for " + k);
    }
    const double tilt = get(e, "TILT");
    if (tilt != 0.0) {
      Map in, out;
      in.R = rotation(tilt);
      out.R = rotation(-tilt);
      m = compose(out, compose(m, in));
    }
    return m;
  }

  Matrix6 element_map(const Element& e) const { return element_affine(e).R; }

  void apply(const std::string& name, Matrix6& M, int depth) const {
    std::vector<std::string> seq;
    expand(name, seq, depth);
    for (const std::string& n : seq) M = product(element_map(elements.at(n)), M);
  }
};

}  // namespace tarvo::testing
