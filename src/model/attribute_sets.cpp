// Module ATTRIBUTE: selecting, saving, copying, filling and printing attribute sets, and the
// templates with the default sets built from them.
#include "model/attribute_sets.h"

#include <initializer_list>
#include <string_view>

#include "interp/output_path.h"
#include "platform/fio/internal_file.h"
#include "program/program.h"

namespace tarvo {

namespace {

// The ten input groups: first value and number of values of each.
struct Group {
  // Index in the set of the group's first value.
  int first;
  int count;
};
// ATTR_INP subtype k stores into groups[k − 1]; groups 2 and 4 are entrance limits, and groups 3
// and 5 their exit counterparts.
constexpr Group groups[10] = {{A_lv, 4},   {A_xal0, 5}, {A_xal1, 5}, {A_xil0, 5}, {A_xil1, 5},
                              {A_Bmin, 4}, {A_sagi, 5}, {A_r1, 5},   {A_dx, 4},   {A_A, 3}};

// Labels of the printout, the same in both dialog languages.
constexpr std::string_view group_labels[10] = {
    " lv,lcore,lh,leff           =", " xal0,xar0,yao0,yau0, moda0 =", " xal1,xar1,yao1,yau1, moda1 =",
    " xil0,xir0,yio0,yiu0, modi0 =", " xil1,xir1,yio1,yiu1, modi1 =", " Bmin,Bmax,Bmode,gran,...   =",
    " sagi,lami,k1,k2,find       =", " r1,eps1,phi,eps2,r2        =", " dx,dy,dz,kw                =",
    " A,Zeta(Degr),mg/cm**2      ="};

void set_values(AttributeSet& s, std::initializer_list<int> names, float value) {
  for (int k : names) s[k] = value;
}

// The eight outer limits at entrance and exit; the modes are left as they are.
void outer_limits(AttributeSet& s, float value) {
  set_values(s, {A_xal0, A_xar0, A_yao0, A_yau0, A_xal1, A_xar1, A_yao1, A_yau1}, value);
}

// Horizontal (subtype 11) or vertical (12) outer limits at entrance and exit; the modes become 0.
void graphics_limits(AttributeSet& s, int k, double first, double second) {
  // Any k other than 11 sets the vertical limits; ATTR_TYP37 passes only 11 or 12.
  if (k == 11) {
    s[A_xal0] = s[A_xal1] = static_cast<float>(first);
    s[A_xar0] = s[A_xar1] = static_cast<float>(second);
  } else {
    s[A_yao0] = s[A_yao1] = static_cast<float>(first);
    s[A_yau0] = s[A_yau1] = static_cast<float>(second);
  }
  s[A_moda0] = s[A_moda1] = 0.0f;
}

}  // namespace

// An invalid n leaves the current set as it was. The previous number is returned in every case, so
// callers restore it with GET_ATTR(p, previous).
int GET_ATTR(Program& p, int n) {
  AttributeSets& a = p.ATTRIBUTE_SETS;
  const int previous = a.current_number;
  if (AttributeSets::valid(n)) a.current_number = n;
  return previous;
}

// Set 0 is a one-slot save area; SAVE_ATTR and RESTORE_ATTR return n whether or not it is valid.
int SAVE_ATTR(Program& p, int n) {
  if (AttributeSets::valid(n)) p.ATTRIBUTE_SETS.set(0) = p.ATTRIBUTE_SETS.set(n);
  return n;
}

int RESTORE_ATTR(Program& p, int n) {
  if (AttributeSets::valid(n)) p.ATTRIBUTE_SETS.set(n) = p.ATTRIBUTE_SETS.set(0);
  return n;
}

// Overwrites the current set with set n, including its name.
int COPY_ATTR(Program& p, int n) {
  if (AttributeSets::valid(n)) p.ATTRIBUTE_SETS.current() = p.ATTRIBUTE_SETS.set(n);
  return n;
}

// Searches sets 1..count in order and returns the first match, or 0 when there is none; the
// default sets are never found by name.
int ATTR_NR(const Program& p, const FixedText<16>& name) {
  const AttributeSets& a = p.ATTRIBUTE_SETS;
  for (int n = 1; n <= a.count; ++n)
    if (a.set(n).name.view() == name.view()) return n;
  return 0;
}

int PRINT_ATTR(Program& p, int n) {
  if (!AttributeSets::valid(n)) return 0;
  const int previous = GET_ATTR(p, n);
  const AttributeSet& s = p.ATTRIBUTE_SETS.current();
  show_formatted(p, "(A,I3,A,I3,A,A16,A)",
                 {std::string_view(" Attributliste"), n, std::string_view(" von maximal"), LAST_ATTRIBUTE_SET,
                  std::string_view(": "), s.name.view(), std::string_view(" --------------------------------")},
                 0);
  for (int g = 0; g < 10; ++g) {
    double v[5] = {0, 0, 0, 0, 0};
    for (int k = 0; k < groups[g].count; ++k) v[k] = static_cast<double>(s[groups[g].first + k]);
    fio::InternalFile line{p.LINE_BUFFER.line_data(g + 1), LINE_BUFFER_WIDTH, 1};
    fio::write_internal(line, "(A29,5F10.4)", {group_labels[g], v[0], v[1], v[2], v[3], v[4]}, nullptr,
                        &p.units.format_cache());
  }
  ZEISIG(p, 10, 0);
  p.LINE_BUFFER.set_line(1, " ");
  ZEISIG(p, 1, 0);
  GET_ATTR(p, previous);
  return 0;
}

// The templates form a chain: QPDef copies AllgDef and DipDef copies QPDef, so each template
// overrides only what differs. The inner limits of −1 mean that ELAPER finds no limit for type 2.
int ATTR_INIT(Program& p) {
  AttributeSets& a = p.ATTRIBUTE_SETS;
  AttributeSet& allg = a.AllgDef;
  allg.name = "!AllgDef";
  set_values(allg, {A_lv, A_lcore, A_lh, A_leff}, 0.0f);
  outer_limits(allg, 50.0f);
  set_values(allg, {A_moda0, A_moda1}, 0.0f);
  set_values(allg, {A_xil0, A_xir0, A_yio0, A_yiu0, A_xil1, A_xir1, A_yio1, A_yiu1}, -1.0f);
  set_values(allg, {A_modi0, A_modi1}, 0.0f);
  set_values(allg, {A_dx, A_dy}, 0.2f);
  set_values(allg, {A_dz, A_kw}, 0.5f);
  allg[A_A] = 12.0f;
  allg[A_Zeta] = 6.0f;
  allg[A_d] = 100.0f;

  AttributeSet& qp = a.QPDef;
  qp = allg;
  qp.name = "!QPDef";
  outer_limits(qp, 200.0f);
  qp[A_Bmode] = 0.0f;
  qp[A_gran] = 0.0f;

  AttributeSet& dip = a.DipDef;
  dip = qp;
  dip.name = "!DipDef";
  set_values(dip, {A_xal0, A_xar0, A_xal1, A_xar1}, 300.0f);
  set_values(dip, {A_yao0, A_yau0, A_yao1, A_yau1}, 150.0f);
  set_values(dip, {A_moda0, A_moda1}, 1.0f);
  set_values(dip, {A_sagi, A_lami, A_find, A_phi}, 0.0f);
  set_values(dip, {A_k1, A_k2}, -1.0f);
  return ATTR_RESET(p);
}

// Discards any changes that ATTR_STRAPL or ATTR_TYP37 made to sets −1..−3.
int ATTR_RESET(Program& p) {
  AttributeSets& a = p.ATTRIBUTE_SETS;
  a.set(-1) = a.AllgDef;
  a.set(-2) = a.QPDef;
  a.set(-3) = a.DipDef;
  return 0;
}

// Writes into the current set, with values narrowed to float; subtypes outside 1..10 are ignored.
// Groups of four values take a1..a4, and group 10 takes a1..a3.
void ATTR_INP(Program& p, int k, double a1, double a2, double a3, double a4, double a5) {
  if (k < 1 || k > 10) return;
  AttributeSet& s = p.ATTRIBUTE_SETS.current();
  const float v[5] = {static_cast<float>(a1), static_cast<float>(a2), static_cast<float>(a3),
                      static_cast<float>(a4), static_cast<float>(a5)};
  auto store = [&](int first, int count) {
    for (int j = 0; j < count; ++j) s[first + j] = v[j];
  };
  switch (k) {
    // Subtypes 2 and 4 give entrance and exit the same five values; subtypes 3 and 5 change only
    // the exit.
    case 2: store(A_xal0, 5); store(A_xal1, 5); break;  // entrance and exit
    case 4: store(A_xil0, 5); store(A_xil1, 5); break;  // entrance and exit
    default: store(groups[k - 1].first, groups[k - 1].count); break;
  }
}

// Set −1 gets r2, set −2 gets r1 and set −3 gets 1.5·r1 (r1 40 gives 60), with modes 0; set −3
// remains current.
void ATTR_STRAPL(Program& p, double r1, double r2) {
  const float widths[3] = {static_cast<float>(r2), static_cast<float>(r1), static_cast<float>(1.5 * r1)};
  for (int n = -1; n >= -3; --n) {
    GET_ATTR(p, n);
    AttributeSet& s = p.ATTRIBUTE_SETS.current();
    outer_limits(s, widths[-n - 1]);
    s[A_moda0] = s[A_moda1] = 0.0f;
  }
}

// QPDef gets (a, b). With f 0, DipDef gets (c, d) and AllgDef is untouched; otherwise DipDef gets
// (a·f, b·f) and AllgDef (c, d). For example, a 30 and f 2 give DipDef 60. The current set is left
// at −3 or −1.
void ATTR_TYP37(Program& p, int k, double a, double b, double f, double c, double d) {
  if (k != 11 && k != 12) return;
  GET_ATTR(p, -2);
  graphics_limits(p.ATTRIBUTE_SETS.current(), k, a, b);
  GET_ATTR(p, -3);
  if (f == 0.0) {
    graphics_limits(p.ATTRIBUTE_SETS.current(), k, c, d);
    return;
  }
  graphics_limits(p.ATTRIBUTE_SETS.current(), k, a * f, b * f);
  GET_ATTR(p, -1);
  graphics_limits(p.ATTRIBUTE_SETS.current(), k, c, d);
}

}  // namespace tarvo
