// DEFELE8, DEFELE and the batch insertion INPELE.
#include "model/element_definition.h"

#include <cmath>
#include <string>

#include "common/numbers.h"
#include "interp/output_path.h"
#include "model/element_stretches.h"
#include "model/element_types.h"
#include "model/field_values.h"
#include "model/model_messages.h"
#include "model/preparation_pass.h"
#include "model/undo_journal.h"
#include "program/program.h"

namespace tarvo {

namespace {

int truncated(double value) { return typed_int_or(value, 0); }

// Ends the open batch: the undo journal is cleared and the pass runs over the whole line.
void end_batch(Program& p, int& mode) {
  mode = 0;
  p.MODEL_STATE.batch_last_row = 0;
  UNDO_REDO(p);
  const int end = p.CALC_CONTROL.END_ELEMENT;
  p.CALC_CONTROL.END_ELEMENT = p.ELEMENT_TABLE.count;
  VARUS(p);
  p.CALC_CONTROL.END_ELEMENT = end;
}

constexpr int TEXT_FIELD_GIVES_NO_RADIUS = 1144;  // a dipole line whose field gives no radius: not taken
constexpr int TEXT_RADIUS_FROM_FIELD = 1145;      // a typed radius that the dipole's field replaces

bool is_dipole(int type) { return type == 5 || type == 6; }

// The radius (mm) of the reference particle's circle in the field B (T) of a dipole line:
// ρ = Bρ/B with the rigidity Bρ (T·m) of the reference particle. False when there is none (no
// particle, a field of 0 or no number).
bool radius_in_field(const Program& p, double B, double& rho) {
  const double rigidity = RIGIDITY_FACTOR * p.BEAM_STATE.momentum_per_charge;
  rho = 1000.0 * rigidity / B;
  return rigidity > 0.0 && std::isfinite(rho) && rho != 0.0;
}

void append(Program& p, int row, std::string_view label, const NewElement& v) {
  ElementTable& t = p.ELEMENT_TABLE;
  // A scratch row may hold an element deleted earlier: every field the batch does not supply is cleared.
  t.clear_element(row);
  t.label(row) = label;
  t.coupling(row) = truncated(v[0]);
  t.type(row) = truncated(v[1]);
  t.subtype(row) = truncated(v[2]);
  t.link(row) = 0;
  double& p4 = t.param(row, 4);
  double& p5 = t.param(row, 5);
  p5 = v[4];
  p4 = v[3];
  const int type = t.type(row);
  if (type == 3 && p4 != 0.0) p5 *= std::fmin(1.0, 10.0 / std::fabs(p5 * p4));
  // A dipole typed with its field bends on the reference particle's circle in that field, whatever
  // radius the line gives (a line says so). INPELE refused the line when the field gives no circle.
  double rho = 0.0;
  if (is_dipole(type) && v[7] != NO_VALUE && radius_in_field(p, v[7], rho)) {
    if (p5 != 0.0 && p5 != rho) show_message(p, TEXT_RADIUS_FROM_FIELD, {used_part(label), p5, v[7], rho}, 1);
    p5 = rho;
  }
  if ((type == 5 || type == 6) && p5 == 0.0) p5 = 0.1;
  if (type == 2) p5 = 0.0;
  if (type == 1 || type == 11) p4 = 0.0;
  t.param(row, 6) = v[5];
  t.param(row, 7) = v[6];
  if (v[7] != NO_VALUE) {
    if (type == 37)
      t.param(row, 8) = v[7];
    else
      ELTESS(p, row, p.BEAM_STATE.momentum_per_charge, v[7]);
  }
}

}  // namespace

int DEFELE8(Program& p, int i, std::string_view label, int code, int type, int subtype, double p4, double p5, double p6,
            double p7, double p8) {
  if (i < 1 || i > MAX_ELEMENTS) return 1;
  ElementTable& t = p.ELEMENT_TABLE;
  // The earlier build's element records hold an 8-character label.
  t.label(i) = p.earlier_build() ? label.substr(0, 8) : label;
  t.coupling(i) = code;
  t.type(i) = type;
  t.subtype(i) = subtype;
  t.param(i, 4) = p4;
  t.param(i, 5) = p5;
  t.param(i, 6) = p6;
  t.param(i, 7) = p7;
  t.param(i, 8) = p8;
  t.ELEMENT_NOMEN[i].clear();
  return 0;
}

int DEFELE(Program& p, int i, std::string_view label, int code, int type, int subtype, float p4, float p5, float p6,
           float p7, float p8) {
  ElementTable& t = p.ELEMENT_TABLE;
  int row = i;
  if (i == 0) {
    if (t.count >= MAX_ELEMENTS) return 1;
    t.count += 1;
    p.CALC_CONTROL.END_ELEMENT = t.count;
    row = t.count;
  }
  return DEFELE8(p, row, label, code, type, subtype, static_cast<double>(p4), static_cast<double>(p5),
                 static_cast<double>(p6), static_cast<double>(p7), static_cast<double>(p8));
}

void INPELE(Program& p, int& mode, std::string_view label, const NewElement& values) {
  ElementTable& t = p.ELEMENT_TABLE;
  ModelState& s = p.MODEL_STATE;
  if (t.count >= MAX_ELEMENTS) {
    end_batch(p, mode);
    return;
  }
  if (s.batch_last_row == 0) {
    if (mode <= 0) {
      end_batch(p, mode);
      return;
    }
    s.batch_limit = t.count == p.CALC_CONTROL.END_ELEMENT ? MAX_ELEMENTS : (t.count + MAX_ELEMENTS) / 2;
    s.batch_last_row = t.count;
    s.batch_first_row = t.count + 1;
    p.CALC_CONTROL.FIRST_VARIABLE = s.batch_first_row;
  }
  if (mode > 0 && s.batch_last_row < s.batch_limit) {
    // A row whose type code makes no element is left out, and the user is told so; the batch goes on.
    const std::optional<std::int32_t> type = trunc_to_int(values[1]);
    if (!type || !element_type_code(*type)) {
      const std::string typed = shortest_text(values[1]);
      show_model_message(p, ModelText::TypeCodeRange, {std::string_view(typed)});
      return;
    }
    double rho = 0.0;
    if (is_dipole(*type) && values[7] != NO_VALUE && !radius_in_field(p, values[7], rho)) {
      show_message(p, TEXT_FIELD_GIVES_NO_RADIUS, {used_part(label), values[7]}, 1);
      return;
    }
    s.batch_last_row += 1;
    append(p, s.batch_last_row, label, values);
    return;
  }
  t.count = s.batch_last_row;
  if (s.batch_limit == MAX_ELEMENTS)
    p.CALC_CONTROL.END_ELEMENT = t.count;
  else
    COPELE_MOVE(p, s.batch_first_row, t.count, p.CALC_CONTROL.END_ELEMENT);
  end_batch(p, mode);
}

}  // namespace tarvo
