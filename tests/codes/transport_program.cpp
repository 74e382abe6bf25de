// Stands in for the external TRANSPORT program in the tests: reads a deck's cards (beam, special
// parameters, drift, pole face, bend and rotation) and writes a listing with the echoed title, the
// first-order matrix of the cards computed with the program's own edge conventions, empty second-
// and third-order parts and the length. With TARVO_STAND_IN_CUT set the listing stops inside its
// first order; with TARVO_STAND_IN_EXIT set the program ends with that exit code.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using M6 = std::array<std::array<double, 6>, 6>;

M6 unit() {
  M6 m{};
  for (int i = 0; i < 6; ++i) m[i][i] = 1.0;
  return m;
}
// Returns a·b; main calls times(r, total), so each card's matrix multiplies from the left and
// total maps through the cards in deck order.
M6 times(const M6& a, const M6& b) {
  M6 c{};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 6; ++k)
      for (int j = 0; j < 6; ++j) c[i][k] += a[i][j] * b[j][k];
  return c;
}

// Holds the title and one vector of numbers per card, with the first number being the card's code.
struct Deck {
  std::string title;
  std::vector<std::vector<double>> cards;
};

// The title is what lies between the first and last apostrophe of the first line; the second line
// is skipped, and the rest is joined and split at ';' into cards.
Deck read_deck(const char* name) {
  std::ifstream in(name);
  Deck d;
  std::getline(in, d.title);
  const std::size_t a = d.title.find('\''), b = d.title.rfind('\'');
  if (a != std::string::npos && b > a) d.title = d.title.substr(a + 1, b - a - 1);
  std::string line, all;
  std::getline(in, line);  // "0"
  while (std::getline(in, line)) {
    // Labels in apostrophes are not numbers.
    for (std::size_t q = line.find('\''); q != std::string::npos; q = line.find('\'')) {
      const std::size_t e = line.find('\'', q + 1);
      line.erase(q, e == std::string::npos ? std::string::npos : e - q + 1);
    }
    all += line + " ";
  }
  std::istringstream cards(all);
  for (std::string card; std::getline(cards, card, ';');) {
    if (card.find("SENTINEL") != std::string::npos) break;
    std::istringstream words(card);
    std::vector<double> v;
    // Reading stops at the first word that is not a number, so a card keeps only its leading
    // numbers, and a card with none is dropped.
    for (double x; words >> x;) v.push_back(x);
    if (!v.empty()) d.cards.push_back(v);
  }
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[1] is the deck and argv[2] the listing to write; fewer than two arguments end with 99.
  if (argc < 3) return 99;
  const Deck deck = read_deck(argv[1]);
  double p = 0.0, k1 = 0.0, k2 = 0.0, gap = 0.0, rho = 0.0;
  // Parameters are gathered before any matrix is built, so the last beam, special-parameter and
  // bend card of each kind holds for every element, and a bend's radius uses the momentum from
  // beam cards read before it.
  for (const auto& c : deck.cards) {
    if (c[0] == 1.0 && c.size() >= 8) p = c[7];
    if (c[0] == 16.0 && c.size() >= 3 && c[1] == 7.0) k1 = c[2];
    if (c[0] == 16.0 && c.size() >= 3 && c[1] == 8.0) k2 = c[2];
    if (c[0] == 16.0 && c.size() >= 3 && c[1] == 5.0) gap = c[2];
    if (c[0] == 4.0 && c.size() >= 3) rho = 3.3356409519815204 * p / (c[2] / 10.0);  // m
  }
  // The map in metres, radians and fractions.
  M6 total = unit();
  double length = 0.0;
  for (const auto& c : deck.cards) {
    M6 r = unit();
    if (c[0] == 3.0) {
      r[0][1] = r[2][3] = c[1];
      length += c[1];
    } else if (c[0] == 2.0) {
      const double psi = c[1] * M_PI / 180.0;
      const double sp = std::sin(psi), cp = std::cos(psi), tp = sp / cp;
      // With psi 0, tp is 0 and psi_c equals G, which gives r21 = 0 and r43 = tan(G)/rho.
      const double G = k1 * 2.0 * gap * 0.01 / rho;
      const double psi_c = (G - G * k2 * G * tp) * (1.0 + sp * sp) / cp;
      r[1][0] = tp / rho;
      r[3][2] = -std::tan(psi - psi_c) / rho;
    } else if (c[0] == 4.0) {
      // This is a sector bend of angle L/rho; the vertical plane acts as a drift, and the
      // path-length row is built from r16 and r26.
      const double L = c[1], phi = L / rho;
      r[0][0] = r[1][1] = std::cos(phi);
      r[0][1] = rho * std::sin(phi);
      r[1][0] = -std::sin(phi) / rho;
      r[0][5] = rho * (1.0 - std::cos(phi));
      r[1][5] = std::sin(phi);
      r[2][3] = L;
      r[4][0] = -r[1][5];
      r[4][1] = -r[0][5];
      r[4][5] = -(L - r[0][1]);
      length += L;
    } else if (c[0] == 20.0) {
      const double a = c[1] * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
      // The rotation turns x with y and x' with y' by the same angle a.
      for (int k = 0; k < 2; ++k) {
        r[k][k] = r[k + 2][k + 2] = ca;
        r[k][k + 2] = sa;
        r[k + 2][k] = -sa;
      }
    } else {
      continue;
    }
    total = times(r, total);
  }
  // Entry (i,k) is scaled by units[i]/units[k]; for r12, given in m/rad, that is 100/1000, which
  // gives cm/mrad.
  const double units[6] = {100.0, 1000.0, 100.0, 1000.0, 100.0, 100.0};  // cm, mrad, %
  std::ofstream out(argv[2]);
  std::string title = deck.title;
  title.erase(0, title.find_first_not_of(' '));
  out << " TRANSPORT STAND-IN\n\n0  \"" << title << "\"\n\n *TRANSFORM 1*\n\n";
  const bool cut = std::getenv("TARVO_STAND_IN_CUT") != nullptr;
  char number[32];
  for (int i = 0; i < 6; ++i) {
    // When the cut is set, only three of the six first-order rows are written, and the run still
    // ends with 0.
    if (cut && i == 3) return 0;
    for (int k = 0; k < 6; ++k) {
      std::snprintf(number, sizeof number, " %15.8E", total[i][k] * units[i] / units[k]);
      out << number;
    }
    out << "\n";
  }
  // Second and third order are written as rows 1-5 and 1-4 of zero coefficients, seven groups per
  // line.
  for (int order = 2; order <= 3; ++order) {
    out << (order == 2 ? "\n *2ND ORDER TRANSFORM*\n" : "\n *3RD ORDER TRANSFORM*\n");
    for (int i = 1; i <= (order == 2 ? 5 : 4); ++i) {
      int n = 0;
      for (int c = 1; c <= 6; ++c)
        for (int b = 1; b <= c; ++b)
          for (int a = 1; a <= (order == 2 ? 1 : b); ++a) {
            const std::string digits = order == 2 ? std::to_string(b) + std::to_string(c)
                                                  : std::to_string(a) + std::to_string(b) + std::to_string(c);
            out << " " << i << " " << digits << " 0.0";
            if (++n % 7 == 0) out << "\n";
          }
      if (n % 7 != 0) out << "\n";
    }
  }
  // The length is the sum of the drift and bend lengths, in metres.
  std::snprintf(number, sizeof number, "%.9f", length);
  out << "\n 0 *LENGTH* " << number << " M\n";
  const char* code = std::getenv("TARVO_STAND_IN_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
