// The model's own texts: numbers 1001 to 1010 of the program's own texts.
#include "model/model_messages.h"

#include "interp/language.h"
#include "interp/output_path.h"
#include "program/program.h"

namespace tarvo {

std::string_view model_text(const Program& p, ModelText k) {
  // The texts are the program's own texts from 1001 on, in the order of ModelText.
  return message_text(p, 1001 + static_cast<int>(k));
}

int show_model_message(Program& p, ModelText k, std::initializer_list<fio::OutItem> items, int mode) {
  return show_formatted(p, model_text(p, k), items, mode);
}

}  // namespace tarvo
