// CORDULA, KORREKTURMATRIX and KORREKTUR (see two_optics_correction.h). The response KOMA(i, j) of
// position i to steerer j, the measured positions XI and the targets DXI are those of
// CORRECTION_DATA; every listing line goes to the protocol file only (mode −1).
#include "diagnostics/two_optics_correction.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "interp/output_path.h"
#include "model/element_queries.h"
#include "model/element_walk.h"
#include "model/multipole_order.h"
#include "model/parameter_command.h"
#include "model/preparation_pass.h"
#include "optics/engine_state.h"
#include "optics/matrix_algebra.h"
#include "optics/matrix_engine.h"
#include "optics/transport_maps.h"
#include "model/undo_journal.h"
#include "program/program.h"
#include "diagnostics/optics_file.h"

namespace tarvo {

namespace {

// Parameter 4 of a dipole is read in degrees; this factor turns it into radians.
constexpr double DEGREE = std::numbers::pi / 180.0;
constexpr int N = TWO_OPTICS_MAX;
constexpr int TEXT_KICKS_UNDETERMINED = 1813;  // readings, steerers
constexpr int TEXT_KICK_OUT_OF_RANGE = 1814;   // steerer, kick

TwoOpticsCorrection& state(Program& p) { return p.CORRECTION_DATA.two_optics; }

void line(Program& p, std::string_view format, std::initializer_list<fio::OutItem> items) {
  show_formatted(p, format, items, -1);
}

// Drops trailing blanks but keeps at least one character, so an empty label gives " ".
std::string label_of(const Program& p, int e) {
  std::string s(p.ELEMENT_TABLE.label(e).view());
  while (s.size() > 1 && s.back() == ' ') s.pop_back();
  return s.empty() ? " " : s;
}

// Kinds 1 and 3 (a dipole type directly after its pole face) are the virtual steerers. Kinds 2 and
// 4 take their kick from parameter 5 directly.
bool is_virtual(int kind) { return kind % 2 == 1; }

// Extra deflection (rad) of dipole e through the field radius of its pole face e − 1.
double delta(const Program& p, int e) {
  const ElementTable& t = p.ELEMENT_TABLE;
  // Parameter 5 of the pole face e − 1 is the field radius rho; 0 there means no extra deflection.
  const double rho = t.param(e - 1, 5);
  if (rho == 0.0) return 0.0;
  // Solves rho = theta·R/(theta + delta) for delta. For example, theta = 0.1 rad, R = 1000 and rho
  // = 990 give delta ≈ 0.00101 rad.
  return (t.param(e, 5) - rho) * t.param(e, 4) * DEGREE / rho;
}

// Sets the pole-face radius of dipole e so that its extra deflection is d (recorded for undo).
void set_delta(Program& p, int e, double d) {
  ElementTable& t = p.ELEMENT_TABLE;
  const double theta = t.param(e, 4) * DEGREE;
  // The inverse of delta(). When theta + d is 0 the radius is not finite, and nothing is written
  // or recorded.
  const double rho = theta * t.param(e, 5) / (theta + d);
  if (!std::isfinite(rho)) return;
  UNDO_MERK(p, UNDO_PARAMETER, 2, e - 1);
  t.param(e - 1, 5) = rho;
}

// The dipole e and its label twins after it.
std::vector<int> group(const Program& p, int e) {
  std::vector<int> g{e};
  // Follows LAB_TWIN until it gives 0 or less. The 1000-member cap ends a twin chain that comes
  // back on itself.
  for (int k = LAB_TWIN(p, e); k > 0 && g.size() < 1000; k = LAB_TWIN(p, k)) g.push_back(k);
  return g;
}

// The part of the extra deflection c that dipole k of the split magnet g takes: by its bend angle.
double share(const Program& p, const std::vector<int>& g, int k, double c) {
  const ElementTable& t = p.ELEMENT_TABLE;
  double theta = 0.0;
  for (int m : g) theta += t.param(m, 4);
  // The extra deflection is shared in proportion to the bend angles: angles 30 and 10 with c =
  // 0.004 give 0.003 and 0.001. With no total angle, the parts share it equally.
  return theta != 0.0 ? c * t.param(k, 4) / theta : c / static_cast<double>(g.size());
}

// Whether every part of the split magnet of dipole e keeps a finite field radius of its own sign
// with the extra deflection c added: rho = theta·R / (theta + delta).
bool group_takes(const Program& p, int e, double c) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const std::vector<int> g = group(p, e);
  for (int k : g) {
    const double theta = t.param(k, 4) * DEGREE;
    // The ratio equals new rho / R, so a positive finite value means the radius keeps R's sign.
    const double ratio = theta / (theta + delta(p, k) + share(p, g, k, c));
    if (!std::isfinite(ratio) || !(ratio > 0.0)) return false;
  }
  return true;
}

double quad_value(const Program& p, int q) {
  const ElementTable& t = p.ELEMENT_TABLE;
  const double k = t.param(q, 5);
  // Stores the signed k² times the length, times 1000; quad_strength() inverts this.
  return std::fabs(k) * k * t.param(q, 4) * 1000.0;
}

double quad_strength(double v, double L) {
  if (L == 0.0) return 0.0;
  // For example, k = 0.5 with L = 200 is stored as 50000, and 50000/200·0.001 = 0.25 gives back k
  // = 0.5. A zero length yields 0.
  const double k = std::sqrt(std::fabs(v / L * 0.001));
  return v < 0.0 ? -k : k;
}

double steerer_value(const Program& p, int j) {
  const TwoOpticsCorrection& s = p.CORRECTION_DATA.two_optics;
  const int e = s.STNR[static_cast<std::size_t>(j)];
  return is_virtual(s.STMODE[static_cast<std::size_t>(j)]) ? delta(p, e) : p.ELEMENT_TABLE.param(e, 5);
}

// Rows 1..NQP are the quadrupoles and rows NQP + j the steerers. Columns 1 and 2 are optics 1 and
// 2, or before and after the kick for steerers.
double& table(TwoOpticsCorrection& s, int row, int k) {
  return s.F1F2[static_cast<std::size_t>(row)][static_cast<std::size_t>(k)];
}

void steerer_line(Program& p, int j) {
  TwoOpticsCorrection& s = state(p);
  const int e = s.STNR[static_cast<std::size_t>(j)];
  const bool virt = is_virtual(s.STMODE[static_cast<std::size_t>(j)]);
  const double shown = virt ? p.ELEMENT_TABLE.param(e - 1, 5) : p.ELEMENT_TABLE.param(e, 5);
  line(p, virt ? "(1X,2A,F14.6,3P,2F8.4)" : "(1X,2A,F14.8,3P,2F8.4)",
       {label_of(p, e), ": ", shown, table(s, s.NQP + j, 1), table(s, s.NQP + j, 2)});
}

void optics_file_line(Program& p, int k, std::string_view what) {
  TwoOpticsCorrection& s = state(p);
  line(p, "(5A,2I6)", {" Optikfile ", "\"", s.OPTIC_FILE[static_cast<std::size_t>(k)], "\"", what, s.IVON, s.IBIS});
}

void build_file_names(Program& p) {
  TwoOpticsCorrection& s = state(p);
  const std::string stem = safe_name_part(s.FILE_STEM);
  // With quadrupoles registered, the first one's label prefixes the stem. Names are cut to 24
  // characters, which can drop the suffix.
  const std::string head = s.NQP > 0 ? safe_name_part(label_of(p, s.IQP[1])) + "-" + stem : stem;
  auto cut = [](std::string n) { return n.substr(0, 24); };
  s.OPTIC_FILE[1] = cut(head + "-F1.mak");
  s.OPTIC_FILE[2] = cut(head + "-F2.mak");
  s.OPTIC_FILE[3] = cut(stem + "-Optik.csv");
  for (int k = 1; k <= 3; ++k) line(p, "(3A)", {" \"", s.OPTIC_FILE[static_cast<std::size_t>(k)], "\""});
}

void register_steerer(Program& p, int iel) {
  TwoOpticsCorrection& s = state(p);
  const ElementTable& t = p.ELEMENT_TABLE;
  // A full table ignores the element silently; the rows NQP + NSTE of F1F2 must fit OPTICS_ROWS.
  if (s.NSTE >= N || s.NQP + s.NSTE >= OPTICS_ROWS) return;
  const int type = t.type(iel);
  int kind = 4;
  // Kinds 1 and 2 count in NSTX and take response column 2; kinds 3 and 4 count in NSTY and take
  // column 4.
  if (type == 5) kind = t.type_or_none(iel - 1) == 7 ? 1 : 0;
  else if (type == 21) kind = 2;
  else if (type == 6) kind = t.type_or_none(iel - 1) == 8 ? 3 : 0;
  if (kind == 0) return;  // a dipole without its pole face before it
  s.NSTE += 1;
  s.STNR[static_cast<std::size_t>(s.NSTE)] = iel;
  s.STMODE[static_cast<std::size_t>(s.NSTE)] = kind;
  (kind <= 2 ? s.NSTX : s.NSTY) += 1;
  s.NSTE = s.NSTX + s.NSTY;
  line(p, "(A,5I6)", {"     nstx,nsty,nste,stnr,mode=", s.NSTX, s.NSTY, s.NSTE, iel - 1, kind});
}

// Response of the new position to steerer j: the matrix from the steerer (for a virtual steerer
// from the effective kick point of its dipole group) to the position.
double response(Program& p, int j) {
  TwoOpticsCorrection& s = state(p);
  ElementTable& t = p.ELEMENT_TABLE;
  const int kind = s.STMODE[static_cast<std::size_t>(j)];
  int start = s.STNR[static_cast<std::size_t>(j)];
  int cut = 0;
  double kept_length = 0.0;
  if (is_virtual(kind)) {
    const int f = start;
    const int l = group(p, f).back();
    // R(r, 6) over R(r + 1, 6) is the distance before the group's exit where the dispersion,
    // continued in a straight line, meets zero; that point is taken as the kick point. Row 1 is
    // used for kind 1 and row 3 otherwise, and a zero slope puts the point at the exit.
    MATRVB(p, f - 1, l + 1, 0, 6, 1);
    const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
    const int r = kind == 1 ? 1 : 3;
    const double x = R(r + 1, 6) != 0.0 ? R(r, 6) / R(r + 1, 6) : 0.0;
    double L = 0.0, angle = 0.0;
    ELLANG(p, f, l, L, angle);
    line(p, "(A,F9.3,A,F9.3,2A)", {" Gesamtl\xE4nge: ", L, " mm, virtueller Steerer ", x, " mm vor Austritt aus ", label_of(p, l)});
    double sum = 0.0;
    NEXTEL_START(p, f, l, 1, 1);
    // Sums element lengths from the group's start until the sum passes L − x; that element
    // contains the kick point.
    for (int e = NEXTEL(p); e != 0; e = NEXTEL(p)) {
      const double length = ELNG(p, e);
      sum += length;
      if (sum > L - x && length > 0.0) {
        cut = e;
        break;
      }
    }
    if (cut != 0) {
      kept_length = t.param(cut, 4);
      // Scales parameter 4 by the part of the element after the kick point. For example, L = 2000,
      // x = 500 and two elements of 1000 give (500 − 2000 + 2000)/1000 = 0.5. The value is
      // restored after the matrix is read.
      t.param(cut, 4) = (x - L + sum) * kept_length / ELNG(p, cut);
      start = cut;
    }
  }
  MATRVB(p, start, s.PGNR[static_cast<std::size_t>(s.NPO)], 0, 4, 1);
  // The pickup code picks the row, so code 1 reads the first coordinate and code 3 the third.
  const double value = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX(s.PGMODE[static_cast<std::size_t>(s.NPO)], kind <= 2 ? 2 : 4);
  if (cut != 0) t.param(cut, 4) = kept_length;
  return value;
}

void register_position(Program& p, int iel, int code) {
  TwoOpticsCorrection& s = state(p);
  CorrectionData& d = p.CORRECTION_DATA;
  CalcControl& c = p.CALC_CONTROL;
  // Phase 2 makes later codes ≤ 0 reach this function and be rejected, so all steerers must be
  // registered before the first position.
  s.CPHASE = 2;
  if (code < 1 || code > 6 || s.NPO >= N) return;
  if (s.FILE_STEM.empty() && !p.ELEMENT_TABLE.label(iel).is_blank()) {
    s.FILE_STEM = label_of(p, iel);
    build_file_names(p);
  }
  for (int i = 1; i <= s.NPO; ++i)
    if (s.PGNR[static_cast<std::size_t>(i)] == iel && s.PGMODE[static_cast<std::size_t>(i)] == code) s.LQPV = true;
  s.NPO += 1;
  s.PGNR[static_cast<std::size_t>(s.NPO)] = iel;
  s.PGMODE[static_cast<std::size_t>(s.NPO)] = code;
  line(p, "(A,3I6,L2)", {"     npo,pgnr,mode,lqpv=", s.NPO, iel - 1, code, s.LQPV});

  const std::int32_t kept_word = c.MULTIPOLE_ORDER_WORD;
  const std::int16_t kept_order = c.CALC_ORDER;
  const bool kept_exact = p.RUN_FLAGS.EXACT_DIPOLE;
  // The responses are computed under MORDS(p, 0, 0). The saved order word, order and exact-dipole
  // flag are then put back, and MATRIX reruns under them.
  MORDS(p, 0, 0);
  for (int j = 1; j <= s.NSTE; ++j) {
    d.koma(s.NPO, j) = response(p, j);
    // RESPONSE keeps the raw row, because KORREKTURMATRIX overwrites KOMA with the inverse.
    s.RESPONSE[static_cast<std::size_t>(s.NPO)][static_cast<std::size_t>(j)] = d.koma(s.NPO, j);
  }
  s.INVERTED = false;
  c.MULTIPOLE_ORDER_WORD = kept_word;
  c.CALC_ORDER = kept_order;
  p.RUN_FLAGS.EXACT_DIPOLE = kept_exact;
  MATRIX(p);

  // Only a square system inverts at once; otherwise inversion waits for code 4 or KORREKTUR.
  if (s.NSTE == s.NPO) {
    std::string labels;
    int shown = 0;
    for (int j = 1; j <= s.NSTE && shown < 8; ++j, ++shown) labels += " " + label_of(p, s.STNR[static_cast<std::size_t>(j)]).substr(0, 8);
    for (int i = 1; i <= s.NPO && shown < 8; ++i, ++shown) labels += " " + label_of(p, s.PGNR[static_cast<std::size_t>(i)]).substr(0, 8);
    line(p, "(A)", {labels});
    KORREKTURMATRIX(p);
  }
}

// Rows 1..rows of KOMA, columns 1..columns (at most six shown).
void list_matrix(Program& p, int rows, int columns) {
  const CorrectionData& d = p.CORRECTION_DATA;
  const int n = std::min(columns, 6);
  if (n < 1) return;
  for (int i = 1; i <= rows; ++i) {
    std::array<fio::OutItem, 6> row{};
    // Only the first six columns are listed.
    for (int j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = d.koma(i, j);
    show_formatted(p, "(6F14.7)", std::span<const fio::OutItem>(row.data(), static_cast<std::size_t>(n)), -1);
  }
}

using Dense = std::vector<std::vector<double>>;

// The inverse of the symmetric n × n matrix G through DMINV; its determinant in D (0: singular).
Dense inverse(const Dense& G, double& D) {
  const int n = static_cast<int>(G.size());
  // Packs the matrix column by column (i + n·j) for DMINV, and unpacks the same way.
  std::vector<double> A(static_cast<std::size_t>(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[static_cast<std::size_t>(i + n * j)] = G[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  std::vector<int> L(static_cast<std::size_t>(n)), M(static_cast<std::size_t>(n));
  DMINV(A, n, D, L, M);
  Dense inv(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) inv[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = A[static_cast<std::size_t>(i + n * j)];
  return inv;
}

// The pseudo-inverse P (steerers × positions) of the response A (positions × steerers): the
// inverse when both counts agree, the least-squares solution (AᵀA)⁻¹Aᵀ when there are more
// readings than steerers, the solution of least total kick Aᵀ(AAᵀ)⁻¹ when there are more
// steerers. False when the response does not determine the kicks (a singular system, or one so
// ill-conditioned that P·A or A·P is not the identity); D is the determinant of the inverted matrix.
bool pseudo_inverse(const Dense& A, Dense& P, double& D) {
  const std::size_t m = A.size(), n = A.empty() ? 0 : A[0].size();
  if (m == 0 || n == 0) return false;
  const bool tall = m >= n;  // as many or more readings than steerers
  const std::size_t k = tall ? n : m;
  Dense G(k, std::vector<double>(k, 0.0));
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b)
      for (std::size_t r = 0; r < (tall ? m : n); ++r) G[a][b] += tall ? A[r][a] * A[r][b] : A[a][r] * A[b][r];
  if (m == n) {
    G = A;  // square: the plain inverse
  }
  const Dense Gi = inverse(G, D);
  if (D == 0.0 || !std::isfinite(D)) return false;
  P.assign(n, std::vector<double>(m, 0.0));
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < m; ++i) {
      double v = 0.0;
      if (m == n) {
        v = Gi[j][i];
      } else if (tall) {
        for (std::size_t b = 0; b < n; ++b) v += Gi[j][b] * A[i][b];
      } else {
        for (std::size_t b = 0; b < m; ++b) v += A[b][j] * Gi[b][i];
      }
      if (!std::isfinite(v)) return false;
      P[j][i] = v;
    }
  // The identity the solution must give back: P·A for tall systems, A·P for wide ones.
  constexpr double TOLERANCE = 1e-6;
  // For example, 3 readings and 2 steerers give P as 2 × 3, and P·A must equal the 2 × 2 identity
  // within 1e-6 per entry. A NaN fails the `<` test.
  for (std::size_t a = 0; a < k; ++a)
    for (std::size_t b = 0; b < k; ++b) {
      double v = 0.0;
      for (std::size_t r = 0; r < (tall ? m : n); ++r) v += tall ? P[a][r] * A[r][b] : A[a][r] * P[r][b];
      if (!(std::fabs(v - (a == b ? 1.0 : 0.0)) < TOLERANCE)) return false;
    }
  return true;
}

void save_optics(Program& p, int k) {
  TwoOpticsCorrection& s = state(p);
  optics_file_line(p, k, " ausgeben - ");
  // The file is written only when named; the quadrupole values go to column k in any case.
  if (!s.OPTIC_FILE[static_cast<std::size_t>(k)].empty()) SAVOPT(p, s.OPTIC_FILE[static_cast<std::size_t>(k)], s.IVON, s.IBIS, 3);
  for (int q = 1; q <= s.NQP; ++q) {
    const int e = s.IQP[static_cast<std::size_t>(q)];
    table(s, q, k) = quad_value(p, e);
    line(p, "(1X,A,F12.9,I6)", {label_of(p, e), table(s, q, k), e});
  }
}

void restore_optics(Program& p, int k) {
  TwoOpticsCorrection& s = state(p);
  ElementTable& t = p.ELEMENT_TABLE;
  optics_file_line(p, k, " einlesen - ");
  for (int q = 1; q <= s.NQP; ++q) {
    const int e = s.IQP[static_cast<std::size_t>(q)];
    UNDO_MERK(p, UNDO_PARAMETER, 2, e);
    // Turns the stored value back into a strength using the current length, each change recorded
    // for undo.
    t.param(e, 5) = quad_strength(table(s, q, k), t.param(e, 4));
  }
  UNDO_CLOSE(p);  // the whole optics is one step
  MATRIX(p);
}

void read_optics(Program& p, int k) {
  TwoOpticsCorrection& s = state(p);
  const std::string& name = s.OPTIC_FILE[static_cast<std::size_t>(k)];
  // An unnamed file counts as a failed read (1); after a failed read of optics 1 the table stays
  // as it was.
  const int r = name.empty() ? 1 : LESOPT(p, name, s.IVON, s.IBIS, 3);
  if (r == 0) {
    for (int q = 1; q <= s.NQP; ++q) table(s, q, k) = quad_value(p, s.IQP[static_cast<std::size_t>(q)]);
    MATRIX(p);
  } else if (k == 2) {
    line(p, "(A)", {" --- Optik 2 nicht vorhanden, 90% von Optik 1 nehmen ---"});
    for (int q = 1; q <= s.NQP; ++q) table(s, q, 2) = table(s, q, 1) * static_cast<double>(0.9f);
  }
}

// One reading of the start-ray determination: rows a (x) and a + 2 (y) of the system.
void start_ray_rows(Program& p, int a, int first_reading) {
  TwoOpticsCorrection& s = state(p);
  const CorrectionData& d = p.CORRECTION_DATA;
  BeamState& b = p.BEAM_STATE;
  MATRVB(p, 1, s.PGNR[static_cast<std::size_t>(s.NPO)], 0, 6, 1);
  const Matrix6& R = p.TRANSFER_MATRICES.CUMULATIVE_MATRIX;
  std::array<double, 6> c{};
  // Columns 1..4 take the matrix entries for the four start-ray unknowns. Column 5 takes c from
  // M_SPALTE7, whose unknown row 4 fixes at 1.
  M_SPALTE7(b.start_trajectory, R, b.running_trajectory, 6, c);
  for (int q = 0; q < 2; ++q) {
    const int r = 1 + 2 * q;  // x, then y
    auto& row = s.WSTART[static_cast<std::size_t>(a - 1 + 2 * q)];
    for (int j = 1; j <= 4; ++j) row[static_cast<std::size_t>(j - 1)] = R(r, j);
    row[4] = c[static_cast<std::size_t>(r - 1)];
    // Case 24 puts XI[1], XI[2] into rows 0 and 2, and case 25 puts XI[3], XI[4] into rows 1 and
    // 3. Each reading is taken at the last registered position.
    s.VSTART[static_cast<std::size_t>(a - 1 + 2 * q)] = d.XI[static_cast<std::size_t>(first_reading + q)];
  }
}

void solve_start_ray(Program& p) {
  TwoOpticsCorrection& s = state(p);
  std::vector<double> A(25);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) A[static_cast<std::size_t>(i + 5 * j)] = s.WSTART[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  std::array<int, 5> L{}, M{};
  double D = 0.0;
  DMINV(A, 5, D, L, M);
  // The start ray changes only when devicemode is 1.
  if (D == 0.0 || p.SETTINGS_VARIABLES.devicemode != 1) return;  // a singular system leaves the start ray
  for (int i = 0; i < 4; ++i) {
    double x = 0.0;
    // Start-ray components 1..4 are the first four rows of A⁻¹·VSTART.
    for (int j = 0; j < 5; ++j) x += A[static_cast<std::size_t>(i + 5 * j)] * s.VSTART[static_cast<std::size_t>(j)];
    p.BEAM_STATE.start_trajectory[static_cast<std::size_t>(i)] = x;
  }
}

}  // namespace

std::string safe_name_part(std::string_view label) {
  std::string s;
  for (char ch : label) {
    // Stops at the first blank and maps any other character besides letters, digits, '+', '-' and
    // '_' to '_', so "Q1/A B" gives "Q1_A".
    if (ch == ' ') break;  // the trimmed label
    const bool keep = std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '+' || ch == '-' || ch == '_';
    s += keep ? ch : '_';
  }
  return s;
}

void KORREKTURMATRIX(Program& p) {
  TwoOpticsCorrection& s = state(p);
  CorrectionData& d = p.CORRECTION_DATA;
  line(p, "(A)", {" inverse Matrix:"});
  Dense A(static_cast<std::size_t>(s.NPO), std::vector<double>(static_cast<std::size_t>(s.NSTE)));
  // KOMA is refilled from RESPONSE, so a second call inverts the response again and not the
  // earlier inverse.
  for (int i = 1; i <= s.NPO; ++i)
    for (int j = 1; j <= s.NSTE; ++j) {
      A[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] = s.RESPONSE[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      d.koma(i, j) = A[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    }
  list_matrix(p, s.NPO, s.NSTE);
  Dense P;
  double D = 0.0;
  s.INVERTED = pseudo_inverse(A, P, D);
  line(p, "(A,1P,E12.4,A)", {"         Matrix: (det=", s.INVERTED ? D : 0.0, ")"});
  if (!s.INVERTED) return;  // a singular system is only reported; KOMA keeps the response
  for (int j = 1; j <= s.NSTE; ++j)
    for (int i = 1; i <= s.NPO; ++i) d.koma(j, i) = P[static_cast<std::size_t>(j - 1)][static_cast<std::size_t>(i - 1)];
  list_matrix(p, s.NSTE, s.NPO);
}

void KORREKTUR(Program& p) {
  TwoOpticsCorrection& s = state(p);
  CorrectionData& d = p.CORRECTION_DATA;
  ElementTable& t = p.ELEMENT_TABLE;
  line(p, "(A)", {" ----- korrektur -----"});
  MATRIX(p);
  if (!s.INVERTED && s.NSTE >= 1 && s.NPO >= 1) KORREKTURMATRIX(p);
  if (!s.INVERTED) {
    show_message(p, TEXT_KICKS_UNDETERMINED, {s.NPO, s.NSTE}, 0);
    return;
  }
  // The kicks first: a dipole steerer must keep a field radius of its sign.
  std::vector<double> kicks(static_cast<std::size_t>(s.NSTE + 1), 0.0);
  for (int j = 1; j <= s.NSTE; ++j) {
    double c = 0.0;
    for (int i = 1; i <= s.NPO; ++i)
      c -= d.koma(j, i) * (d.XI[static_cast<std::size_t>(i)] - d.DXI[static_cast<std::size_t>(i)]);
    kicks[static_cast<std::size_t>(j)] = ZUKLEIN(c);
    const int e = s.STNR[static_cast<std::size_t>(j)];
    // Every kick is checked before any is applied, so one out-of-range virtual steerer leaves all
    // steerers unchanged.
    if (is_virtual(s.STMODE[static_cast<std::size_t>(j)]) && !group_takes(p, e, kicks[static_cast<std::size_t>(j)])) {
      show_message(p, TEXT_KICK_OUT_OF_RANGE, {label_of(p, e), kicks[static_cast<std::size_t>(j)]}, 0);
      return;
    }
  }
  for (int j = 1; j <= s.NSTE; ++j) {
    const double c = kicks[static_cast<std::size_t>(j)];
    const int e = s.STNR[static_cast<std::size_t>(j)];
    const int kind = s.STMODE[static_cast<std::size_t>(j)];
    line(p, "(1X,2A,I6)", {label_of(p, e), ": ", kind});
    // Column 1 keeps the value before the kick and column 2 the value after it; for a virtual
    // steerer that is the sum of its group's deflections.
    table(s, s.NQP + j, 1) = steerer_value(p, j);
    if (!is_virtual(kind)) {
      KELE(p, e, 5, t.param(e, 5) + c);
      table(s, s.NQP + j, 2) = t.param(e, 5);
    } else {
      // The field of the whole split magnet changes: each part takes its share of the deflection.
      const std::vector<int> g = group(p, e);
      double sum = 0.0;
      for (int k : g) {
        set_delta(p, k, delta(p, k) + share(p, g, k, c));
        sum += delta(p, k);
      }
      table(s, s.NQP + j, 2) = sum;
    }
    steerer_line(p, j);
  }
  // All steerer changes close as one undo step, so UNDO_BACK below takes back all of them.
  UNDO_CLOSE(p);
  p.CALC_CONTROL.RESULTS_STALE = true;
  // Kicks that the line cannot take (the engine stops or loses the central ray) are taken back.
  VARUS(p);
  if (MATRIX(p) != ENGINE_DONE) {
    int largest = 1;
    for (int j = 2; j <= s.NSTE; ++j)
      if (std::fabs(kicks[static_cast<std::size_t>(j)]) > std::fabs(kicks[static_cast<std::size_t>(largest)])) largest = j;
    UNDO_BACK(p, 0);
    VARUS(p);
    MATRIX(p);
    show_message(p, TEXT_KICK_OUT_OF_RANGE, {label_of(p, s.STNR[static_cast<std::size_t>(largest)]), kicks[static_cast<std::size_t>(largest)]}, 0);
  }
}

int CORDULA(Program& p, int iel, int code, double& value) {
  TwoOpticsCorrection& s = state(p);
  CorrectionData& d = p.CORRECTION_DATA;
  ElementTable& t = p.ELEMENT_TABLE;
  if (iel < 0 || iel > t.count) return -1;
  if (iel > 0) {
    line(p, "(5A,2I5,I10)", {" --- cordula: ", "\"", label_of(p, iel), "\"", " iel,mode=", iel, code, s.NPO + 1});
    // In phase 1, codes ≤ 0 register steerers and other codes positions; the return value is the
    // steerer count.
    if (s.CPHASE == 1 && code <= 0)
      register_steerer(p, iel);
    else
      register_position(p, iel, code);
    return s.NSTE;
  }
  switch (code) {
    case 0:
      // Resets the counts and phase, fills STNR with 1, clears XI and sets KOMA to the identity.
      s.NSTE = s.NSTX = s.NSTY = s.NPO = s.IPOS = s.KKOR = 0;
      s.LQPV = false;
      s.INVERTED = false;
      for (auto& row : s.RESPONSE) row.fill(0.0);
      s.STNR.fill(1);
      for (int i = 1; i <= PICKMAX; ++i) d.XI[static_cast<std::size_t>(i)] = 0.0;
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) d.koma(i, j) = i == j ? 1.0 : 0.0;
      s.FILE_STEM.clear();
      s.CPHASE = 1;
      line(p, "(A)", {" --- cordula: Initialisierung"});
      return 0;
    case 1:
    case 2:
      line(p, "(2A)", {" --- cordula: rechnen mit", code == 1 ? " rechenwerten " : " me\xDFwerten    "});
      return 0;
    case 3:
      if (s.NPO < 1) return show_message(p, 1804, {code}, 0), 0;
      // Readings cycle over the positions: with NPO = 3, successive calls fill 1, 2, 3, 1.
      s.IPOS = s.IPOS % s.NPO + 1;
      d.XI[static_cast<std::size_t>(s.IPOS)] = value;
      line(p, "(A,I2,1X,E16.8,I10)", {" --------------- gemessene Position", s.IPOS, value, s.NPO});
      return 0;
    case 4: {
      if (s.NSTE < 1) return show_message(p, 1805, {code}, 0), 0;
      if (!s.INVERTED && s.NPO >= 1) KORREKTURMATRIX(p);
      // Each call moves to the next steerer cyclically. v is Σ (XI − DXI)·KOMA(KKOR, i), without
      // the minus sign KORREKTUR applies, and 0 when nothing is inverted.
      s.KKOR = s.KKOR % s.NSTE + 1;
      double v = 0.0;
      for (int i = 1; i <= (s.INVERTED ? s.NPO : 0); ++i)
        v += (d.XI[static_cast<std::size_t>(i)] - d.DXI[static_cast<std::size_t>(i)]) * d.koma(s.KKOR, i);
      value = v;
      line(p, "(A,I2,F12.5,I10)", {" --------------- Korrektur", s.KKOR, v, s.NSTE});
      return 0;
    }
    case 5: KORREKTUR(p); return 0;
    case 11: case 12: save_optics(p, code - 10); return 0;
    case 13: case 14: restore_optics(p, code - 12); return 0;
    case 15: case 16:
      line(p, "(4A)", {code == 15 ? " Ausgabe der Optik auf: " : " Einlesen der Optik von: ", "\"", s.OPTIC_FILE[3], "\""});
      return 0;
    case 17: case 18: read_optics(p, code - 16); return 0;
    case 19:
      optics_file_line(p, 2, " ausgeben - ");
      // The two k values are shown only when IVON and IBIS are both valid element indices.
      if (s.IVON >= 1 && s.IVON <= t.count && s.IBIS >= 1 && s.IBIS <= t.count)
        show_formatted(p, "(A,2F16.10)", {" k=", t.param(s.IVON, 5), t.param(s.IBIS, 5)}, 0);
      if (!s.OPTIC_FILE[2].empty()) SAVOPT(p, s.OPTIC_FILE[2], s.IVON, s.IBIS, 3);
      return 0;
    case 20:
      line(p, "(A)", {" intern zwischenspeichern; el(...) --> f1f2(...,2)"});
      for (int q = 1; q <= s.NQP; ++q) table(s, q, 2) = quad_value(p, s.IQP[static_cast<std::size_t>(q)]);
      return 0;
    case 21:
      line(p, "(A)", {" Steerer - undo"});
      // Copies the before-kick column over the after column, so a following code 22 sets the
      // steerers back.
      for (int j = 1; j <= s.NSTE; ++j) table(s, s.NQP + j, 2) = table(s, s.NQP + j, 1);
      return 0;
    case 22:
      line(p, "(A)", {" Steerer - f1f2(..,2) --> el(..)"});
      for (int j = 1; j <= s.NSTE; ++j) {
        const int e = s.STNR[static_cast<std::size_t>(j)];
        if (is_virtual(s.STMODE[static_cast<std::size_t>(j)])) {
          set_delta(p, e, table(s, s.NQP + j, 2));
        } else {
          UNDO_MERK(p, UNDO_PARAMETER, 2, e);
          t.param(e, 5) = table(s, s.NQP + j, 2);
        }
        steerer_line(p, j);
      }
      // All steerer writes close as one undo step.
      UNDO_CLOSE(p);  // the steerers are one step
      return 0;
    case 23:
      line(p, "(A)", {" Steerer - el(..) --> f1f2(..,2)"});
      for (int j = 1; j <= s.NSTE; ++j) {
        table(s, s.NQP + j, 2) = steerer_value(p, j);
        steerer_line(p, j);
      }
      return 0;
    case 24:
    case 25:
      if (s.NPO < 1) return show_message(p, 1804, {code}, 0), 0;
      if (code == 24) {
        // Row 4 with target 1 fixes the fifth unknown at 1, the factor of column 5; code 24 must
        // precede code 25.
        for (auto& row : s.WSTART) row.fill(0.0);
        s.VSTART.fill(0.0);
        s.WSTART[4][4] = 1.0;
        s.VSTART[4] = 1.0;
        start_ray_rows(p, 1, 1);
      } else {
        start_ray_rows(p, 2, 3);
        solve_start_ray(p);
      }
      return 0;
    case 26:
      // The target goes to the position that the last code 3 filled, so a reading is needed first.
      if (s.IPOS < 1) return show_message(p, 1806, {code}, 0), 0;
      d.DXI[static_cast<std::size_t>(s.IPOS)] = value;
      line(p, "(A,I2,1X,E16.8,I10)", {" --------------- Sollpositionen", s.IPOS, value, s.NPO});
      return 0;
    default:
      return 0;
  }
}

}  // namespace tarvo
