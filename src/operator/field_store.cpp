// The field store of the straightening dialogs.
#include "operator/field_store.h"

#include "interp/text_readers.h"
#include "platform/fio/internal_file.h"
#include "platform/frame/frame.h"
#include "program/program.h"

namespace tarvo {

namespace {

// `value` written with `format` into a text of the field's width; false when it does not fit (a
// field of asterisks or a record longer than the field).
bool write_value(std::string& text, double value, std::string_view format) {
  // The text is always overwritten with the record, blank-padded or cut to the field's width, even
  // when it does not fit. A failed write therefore leaves asterisks or a cut record in `text`.
  // Example: width 8 and 3.14159 with F7.2 give "   3.14" padded to 8 and true; a value too wide
  // for F7.2, such as 123456.0, gives asterisks and false.
  int status = 0;
  std::string record = fio::format_record(format, {value}, &status);
  const std::size_t width = text.size();
  const bool fits = status == 0 && record.size() <= width && record.find('*') == std::string::npos;
  record.resize(width, ' ');
  text = record;
  return fits;
}

void show(Dialog& dialog, int id, const std::string& text) {
  if (DialogControl* c = dialog.control(id)) c->text = text;
}

// Indexes of the four position fields. ARGUMENT maps each field to its command argument (x 4, x
// target 6, y 5, y target 7). GIVEN_BIT is 1 << (argument − 1), the bit that the correction
// workflow tests.
constexpr int X = 0, X_TARGET = 1, Y = 2, Y_TARGET = 3;
constexpr int ARGUMENT[4] = {4, 6, 5, 7};
constexpr int GIVEN_BIT[4] = {8, 32, 16, 64};

}  // namespace

std::string control_text(const Dialog& dialog, int id, std::size_t width) {
  const DialogControl* c = dialog.control(id);
  std::string text = c != nullptr ? c->text : std::string();
  text.resize(width, ' ');
  return text;
}

void BOXREAD(FieldText& field, double& value, std::string_view format) {
  // Reading into a local keeps `value` unchanged when the text is no number. The write-back goes
  // into a copy of the text, so BOXREAD never leaves asterisks in the field. When the write-back
  // does not fit, `value` already holds the typed number and is replaced only if the copy reads as
  // a number.
  double read = 0.0;
  if (RREAD(field.text, read) == 0) {
    value = read;
    std::string text = field.text;
    if (write_value(text, value, format)) {
      field.text = text;
      field.copy = text;
      return;
    }
  }
  field.text = field.copy;
  if (RREAD(field.copy, read) == 0) value = read;
}

void BOXWRITE(FieldText& field, double value, std::string_view format) {
  write_value(field.text, value, format);
  field.copy = field.text;
}

void LESEN_PRAEP(Program& p, Dialog& dialog, PositionFields& f, std::array<double, 2> targets) {
  ArgRecord& a = p.ARG_RECORD;
  const std::size_t width = f.field[0].text.size();
  if (f.x_active) {
    f.field[X].text = control_text(dialog, f.control[X], width);
    f.field[X_TARGET].text = control_text(dialog, f.control[X_TARGET], width);
  }
  // The bits are set only by the loop below, so after this call they name exactly the fields whose
  // text changed.
  a.ARG_GIVEN_BITS = 0;
  if (f.y_active) {
    f.field[Y].text = control_text(dialog, f.control[Y], width);
    f.field[Y_TARGET].text = control_text(dialog, f.control[Y_TARGET], width);
  } else {
    // With the vertical plane off, the y position text takes the y target text. It then counts as
    // changed whenever that text differs from the y copy, and receives the row's vertical target.
    f.field[Y].text = f.field[Y_TARGET].text;
  }
  for (int k : {X, X_TARGET, Y, Y_TARGET}) {
    FieldText& field = f.field[static_cast<std::size_t>(k)];
    // An unchanged field leaves its argument and its given bit as they were. For an inactive
    // plane, a changed target field sets its bit without storing a value.
    if (field.text == field.copy) continue;
    const bool active = k < Y ? f.x_active : f.y_active;
    double& argument = a.ARG_VALUE[ARGUMENT[k]];
    if (active)
      BOXREAD(field, argument, "(f7.2)");
    else if (k == X || k == Y)
      argument = targets[k == X ? 0 : 1];
    a.ARG_GIVEN_BITS |= GIVEN_BIT[k];
  }
}

void BOX_EINTRAG(Program& p, Dialog& dialog, PositionFields& f) {
  const ArgRecord& a = p.ARG_RECORD;
  for (int k : {X, X_TARGET, Y, Y_TARGET}) {
    if (!(k < Y ? f.x_active : f.y_active)) continue;
    FieldText& field = f.field[static_cast<std::size_t>(k)];
    write_value(field.text, a.ARG_VALUE[ARGUMENT[k]], "(F7.2)");
    field.copy = field.text;
    show(dialog, f.control[static_cast<std::size_t>(k)], field.text);
  }
}

}  // namespace tarvo
