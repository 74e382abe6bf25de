// A fresh program with the engine defaults, the German texts, carbon 12 (charge 6) at 30 % of the
// speed of light and a beam line built element by element, for the tests of the matrix engine.
// The textbook matrices that the tests compare with are written here from the physics.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "interp/language.h"
#include "model/attribute_sets.h"
#include "model/preparation_pass.h"
#include "optics/fit_and_defaults.h"
#include "optics/matrix_engine.h"
#include "model/start_beam.h"
#include "support/test_program.h"

namespace tarvo::testing {

inline Matrix6 product(const Matrix6& A, const Matrix6& B) {
  Matrix6 C;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 6; ++k) s += A(i, k) * B(k, j);
      C(i, j) = s;
    }
  return C;
}

// Thick-lens block of one plane: K > 0 focusing, K < 0 defocusing, K = 0 drift (K in 1/mm²).
inline void textbook_block(Matrix6& R, int j, double K, double L) {
  if (K > 0) {
    const double w = std::sqrt(K);
    R(j, j) = R(j + 1, j + 1) = std::cos(w * L);
    R(j, j + 1) = std::sin(w * L) / w;
    R(j + 1, j) = -w * std::sin(w * L);
  } else if (K < 0) {
    const double w = std::sqrt(-K);
    R(j, j) = R(j + 1, j + 1) = std::cosh(w * L);
    R(j, j + 1) = std::sinh(w * L) / w;
    R(j + 1, j) = w * std::sinh(w * L);
  } else {
    R(j, j + 1) = L;
  }
}

inline double det4(const Matrix6& M) {
  double a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = M(i + 1, j + 1);
  double det = 1.0;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (pivot != c) {
      for (int k = 0; k < 4; ++k) std::swap(a[c][k], a[pivot][k]);
      det = -det;
    }
    det *= a[c][c];
    for (int r = c + 1; r < 4; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return det;
}

struct OpticsLine : ::testing::Test {
  TestProgram t;
  Program& p = t.p();
  ElementTable& table = p.ELEMENT_TABLE;
  CalcControl& c = p.CALC_CONTROL;
  BeamState& b = p.BEAM_STATE;

  // `variant` selects the build whose behaviour a test checks.
  explicit OpticsLine(BuildVariant variant = BuildVariant::Later) : t("", variant) {
    select_language(p, 'D');
    INITB(p);
    b.charge_state = 6.0;
    b.mass_number = 12.0;
    b.velocity = 30.0;
    table.count = 1;
    table.clear_element(1);
    table.type(1) = 16;
    c.END_ELEMENT = 1;
  }

  int add(int type, double p4 = 0.0, double p5 = 0.0, int subtype = 0, std::string_view label = "") {
    const int i = ++table.count;
    table.clear_element(i);
    table.type(i) = type;
    table.subtype(i) = subtype;
    table.param(i, 4) = p4;
    table.param(i, 5) = p5;
    table.label(i) = label;
    c.END_ELEMENT = i;
    return i;
  }
  int drift(double L) { return add(2, L); }
  // Quadrupole of strength k (1/mm, K = k·|k|) and length L.
  int quad(double k, double L) { return add(3, L, k); }
  // Horizontal dipole of bend angle `degrees` and radius rho (mm).
  int dipole(double degrees, double rho) { return add(5, degrees, rho); }

  // A start beam of emittances ex, ey (mm·mrad) and half-widths x, y (mm), made into the beam
  // matrix.
  void start_beam(double ex, double ey, double x, double y) {
    b.horizontal_emittance = ex;
    b.vertical_emittance = ey;
    b.S(1, 7) = x;
    b.S(3, 7) = y;
    EKEL(p);
    EKEL_START(p);
  }

  // Prepares the line and runs the engine; returns the engine status.
  int run() {
    VARUS(p);
    return MATRIX(p);
  }
  const Matrix6& R() const { return p.TRANSFER_MATRICES.CUMULATIVE_MATRIX; }

  // 1/γ² of the reference particle, from its velocity.
  double inv_gamma_sq() const {
    const double beta = b.velocity / 100.0;
    return 1.0 - beta * beta;
  }

  std::string output() const { return t.output(); }
};

}  // namespace tarvo::testing
