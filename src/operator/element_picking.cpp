// Element picking for the device table: labels, or "#n" counts of an element type.
#include "operator/element_picking.h"

#include <string>

#include "interp/text_readers.h"
#include "model/element_queries.h"
#include "program/program.h"

namespace tarvo {

int ELPICK(Program& p, FixedText<16>& name, int type) {
  std::string work = name.str();
  const std::size_t hash = work.find('#');
  if (hash == std::string::npos) return LABCON(p, name.view(), 1);
  work[hash] = ' ';
  // The count is read as an integer field over the used length: blanks inside are ignored.
  std::string digits;
  for (char c : work)
    if (c != ' ') digits += c;
  std::int32_t n = 0;
  if (digits.empty()) return 0;
  if (IREAD(digits, n) != 0 || digits.find('.') != std::string::npos) return LABCON(p, name.view(), 1);
  if (n == 0) return 0;
  const ElementTable& t = p.ELEMENT_TABLE;
  const int step = n > 0 ? 1 : -1;
  int wanted = n > 0 ? n : -n;
  for (int i = n > 0 ? 1 : t.count; i >= 1 && i <= t.count; i += step) {
    if (t.type(i) != type || --wanted > 0) continue;
    name = t.label(i).view();
    return i - 1;
  }
  return 0;
}

}  // namespace tarvo
