// The flat element record view for the lattice writers (MAD-X, XML, XHTML) and the control-system
// access: ELEMENT_VIEW with lengths in m, angles in rad, integrated multipole strengths KnL, the
// element's identifier, its type identifier and the keyword of its main strength.
#pragma once

#include <cstdint>

#include "platform/text/fixed_text.h"

namespace tarvo {

class Program;

struct ElementView {
  std::int32_t number = 0;   // the element number n
  std::int32_t type = 0;     // type code as stored (negative when switched off)
  std::int32_t subtype = 0;
  std::int32_t code = 0;     // coupling and fit-variable code
  double length = 0.0;       // m
  double norm = 0.0;         // GETNORMVALUE
  double k0l = 0.0, k1l = 0.0, k2l = 0.0, k3l = 0.0;  // integrated normal strengths
  double k1s = 0.0, k2s = 0.0;                        // integrated skew strengths
  double width = 0.0;        // parameter 6 in m
  double height = 0.0;       // parameter 7 in m
  double edge_in = 0.0;      // horizontal dipoles: entrance pole-face angle in rad
  double edge_out = 0.0;     // horizontal dipoles: exit pole-face angle in rad
  double angle = 0.0;        // horizontal dipoles: bend angle in rad
  double slope = 0.0;        // slits: parameter 5
  FixedText<32> identifier;             // GETELEMENTIDENTIFIER, first 32 characters
  FixedText<16> label;                  // the label (a blank vertical monitor takes its horizontal partner's)
  FixedText<16> extended_label;         // first 16 characters of the first extended label
  FixedText<32> second_extended_label;
  FixedText<32> type_identifier;        // identifier of |type| in ELEMENT_TYPES
  FixedText<32> second_text;            // the 16 characters after the label, blank-padded
  FixedText<8> parent;                  // GETPARENT, first 8 characters
  bool magnet = false;                  // types 3, 4, 5, 6, 21, 22, 23
  bool monitor = false;                 // types 29, 30
};

// Fills `record` for element n; plane 1 (XML, XHTML, control system) or 2 (MAD-X) sets the sign of
// norm. Returns 0, or 2 for n ≤ 0 (or beyond the table) with an error line in LINE_BUFFER line 1.
int GETELEMENT(Program& p, int n, ElementView& record, int plane);
double GETKLVALUEOFORDER(const Program& p, int order, int n);
double GETSKEWKLVALUEOFORDER(const Program& p, int order, int n);
double GETNORMVALUE(const Program& p, int n, int plane);
double GETBENDINGANGLEINRAD(const Program& p, int n);
FixedText<80> GETLABEL(const Program& p, int n);
FixedText<80> GETELEMENTIDENTIFIER(const Program& p, int n);
// The same identifier numbered by the element number the element listing shows (n − 1, as AELE
// numbers the line): the names the MAD-X files give unlabelled elements.
FixedText<80> listed_identifier(const Program& p, int n);
FixedText<80> GETPARENT(const Program& p, int n);
// Changes nothing.
void SETELEMENT(Program& p, int n, const ElementView& record);

}  // namespace tarvo
