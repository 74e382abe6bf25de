// The model's own texts, as run-time formats (Latin-1 bytes).
#include "model/model_messages.h"

#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

namespace {

struct Texts {
  std::string_view german;
  std::string_view english;
};

Texts texts(ModelText k) {
  switch (k) {
    case ModelText::NotANumber:
      return {"(' +++ Fehler: der Wert ist keine g\xFCltige Zahl')", "(' +++ error: the value is not a valid number')"};
    case ModelText::NoValue:
      return {"(' +++ Fehler: kein Wert angegeben')", "(' +++ error: no value given')"};
    case ModelText::OutOfRange:
      return {"(' +++ Fehler: Wert au\xDF" "erhalb des zul\xE4ssigen Bereichs')", "(' +++ error: value out of range')"};
    case ModelText::NotFinite:
      return {"(' +++ Fehler: \xC4nderung abgelehnt, sie erg\xE4" "be keinen endlichen Wert')",
              "(' +++ error: change refused, it would give a value that is not finite')"};
    case ModelText::ParameterRange:
      return {"(' +++ Fehler: Parameter-#',I5,' au\xDF" "erhalb 0 bis 19')", "(' +++ error: parameter #',I5,' outside 0 to 19')"};
    case ModelText::MatrixNumber:
      return {"(' +++ Fehler: externe Matrix Nr.',I6,' von Element',I6,' au\xDF" "erhalb 1 bis 1000')",
              "(' +++ error: external matrix no.',I6,' of element',I6,' outside 1 to 1000')"};
    case ModelText::CutsBlock:
      return {"(' +++ Fehler: der Bereich schneidet einen Block oder eine Toolbox')",
              "(' +++ error: the range cuts a block or a tool box')"};
    case ModelText::TooManyGenerators:
      return {"(' +++ Fehler: es sind schon',I3,' Funktionsgeneratoren definiert (mfgen); exit')",
              "(' +++ Fehler: es sind schon',I3,' Funktionsgeneratoren definiert (mfgen); exit')"};
    case ModelText::TooManySupportPoints:
      return {"(' +++ Fehler: es sind schon',I2,' St\xFCtzpunkte definiert (lfgen-2); exit')",
              "(' +++ Fehler: es sind schon',I2,' St\xFCtzpunkte definiert (lfgen-2); exit')"};
  }
  return {};
}

}  // namespace

std::string_view model_text(const Program& p, ModelText k) {
  const Texts t = texts(k);
  return p.MESSAGE_TABLE.letter == 'E' ? t.english : t.german;
}

int show_model_message(Program& p, ModelText k, std::initializer_list<fio::OutItem> items, int mode) {
  return show_formatted(p, model_text(p, k), items, mode);
}

}  // namespace tarvo
